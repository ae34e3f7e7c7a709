# GoogleTest for the Windows target, built once per build tree from Debian's source package
# (googletest), with the same compiler as everything else. Its CMakeLists names the targets
# GTest::gtest and GTest::gtest_main itself.
if(NOT TARGET GTest::gtest)
  set(_lindra_gtest_source /usr/src/googletest)
  if(NOT EXISTS "${_lindra_gtest_source}/CMakeLists.txt")
    set(GTest_FOUND FALSE)
    set(GTest_NOT_FOUND_MESSAGE "${_lindra_gtest_source} not found (Debian package googletest)")
    return()
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory("${_lindra_gtest_source}" "${CMAKE_BINARY_DIR}/_deps/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()
set(GTest_FOUND TRUE)
