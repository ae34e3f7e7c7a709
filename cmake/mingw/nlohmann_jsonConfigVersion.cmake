# The build machine's package decides which versions it satisfies; its check does not depend on
# the target (the library is header-only).
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake)
