# The Windows executable's resources: icon group, version block and manifest. Every value comes
# from src/config/identity.hpp, the one place where the product name, version and identifier are
# written, and from the files under resources/ and icons/.
set(LINDRA_IDENTITY_HEADER "${PROJECT_SOURCE_DIR}/src/config/identity.hpp")
set(LINDRA_MANIFEST "${PROJECT_SOURCE_DIR}/resources/app.manifest")
set(LINDRA_MANIFEST_BYTES 334)
find_program(LINDRA_WINDRES NAMES ${CMAKE_RC_COMPILER} x86_64-w64-mingw32-windres windres REQUIRED)

# lindra_identity_value(NAME OUT): the literal of `inline constexpr std::string_view NAME = "...";`.
function(lindra_identity_value name out)
  file(STRINGS "${LINDRA_IDENTITY_HEADER}" lines REGEX "constexpr std::string_view ${name} = ")
  list(LENGTH lines count)
  # (file(STRINGS) hands the line's ';' back escaped, so the match stops at the closing quote.)
  if(NOT count EQUAL 1 OR NOT lines MATCHES "= \"([^\"\\\\]*)\"")
    message(FATAL_ERROR "${LINDRA_IDENTITY_HEADER}: expected one line `inline constexpr std::string_view ${name} = \"...\";` "
                        "without escapes, found ${count}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(lindra_configure_resource_values)
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               "${LINDRA_IDENTITY_HEADER}" "${LINDRA_MANIFEST}")
  lindra_identity_value(kProductName product_name)
  lindra_identity_value(kVersion version)
  lindra_identity_value(kIdentifier identifier)

  # The fixed part takes major, minor and patch as three of its four 16-bit parts.
  if(NOT version MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)([-+].*)?$")
    message(FATAL_ERROR "identity.hpp: version \"${version}\" is not major.minor.patch")
  endif()
  foreach(part IN ITEMS 1 2 3)
    if(CMAKE_MATCH_${part} GREATER 65535)
      message(FATAL_ERROR "identity.hpp: version \"${version}\" has a part above 65535")
    endif()
  endforeach()
  set(LINDRA_RC_MAJOR "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(LINDRA_RC_MINOR "${CMAKE_MATCH_2}" PARENT_SCOPE)
  set(LINDRA_RC_PATCH "${CMAKE_MATCH_3}" PARENT_SCOPE)

  # No publisher is configured, so the company is the identifier's middle label
  # ("com.<company>.<product>").
  string(REPLACE "." ";" labels "${identifier}")
  list(LENGTH labels label_count)
  if(NOT label_count EQUAL 3)
    message(FATAL_ERROR "identity.hpp: identifier \"${identifier}\" is not of the form com.company.product")
  endif()
  list(GET labels 1 company)

  set(LINDRA_RC_PRODUCT_NAME "${product_name}" PARENT_SCOPE)
  set(LINDRA_RC_VERSION "${version}" PARENT_SCOPE)
  set(LINDRA_RC_COMPANY "${company}" PARENT_SCOPE)
  set(LINDRA_RC_ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico" PARENT_SCOPE)
  set(LINDRA_RC_MANIFEST "${LINDRA_MANIFEST}" PARENT_SCOPE)

  # The manifest is fixed text; an editor that adds a line break or a byte-order mark breaks it.
  file(SIZE "${LINDRA_MANIFEST}" manifest_size)
  file(READ "${LINDRA_MANIFEST}" manifest_text)
  if(NOT manifest_size EQUAL LINDRA_MANIFEST_BYTES OR manifest_text MATCHES "[\r\n]")
    message(FATAL_ERROR "${LINDRA_MANIFEST} must be ${LINDRA_MANIFEST_BYTES} bytes on one line without a line "
                        "break; it is ${manifest_size} bytes")
  endif()
endfunction()

# Compiles a resource script into an object file and links it into the target. windres is run
# directly (not as CMake's RC language) so that no compile flag of the target reaches it.
function(lindra_compile_resources target template)
  lindra_configure_resource_values()
  get_filename_component(name "${template}" NAME_WE)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.rc")
  set(object "${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}.res.o")
  configure_file("${template}" "${script}" @ONLY)
  add_custom_command(
    OUTPUT "${object}"
    COMMAND "${LINDRA_WINDRES}" --codepage=65001 --input-format=rc --output-format=coff
            --input "${script}" --output "${object}"
    DEPENDS "${script}" "${PROJECT_SOURCE_DIR}/icons/icon.ico" "${LINDRA_MANIFEST}"
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${object}")
  set_source_files_properties("${object}" PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
endfunction()

# The program: icon group, version block, manifest.
function(lindra_windows_resources target)
  lindra_compile_resources(${target} "${PROJECT_SOURCE_DIR}/resources/app.rc.in")
endfunction()

# Test programs: the manifest only.
function(lindra_windows_manifest target)
  lindra_compile_resources(${target} "${PROJECT_SOURCE_DIR}/resources/manifest_only.rc.in")
endfunction()
