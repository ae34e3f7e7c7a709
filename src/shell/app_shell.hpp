#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "base/error.hpp"
#include "config/window_settings.hpp"
#include "paths/folder_provider.hpp"
#include "shell/builder.hpp"
#include "shell/web_content_host.hpp"
#include "shell/web_engine.hpp"
#include "shell/window_registry.hpp"

namespace lindra::shell {

// The platform's windows and event loop, as the one start-up of the program drives them. Each
// platform's run() implements it (GTK, Win32) and hands it to run_app_shell.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // A top-level window from its settings, not shown yet. `destroyed` runs once, when the window
  // is gone, however it went (the user's close included).
  virtual Result<NativeWindow> create_window(const config::WindowSettings& settings,
                                             const config::WindowIcon* default_icon,
                                             std::function<void()> destroyed) = 0;
  virtual void show_window(NativeWindow window, const config::WindowSettings& settings) = 0;
  virtual void destroy_window(NativeWindow window) = 0;
  // Ends the event loop; run_loop then returns `exit_code`.
  virtual void quit(int exit_code) = 0;
  // Runs `ready` on the loop's first turn, then the loop until quit(); returns its exit code.
  virtual int run_loop(std::function<void()> ready) = 0;
  // Tells the user that the program cannot start and ends the process with the fatal exit code.
  // `dialog_title` is the title of a window the user saw appear (none when no window appeared,
  // or when the missing-runtime dialog has said it already): a windowed program shows the text
  // in a message box of that title, as its standard error is not seen.
  [[noreturn]] virtual void fail_startup(const std::string& message, const std::optional<std::string>& dialog_title) = 0;
};

// The running application: the web content host over the platform's engine, and the windows of
// the configuration. Made once at start-up and never torn down (the process ends with the loop).
class AppShell {
 public:
  AppShell(Builder builder, app::AppContext context, WindowSystem& windows, std::unique_ptr<EngineBackend> engine,
           const paths::FolderProvider& folders = paths::system_folders());

  // Every configured window in list order, each shown first and then given its web view, so the
  // user sees the window while the engine starts. A window the user closes while its view is
  // being made ends the program as any close does. Any other failure ends start-up through the
  // window system's fail_startup.
  void open_windows();

  WebContentHost& web() { return m_web; }

 private:
  Result<void> open_window(const config::WindowSettings& settings, bool& appeared);
  void on_window_destroyed(const std::string& label);

  Builder m_builder;
  app::AppContext m_context;
  WindowSystem& m_windows;
  std::unique_ptr<EngineBackend> m_engine;
  WebContentHost m_web;
  WindowRegistry m_registry;
};

// The program's start-up, on both platforms: the shell, its windows on the loop's first turn, and
// the loop. The process ends when the loop does, with the loop's exit code.
[[noreturn]] void run_app_shell(Builder builder, app::AppContext context, WindowSystem& windows,
                                std::unique_ptr<EngineBackend> engine);

}  // namespace lindra::shell
