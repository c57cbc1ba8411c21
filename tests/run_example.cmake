cmake_minimum_required(VERSION 3.25)
# Runs an example host program against a virtual controller and checks that it exited 0 and
# printed what it prints when every step worked.
# Arguments: PROGRAM, EMULATOR (may be empty), EXPECT (a regular expression).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env FTD2XX_VIRTUAL=SIM00001 ${EMULATOR} ${PROGRAM}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${rc}):\n${output}${errors}")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} printed something else:\n${output}${errors}")
endif()
message(STATUS "${output}")
