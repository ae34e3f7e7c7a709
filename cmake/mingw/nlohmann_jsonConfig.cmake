# nlohmann_json for the Windows target. The library is header-only, so the build machine's headers
# serve every target; only the one folder is exposed (never all of /usr/include, whose C library
# headers would shadow the target's).
if(NOT TARGET nlohmann_json::nlohmann_json)
  set(_lindra_json_headers /usr/include/nlohmann)
  if(NOT EXISTS "${_lindra_json_headers}/json.hpp")
    set(nlohmann_json_FOUND FALSE)
    set(nlohmann_json_NOT_FOUND_MESSAGE "${_lindra_json_headers}/json.hpp not found (Debian package nlohmann-json3-dev)")
    return()
  endif()
  set(_lindra_json_include "${CMAKE_BINARY_DIR}/_deps/nlohmann_json/include")
  file(MAKE_DIRECTORY "${_lindra_json_include}")
  file(CREATE_LINK "${_lindra_json_headers}" "${_lindra_json_include}/nlohmann" SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_lindra_json_include}")
endif()
set(nlohmann_json_FOUND TRUE)
