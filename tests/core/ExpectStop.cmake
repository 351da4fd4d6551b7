# Runs PROGRAM (with ARGS, if given), which must stop (a non-zero exit or a signal) and say
# EXPECT (a regular expression) on its output (run by CTest: cmake -P ExpectStop.cmake).
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} went on:\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} stopped (${rc}), but without \"${EXPECT}\":\n${out}${err}")
endif()
message(STATUS "${PROGRAM} stopped as it must: ${rc}")
