/*
 * Puts a web view into a host window. The start address, profile folder and browser arguments are
 * worked out first; then come COM, the runtime check, the environment, the child window and the
 * controller, each needing those before it. Environments are kept and shared by profile folder,
 * while each web view gets its own child window and controller. A failure after the child window
 * is made destroys that window before the error is returned.
 */
#include "shell/win32/web_host.hpp"

#include <objbase.h>

#include "base/win32/error.hpp"
#include "paths/path_resolver.hpp"
#include "shell/win32/runtime_dialog.hpp"
#include "shell/win32/ui_language.hpp"
#include "shell/win32/web_view_window.hpp"
#include "webhost/browser_arguments.hpp"
#include "webhost/profile_folder.hpp"
#include "webhost/start_url.hpp"

namespace lindra::shell::win32 {
namespace {

// Marks errors from the engine's own calls; those from settings, COM or the child window are
// returned without this prefix.
Error engine_failure(const Error& error) { return Error{"failed to create webview: " + error.message}; }

EngineSettings settings_for(const config::WindowSettings& window) {
  EngineSettings settings;
  // One window setting governs both kinds of zoom.
  settings.zoom_control = window.zoomHotkeysEnabled;
  settings.pinch_zoom = window.zoomHotkeysEnabled;
  settings.scripts = !window.javascriptDisabled;
  settings.user_agent = window.userAgent;
  return settings;  // developer tools stay off whatever the window asks
}

}  // namespace

// The profile folder alone is the key: a later window with the same folder gets the existing
// environment, and its other options are not looked at. Without a folder the key is the empty
// path. A failed creation is not stored, so the next call tries again.
Result<std::shared_ptr<EngineEnvironment>> WebHost::environment_for(const EngineEnvironmentOptions& options) {
  // Held during creation too, so that two callers cannot both make an environment for one folder.
  const std::lock_guard lock(m_environments_lock);
  const std::filesystem::path key = options.profile_folder.value_or(std::filesystem::path());
  if (auto it = m_environments.find(key); it != m_environments.end()) return it->second;
  auto created = m_backend->create_environment(options);
  if (!created) return std::unexpected(created.error());
  m_environments.emplace(key, *created);
  return *created;
}

Result<void> WebHost::create_web_view(HWND window, const config::WindowSettings& settings) {
  const config::AppConfig& config = m_context.config;
  auto start_url = webhost::resolve_start_url(settings, config);
  if (!start_url) return std::unexpected(start_url.error());

  const paths::PathResolver folders(paths::system_folders(), config.identifier);
  auto profile = webhost::resolve_profile_folder(settings, config, folders);
  if (!profile) return std::unexpected(profile.error());

  auto arguments = webhost::build_browser_arguments(settings);
  if (!arguments) return std::unexpected(arguments.error());

  // The engine's objects live in this thread's single-threaded apartment. A second call on the
  // same thread only counts up; a thread already in another apartment cannot host the engine.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com)) return fail("cannot initialise COM: " + base::win32::hresult_message(com));

  EngineEnvironmentOptions options;
  options.profile_folder = *profile;
  options.browser_arguments = std::move(*arguments);
  options.language = user_ui_language();
  options.browser_extensions = settings.browserExtensionsEnabled;
  options.scroll_bar_style = settings.scrollBarStyle;

  // Checked before any environment or child window exists. The dialog returns when the user closes
  // it, and only then does the caller get the error.
  if (!m_backend->runtime_version()) {
    show_missing_runtime_dialog(window);
    return fail(std::string(kMissingRuntimeError));
  }
  auto environment = environment_for(options);
  if (!environment) return std::unexpected(engine_failure(environment.error()));

  auto child = create_web_view_window(window);
  if (!child) return std::unexpected(child.error());
  EngineControllerOptions controller_options;
  controller_options.incognito = settings.incognito;
  controller_options.background = settings.backgroundColor;
  auto engine = (*environment)->create_controller(*child, controller_options);
  if (!engine) {
    DestroyWindow(*child);
    return std::unexpected(engine_failure(engine.error()));
  }
  // Taken before the owning pointer is moved away; the move leaves the engine itself where it is.
  WebEngine& view = **engine;
  attach_engine(*child, std::move(*engine));

  // Called at once, so that a failure of any step reaches the single cleanup below. Settings and
  // events come before the navigation so that they already hold for the first page.
  auto step = [&]() -> Result<void> {
    // With the host taking file drops, the engine must not handle drops from outside itself.
    if (settings.dragDropEnabled) {
      if (auto ok = view.disallow_external_drop(); !ok) return ok;
    }
    if (auto ok = view.apply_settings(settings_for(settings)); !ok) return ok;
    EngineEvents events;
    // A page that closes its window takes only the web view with it; the window stays.
    events.close_requested = [child = *child] { DestroyWindow(child); };
    events.navigation_starting = [](std::string_view) { return true; };
    if (auto ok = view.set_events(std::move(events)); !ok) return ok;
    // A new WebView2 already shows about:blank, so there is nothing to load.
    if (*start_url != "about:blank") return view.navigate(*start_url);
    return {};
  }();
  if (!step) {
    DestroyWindow(*child);
    return std::unexpected(engine_failure(step.error()));
  }
  return {};
}

}  // namespace lindra::shell::win32
