#pragma once

#include <filesystem>
#include <optional>

#include "paths/folder_provider.hpp"

namespace lindra::testing {

// Folders of a made-up user who has only a local data folder (where the profile goes).
class LocalDataFolder final : public paths::FolderProvider {
 public:
  explicit LocalDataFolder(std::filesystem::path local) : m_local(std::move(local)) {}
  std::optional<std::filesystem::path> user_folder(paths::UserFolder folder) const override {
    return folder == paths::UserFolder::local_data ? std::optional(m_local) : std::nullopt;
  }
  std::optional<std::filesystem::path> temp_folder() const override { return std::nullopt; }
  std::optional<std::filesystem::path> executable_path() const override { return std::nullopt; }

 private:
  std::filesystem::path m_local;
};

}  // namespace lindra::testing
