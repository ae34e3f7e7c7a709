#include "app/web_runtime.hpp"

#include <variant>

namespace lindra::app {

Result<void> apply_web_runtime_install(const config::WindowsInstallerSettings& settings,
                                       const paths::FolderProvider& folders,
                                       const EnvironmentSetter& set_environment) {
  const auto* fixed = std::get_if<config::web_runtime::FixedRuntime>(&settings.webRuntimeInstall);
  if (fixed == nullptr) return {};
  const auto executable = folders.executable_path();
  if (!executable) return {};
  return set_environment(kFixedRuntimeVariable, executable->parent_path() / fixed->path);
}

}  // namespace lindra::app
