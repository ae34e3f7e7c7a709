#include <gtk/gtk.h>

#include <memory>

#include "app/fatal.hpp"
#include "app/web_runtime.hpp"
#include "base/startup_timeline.hpp"
#include "paths/folder_provider.hpp"
#include "shell/app_shell.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "shell/gtk/webkit_engine.hpp"
#include "shell/run.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell {
namespace {

// GTK's windows and main loop for the program's start-up.
class GtkWindowSystem final : public WindowSystem {
 public:
  Result<NativeWindow> create_window(const config::WindowSettings& settings, const config::WindowIcon* default_icon,
                                     std::function<void()> destroyed) override {
    return gtk::create_window(settings, default_icon, std::move(destroyed));
  }

  void show_window(NativeWindow window, const config::WindowSettings&) override {
#ifdef LINDRA_STARTUP_TIMELINE
    g_signal_connect(GTK_WIDGET(window), "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       mark_startup("window-mapped");
                       return FALSE;
                     }),
                     nullptr);
#endif
    gtk_widget_show_all(GTK_WIDGET(window));
  }

  void destroy_window(NativeWindow window) override { gtk_widget_destroy(GTK_WIDGET(window)); }

  void quit(int exit_code) override {
    m_exit_code = exit_code;
    gtk_main_quit();
  }

  int run_loop(std::function<void()> ready) override {
    auto* first_turn = new std::function<void()>(std::move(ready));
    g_idle_add_full(
        G_PRIORITY_HIGH,
        +[](gpointer data) -> gboolean {
          assert_ui_thread();
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        first_turn, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    gtk_main();
    return m_exit_code;
  }

  // A GTK program is started from a terminal or a desktop entry that keeps its standard error.
  [[noreturn]] void fail_startup(const std::string& message, const std::optional<std::string>&) override {
    app::exit_fatal(message);
  }

 private:
  int m_exit_code = 0;
};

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
  static GtkWindowSystem windows;  // lives as long as the process, as the shell does
  run_app_shell(std::move(builder), std::move(context), windows, gtk::make_webkit_backend());
}

}  // namespace lindra::shell
