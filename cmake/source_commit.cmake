# The commit a source tree was made from, and the time a build of it carries:
# vermicor_source_commit(SOURCE_DIR) sets, in the caller's scope,
# - VERMICOR_COMMIT: the commit's full hash, with "-dirty" after it when tracked files differ from
#   it; "unknown" for a tree that is neither a clone nor a source archive;
# - VERMICOR_SOURCE_DATE_EPOCH: the time every file of a package is dated (seconds since 1970,
#   UTC): SOURCE_DATE_EPOCH from the environment when it is set, as reproducible builds
#   agree; else the commit's time; else 1980-01-01, the earliest date a zip can hold.
# In a clone both come from git; in the source archive from source_commit.txt, which
# `git archive` fills in (.gitattributes).
function(vermicor_source_commit source_dir)
  set(commit unknown)
  set(time "")
  find_program(VERMICOR_GIT git)
  if(VERMICOR_GIT AND EXISTS ${source_dir}/.git)
    execute_process(COMMAND ${VERMICOR_GIT} -C ${source_dir} log -1 --format=%H%n%ct
                    OUTPUT_VARIABLE log RESULT_VARIABLE status ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND log MATCHES "^([0-9a-f]+)\n([0-9]+)$")
      set(commit ${CMAKE_MATCH_1})
      set(time ${CMAKE_MATCH_2})
      # Untracked files are not counted, as `git describe --dirty` counts: a build folder inside
      # the tree, say.
      execute_process(COMMAND ${VERMICOR_GIT} -C ${source_dir} status --porcelain
                              --untracked-files=no
                      OUTPUT_VARIABLE changes RESULT_VARIABLE status ERROR_QUIET)
      if(NOT status EQUAL 0 OR NOT changes STREQUAL "")
        string(APPEND commit -dirty)
      endif()
    endif()
  elseif(EXISTS ${source_dir}/cmake/source_commit.txt)
    file(READ ${source_dir}/cmake/source_commit.txt recorded)
    if(recorded MATCHES "^([0-9a-f]+) ([0-9]+)\n?$")
      set(commit ${CMAKE_MATCH_1})
      set(time ${CMAKE_MATCH_2})
    endif()
  endif()
  if("$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    set(time $ENV{SOURCE_DATE_EPOCH})
  elseif(time STREQUAL "")
    set(time 315532800)
  endif()
  set(VERMICOR_COMMIT ${commit} PARENT_SCOPE)
  set(VERMICOR_SOURCE_DATE_EPOCH ${time} PARENT_SCOPE)
endfunction()
