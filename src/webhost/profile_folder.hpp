#pragma once

#include <filesystem>
#include <optional>

#include "base/error.hpp"
#include "config/app_config.hpp"
#include "paths/path_resolver.hpp"

namespace lindra::webhost {

// The folder that holds a web view's browser profile: the window's own data directory, or the
// local data folder joined with the identifier. A folder that does not exist is created with its
// missing parents, readable by the user alone. None when the local data folder is unknown: the
// engine then chooses its own.
Result<std::optional<std::filesystem::path>> resolve_profile_folder(const config::WindowSettings& window,
                                                                    const config::AppConfig& config,
                                                                    const paths::PathResolver& folders);


}  // namespace lindra::webhost
