# What makes a build's packages the same bytes from any clone of one commit, whatever its folder,
# umask, time zone, locale, clock or parallelism (scripts/release.sh --check compares two).
# Included by the top CMakeLists.txt before any folder, so its settings reach every layer's
# packaging.

# No build path in the objects: debug information, __FILE__ and the GNU build-id computed over
# them would otherwise differ from folder to folder (and the build-id survives the strip). The
# build folder, wherever it is, reads as build/ (the compiler takes the last map that matches).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)

# Every package CPack makes is written again from its contents by reproducible_package.py:
# each file dated SOURCE_DATE_EPOCH or the commit's time (source_commit.cmake), owned by root,
# its mode 0644 or 0755 whatever the umask was, the members in a sorted order, and no time of day
# in any archive or compression header. Zips carry DOS dates in local time; this one's are UTC.
# Before that, CPack sets SOURCE_DATE_EPOCH for the tools it runs (reproducible_cpack.cmake):
# mingw-w64's strip writes it into the PE header instead of the time of day.
find_program(VERMICOR_PYTHON python3 REQUIRED)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/reproducible_cpack.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/reproducible_package.cmake)
set(CPACK_VERMICOR_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VERMICOR_PYTHON ${VERMICOR_PYTHON})
# The folders CPack makes for the installed files take these modes, not the umask's.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
