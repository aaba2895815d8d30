# Formats the compressed manual page PAGE with groff, all warnings on; any warning fails.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "${PAGE} is not installed")
endif()
execute_process(COMMAND gzip -dc "${PAGE}"
                COMMAND groff -man -Tutf8 -ww -z
                RESULTS_VARIABLE results ERROR_VARIABLE warnings)
if(NOT results STREQUAL "0;0" OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "${PAGE} does not format cleanly (exit ${results}):\n${warnings}")
endif()
