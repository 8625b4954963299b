# CPack reads this before it runs a generator (CPACK_PROJECT_CONFIG_FILE, set in
# reproducible.cmake): the tools it starts (strip, makensis) get the package's date as
# SOURCE_DATE_EPOCH (source_commit.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/source_commit.cmake)
vermicor_source_commit(${CPACK_VERMICOR_SOURCE_DIR})
set(ENV{SOURCE_DATE_EPOCH} ${VERMICOR_SOURCE_DATE_EPOCH})
