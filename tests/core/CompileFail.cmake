# A trap that must not compile (run by CTest: cmake -P CompileFail.cmake with the values below).
#   COMPILER  the C++ compiler
#   SOURCE    the file of traps, each under "#if TRAP == <n>"
#   INCLUDES  include folders, separated by "|"
#   TRAP      the trap's number
#   EXPECT    a regular expression the compiler's diagnostic must match
# The file must compile without TRAP (the right use), and fail with TRAP set, for the reason
# expected (not, say, a typing mistake in the file).
string(REPLACE "|" ";" includes "${INCLUDES}")
set(args -std=c++17 -fsyntax-only -fPIC -Werror=unused-result)
foreach(dir ${includes})
  list(APPEND args "-I${dir}")
endforeach()
execute_process(COMMAND ${COMPILER} ${args} ${SOURCE} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The right use does not compile:\n${err}")
endif()
execute_process(COMMAND ${COMPILER} ${args} -DTRAP=${TRAP} ${SOURCE} RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "Trap ${TRAP} compiles: the typed edge it stands for is open again.")
endif()
if(NOT err MATCHES "${EXPECT}")
  message(FATAL_ERROR "Trap ${TRAP} fails, but not with \"${EXPECT}\":\n${err}")
endif()
message(STATUS "Trap ${TRAP} does not compile, as it must.")
