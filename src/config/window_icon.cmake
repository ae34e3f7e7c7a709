# lindra_window_icon: the window icon's pixels, decoded from icons/icon.ico at build time so that
# the window and the packages always show the same picture. The decoder is a Python script (not a
# host C++ tool), so a cross build runs it on the build machine as it is.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(lindra_window_icon_source "${CMAKE_CURRENT_BINARY_DIR}/window_icon.cpp")
add_custom_command(
  OUTPUT "${lindra_window_icon_source}"
  # The interpreter's path, not the imported target: a cross build must not run it in its emulator.
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_LIST_DIR}/embed_window_icon.py"
          "${PROJECT_SOURCE_DIR}/icons/icon.ico" "${CMAKE_CURRENT_LIST_DIR}/window_icon.cpp.in"
          "${lindra_window_icon_source}" --size 32
  DEPENDS "${CMAKE_CURRENT_LIST_DIR}/embed_window_icon.py"
          "${CMAKE_CURRENT_LIST_DIR}/window_icon.cpp.in"
          "${PROJECT_SOURCE_DIR}/icons/icon.ico"
  COMMENT "Decoding the window icon from icons/icon.ico"
  VERBATIM)

add_library(lindra_window_icon STATIC "${lindra_window_icon_source}")
target_include_directories(lindra_window_icon PUBLIC "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(lindra_window_icon PUBLIC lindra_base)
