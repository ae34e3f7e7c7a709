if(WIN32)
  include(LindraWindowsResources)

  # Microsoft's WebView2Loader.dll from the SDK, beside the programs, as the installers place it:
  # the programs load it at run time from their own folder (they import only system DLLs).
  set(loader_copy "${CMAKE_CURRENT_BINARY_DIR}/WebView2Loader.dll")
  add_custom_command(OUTPUT "${loader_copy}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${LINDRA_WEBVIEW2_LOADER_DLL}" "${loader_copy}"
    DEPENDS "${LINDRA_WEBVIEW2_LOADER_DLL}"
    COMMENT "Copying WebView2Loader.dll beside the programs"
    VERBATIM)
  add_custom_target(lindra-webview2-loader ALL DEPENDS "${loader_copy}")
endif()

# The program, and test builds of the very same program that differ only in the compiled-in LMS
# URL: one opens a loopback server, one carries a URL that does not parse (to exercise the
# start-up failure path). MOCK_CAPTURE_DEVICES: the engine's made-up camera and microphone, for
# the end-to-end tests only.
# The entry routine is the same in each, so it is compiled once.
add_library(lindra_main OBJECT ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(lindra_main PRIVATE lindra_app lindra_shell_platform)
function(lindra_program target lms_url)
  cmake_parse_arguments(PARSE_ARGV 2 arg "MOCK_CAPTURE_DEVICES" "" "")
  add_executable(${target} $<TARGET_OBJECTS:lindra_main>)
  target_link_libraries(${target} PRIVATE lindra_app lindra_shell_platform)
  lindra_lms_url(${target} "${lms_url}")
  lindra_capture_devices(${target} "${arg_MOCK_CAPTURE_DEVICES}")
  if(WIN32)
    # GUI subsystem, version 6.0: no console window opens.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    target_link_options(${target} PRIVATE -Wl,--major-subsystem-version,6,--minor-subsystem-version,0)
    lindra_windows_resources(${target})
    add_dependencies(${target} lindra-webview2-loader)
  endif()
endfunction()

lindra_program(tarvo-lindra-desktop "${LINDRA_LMS_URL}")
if(LINDRA_BUILD_TESTS)
  # The end-to-end tests drive the Linux program only.
  if(NOT WIN32)
    lindra_program(tarvo-lindra-desktop-e2e "${LINDRA_E2E_LMS_URL}" MOCK_CAPTURE_DEVICES)
  endif()
  lindra_program(tarvo-lindra-desktop-badurl "https://bad host.invalid:99999/")
endif()
