#pragma once

#include <filesystem>
#include <optional>

namespace lindra::paths {

// The user's standard folders as the platform reports them. Each platform has one provider; an
// absent answer means the platform has no such folder or cannot report it.
enum class UserFolder {
  audio, cache, config, data, local_data, document, download, picture, public_share, video,
  desktop, executable, font, home, runtime, template_,
};

class FolderProvider {
 public:
  virtual ~FolderProvider() = default;
  virtual std::optional<std::filesystem::path> user_folder(UserFolder folder) const = 0;
  virtual std::optional<std::filesystem::path> temp_folder() const = 0;
  // The executable as started, when it was captured at start.
  virtual std::optional<std::filesystem::path> executable_path() const = 0;
};

// The running system's folders. Defined once per platform.
const FolderProvider& system_folders();

}  // namespace lindra::paths
