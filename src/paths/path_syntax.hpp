#pragma once

#include <filesystem>

namespace lindra::paths {

// How this platform writes the start of a path. std::filesystem leaves some of it to the
// library (UNC shares and verbatim prefixes on Windows are not all recognised), so each platform
// defines these itself.
struct PathStart {
  std::filesystem::path prefix;  // a drive ("C:") or share ("\\server\share"); never on Linux
  bool rooted = false;           // a root directory follows the prefix
  std::filesystem::path rest;    // the components after prefix and root
};
PathStart split_path_start(const std::filesystem::path& path);

// Appends `relative` to `base` as the platform's path joining does: a path with a prefix
// replaces the base entirely, a rooted path keeps only the base's prefix, anything else is
// appended. Nothing is normalised.
std::filesystem::path join_path(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace lindra::paths
