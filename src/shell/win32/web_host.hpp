#pragma once

#include <windows.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "app/app_context.hpp"
#include "base/error.hpp"
#include "config/window_settings.hpp"
#include "shell/web_engine.hpp"

namespace lindra::shell::win32 {

// Puts web views into windows: start address, profile folder, engine switches, one engine
// environment per profile folder, then the web view's own window with its controller, settings
// and first navigation. Lives as long as the shell.
class WebHost {
 public:
  WebHost(const app::AppContext& context, std::unique_ptr<EngineBackend> backend)
      : m_context(context), m_backend(std::move(backend)) {}

  // Creates the web view of `window`. Without an installed engine runtime this shows the
  // missing-runtime dialog (owned by `window`) and fails once it is closed.
  Result<void> create_web_view(HWND window, const config::WindowSettings& settings);

 private:
  Result<std::shared_ptr<EngineEnvironment>> environment_for(const EngineEnvironmentOptions& options);

  const app::AppContext& m_context;
  std::unique_ptr<EngineBackend> m_backend;
  // The web context registry: one environment per profile folder ("" when the engine chooses).
  std::mutex m_environments_lock;
  std::map<std::filesystem::path, std::shared_ptr<EngineEnvironment>> m_environments;
};

// The message the host fails with when no engine runtime is installed.
inline constexpr std::string_view kMissingRuntimeError = "Could not find the webview runtime, make sure it is installed";

}  // namespace lindra::shell::win32
