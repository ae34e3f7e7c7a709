#include "shell/gtk/download_bar.hpp"

#include <gio/gio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/desktop_notification.hpp"
#include "shell/gtk/downloads.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

// Rows kept in the bar: a page that starts a thousand downloads cannot grow the window. The
// oldest finished row goes first; the downloads of rows that went on running regardless.
constexpr std::size_t kMaxRows = 4;
constexpr char kBarKey[] = "lindra-download-bar";
constexpr char kRowKey[] = "lindra-download-row";

constexpr char kCss[] = R"(
.lindra-download-bar { background-color: @theme_bg_color; border-top: 1px solid @borders; }
.lindra-download-row { padding: 4px 8px 4px 12px; }
.lindra-download-row + .lindra-download-row { border-top: 1px solid alpha(@borders, 0.5); }
.lindra-download-row .lindra-download-name { font-weight: bold; }
.lindra-download-row .lindra-download-status { font-size: smaller; }
.lindra-download-row .lindra-download-failed { color: @error_color; }
.lindra-download-row progressbar trough, .lindra-download-row progressbar progress { min-height: 4px; }
)";

void style(GtkWidget* widget, const char* css_class = nullptr) {
  static GtkCssProvider* provider = [] {
    GtkCssProvider* made = gtk_css_provider_new();
    gtk_css_provider_load_from_data(made, kCss, -1, nullptr);
    return made;  // kept for the life of the process, as the style contexts keep it
  }();
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (css_class != nullptr) gtk_style_context_add_class(context, css_class);
}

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

std::string size_text(guint64 bytes) {
  const g_free_ptr text(g_format_size(bytes));
  return text.get();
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

enum class RowState { running, done, failed, cancelled };

class DownloadBar;

// One download: its name, progress and state, and what can be done with it.
class DownloadRow {
 public:
  DownloadRow(DownloadBar* bar, WebKitDownload* download);

  GtkWidget* widget() const { return m_row; }
  bool running() const { return m_state == RowState::running; }
  WebKitDownload* download() const { return m_download.get(); }

 private:
  static DownloadRow* of(gpointer row_widget) {
    return static_cast<DownloadRow*>(g_object_get_data(G_OBJECT(row_widget), kRowKey));
  }

  void show_name();
  void show_progress();
  void end(RowState state, const std::string& reason);
  GtkWidget* add_button(const char* label, const char* icon, const char* tooltip, GCallback on_click);
  void clear_actions();
  void open_file();
  void show_in_folder();
  void notify_if_unseen();

  DownloadBar* m_bar;
  g_object_ptr<WebKitDownload> m_download;
  RowState m_state = RowState::running;
  std::string m_reason;
  GtkWidget* m_row;
  GtkWidget* m_icon;
  GtkWidget* m_name;
  GtkWidget* m_progress;
  GtkWidget* m_status;
  GtkWidget* m_actions;
};

// The bar below one view: a row per recent download started from that view, newest on top;
// hidden while it has none.
class DownloadBar {
 public:
  DownloadBar(WebKitWebView* view, GtkWidget* bar, GtkWidget* rows) : m_view(view), m_bar(bar), m_rows(rows) {}

  void add(WebKitDownload* download) {
    auto* row = new DownloadRow(this, download);  // owned by its widget
    gtk_box_pack_start(GTK_BOX(m_rows), row->widget(), FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(m_rows), row->widget(), 0);
    m_order.insert(m_order.begin(), row);
    while (m_order.size() > kMaxRows) {
      // The oldest finished row, else the oldest.
      auto oldest = std::find_if(m_order.rbegin(), m_order.rend(), [](DownloadRow* r) { return !r->running(); });
      remove(oldest != m_order.rend() ? *oldest : m_order.back());
    }
    gtk_widget_show(m_bar);
  }

  void remove(DownloadRow* row) {
    std::erase(m_order, row);
    gtk_widget_destroy(row->widget());
    if (m_order.empty()) gtk_widget_hide(m_bar);
  }

  WebKitWebView* view() const { return m_view; }
  GtkWindow* window() const {
    GtkWidget* top = gtk_widget_get_toplevel(m_bar);
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  }

 private:
  WebKitWebView* m_view;
  GtkWidget* m_bar;
  GtkWidget* m_rows;
  std::vector<DownloadRow*> m_order;  // newest first
};

DownloadRow::DownloadRow(DownloadBar* bar, WebKitDownload* download)
    : m_bar(bar), m_download(g_object_ptr<WebKitDownload>::ref(download)) {
  m_row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  style(m_row, "lindra-download-row");
  m_icon = gtk_image_new_from_icon_name("text-x-generic", GTK_ICON_SIZE_DND);
  GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 3);
  gtk_widget_set_valign(text, GTK_ALIGN_CENTER);
  m_name = gtk_label_new("");
  style(m_name, "lindra-download-name");
  gtk_label_set_ellipsize(GTK_LABEL(m_name), PANGO_ELLIPSIZE_MIDDLE);
  gtk_label_set_xalign(GTK_LABEL(m_name), 0.0F);
  m_progress = gtk_progress_bar_new();
  style(m_progress);
  m_status = gtk_label_new("Starting…");
  style(m_status, "lindra-download-status");
  gtk_style_context_add_class(gtk_widget_get_style_context(m_status), "dim-label");
  gtk_label_set_ellipsize(GTK_LABEL(m_status), PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(GTK_LABEL(m_status), 0.0F);
  gtk_box_pack_start(GTK_BOX(text), m_name, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(text), m_progress, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(text), m_status, FALSE, FALSE, 0);
  m_actions = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_widget_set_valign(m_actions, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(m_row), m_icon, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(m_row), text, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(m_row), m_actions, FALSE, FALSE, 0);
  g_object_set_data_full(G_OBJECT(m_row), kRowKey, this, [](gpointer self) { delete static_cast<DownloadRow*>(self); });

  add_button("_Cancel", nullptr, "Stop the download and remove what has arrived", G_CALLBACK(+[](GtkButton*, gpointer row) {
               assert_ui_thread();
               webkit_download_cancel(of(row)->download());
             }));

  // Connected to the row: a row that was removed hears nothing more.
  g_signal_connect_object(download, "notify::response", G_CALLBACK(+[](WebKitDownload*, GParamSpec*, gpointer row) {
                            assert_ui_thread();
                            of(row)->show_name();
                          }),
                          m_row, G_CONNECT_DEFAULT);
  g_signal_connect_object(download, "created-destination",
                          G_CALLBACK(+[](WebKitDownload*, gchar*, gpointer row) {
                            assert_ui_thread();
                            of(row)->show_name();
                          }),
                          m_row, G_CONNECT_DEFAULT);
  g_signal_connect_object(download, "notify::estimated-progress",
                          G_CALLBACK(+[](WebKitDownload*, GParamSpec*, gpointer row) {
                            assert_ui_thread();
                            of(row)->show_progress();
                          }),
                          m_row, G_CONNECT_DEFAULT);
  // Both run after the download module's own handlers (connected when the download began), so
  // the file is in place, under its final name, by the time the row says it is done.
  g_signal_connect_object(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer row) {
                            assert_ui_thread();
                            DownloadRow* self = of(row);
                            const std::string problem = download_problem(self->download());
                            if (!problem.empty()) {
                              self->end(RowState::failed, problem);
                            } else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                       WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
                              self->end(RowState::cancelled, {});
                            } else {
                              self->end(RowState::failed, error != nullptr ? error->message : "unknown error");
                            }
                          }),
                          m_row, G_CONNECT_DEFAULT);
  g_signal_connect_object(download, "finished", G_CALLBACK(+[](WebKitDownload* finished, gpointer row) {
                            assert_ui_thread();
                            DownloadRow* self = of(row);
                            if (self->m_state != RowState::running) return;  // "failed" came first
                            if (download_saved(finished)) {
                              self->end(RowState::done, {});
                            } else {
                              const std::string problem = download_problem(finished);
                              self->end(RowState::failed, problem.empty() ? "not saved" : problem);
                            }
                          }),
                          m_row, G_CONNECT_DEFAULT);
  show_name();
  show_progress();
  gtk_widget_show_all(m_row);
}

