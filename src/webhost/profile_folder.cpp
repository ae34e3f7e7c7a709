#include "webhost/profile_folder.hpp"

#include <vector>

#include "paths/base_folder.hpp"

namespace lindra::webhost {

namespace fs = std::filesystem;

Result<void> create_private_folder(const fs::path& folder) {
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!fs::create_directory(*it, error) && error) {
      return fail("cannot create the profile folder " + it->string() + ": " + error.message());
    }
    fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace, error);
  }
  if (!fs::is_directory(folder, error)) return fail("the profile folder " + folder.string() + " is not a folder");
  return {};
}

Result<std::optional<fs::path>> resolve_profile_folder(const config::WindowSettings& window,
                                                       const config::AppConfig& config,
                                                       const paths::PathResolver& folders) {
  std::optional<fs::path> folder = window.dataDirectory;
  if (!folder) {
    auto resolved = folders.resolve_path(static_cast<std::uint16_t>(paths::BaseFolder::local_data), config.identifier);
    if (!resolved) return std::optional<fs::path>{};
    folder = std::move(*resolved);
  }
  if (auto created = create_private_folder(*folder); !created) return std::unexpected(created.error());
  return folder;
}

}  // namespace lindra::webhost
