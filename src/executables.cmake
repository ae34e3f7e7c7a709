if(WIN32)
  include(LindraWindowsResources)
endif()

# The program, and test builds of the very same program that differ only in the compiled-in LMS
# URL: one opens a loopback server, one carries a URL that does not parse (to exercise the
# start-up failure path).
function(lindra_program target lms_url)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/main.cpp)
  target_link_libraries(${target} PRIVATE lindra_app lindra_shell)
  lindra_lms_url(${target} "${lms_url}")
  if(WIN32)
    # GUI subsystem, version 6.0: no console window opens.
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
    target_link_options(${target} PRIVATE -Wl,--major-subsystem-version,6,--minor-subsystem-version,0)
    lindra_windows_resources(${target})
  endif()
endfunction()

lindra_program(tarvo-lindra-desktop "${LINDRA_LMS_URL}")
if(LINDRA_BUILD_TESTS)
  # The end-to-end tests drive the Linux program only.
  if(NOT WIN32)
    lindra_program(tarvo-lindra-desktop-e2e "${LINDRA_E2E_LMS_URL}")
  endif()
  lindra_program(tarvo-lindra-desktop-badurl "https://bad host.invalid:99999/")
endif()
