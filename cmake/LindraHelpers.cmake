# Small helpers shared by the folders' CMakeLists.

# lindra_unit_test(NAME SOURCES ... LIBS ...): one GoogleTest binary, registered with ctest.
# With LINDRA_UNIT_TEST_PER_BINARY (the presets' choice) each binary is one ctest test that runs
# all its cases in one process: a process per case costs more than most cases (over a thousand of
# them took minutes), a cross build runs its programs through an emulator (Wine), and a sanitizer
# build's processes are slow to start and end. Without it each case is a ctest test of its own,
# listed when ctest runs.
option(LINDRA_UNIT_TEST_PER_BINARY "Register each unit-test binary as one ctest test" OFF)
function(lindra_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  set(labels unit ${ARG_LABELS})
  if(CMAKE_CROSSCOMPILING OR LINDRA_UNIT_TEST_PER_BINARY)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}")
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_PREFIX "${name}."
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    PROPERTIES LABELS "${labels}")
endfunction()
