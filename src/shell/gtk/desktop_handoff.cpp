#include "shell/gtk/desktop_handoff.hpp"

#include <gio/gio.h>

#include <memory>

#include "shell/gtk/desktop_notification.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

// A widget held without keeping it alive: empty once it is destroyed. For callbacks that may
// arrive after the window went (a notification clicked later, a D-Bus reply).
class WeakWidget {
 public:
  explicit WeakWidget(GtkWidget* widget) { g_weak_ref_init(&m_ref, widget); }
  ~WeakWidget() { g_weak_ref_clear(&m_ref); }
  WeakWidget(const WeakWidget&) = delete;
  WeakWidget& operator=(const WeakWidget&) = delete;
  g_object_ptr<GtkWidget> get() { return g_object_ptr<GtkWidget>::adopt(static_cast<GtkWidget*>(g_weak_ref_get(&m_ref))); }

 private:
  GWeakRef m_ref;
};

std::string file_uri(const std::filesystem::path& path) {
  const g_free_ptr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? uri.get() : std::string();
}

struct FolderRequest {
  std::filesystem::path file;
  WeakWidget window;
};

void open_folder(FolderRequest& request) {
  auto window = request.window.get();
  const std::string folder = file_uri(request.file.parent_path());
  gtk_show_uri_on_window(window ? GTK_WINDOW(window.get()) : nullptr, folder.c_str(), GDK_CURRENT_TIME, nullptr);
}

void on_items_shown(GObject* bus, GAsyncResult* result, gpointer data) {
  assert_ui_thread();
  std::unique_ptr<FolderRequest> request(static_cast<FolderRequest*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
  const g_error_ptr error(raw);
  if (reply == nullptr) {
    open_folder(*request);  // no file manager that takes the request
    return;
  }
  g_variant_unref(reply);
}

void on_bus_for_folder(GObject*, GAsyncResult* result, gpointer data) {
  assert_ui_thread();
  std::unique_ptr<FolderRequest> request(static_cast<FolderRequest*>(data));
  auto bus = g_object_ptr<GDBusConnection>::adopt(g_bus_get_finish(result, nullptr));
  if (!bus) {
    open_folder(*request);
    return;
  }
  const std::string uri = file_uri(request->file);
  const char* uris[] = {uri.c_str(), nullptr};
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_items_shown, request.release());
}

}  // namespace

Result<void> open_with_desktop(GtkWindow* window, const std::filesystem::path& file) {
  return open_uri_with_desktop(window, file_uri(file));
}

// With the time of the user's click or key, when there is one, so that the program started can
// come to the front past focus-stealing prevention.
Result<void> open_uri_with_desktop(GtkWindow* window, const std::string& uri) {
  GError* raw = nullptr;
  if (!gtk_show_uri_on_window(window, uri.c_str(), gtk_get_current_event_time(), &raw)) {
    const g_error_ptr error(raw);
    return fail(error ? error->message : "no program opens it");
  }
  return {};
}

std::optional<std::string> desktop_program_for_scheme(const std::string& scheme) {
  auto program = g_object_ptr<GAppInfo>::adopt(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
  if (!program) return std::nullopt;
  const char* name = g_app_info_get_display_name(program.get());
  return std::string(name != nullptr && *name != '\0' ? name : g_app_info_get_name(program.get()));
}

void show_in_file_manager(GtkWindow* window, const std::filesystem::path& file) {
  auto* request = new FolderRequest{file, WeakWidget(GTK_WIDGET(window))};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus_for_folder, request);
}

void notify_for_window(GtkWindow* window, const std::string& title, const std::string& body, const std::string& icon,
                       std::function<void()> clicked) {
  auto weak = std::make_shared<WeakWidget>(GTK_WIDGET(window));
  show_desktop_notification({title, body, icon}, [weak, clicked = std::move(clicked)](const std::string& token) {
    auto shown = weak->get();
    if (!shown) return;
    // On X11 the token is a startup id carrying the click's time, which lets the window come
    // to the front past focus-stealing prevention.
    if (!token.empty()) gtk_window_set_startup_id(GTK_WINDOW(shown.get()), token.c_str());
    gtk_window_present(GTK_WINDOW(shown.get()));
    if (clicked) clicked();
  });
}

}  // namespace lindra::shell::gtk
