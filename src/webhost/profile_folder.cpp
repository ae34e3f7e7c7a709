#include "webhost/profile_folder.hpp"

#include "paths/base_folder.hpp"
#include "paths/private_folder.hpp"

namespace lindra::webhost {

namespace fs = std::filesystem;

Result<std::optional<fs::path>> resolve_profile_folder(const config::WindowSettings& window,
                                                       const config::AppConfig& config,
                                                       const paths::PathResolver& folders) {
  std::optional<fs::path> folder = window.dataDirectory;
  if (!folder) {
    auto resolved = folders.resolve_path(static_cast<std::uint16_t>(paths::BaseFolder::local_data), config.identifier);
    if (!resolved) return std::optional<fs::path>{};
    folder = std::move(*resolved);
  }
  if (auto created = paths::create_private_folder(*folder); !created) return std::unexpected(created.error());
  return folder;
}

}  // namespace lindra::webhost
