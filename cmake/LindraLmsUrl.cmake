# lindra_check_lms_url(VARIABLE [LOOPBACK_HTTP]): fails the configuration unless the URL held in
# VARIABLE is an https URL. The program loads the LMS website and keeps its sign-ins, so a build
# that talks to it in the clear is refused before anything is built. LOOPBACK_HTTP also admits
# plain http on this machine's loopback addresses, for test builds that open a local server.
function(lindra_check_lms_url variable)
  cmake_parse_arguments(ARG "LOOPBACK_HTTP" "" "" ${ARGN})
  set(url "${${variable}}")
  string(TOLOWER "${url}" lower)
  if(lower MATCHES "^https://[^/]")
    return()
  endif()
  if(ARG_LOOPBACK_HTTP AND lower MATCHES "^http://(127\\.[0-9.]+|localhost|\\[::1\\])(:[0-9]+)?/")
    return()
  endif()
  message(FATAL_ERROR "${variable} must be an https URL, and \"${url}\" is not one: the program loads "
                      "the LMS website and keeps its sign-ins only over https.")
endfunction()
