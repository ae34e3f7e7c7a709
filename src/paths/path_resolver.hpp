#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/error.hpp"
#include "paths/folder_provider.hpp"

namespace lindra::paths {

// Resolves folders by base-folder code for an application with the given identifier. The
// application's own folders are the matching user folder joined with the identifier.
class PathResolver {
 public:
  PathResolver(const FolderProvider& folders, std::string identifier)
      : m_folders(folders), m_identifier(std::move(identifier)) {}

  // The base folder of a code, or "unknown path". Nothing is created or checked on disk.
  Result<std::filesystem::path> resolve_base_folder(std::uint16_t code) const;

  // The base folder joined with a relative path. Paths below the resources folder are rewritten
  // component by component so that they can never leave it.
  Result<std::filesystem::path> resolve_path(std::uint16_t code, const std::filesystem::path& relative) const;

 private:
  const FolderProvider& m_folders;
  std::string m_identifier;
};

// The rewriting used below the resources folder: a root becomes "_root_", ".." becomes "_up_",
// drive and share prefixes and "." are dropped.
std::filesystem::path rewrite_resource_path(const std::filesystem::path& relative);

}  // namespace lindra::paths
