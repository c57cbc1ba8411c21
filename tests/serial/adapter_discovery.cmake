cmake_minimum_required(VERSION 3.25)
# Lists the controllers with a fake FTDI adapter (vendor 0403, USB serial FTX12345) presented
# by umockdev; the driver must list it under its USB serial number, after FTD2XX_PORTS.
# Arguments: RUN, DEVICE, LIST.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env FTD2XX_VIRTUAL= FTD2XX_PORTS=MANUAL1=/dev/ttyS0 ${RUN} --device ${DEVICE} -- ${LIST}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "listing failed (${rc}): ${output}${errors}")
endif()
if(NOT output STREQUAL "0 MANUAL1\n1 FTX12345\n")
  message(FATAL_ERROR "unexpected list:\n${output}${errors}")
endif()
message(STATUS "listed: ${output}")
