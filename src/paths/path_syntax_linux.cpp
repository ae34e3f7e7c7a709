#include "paths/path_syntax.hpp"

namespace lindra::paths {

PathStart split_path_start(const std::filesystem::path& path) {
  return {{}, path.has_root_directory(), path.relative_path()};
}

std::filesystem::path join_path(const std::filesystem::path& base, const std::filesystem::path& relative) {
  return base / relative;  // a rooted path replaces the base
}

}  // namespace lindra::paths
