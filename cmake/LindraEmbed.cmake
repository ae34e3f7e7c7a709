# lindra_embed_text(TARGET HEADER NAMESPACE FILES...): makes the files available as
# `constexpr std::string_view k<Name>` constants (name from the file name, e.g. call_script.js ->
# kCallScriptJs) in a header generated into the build tree, rebuilt when a file changes.
function(lindra_embed_text target header namespace)
  set(files ${ARGN})
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/${header}")
  set(absolute)
  foreach(file IN LISTS files)
    get_filename_component(path "${file}" ABSOLUTE)
    list(APPEND absolute "${path}")
  endforeach()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DNAMESPACE=${namespace}" "-DFILES=${absolute}"
            -P "${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake"
    DEPENDS ${absolute} "${PROJECT_SOURCE_DIR}/cmake/embed_text.cmake"
    COMMENT "Embedding ${header}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()
