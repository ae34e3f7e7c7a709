#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>

#include "app/fatal.hpp"
#include "app/web_runtime.hpp"
#include "base/startup_timeline.hpp"
#include "paths/folder_provider.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/webkit_engine.hpp"
#include "shell/run.hpp"
#include "shell/ui_thread.hpp"
#include "shell/web_content_host.hpp"
#include "shell/window_registry.hpp"

namespace lindra::shell {
namespace {

// The running application: lives from `run` until the process ends and is never torn down.
struct GtkShell {
  GtkShell(Builder b, app::AppContext c)
      : builder(std::move(b)),
        context(std::move(c)),
        engine(gtk::make_webkit_backend()),
        web(context, std::exchange(builder.bridge_key, {}), *engine) {}

  Builder builder;
  app::AppContext context;
  std::unique_ptr<EngineBackend> engine;
  WebContentHost web;
  WindowRegistry windows;
  int exit_code = 0;
};

void on_window_destroyed(GtkShell& shell, const std::string& label) {
  shell.windows.release(label);
  // The last window gone raises an exit request; nothing vetoes it.
  if (shell.windows.size() == 0) gtk_main_quit();
}

Result<void> create_configured_window(GtkShell& shell, const config::WindowSettings& settings) {
  if (auto reserved = shell.windows.reserve(settings.label); !reserved) return reserved;
  GtkWidget* window = gtk::create_window(settings, shell.context.default_window_icon,
                                         [&shell, label = settings.label] { on_window_destroyed(shell, label); });
  mark_startup("window-created");
  auto view = shell.web.create_web_view(GTK_WINDOW(window), settings);
  if (!view) {
    gtk_widget_destroy(window);
    return std::unexpected(view.error());
  }
  mark_startup("load-started");
#ifdef LINDRA_STARTUP_TIMELINE
  shell.web.observe_page_loads([](WebContentHost::PageLoad load, std::string_view) {
    mark_startup(load == WebContentHost::PageLoad::started ? "load-committed" : "load-finished");
  });
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                     mark_startup("window-mapped");
                     return FALSE;
                   }), nullptr);
#endif
  if (settings.visible) gtk_widget_show_all(window);
  mark_startup("window-shown");
  return {};
}

// The loop's first turn: every configured window, in list order.
gboolean on_ready(gpointer data) {
  auto& shell = *static_cast<GtkShell*>(data);
  for (const auto& settings : shell.context.config.windows) {
    if (!settings.create) continue;
    if (auto created = create_configured_window(shell, settings); !created) {
      app::exit_fatal("Failed to setup app: " + created.error().message);
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

Error run(Builder builder, app::AppContext context) {
  // Examined once, before any window: only a fixed runtime acts, and this program ships none.
  if (auto applied = app::apply_web_runtime_install(context.config.bundle.windowsInstaller, paths::system_folders(),
                                                    app::set_process_environment);
      !applied) {
    return applied.error();
  }
  // No arguments reach GTK: the program has no command line of its own.
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  mark_startup("toolkit-ready");

  mark_ui_thread();
  auto* shell = new GtkShell(std::move(builder), std::move(context));
  mark_startup("shell-ready");
  g_idle_add_full(G_PRIORITY_HIGH, on_ready, shell, nullptr);
  gtk_main();
  std::fflush(stdout);
  std::exit(shell->exit_code);
}

}  // namespace lindra::shell
