# cmake -DURL=... [-DLOOPBACK=ON] -P check_lms_url.cmake: runs the configure-time check of the
# compiled-in LMS address on one URL.
list(APPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/../../cmake")
include(LindraLmsUrl)
set(LINDRA_LMS_URL "${URL}")
if(LOOPBACK)
  lindra_check_lms_url(LINDRA_LMS_URL LOOPBACK_HTTP)
else()
  lindra_check_lms_url(LINDRA_LMS_URL)
endif()
message(STATUS "accepted: ${URL}")
