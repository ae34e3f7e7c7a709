#include <vector>

#include "paths/private_folder.hpp"

namespace lindra::paths {

namespace fs = std::filesystem;

// Access is kept in access lists here: a new folder inherits the user-only access of the user's
// own application data folder, so nothing is set.
Result<void> create_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot create the profile folder " + folder.string() + ": " + error.message());
  if (!fs::is_directory(folder, error)) return fail("the profile folder " + folder.string() + " is not a folder");
  return {};
}

}  // namespace lindra::paths
