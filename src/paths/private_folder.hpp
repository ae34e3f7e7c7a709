#pragma once

#include <filesystem>

#include "base/error.hpp"

namespace lindra::paths {

// Makes `folder` a folder that only the user can enter: missing folders (parents included) are
// created with owner-only access from the start. Where access is kept in permission bits (POSIX),
// an existing folder must be a directory owned by the user, reached directly or through a
// symbolic link, and is set to owner-only access if others could read it; anything else (a file,
// a dangling link, another user's folder) is refused with a message that says what was found.
// Where access is kept in access lists (Windows), a new folder inherits the user-only access of
// the user's application data folder, and an existing one must be a directory. Defined once per
// platform.
Result<void> create_private_folder(const std::filesystem::path& folder);

}  // namespace lindra::paths