void DownloadRow::show_name() {
  std::string name = download_file(m_download.get()).filename().string();
  if (name.empty()) {
    WebKitURIResponse* response = webkit_download_get_response(m_download.get());
    const char* suggested = response != nullptr ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    name = suggested != nullptr ? suggested : "";
  }
  if (name.empty()) return;  // the name comes with the response
  gtk_label_set_text(GTK_LABEL(m_name), name.c_str());
  gtk_widget_set_tooltip_text(m_name, name.c_str());
  gboolean uncertain = FALSE;
  const g_free_ptr type(g_content_type_guess(name.c_str(), nullptr, 0, &uncertain));
  if (auto icon = g_object_ptr<GIcon>::adopt(g_content_type_get_icon(type.get()))) {
    gtk_image_set_from_gicon(GTK_IMAGE(m_icon), icon.get(), GTK_ICON_SIZE_DND);
  }
}

void DownloadRow::show_progress() {
  if (m_state != RowState::running) return;
  const guint64 received = webkit_download_get_received_data_length(m_download.get());
  WebKitURIResponse* response = webkit_download_get_response(m_download.get());
  const guint64 total = response != nullptr ? webkit_uri_response_get_content_length(response) : 0;
  if (total > 0) {
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(m_progress), std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
    gtk_label_set_text(GTK_LABEL(m_status), (size_text(received) + " of " + size_text(total)).c_str());
  } else if (received > 0) {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(m_progress));
    gtk_label_set_text(GTK_LABEL(m_status), size_text(received).c_str());
  }
}

