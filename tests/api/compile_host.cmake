cmake_minimum_required(VERSION 3.25)
# Builds the host program of the header tests with one compiler and one language standard, as
# a host's own build would (plain -std=c++NN, every warning an error), then runs it against the
# virtual controllers HOSTCTL1 and HOSTCTL2 in the folder of the library and the driver.
# Arguments: COMPILER, STANDARD (17, 20), SOURCES ('|' between files), INCLUDE (the API's
# folder), LIBRARY (what to link: the library, or its import library), OUTPUT (the program, in
# the folder of the library and the driver), FLAGS ('|' between them, may be empty), EMULATOR
# (may be empty).
string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" flags "${FLAGS}")
execute_process(
  COMMAND ${COMPILER} -std=c++${STANDARD} -Wall -Wextra -Werror -pedantic -I${INCLUDE} ${sources} ${LIBRARY} ${flags} -o ${OUTPUT}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${COMPILER} -std=c++${STANDARD} failed (${rc}):\n${output}${errors}")
endif()
get_filename_component(folder ${OUTPUT} DIRECTORY)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env FTD2XX_VIRTUAL=HOSTCTL1,HOSTCTL2 ${EMULATOR} ${OUTPUT}
  WORKING_DIRECTORY ${folder}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
message(STATUS "${output}${errors}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the host built with ${COMPILER} -std=c++${STANDARD} failed (${rc})")
endif()
