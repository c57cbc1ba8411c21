# Fails when the checked-in docs/catalogue.json is not what kvx7-catalogue prints now.
# Run as: cmake -DTOOL=<path of kvx7-catalogue> -DCHECKED_IN=<path of docs/catalogue.json> -P this file
execute_process(COMMAND "${TOOL}"
  OUTPUT_VARIABLE printed
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kvx7-catalogue failed (${result}): ${errors}")
endif()
if(NOT EXISTS "${CHECKED_IN}")
  message(FATAL_ERROR "${CHECKED_IN} is missing: run scripts/generate-docs and commit docs/catalogue.json")
endif()
file(READ "${CHECKED_IN}" checked_in)
if(NOT printed STREQUAL checked_in)
  message(FATAL_ERROR "${CHECKED_IN} differs from what kvx7-catalogue prints: "
                      "the catalogue changed; run scripts/generate-docs and commit docs/catalogue.json")
endif()
