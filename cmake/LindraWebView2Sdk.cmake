# Microsoft's WebView2 SDK for the Windows build: the NuGet package Microsoft.Web.WebView2 that
# scripts/setup restores (packaging/webview2-sdk/sdk) at the version that
# packaging/webview2-sdk/webview2-sdk.csproj pins. Configuring checks the restored copy against the
# pinned SHA-512 and gives
#   lindra_webview2_sdk            INTERFACE target: the SDK's x64 include folder and the MinGW
#                                  compatibility headers (include base/win32/webview2_sdk.hpp)
#   LINDRA_WEBVIEW2_LOADER_DLL     the x64 WebView2Loader.dll, also the target's property
#                                  LINDRA_WEBVIEW2_LOADER_DLL
# Nothing links the loader: the program loads it at run time and imports only system DLLs.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(LINDRA_WEBVIEW2_SDK_TOOL "${PROJECT_SOURCE_DIR}/packaging/webview2-sdk/sdk")
set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/webview2-sdk/webview2-sdk.csproj"
             "${PROJECT_SOURCE_DIR}/packaging/webview2-sdk/packages.lock.json"
             "${LINDRA_WEBVIEW2_SDK_TOOL}")

execute_process(COMMAND "${Python3_EXECUTABLE}" "${LINDRA_WEBVIEW2_SDK_TOOL}" version
                OUTPUT_VARIABLE LINDRA_WEBVIEW2_SDK_VERSION ERROR_VARIABLE error RESULT_VARIABLE failed
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(failed)
  message(FATAL_ERROR "Could not read the pinned WebView2 SDK version: ${error}")
endif()

# The default follows the pinned version: a default left in the cache by an earlier pin moves on
# with it, a folder chosen by hand stays.
set(default_dir "${PROJECT_SOURCE_DIR}/build/webview2-sdk/packages/microsoft.web.webview2/${LINDRA_WEBVIEW2_SDK_VERSION}")
if(DEFINED LINDRA_WEBVIEW2_SDK_DIR AND DEFINED CACHE{LINDRA_WEBVIEW2_SDK_DEFAULT_DIR}
   AND LINDRA_WEBVIEW2_SDK_DIR STREQUAL LINDRA_WEBVIEW2_SDK_DEFAULT_DIR)
  set_property(CACHE LINDRA_WEBVIEW2_SDK_DIR PROPERTY VALUE "${default_dir}")
endif()
set(LINDRA_WEBVIEW2_SDK_DEFAULT_DIR "${default_dir}" CACHE INTERNAL "")
set(LINDRA_WEBVIEW2_SDK_DIR "${default_dir}" CACHE PATH
    "The restored NuGet package Microsoft.Web.WebView2 (its folder holds the .nupkg and build/native)")

execute_process(COMMAND "${Python3_EXECUTABLE}" "${LINDRA_WEBVIEW2_SDK_TOOL}" check "${LINDRA_WEBVIEW2_SDK_DIR}"
                OUTPUT_QUIET ERROR_VARIABLE error RESULT_VARIABLE failed)
if(failed)
  string(STRIP "${error}" error)
  message(FATAL_ERROR "The Windows build needs Microsoft's WebView2 SDK ${LINDRA_WEBVIEW2_SDK_VERSION} "
                      "(LINDRA_WEBVIEW2_SDK_DIR = ${LINDRA_WEBVIEW2_SDK_DIR}).\n${error}")
endif()
message(STATUS "WebView2 SDK ${LINDRA_WEBVIEW2_SDK_VERSION}: ${LINDRA_WEBVIEW2_SDK_DIR}")

set(LINDRA_WEBVIEW2_LOADER_DLL "${LINDRA_WEBVIEW2_SDK_DIR}/build/native/x64/WebView2Loader.dll")

# MinGW-w64 lacks a few things the SDK's headers expect of the Windows SDK. The fixed ones live in
# cmake/mingw/webview2/ (see base/win32/webview2_sdk.hpp); the list of __uuidof answers is made
# here from this version's header, one line per interface identifier it defines.
set(generated "${CMAKE_BINARY_DIR}/webview2-sdk")
file(STRINGS "${LINDRA_WEBVIEW2_SDK_DIR}/build/native/include/WebView2.h" iid_lines
     REGEX "^EXTERN_C __declspec\\(selectany\\) const IID IID_[A-Za-z0-9_]+ = ")
set(uuids "// Made by cmake/LindraWebView2Sdk.cmake from WebView2.h ${LINDRA_WEBVIEW2_SDK_VERSION}; included by base/win32/webview2_sdk.hpp.\n")
foreach(line IN LISTS iid_lines)
  string(REGEX REPLACE "^EXTERN_C __declspec\\(selectany\\) const IID IID_([A-Za-z0-9_]+) = .*" "\\1" name "${line}")
  string(APPEND uuids "LINDRA_WEBVIEW2_UUIDOF(${name})\n")
endforeach()
list(LENGTH iid_lines iid_count)
if(iid_count LESS 100)
  message(FATAL_ERROR "WebView2.h ${LINDRA_WEBVIEW2_SDK_VERSION} defines ${iid_count} interface identifiers in "
                      "the form this build reads; its layout has changed")
endif()
file(CONFIGURE OUTPUT "${generated}/lindra_webview2_uuidof.inc" CONTENT "${uuids}" @ONLY)

add_library(lindra_webview2_sdk INTERFACE)
# SYSTEM: the SDK's own header is Microsoft's code, kept out of our warnings.
target_include_directories(lindra_webview2_sdk SYSTEM INTERFACE
  "${CMAKE_CURRENT_LIST_DIR}/mingw/webview2"
  "${LINDRA_WEBVIEW2_SDK_DIR}/build/native/include"
  "${generated}")
target_link_libraries(lindra_webview2_sdk INTERFACE lindra_base ole32)
set_target_properties(lindra_webview2_sdk PROPERTIES LINDRA_WEBVIEW2_LOADER_DLL "${LINDRA_WEBVIEW2_LOADER_DLL}")
