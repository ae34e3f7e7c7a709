#include "shell/app_shell.hpp"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/startup_timeline.hpp"

namespace lindra::shell {

AppShell::AppShell(Builder builder, app::AppContext context, WindowSystem& windows,
                   std::unique_ptr<EngineBackend> engine, const paths::FolderProvider& folders)
    : m_builder(std::move(builder)),
      m_context(std::move(context)),
      m_windows(windows),
      m_engine(std::move(engine)),
      m_web(m_context, std::exchange(m_builder.bridge_key, {}), *m_engine, folders) {}

void AppShell::on_window_destroyed(const std::string& label) {
  m_registry.release(label);
  // The last window gone raises an exit request; nothing vetoes it.
  if (m_registry.size() == 0) m_windows.quit(0);
}

// `appeared` says whether the window was there to see when a failure came.
Result<void> AppShell::open_window(const config::WindowSettings& settings, bool& appeared) {
  if (auto reserved = m_registry.reserve(settings.label); !reserved) return reserved;
  auto closed = std::make_shared<bool>(false);
  auto window = m_windows.create_window(settings, m_context.default_window_icon,
                                        [this, label = settings.label, closed] {
                                          *closed = true;
                                          on_window_destroyed(label);
                                        });
  if (!window) {
    m_registry.release(settings.label);
    return std::unexpected(window.error());
  }
  mark_startup("window-created");
  if (settings.visible) {
    m_windows.show_window(*window, settings);
    appeared = true;
  }
  mark_startup("window-shown");
  if (auto view = m_web.create_web_view(*window, settings); !view) {
    // Closed by the user while the engine was waited for: that close ends the program as any
    // close does (its exit request is queued), whatever the creation then came to.
    if (*closed) return {};
    m_windows.destroy_window(*window);
    return std::unexpected(view.error());
  }
  mark_startup("load-started");
  return {};
}

void AppShell::open_windows() {
  for (const auto& settings : m_context.config.windows) {
    if (!settings.create) continue;
    bool appeared = false;
    if (auto opened = open_window(settings, appeared); !opened) {
      // The missing runtime has had its own dialog already.
      const bool told = opened.error().message == kMissingRuntimeError;
      m_windows.fail_startup("Failed to setup app: " + opened.error().message,
                             appeared && !told ? std::optional(settings.title) : std::nullopt);
    }
  }
}

void run_app_shell(Builder builder, app::AppContext context, WindowSystem& windows,
                   std::unique_ptr<EngineBackend> engine) {
  auto* shell = new AppShell(std::move(builder), std::move(context), windows, std::move(engine));
  mark_startup("shell-ready");
#ifdef LINDRA_STARTUP_TIMELINE
  shell->web().observe_page_loads([](WebContentHost::PageLoad load, std::string_view) {
    mark_startup(load == WebContentHost::PageLoad::started ? "load-committed" : "load-finished");
  });
#endif
  const int exit_code = windows.run_loop([shell] { shell->open_windows(); });
  std::fflush(stdout);
  std::exit(exit_code);
}

}  // namespace lindra::shell
