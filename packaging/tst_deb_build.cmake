# Makes the .deb of the build in BUILD_DIR with cpack -G DEB into a fresh folder OUT, so that
# the checks that follow never see a package left over from an earlier build.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${OUT}")
set(config_args)
if(CONFIG)
  set(config_args -C "${CONFIG}")
endif()
execute_process(COMMAND "${CPACK}" --config "${BUILD_DIR}/CPackConfig.cmake" -G DEB -B "${OUT}"
                        ${config_args}
                WORKING_DIRECTORY "${BUILD_DIR}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed: ${rc}")
endif()
