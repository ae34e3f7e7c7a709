# Pipes INPUT through DRIVER and compares its standard output with EXPECTED and its exit status
# with EXPECTED_STATUS.
execute_process(
  COMMAND "${DRIVER}"
  INPUT_FILE "${INPUT}"
  OUTPUT_VARIABLE actual
  RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "lindra-url output differs.\n--- expected\n${expected}--- actual\n${actual}")
endif()
if(NOT status EQUAL EXPECTED_STATUS)
  message(FATAL_ERROR "lindra-url exited with ${status}, expected ${EXPECTED_STATUS}")
endif()
