#include "shell/gtk/webkit_browser_view.hpp"

#include <gio/gio.h>

#include <array>
#include <memory>
#include <utility>

#include "shell/gtk/desktop_handoff.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/origin_label.hpp"
#include "shell/gtk/webkit_browser_events.hpp"
#include "shell/gtk/webkit_view_events.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kNotificationListsKey[] = "lindra-notification-permissions";

// The origins that may (and may not) show notifications, kept with the engine context: the
// context asks for them each time a web process starts, so that Notification.permission is right
// before a page asks. A process that runs already keeps what it knew.
struct NotificationLists {
  std::vector<std::string> allowed;
  std::vector<std::string> blocked;

  void tell(WebKitWebContext* context) const {
    std::vector<WebKitSecurityOrigin*> held;
    auto list_of = [&](const std::vector<std::string>& origins) {
      GList* list = nullptr;
      for (const auto& origin : origins) {
        held.push_back(webkit_security_origin_new_for_uri(origin.c_str()));
        list = g_list_prepend(list, held.back());
      }
      return list;
    };
    GList* allowed_list = list_of(allowed);
    GList* blocked_list = list_of(blocked);
    webkit_web_context_initialize_notification_permissions(context, allowed_list, blocked_list);
    g_list_free(allowed_list);
    g_list_free(blocked_list);
    for (auto* origin : held) webkit_security_origin_unref(origin);
  }
};

}  // namespace

struct WebKitBrowserView::Timer {
  WebKitBrowserView* owner;
  browser::TimerId id;
  std::function<void()> fire;
};

WebKitBrowserView::WebKitBrowserView(WebKitWebView* web_view, GtkWidget* frame, GtkWidget* prompt_area)
    : m_view(web_view),
      m_frame(frame),
      m_page(GTK_IS_OVERLAY(gtk_widget_get_parent(GTK_WIDGET(web_view))) ? gtk_widget_get_parent(GTK_WIDGET(web_view))
                                                                         : GTK_WIDGET(web_view)),
      m_questions(prompt_area, GTK_WIDGET(web_view)),
      m_find_bar(web_view, [this](GtkWidget* bar) {
        // Above the download bar, packed earlier; while the page fills the screen it waits with the
        // other bars.
        gtk_box_pack_end(GTK_BOX(m_frame), bar, FALSE, FALSE, 0);
        if (!m_hidden.empty()) hide_for_full_screen(bar);
      }) {
  gtk_box_pack_end(GTK_BOX(frame), m_downloads.widget(), FALSE, FALSE, 0);
}

WebKitBrowserView::~WebKitBrowserView() {
  for (const auto& [id, source] : m_timers) g_source_remove(source);
  for (const HiddenBar& bar : m_hidden) g_signal_handler_disconnect(bar.widget.get(), bar.watch);
}

std::string WebKitBrowserView::page_url() const {
  const char* uri = webkit_web_view_get_uri(m_view);
  return uri != nullptr ? uri : "";
}

void WebKitBrowserView::reload() { webkit_web_view_reload(m_view); }
void WebKitBrowserView::reload_bypassing_cache() { webkit_web_view_reload_bypass_cache(m_view); }

void WebKitBrowserView::go_back() {
  if (webkit_web_view_can_go_back(m_view)) webkit_web_view_go_back(m_view);
}

void WebKitBrowserView::go_forward() {
  if (webkit_web_view_can_go_forward(m_view)) webkit_web_view_go_forward(m_view);
}

void WebKitBrowserView::stop_loading() { webkit_web_view_stop_loading(m_view); }

// As the page's own window.print() does: the print dialog over the window.
void WebKitBrowserView::print() {
  auto operation = g_object_ptr<WebKitPrintOperation>::adopt(webkit_print_operation_new(m_view));
  webkit_print_operation_run_dialog(operation.get(), window());
}

// With the failed address as its base, the page stands in for it: a reload tries it again.
browser::LoadId WebKitBrowserView::show_error_page(const std::string& html, const std::string& url) {
  m_error_load = ErrorLoad{++m_last_load, url};
  webkit_web_view_load_alternate_html(m_view, html.c_str(), url.c_str(), url.c_str());
  return m_error_load->id;
}

// The engine loads the program's HTML at the failed address without asking a server: its
// document has no response status, where a site's page at the same address has one. (The engine
// asks no navigation policy for it either, so a link followed meanwhile is a load of its own.)
browser::LoadId WebKitBrowserView::committed_load() {
  if (!m_error_load || page_url() != m_error_load->url) return 0;
  WebKitWebResource* document = webkit_web_view_get_main_resource(m_view);
  WebKitURIResponse* response = document != nullptr ? webkit_web_resource_get_response(document) : nullptr;
  if (response == nullptr || webkit_uri_response_get_status_code(response) != 0) return 0;
  return std::exchange(m_error_load, std::nullopt)->id;
}

