# Fails when the checked-in docs/catalogue.json is not what `kvx7ctl settings --json` prints now.
# Run as: cmake -DKVX7CTL=<path of kvx7ctl> -DCHECKED_IN=<path of docs/catalogue.json> -P this file
execute_process(COMMAND "${KVX7CTL}" settings --json
  OUTPUT_VARIABLE printed
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "kvx7ctl settings --json failed (${result}): ${errors}")
endif()
if(NOT EXISTS "${CHECKED_IN}")
  message(FATAL_ERROR "${CHECKED_IN} is missing: run scripts/generate-docs and commit docs/catalogue.json")
endif()
file(READ "${CHECKED_IN}" checked_in)
if(NOT printed STREQUAL checked_in)
  message(FATAL_ERROR "${CHECKED_IN} differs from what `kvx7ctl settings --json` prints: "
                      "the catalogue changed; run scripts/generate-docs and commit docs/catalogue.json")
endif()
