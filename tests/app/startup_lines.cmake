# Starts the program in a fresh home for a few seconds and compares its standard error with
# the two start-up event lines.
include(${CMAKE_CURRENT_LIST_DIR}/fresh_home.cmake)
execute_process(COMMAND timeout 5 ${PROGRAM} ERROR_VARIABLE err OUTPUT_QUIET RESULT_VARIABLE rc)
set(expected "[savorlark.startup] event=bootstrap.first_frame\n[savorlark.startup] event=bootstrap.ready\n")
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "standard error was:\n${err}")
endif()