void WebKitBrowserView::set_notification_permissions(const std::vector<std::string>& allowed,
                                                     const std::vector<std::string>& blocked) {
  WebKitWebContext* context = webkit_web_view_get_context(m_view);
  auto* lists = static_cast<NotificationLists*>(g_object_get_data(G_OBJECT(context), kNotificationListsKey));
  if (lists == nullptr) {
    lists = new NotificationLists;
    g_object_set_data_full(G_OBJECT(context), kNotificationListsKey, lists,
                           [](gpointer data) { delete static_cast<NotificationLists*>(data); });
    g_signal_connect(context, "initialize-notification-permissions",
                     G_CALLBACK(+[](WebKitWebContext* asking, gpointer) {
                       assert_ui_thread();
                       if (auto* known = static_cast<const NotificationLists*>(
                               g_object_get_data(G_OBJECT(asking), kNotificationListsKey))) {
                         known->tell(asking);
                       }
                     }),
                     nullptr);
  }
  lists->allowed = allowed;
  lists->blocked = blocked;
  lists->tell(context);
}

void WebKitBrowserView::watch_network() {
  if (m_watching_network) return;
  m_watching_network = true;
  g_signal_connect_object(g_network_monitor_get_default(), "network-changed",
                          G_CALLBACK(+[](GNetworkMonitor*, gboolean available, gpointer view) {
                            assert_ui_thread();
                            const auto& events = engine_events_of(WEBKIT_WEB_VIEW(view));
                            if (events.network_changed) events.network_changed(available != FALSE);
                          }),
                          m_view, G_CONNECT_DEFAULT);
}

// The bars go while the page fills the screen, and come back as their owners left them: a bar
// that was shown or hidden meanwhile comes back that way.
void WebKitBrowserView::set_bars_hidden(bool hidden) {
  if (!hidden) {
    for (const HiddenBar& bar : std::exchange(m_hidden, {})) {
      g_signal_handler_disconnect(bar.widget.get(), bar.watch);
      gtk_widget_set_visible(bar.widget.get(), bar.wanted);
    }
    return;
  }
  if (!m_hidden.empty()) return;
  GList* children = gtk_container_get_children(GTK_CONTAINER(m_frame));
  for (GList* item = children; item != nullptr; item = item->next) {
    if (auto* child = static_cast<GtkWidget*>(item->data); child != m_page) hide_for_full_screen(child);
  }
  g_list_free(children);
  gtk_widget_grab_focus(GTK_WIDGET(m_view));  // where the engine's Escape leaves full screen
}

// Hidden now, and watched, so that what its owner does with it meanwhile is what it comes back as.
void WebKitBrowserView::hide_for_full_screen(GtkWidget* widget) {
  HiddenBar bar{g_object_ptr<GtkWidget>::ref(widget), gtk_widget_get_visible(widget) != FALSE, 0};
  bar.watch = g_signal_connect(widget, "notify::visible", G_CALLBACK(+[](GtkWidget* changed, GParamSpec*, gpointer self) {
                                 static_cast<WebKitBrowserView*>(self)->keep_hidden(changed);
                               }),
                               this);
  m_hidden.push_back(bar);
  m_hiding = true;
  gtk_widget_hide(widget);
  m_hiding = false;
}

void WebKitBrowserView::keep_hidden(GtkWidget* widget) {
  if (m_hiding) return;
  for (HiddenBar& bar : m_hidden) {
    if (bar.widget.get() != widget) continue;
    bar.wanted = gtk_widget_get_visible(widget) != FALSE;
    if (bar.wanted) {
      m_hiding = true;
      gtk_widget_hide(widget);
      m_hiding = false;
    }
  }
}

// A dark box at the top of the page, over it: whose page fills the screen (its registrable
// domain always whole), and how to leave.
void WebKitBrowserView::show_full_screen_notice(const std::optional<browser::FullScreenNotice>& notice) {
  if (m_notice != nullptr) {
    gtk_widget_destroy(m_notice);
    m_notice = nullptr;
  }
  if (!notice || !GTK_IS_OVERLAY(m_page)) return;
  static GtkCssProvider* provider = [] {
    GtkCssProvider* made = gtk_css_provider_new();
    gtk_css_provider_load_from_data(made, R"(
.lindra-full-screen-notice { background-color: rgba(32, 32, 32, 0.92); border-radius: 8px; padding: 14px 22px; }
.lindra-full-screen-notice label { color: #ffffff; font-size: larger; }
.lindra-full-screen-notice .lindra-origin { font-weight: bold; }
)",
                                    -1, nullptr);
    return made;  // kept for the life of the process, as the style contexts keep it
  }();
  auto styled = [](GtkWidget* widget, const char* css_class) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (css_class != nullptr) gtk_style_context_add_class(context, css_class);
  };
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  styled(box, "lindra-full-screen-notice");
  GtkWidget* origin = make_origin_label();
  set_origin_label(origin, notice->origin);
  styled(origin, "lindra-origin");
  GtkWidget* text = gtk_label_new((" " + notice->text).c_str());
  styled(text, nullptr);
  gtk_box_pack_start(GTK_BOX(box), origin, FALSE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_top(box, 24);
  gtk_overlay_add_overlay(GTK_OVERLAY(m_page), box);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(m_page), box, TRUE);  // the page keeps the pointer
  gtk_widget_show_all(box);
  m_notice = box;
}

