#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/fatal.hpp"
#include "app/web_runtime.hpp"
#include "paths/folder_provider.hpp"
#include "shell/app_shell.hpp"
#include "shell/run.hpp"
#include "shell/ui_thread.hpp"
#include "shell/win32/dpi_awareness.hpp"
#include "shell/win32/fatal_dialog.hpp"
#include "shell/win32/web_view_window.hpp"
#include "shell/win32/webview2_backend.hpp"
#include "shell/win32/window.hpp"

namespace lindra::shell {
namespace {

// Posted to the thread before the loop starts, so the windows are created on its first turn.
constexpr UINT kReadyMessage = WM_APP + 1;

// Win32 windows and the thread's message loop for the program's start-up.
class Win32WindowSystem final : public WindowSystem {
 public:
  Result<NativeWindow> create_window(const config::WindowSettings& settings, const config::WindowIcon* default_icon,
                                     std::function<void()> destroyed) override {
    auto window = win32::create_window(settings, default_icon, std::move(destroyed));
    if (!window) return std::unexpected(window.error());
    return NativeWindow{*window};
  }

  void show_window(NativeWindow window, const config::WindowSettings& settings) override {
    ShowWindow(static_cast<HWND>(window), settings.maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(static_cast<HWND>(window));
  }

  void destroy_window(NativeWindow window) override { DestroyWindow(static_cast<HWND>(window)); }

  // The loop ends with WM_QUIT, whose code it returns.
  void quit(int exit_code) override { PostQuitMessage(exit_code); }

  int run_loop(std::function<void()> ready) override {
    MSG message{};
    // Makes sure the thread has a message queue before posting to it.
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    if (!PostThreadMessageW(GetCurrentThreadId(), kReadyMessage, 0, 0)) {
      app::exit_fatal("cannot start the event loop (os error " + std::to_string(GetLastError()) + ")");
    }
    for (;;) {
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) return static_cast<int>(message.wParam);
      if (got == -1) app::exit_fatal("the event loop failed (os error " + std::to_string(GetLastError()) + ")");
      if (message.hwnd == nullptr && message.message == kReadyMessage) {
        assert_ui_thread();
        ready();
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  [[noreturn]] void fail_startup(const std::string& message, const std::optional<std::string>& dialog_title) override {
    if (dialog_title) win32::exit_fatal_with_dialog(*dialog_title, message);
    app::exit_fatal(message);
  }
};

}  // namespace

Error run(Builder builder, app::AppContext context) {
  // Before any window: windows take their DPI handling from the process when they are made. A
  // system that refuses the declaration leaves the program as it was.
  win32::declare_dpi_awareness();
  if (auto applied = app::apply_web_runtime_install(context.config.bundle.windowsInstaller, paths::system_folders(),
                                                    app::set_process_environment);
      !applied) {
    return applied.error();
  }
  mark_ui_thread();
  static Win32WindowSystem windows;  // lives as long as the process, as the shell does
  run_app_shell(std::move(builder), std::move(context), windows,
                win32::make_windowed_backend(win32::make_webview2_backend()));
}

}  // namespace lindra::shell
