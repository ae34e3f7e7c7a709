# Small helpers shared by the folders' CMakeLists.

# lindra_unit_test(NAME SOURCES ... LIBS ...): one GoogleTest binary, registered with ctest.
# The tests are listed when ctest runs them, so a cross build can list them through its emulator.
function(lindra_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(labels unit ${ARG_LABELS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    PROPERTIES LABELS "${labels}")
endfunction()