void DownloadRow::end(RowState state, const std::string& reason) {
  m_state = state;
  m_reason = reason;
  show_name();  // the final name: another file may have taken the planned one meanwhile
  clear_actions();
  gtk_widget_hide(m_progress);
  GtkStyleContext* status = gtk_widget_get_style_context(m_status);
  switch (state) {
    case RowState::done:
      gtk_label_set_text(GTK_LABEL(m_status),
                         ("Done — " + size_text(webkit_download_get_received_data_length(m_download.get()))).c_str());
      add_button("_Open", nullptr, "Open the file", G_CALLBACK(+[](GtkButton*, gpointer row) {
                   assert_ui_thread();
                   of(row)->open_file();
                 }));
      add_button("Show in _Folder", nullptr, "Show the file in its folder", G_CALLBACK(+[](GtkButton*, gpointer row) {
                   assert_ui_thread();
                   of(row)->show_in_folder();
                 }));
      break;
    case RowState::failed:
      gtk_label_set_text(GTK_LABEL(m_status), ("Failed — " + reason).c_str());
      gtk_style_context_remove_class(status, "dim-label");
      gtk_style_context_add_class(status, "lindra-download-failed");
      break;
    case RowState::cancelled:
      gtk_label_set_text(GTK_LABEL(m_status), "Cancelled");
      break;
    case RowState::running:
      break;
  }
  gtk_widget_set_tooltip_text(m_status, gtk_label_get_text(GTK_LABEL(m_status)));
  add_button(nullptr, "window-close-symbolic", "Remove from the list", G_CALLBACK(+[](GtkButton*, gpointer row) {
               assert_ui_thread();
               DownloadRow* self = of(row);
               self->m_bar->remove(self);
             }));
  gtk_widget_show_all(m_actions);
  if (state != RowState::cancelled) notify_if_unseen();
}

GtkWidget* DownloadRow::add_button(const char* label, const char* icon, const char* tooltip, GCallback on_click) {
  GtkWidget* button = label != nullptr ? gtk_button_new_with_mnemonic(label)
                                       : gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  if (label == nullptr) gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_valign(button, GTK_ALIGN_CENTER);
  g_signal_connect(button, "clicked", on_click, m_row);
  gtk_box_pack_start(GTK_BOX(m_actions), button, FALSE, FALSE, 0);
  gtk_widget_show(button);
  return button;
}

void DownloadRow::clear_actions() {
  GList* children = gtk_container_get_children(GTK_CONTAINER(m_actions));
  for (GList* child = children; child != nullptr; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
  g_list_free(children);
}

void DownloadRow::open_file() {
  const std::string uri = file_uri(download_file(m_download.get()));
  GError* raw = nullptr;
  if (!gtk_show_uri_on_window(m_bar->window(), uri.c_str(), GDK_CURRENT_TIME, &raw)) {
    const g_error_ptr error(raw);
    gtk_label_set_text(GTK_LABEL(m_status), (std::string("Cannot open the file: ") + error->message).c_str());
  }
}

// Asks the file manager to show the file selected in its folder; a desktop without one that
// takes that request gets the folder opened in whatever opens folders.
void DownloadRow::show_in_folder() {
  auto* request = new FolderRequest{download_file(m_download.get()), WeakWidget(GTK_WIDGET(m_bar->window()))};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus_for_folder, request);
}

// A download that ends while the person looks at another window is news worth a notification;
// clicking it brings the window back.
void DownloadRow::notify_if_unseen() {
  GtkWindow* window = m_bar->window();
  if (window == nullptr || gtk_window_is_active(window)) return;
  const std::string name = download_file(m_download.get()).filename().string();
  DesktopNotification notification;
  if (m_state == RowState::done) {
    notification = {"Download complete", name, "folder-download"};
  } else {
    notification = {"Download failed", name + ": " + m_reason, "dialog-error"};
  }
  auto weak = std::make_shared<WeakWidget>(GTK_WIDGET(window));
  show_desktop_notification(notification, [weak](const std::string& token) {
    auto shown = weak->get();
    if (!shown) return;
    // On X11 the token is a startup id carrying the click's time, which lets the window come
    // to the front past focus-stealing prevention.
    if (!token.empty()) gtk_window_set_startup_id(GTK_WINDOW(shown.get()), token.c_str());
    gtk_window_present(GTK_WINDOW(shown.get()));
  });
}

}  // namespace

void attach_download_bar(WebKitWebView* web_view, GtkWidget* frame) {
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  style(bar, "lindra-download-bar");
  GtkWidget* rows = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(bar), rows, FALSE, FALSE, 0);
  gtk_box_pack_end(GTK_BOX(frame), bar, FALSE, FALSE, 0);
  auto* state = new DownloadBar(web_view, bar, rows);
  g_object_set_data_full(G_OBJECT(bar), kBarKey, state, [](gpointer self) { delete static_cast<DownloadBar*>(self); });
  gtk_widget_show(rows);
  gtk_widget_set_no_show_all(bar, TRUE);

  // Every view of the context hears of every download; the bar takes those of its own view.
  g_signal_connect_object(webkit_web_view_get_context(web_view), "download-started",
                          G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer bar_widget) {
                            assert_ui_thread();
                            auto* self = static_cast<DownloadBar*>(g_object_get_data(G_OBJECT(bar_widget), kBarKey));
                            if (self != nullptr && webkit_download_get_web_view(download) == self->view()) {
                              self->add(download);
                            }
                          }),
                          bar, G_CONNECT_DEFAULT);
}

}  // namespace lindra::shell::gtk
