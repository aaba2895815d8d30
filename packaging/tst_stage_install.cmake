# Installs the build in BUILD_DIR into a fresh staging root STAGE with prefix /usr, the way a
# distribution package build does (DESTDIR). Old contents go first, so a file that the install
# no longer writes cannot linger and pass the checks.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
set(config_args)
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr ${config_args}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${STAGE} failed: ${rc}")
endif()
