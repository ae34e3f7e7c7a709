#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/fatal.hpp"
#include "app/web_runtime.hpp"
#include "shell/run.hpp"
#include "shell/ui_thread.hpp"
#include "shell/web_content_host.hpp"
#include "shell/win32/dpi_awareness.hpp"
#include "shell/win32/fatal_dialog.hpp"
#include "shell/win32/web_view_window.hpp"
#include "shell/win32/webview2_backend.hpp"
#include "shell/win32/window.hpp"
#include "shell/window_registry.hpp"

namespace lindra::shell {
namespace {

// Posted to the thread before the loop starts, so the windows are created on its first turn.
constexpr UINT kReadyMessage = WM_APP + 1;

// The running application: lives from `run` until the process ends and is never torn down.
struct Win32Shell {
  Win32Shell(Builder b, app::AppContext c, std::unique_ptr<EngineBackend> backend)
      : builder(std::move(b)),
        context(std::move(c)),
        engine(std::move(backend)),
        web(context, std::exchange(builder.bridge_key, {}), *engine) {}

  Builder builder;
  app::AppContext context;
  std::unique_ptr<EngineBackend> engine;
  WebContentHost web;
  WindowRegistry windows;
};

void on_window_destroyed(Win32Shell& shell, const std::string& label) {
  shell.windows.release(label);
  // The last window gone raises an exit request; nothing vetoes it, so the loop ends with 0.
  if (shell.windows.size() == 0) PostQuitMessage(0);
}

// `opened` tells whether the window existed before a failure.
Result<void> create_configured_window(Win32Shell& shell, const config::WindowSettings& settings, bool& opened) {
  if (auto reserved = shell.windows.reserve(settings.label); !reserved) return reserved;
  auto closed = std::make_shared<bool>(false);
  auto window = win32::create_window(settings, shell.context.default_window_icon,
                                     [&shell, label = settings.label, closed] {
                                       *closed = true;
                                       on_window_destroyed(shell, label);
                                     });
  if (!window) {
    shell.windows.release(settings.label);
    return std::unexpected(window.error());
  }
  opened = true;
  if (settings.visible) {
    ShowWindow(*window, settings.maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
    UpdateWindow(*window);
  }
  if (auto view = shell.web.create_web_view(*window, settings); !view) {
    // Closed by the user while the engine was waited for: that close ends the program as any
    // close does (its exit request is queued), whatever the creation then came to.
    if (*closed) return {};
    DestroyWindow(*window);
    return std::unexpected(view.error());
  }
  return {};
}

void on_ready(Win32Shell& shell) {
  for (const auto& settings : shell.context.config.windows) {
    if (!settings.create) continue;
    bool opened = false;
    if (auto created = create_configured_window(shell, settings, opened); !created) {
      const std::string message = "Failed to setup app: " + created.error().message;
      // The missing runtime has had its own dialog already.
      if (!opened || created.error().message == kMissingRuntimeError) app::exit_fatal(message);
      win32::exit_fatal_with_dialog(settings.title, message);
    }
  }
}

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
  auto* shell = new Win32Shell(std::move(builder), std::move(context),
                               win32::make_windowed_backend(win32::make_webview2_backend()));

  MSG message{};
  // Makes sure the thread has a message queue before posting to it.
  PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  if (!PostThreadMessageW(GetCurrentThreadId(), kReadyMessage, 0, 0)) {
    return Error{"cannot start the event loop (os error " + std::to_string(GetLastError()) + ")"};
  }
  int exit_code = 0;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      exit_code = static_cast<int>(message.wParam);
      break;
    }
    if (got == -1) app::exit_fatal("the event loop failed (os error " + std::to_string(GetLastError()) + ")");
    if (message.hwnd == nullptr && message.message == kReadyMessage) {
      on_ready(*shell);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::fflush(stdout);
  std::exit(exit_code);
}

}  // namespace lindra::shell
