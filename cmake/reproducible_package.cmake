# CPack runs this after each generator (CPACK_POST_BUILD_SCRIPTS, set in reproducible.cmake) with
# the files it made in CPACK_PACKAGE_FILES: each .deb and .zip is written again, reproducibly,
# dated SOURCE_DATE_EPOCH (reproducible_cpack.cmake set it).
execute_process(COMMAND ${CPACK_VERMICOR_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/reproducible_package.py
                        $ENV{SOURCE_DATE_EPOCH} ${CPACK_PACKAGE_FILES}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vermicor: packages: cannot write ${CPACK_PACKAGE_FILES} reproducibly")
endif()