// In a script world of the program's own, where the page's scripts cannot replace the call.
void WebKitBrowserView::leave_full_screen() {
  static constexpr char kLeave[] = "if (document.fullscreenElement) document.exitFullscreen();";
  webkit_web_view_evaluate_javascript(m_view, kLeave, -1, "lindra-full-screen", nullptr, nullptr, nullptr, nullptr);
}

std::vector<std::string> WebKitBrowserView::content_types_of(const std::filesystem::path& file) const {
  std::vector<std::string> types;
  gboolean uncertain = FALSE;
  const g_free_ptr by_name(g_content_type_guess(file.filename().c_str(), nullptr, 0, &uncertain));
  if (by_name) types.emplace_back(by_name.get());
  // The contents alone: a program under a harmless name is still a program.
  auto stream = g_object_ptr<GFileInputStream>::adopt(
      g_file_read(g_object_ptr<GFile>::adopt(g_file_new_for_path(file.c_str())).get(), nullptr, nullptr));
  if (stream) {
    std::array<guchar, 4096> head{};
    const gssize read = g_input_stream_read(G_INPUT_STREAM(stream.get()), head.data(), head.size(), nullptr, nullptr);
    if (read > 0) {
      const g_free_ptr by_content(g_content_type_guess(nullptr, head.data(), static_cast<gsize>(read), &uncertain));
      if (by_content) types.emplace_back(by_content.get());
    }
  }
  return types;
}

bool WebKitBrowserView::content_type_is_a(std::string_view type, std::string_view family) const {
  return g_content_type_is_a(std::string(type).c_str(), std::string(family).c_str()) != FALSE;
}

void WebKitBrowserView::download(const std::string& url) {
  // The engine reports it as it reports every download; this reference is not needed.
  g_object_unref(webkit_web_view_download_uri(m_view, url.c_str()));
}

GtkWindow* WebKitBrowserView::window() const {
  GtkWidget* top = gtk_widget_get_toplevel(m_frame);
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

bool WebKitBrowserView::window_active() const {
  GtkWindow* top = window();
  return top == nullptr || gtk_window_is_active(top);
}

void WebKitBrowserView::notify_desktop(const std::string& title, const std::string& body, const std::string& icon) {
  if (GtkWindow* top = window()) notify_for_window(top, title, body, icon);
}

Result<void> WebKitBrowserView::open_file(const std::filesystem::path& file) { return open_with_desktop(window(), file); }

void WebKitBrowserView::show_in_folder(const std::filesystem::path& file) { show_in_file_manager(window(), file); }

std::optional<std::string> WebKitBrowserView::program_for_scheme(const std::string& scheme) {
  return desktop_program_for_scheme(scheme);
}

Result<void> WebKitBrowserView::open_address(const std::string& url) { return open_uri_with_desktop(window(), url); }

void WebKitBrowserView::end_web_process() { webkit_web_view_terminate_web_process(m_view); }

browser::TimerId WebKitBrowserView::start_timer(std::chrono::milliseconds delay, std::function<void()> fire) {
  const browser::TimerId id = ++m_last_timer;
  auto* timer = new Timer{this, id, std::move(fire)};
  const guint source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      +[](gpointer data) -> gboolean {
        assert_ui_thread();
        auto* fired = static_cast<Timer*>(data);
        fired->owner->m_timers.erase(fired->id);
        auto fire_now = std::move(fired->fire);
        fire_now();
        return G_SOURCE_REMOVE;
      },
      timer, [](gpointer data) { delete static_cast<Timer*>(data); });
  m_timers.emplace(id, source);
  return id;
}

void WebKitBrowserView::cancel_timer(browser::TimerId id) {
  if (auto it = m_timers.find(id); it != m_timers.end()) {
    g_source_remove(it->second);
    m_timers.erase(it);
  }
}

}  // namespace lindra::shell::gtk
