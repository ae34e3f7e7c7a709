# Small helpers shared by the folders' CMakeLists.

# Headers that most translation units read, parsed once per target instead of once per file: the
# JSON library and GoogleTest alone take longer to read than most of our files take to compile.
# LIBRARY: a library of the program, compiled with optimisation. GCC 12 inlines differently when the
# standard library comes from a precompiled header, and its false -Warray-bounds and
# -Wstringop-overflow warnings about std::string's inlined copies then surface in a dozen of our
# files, so with GCC the libraries read their headers as text; clang (the sanitizer tree) and every
# test binary (unoptimised) use them.
# lindra_precompiled_headers(TARGET [LIBRARY] [JSON] [GTEST])
function(lindra_precompiled_headers target)
  cmake_parse_arguments(ARG "LIBRARY;JSON;GTEST" "" "" ${ARGN})
  if(ARG_LIBRARY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  set(headers <algorithm> <cstdint> <expected> <filesystem> <functional> <map> <memory> <optional>
              <span> <string> <string_view> <utility> <vector>)
  if(ARG_JSON)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  if(ARG_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  list(TRANSFORM headers REPLACE "^(<.+>)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A test binary's own files are compiled unoptimised with line tables only: the code under test keeps
# its build's flags (it is linked from the libraries), and the tests' macro-heavy bodies took most of
# the build's time to optimise and describe for a debugger, for no gain in what they check.
# GTEST: a GoogleTest binary, whose common headers are precompiled.
# lindra_test_build(TARGET [GTEST])
function(lindra_test_build target)
  cmake_parse_arguments(ARG "GTEST" "" "" ${ARGN})
  # A file per compilation: test files name their helpers freely, and GoogleTest's `testing`
  # would meet the tests' own `lindra::testing` in a batch.
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  # MinGW-w64's static libstdc++ defines std::type_info::operator== out of line too, and an unoptimised
  # C++23 file emits its own copy: the link fails with two definitions. -O1 inlines it.
  if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-O1;-g1>")
  else()
    target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-O0;-g1>")
  endif()
  if(ARG_GTEST)
    lindra_precompiled_headers(${target} JSON GTEST)
  endif()
endfunction()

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
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main nlohmann_json::nlohmann_json)
  lindra_test_build(${name} GTEST)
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
