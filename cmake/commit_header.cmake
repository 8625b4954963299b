# Run at every build (cmake -P, with SOURCE_DIR and OUTPUT): writes the header that gives the
# program the commit it is built from (source_commit.cmake), and rewrites it only when that
# changed, so that a build of the same commit recompiles nothing.
include(${CMAKE_CURRENT_LIST_DIR}/source_commit.cmake)
vermicor_source_commit(${SOURCE_DIR})
set(text "// Made by cmake/commit_header.cmake at build time.\n#define VERMICOR_COMMIT \"${VERMICOR_COMMIT}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
