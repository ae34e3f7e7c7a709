#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/error.hpp"
#include "config/packaging_settings.hpp"
#include "paths/folder_provider.hpp"

namespace lindra::app {

// Where the web engine's loader looks for a fixed (not evergreen) runtime.
inline constexpr std::string_view kFixedRuntimeVariable = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";

// Sets one environment variable of this process.
using EnvironmentSetter =
    std::function<Result<void>(std::string_view name, const std::filesystem::path& value)>;

// Applies the installer's web runtime mode to this process, once at start before the first
// window. Only the fixed-runtime mode acts: it points the engine's loader at the executable's
// folder joined with the configured path. Every other mode belongs to the installer and does
// nothing here, and so does the fixed mode when the executable's path is unknown. Fails only
// when the variable cannot be set.
Result<void> apply_web_runtime_install(const config::WindowsInstallerSettings& settings,
                                       const paths::FolderProvider& folders,
                                       const EnvironmentSetter& set_environment);

// The setter for the running process (one definition per platform).
Result<void> set_process_environment(std::string_view name, const std::filesystem::path& value);

}  // namespace lindra::app
