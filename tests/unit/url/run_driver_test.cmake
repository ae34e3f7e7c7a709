# Pipes INPUT through DRIVER (run by EMULATOR when that is set, as in a cross build) and compares
# its standard output with EXPECTED and its exit status with EXPECTED_STATUS.
execute_process(
  COMMAND ${EMULATOR} "${DRIVER}"
  INPUT_FILE "${INPUT}"
  OUTPUT_VARIABLE actual
  RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
# A Windows driver writes its lines with CR LF.
string(REPLACE "\r\n" "\n" actual "${actual}")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "lindra-url output differs.\n--- expected\n${expected}--- actual\n${actual}")
endif()
if(NOT status EQUAL EXPECTED_STATUS)
  message(FATAL_ERROR "lindra-url exited with ${status}, expected ${EXPECTED_STATUS}")
endif()
