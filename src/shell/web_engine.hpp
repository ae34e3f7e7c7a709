#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "config/window_settings.hpp"
#include "shell/window_placement.hpp"

// The boundary between the web content host and a browser engine: the operations the host
// performs, in the order it performs them. An adapter (WebKitGTK on Linux, WebView2 on Windows)
// implements them for its engine; the host's rules (start address, profile folder, switches,
// settings, events, housekeeping) stay on this side.
namespace lindra::shell {

// A native window handle of the platform (HWND, GtkWindow*), passed through untouched.
using NativeWindow = void*;

// What an engine environment is created with; one environment per profile folder.
struct EngineEnvironmentOptions {
  std::optional<std::filesystem::path> profile_folder;  // none: the engine chooses
  std::string browser_arguments;
  std::string language;  // the user's UI language as a locale name ("en-US")
  bool browser_extensions = false;
  config::ScrollBarStyle scroll_bar_style = config::ScrollBarStyle::standard;
};

struct EngineControllerOptions {
  bool incognito = false;
  std::optional<config::Color> background;  // alpha forced to 0 or 255 by the adapter
};

// Page settings, applied once after the controller exists.
struct EngineSettings {
  bool status_bar = false;
  bool default_context_menus = true;
  bool zoom_control = false;
  bool devtools = false;
  bool scripts = true;
  std::optional<std::string> user_agent;
  bool general_autofill = true;
  bool pinch_zoom = false;
  bool swipe_navigation = false;
  bool non_client_region_support = true;
};

// Engine events the host listens to. Each runs on the UI thread.
struct EngineEvents {
  std::function<void()> close_requested;
  std::function<void(std::string_view url)> load_started;
  std::function<void(std::string_view url)> load_finished;
  std::function<bool(std::string_view url)> navigation_starting;  // false cancels it
  std::function<void(std::string_view text, std::string_view page_url)> web_message;
};

// One web view's controller.
class WebEngine {
 public:
  virtual ~WebEngine() = default;

  virtual Result<void> apply_settings(const EngineSettings& settings) = 0;
  // Turns the engine's own handling of dropped files off, because the host takes them.
  virtual Result<void> disallow_external_drop() = 0;
  virtual Result<void> set_events(EngineEvents events) = 0;
  // Runs the script in every frame of every document, before the document's own scripts.
  virtual Result<void> add_document_script(std::string_view script) = 0;
  // Routes requests of a private scheme to the host.
  virtual Result<void> add_scheme_filter(std::string_view scheme) = 0;
  virtual Result<void> navigate(std::string_view url) = 0;

  // Housekeeping of the window that holds the web view.
  virtual void set_bounds(PixelRect client) = 0;
  virtual void notify_parent_moved() = 0;
  virtual void move_focus() = 0;
  // Releases the controller; nothing else is called afterwards.
  virtual void close() = 0;
};

// An engine environment for one profile folder, shared by the web views that use it.
class EngineEnvironment {
 public:
  virtual ~EngineEnvironment() = default;
  // Attaches a new controller to `host_window`, sized to its client area.
  virtual Result<std::unique_ptr<WebEngine>> create_controller(NativeWindow host_window,
                                                               const EngineControllerOptions& options) = 0;
};

// The engine as a whole, as the platform build provides it.
class EngineBackend {
 public:
  virtual ~EngineBackend() = default;
  // The installed engine runtime's version, as found when the program started; none when no
  // runtime is installed (or the loader that finds it is missing).
  virtual std::optional<std::string> runtime_version() const = 0;
  virtual Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions& options) = 0;
};

}  // namespace lindra::shell
