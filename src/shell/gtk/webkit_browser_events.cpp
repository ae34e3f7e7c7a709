#include "shell/gtk/webkit_browser_events.hpp"

#include <gio/gio.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/gtk/desktop_handoff.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/latin_key.hpp"
#include "shell/gtk/webkit_view_events.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

using browser::SitePermissionAnswer;
using browser::SitePermissionKind;

std::string uri_of(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// --- permissions

browser::PermissionRequest classify(WebKitPermissionRequest* request, std::string page_url) {
  browser::PermissionRequest asked{SitePermissionKind::other, std::move(page_url), {}};
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      asked.kind = SitePermissionKind::display_capture;
    } else if (audio && video) {
      asked.kind = SitePermissionKind::camera_and_microphone;
    } else if (video) {
      asked.kind = SitePermissionKind::camera;
    } else if (audio) {
      asked.kind = SitePermissionKind::microphone;
    }
  } else if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    asked.kind = SitePermissionKind::notifications;
  } else if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) {
    asked.kind = SitePermissionKind::geolocation;
  } else if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
    asked.kind = SitePermissionKind::clipboard_read;
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    asked.kind = SitePermissionKind::device_info;
  } else if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
    asked.kind = SitePermissionKind::pointer_lock;
  } else if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    const char* name = webkit_media_key_system_permission_get_name(WEBKIT_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request));
    asked.kind = SitePermissionKind::media_key_system;
    asked.detail = name != nullptr ? name : "";
  } else if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    const char* domain = webkit_website_data_access_permission_request_get_requesting_domain(
        WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request));
    asked.kind = SitePermissionKind::website_data_access;
    asked.detail = domain != nullptr ? domain : "";
  }
  return asked;
}

// Settles the engine's request; one left unsettled is denied when this goes.
class GtkPermissionResponder final : public browser::PermissionResponder {
 public:
  explicit GtkPermissionResponder(WebKitPermissionRequest* request)
      : m_request(g_object_ptr<WebKitPermissionRequest>::ref(request)) {}
  ~GtkPermissionResponder() override {
    if (m_request) webkit_permission_request_deny(m_request.get());
  }
  void settle(SitePermissionAnswer answer) override {
    if (!m_request) return;
    if (answer == SitePermissionAnswer::allow) {
      webkit_permission_request_allow(m_request.get());
    } else {
      webkit_permission_request_deny(m_request.get());
    }
    m_request = {};
  }

 private:
  g_object_ptr<WebKitPermissionRequest> m_request;
};

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  assert_ui_thread();
  auto responder = std::make_unique<GtkPermissionResponder>(request);
  // The engine names no asking document for most kinds: the page's address stands for it (a
  // frame of another site may ask only where the page allowed it to).
  if (const auto& events = engine_events_of(view); events.permission_requested) {
    events.permission_requested(classify(request, uri_of(view)), std::move(responder));
  }
  return TRUE;  // refused by the responder if nobody took it
}

gboolean on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer) {
  assert_ui_thread();
  const auto kind = browser::permission_kind_named(webkit_permission_state_query_get_name(query));
  const auto& events = engine_events_of(view);
  if (!kind || !events.permission_queried) return FALSE;  // the engine's own answer
  const g_free_ptr origin(webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
  const auto answer = events.permission_queried(*kind, origin ? origin.get() : "");
  webkit_permission_state_query_finish(query, !answer                                 ? WEBKIT_PERMISSION_STATE_PROMPT
                                              : *answer == SitePermissionAnswer::allow ? WEBKIT_PERMISSION_STATE_GRANTED
                                                                                       : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

// A page's notification is shown by the program, not the engine: the engine hands its title and
// body to the desktop as they are, and the desktop's server reads a body as markup, so a page could
// show bold text or a link there. Ours go as plain text; a click brings the window forward and
// then tells the page.
gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  assert_ui_thread();
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(top)) return TRUE;  // a view that is in no window shows nothing
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  auto kept = g_object_ptr<WebKitNotification>::ref(notification);
  notify_for_window(GTK_WINDOW(top), title != nullptr ? title : "", body != nullptr ? body : "", "",
                    [kept] { webkit_notification_clicked(kept.get()); });
  return TRUE;
}

// --- failed loads

// The name of an error's code, as its enum type names it ("connection-refused"); the number
// where the domain has no registered enum.
std::string code_name(const GError* error) {
  GType type = G_TYPE_INVALID;
  if (error->domain == G_IO_ERROR) type = G_TYPE_IO_ERROR_ENUM;
  if (error->domain == G_RESOLVER_ERROR) type = G_TYPE_RESOLVER_ERROR;
  if (error->domain == G_TLS_ERROR) type = G_TYPE_TLS_ERROR;
  if (error->domain == WEBKIT_NETWORK_ERROR) type = WEBKIT_TYPE_NETWORK_ERROR;
  if (error->domain == WEBKIT_POLICY_ERROR) type = WEBKIT_TYPE_POLICY_ERROR;
  if (error->domain == WEBKIT_PLUGIN_ERROR) type = WEBKIT_TYPE_PLUGIN_ERROR;
  if (error->domain == WEBKIT_DOWNLOAD_ERROR) type = WEBKIT_TYPE_DOWNLOAD_ERROR;
  if (type != G_TYPE_INVALID) {
    auto* values = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* value = g_enum_get_value(values, error->code);
    std::string name = value != nullptr ? value->value_nick : "";
    g_type_class_unref(values);
    if (!name.empty()) return name;
  }
  return std::to_string(error->code);
}

// The names of a certificate's problems, as GIO's flags name them ("unknown-ca", "expired").
std::vector<std::string> problem_names(GTlsCertificateFlags problems) {
  std::vector<std::string> names;
  auto* flags = static_cast<GFlagsClass*>(g_type_class_ref(G_TYPE_TLS_CERTIFICATE_FLAGS));
  for (guint i = 0; i < flags->n_values; ++i) {
    const GFlagsValue& flag = flags->values[i];
    // Single bits only: the class also names combinations (validate-all).
    if (flag.value != 0 && (flag.value & (flag.value - 1)) == 0 && (problems & flag.value) != 0) {
      names.emplace_back(flag.value_nick);
    }
  }
  g_type_class_unref(flags);
  return names;
}

bool network_available() { return g_network_monitor_get_network_available(g_network_monitor_get_default()) != FALSE; }

void report_failure(WebKitWebView* view, const browser::EngineLoadError& report) {
  if (const auto& events = engine_events_of(view); events.load_failed) events.load_failed(report);
}

// --- navigations

// Both navigations in place (top page and frames, links, redirects and scripts) and those meant
// for a new window ("_blank" links) are reported; the features say which the engine leaves alone
// (links for other programs), and the page stays where it is.
gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  assert_ui_thread();
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto& events = engine_events_of(view);
  if (uri == nullptr || !events.navigation_requested ||
      !events.navigation_requested({uri, webkit_navigation_action_is_user_gesture(action) != FALSE})) {
    return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- the web content process

browser::WebProcessEnd end_of(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return browser::WebProcessEnd::out_of_memory;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return browser::WebProcessEnd::ended_by_program;
    case WEBKIT_WEB_PROCESS_CRASHED:
      break;
  }
  return browser::WebProcessEnd::crashed;
}

// --- keys

browser::KeyChord chord_of(const GdkEventKey* event) {
  const GdkModifierType held = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  unsigned modifiers = 0;
  if (held & GDK_SHIFT_MASK) modifiers |= browser::kShift;
  if (held & GDK_CONTROL_MASK) modifiers |= browser::kControl;
  if (held & GDK_MOD1_MASK) modifiers |= browser::kAlt;
  if (held & (GDK_SUPER_MASK | GDK_META_MASK)) modifiers |= browser::kSuper;
  const char* name = gdk_keyval_name(event->keyval);
  return {name != nullptr ? name : "", modifiers, latin_key_of(event)};
}

browser::KeyState key_state(WebKitWebView* view, GtkWidget* frame) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(frame);
  GtkWidget* focus = gtk_widget_is_toplevel(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  bool typing = focus != nullptr && GTK_IS_EDITABLE(focus);
  // Paste is available exactly where the page's focus is in something editable.
  if (focus == GTK_WIDGET(view)) typing = webkit_editor_state_is_paste_available(webkit_web_view_get_editor_state(view));
  return {.loading = webkit_web_view_is_loading(view) != FALSE, .in_text_field = typing};
}

bool raise_key(WebKitWebView* view, GtkWidget* frame, const GdkEventKey* event, browser::KeyStage stage) {
  const auto& events = engine_events_of(view);
  return events.key_pressed && events.key_pressed(chord_of(event), stage, key_state(view, frame));
}

// --- downloads

std::string request_uri(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

// One WebKitDownload, reported to the browser features. The engine raises "finished" after
// "failed" too; only one of them is passed on.
class GtkDownload final : public browser::EngineDownload, public std::enable_shared_from_this<GtkDownload> {
 public:
  explicit GtkDownload(WebKitDownload* download)
      : m_download(g_object_ptr<WebKitDownload>::ref(download)),
        m_url(request_uri(download)) {}
  ~GtkDownload() override {
    if (m_download) g_signal_handlers_disconnect_by_data(m_download.get(), this);
  }

  // Connected once the features hold this; the handlers end with it.
  void connect() {
    WebKitDownload* download = m_download.get();
    g_signal_connect(download, "decide-destination", G_CALLBACK(+[](WebKitDownload*, gchar* suggested, gpointer self) -> gboolean {
                       assert_ui_thread();
                       auto* me = static_cast<GtkDownload*>(self);
                       auto keep = me->shared_from_this();
                       if (me->m_events.destination_wanted) {
                         me->m_events.destination_wanted(suggested != nullptr ? suggested : "");
                       } else {
                         webkit_download_cancel(me->m_download.get());
                       }
                       return TRUE;
                     }),
                     this);
    for (const char* signal : {"notify::response", "notify::estimated-progress"}) {
      g_signal_connect(download, signal, G_CALLBACK(+[](WebKitDownload*, GParamSpec*, gpointer self) {
                         assert_ui_thread();
                         static_cast<GtkDownload*>(self)->report_progress();
                       }),
                       this);
    }
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer self) {
                       assert_ui_thread();
                       auto* me = static_cast<GtkDownload*>(self);
                       auto keep = me->shared_from_this();
                       if (me->m_ended) return;
                       me->m_ended = true;
                       browser::DownloadFailure failure;
                       failure.cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
                       failure.message = error != nullptr ? error->message : "";
                       if (me->m_events.failed) me->m_events.failed(failure);
                     }),
                     this);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer self) {
                       assert_ui_thread();
                       auto* me = static_cast<GtkDownload*>(self);
                       auto keep = me->shared_from_this();
                       if (me->m_ended) return;
                       me->m_ended = true;
                       me->report_progress();
                       if (me->m_events.finished) me->m_events.finished();
                       // Done: the engine holds the download, the handlers go with this.
                     }),
                     this);
  }

  void set_events(browser::DownloadEvents events) override { m_events = std::move(events); }

  void save_to(const std::filesystem::path& file) override {
    webkit_download_set_allow_overwrite(m_download.get(), TRUE);  // onto the program's own empty file
    webkit_download_set_destination(m_download.get(), file.c_str());
  }

  void cancel() override {
    if (!m_ended) webkit_download_cancel(m_download.get());
  }

  std::string suggested_name() const override {
    WebKitURIResponse* response = webkit_download_get_response(m_download.get());
    const char* suggested = response != nullptr ? webkit_uri_response_get_suggested_filename(response) : nullptr;
    return suggested != nullptr ? suggested : "";
  }

  std::string url() const override { return m_url; }

  std::string content_type() const override {
    WebKitURIResponse* response = webkit_download_get_response(m_download.get());
    const char* type = response != nullptr ? webkit_uri_response_get_mime_type(response) : nullptr;
    return type != nullptr ? type : "";
  }

 private:
  // The announced length is the file's only where the body is sent as it is: the engine
  // decodes a compressed body, and then writes more than the announced (encoded) length.
  static std::uint64_t announced_length(WebKitURIResponse* response) {
    if (response == nullptr) return 0;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding = headers != nullptr ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    if (encoding != nullptr && g_ascii_strcasecmp(encoding, "identity") != 0) return 0;
    return webkit_uri_response_get_content_length(response);
  }

  void report_progress() {
    if (!m_events.progress) return;
    m_events.progress(webkit_download_get_received_data_length(m_download.get()),
                      announced_length(webkit_download_get_response(m_download.get())));
  }

  g_object_ptr<WebKitDownload> m_download;
  std::string m_url;
  browser::DownloadEvents m_events;
  bool m_ended = false;
};

}  // namespace

void raise_browser_events(WebKitWebView* web_view, GtkWidget* frame) {
  // Ahead of the host's navigation handler: a link for another program never reaches it.
  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(web_view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
                     assert_ui_thread();
                     if (const auto& events = engine_events_of(view); events.web_process_ended) {
                       events.web_process_ended(end_of(reason));
                     }
                   }),
                   nullptr);
  g_signal_connect(web_view, "notify::is-web-process-responsive", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
                     assert_ui_thread();
                     if (const auto& events = engine_events_of(view); events.responsiveness_changed) {
                       events.responsiveness_changed(webkit_web_view_get_is_web_process_responsive(view) != FALSE);
                     }
                   }),
                   nullptr);
  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(web_view, "query-permission-state", G_CALLBACK(on_query_permission_state), nullptr);
  g_signal_connect(web_view, "show-notification", G_CALLBACK(on_show_notification), nullptr);

  // Raised for the view's main frame only: a subframe that fails stays an empty frame in its page.
  g_signal_connect(web_view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) -> gboolean {
                     assert_ui_thread();
                     // Handled either way, so the engine's own error page never shows.
                     browser::EngineLoadError report;
                     report.url = uri != nullptr ? uri : "";
                     report.domain = g_quark_to_string(error->domain);
                     report.code = code_name(error);
                     report.network_available = network_available();
                     report.message = error->message;
                     report_failure(view, report);
                     return TRUE;
                   }),
                   nullptr);
  // A certificate the system does not trust ends the load here; no exception is ever added.
  g_signal_connect(web_view, "load-failed-with-tls-errors",
                   G_CALLBACK(+[](WebKitWebView* view, gchar* uri, GTlsCertificate*, GTlsCertificateFlags errors,
                                  gpointer) -> gboolean {
                     assert_ui_thread();
                     browser::EngineLoadError report;
                     report.url = uri != nullptr ? uri : "";
                     report.certificate_refused = true;
                     report.certificate_problems = problem_names(errors);
                     report.network_available = network_available();
                     report_failure(view, report);
                     return TRUE;
                   }),
                   nullptr);

  // The frame sees a key when the widget with the focus left it: the page did not keep it (the
  // engine hands such keys back to the view's parents), or the find bar's entry had no use for it.
  g_signal_connect(frame, "key-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer view) -> gboolean {
                     assert_ui_thread();
                     return raise_key(WEBKIT_WEB_VIEW(view), widget, event, browser::KeyStage::page_left_it);
                   }),
                   web_view);
  // Before the page: the keys the engine never hands back (connected ahead of the view's own handler).
  g_signal_connect(web_view, "key-press-event", G_CALLBACK(+[](GtkWidget* view, GdkEventKey* event, gpointer frame_widget) -> gboolean {
                     assert_ui_thread();
                     return raise_key(WEBKIT_WEB_VIEW(view), GTK_WIDGET(frame_widget), event, browser::KeyStage::before_page);
                   }),
                   frame);
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(+[](GtkWidget* view, GdkEventButton* event, gpointer) -> gboolean {
                     assert_ui_thread();
                     if (event->type != GDK_BUTTON_PRESS) return FALSE;
                     const auto& events = engine_events_of(WEBKIT_WEB_VIEW(view));
                     return events.button_pressed && events.button_pressed(event->button);
                   }),
                   nullptr);
  // The engine makes the window full screen itself (and its view leaves on Escape).
  g_signal_connect(web_view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView* view, gpointer) -> gboolean {
                     assert_ui_thread();
                     if (const auto& events = engine_events_of(view); events.full_screen_changed) events.full_screen_changed(true);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(web_view, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView* view, gpointer) -> gboolean {
                     assert_ui_thread();
                     if (const auto& events = engine_events_of(view); events.full_screen_changed) events.full_screen_changed(false);
                     return FALSE;
                   }),
                   nullptr);

  g_signal_connect(web_view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) -> gboolean {
                     assert_ui_thread();
                     const auto& events = engine_events_of(view);
                     if (!events.context_menu) return FALSE;
                     auto items = events.context_menu(uri_of(view));
                     if (items.empty()) return FALSE;
                     webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
                     for (auto& item : items) {
                       // Each entry's action lives as long as the menu's item holds it.
                       auto action = g_object_ptr<GSimpleAction>::adopt(g_simple_action_new("lindra-menu-item", nullptr));
                       g_simple_action_set_enabled(action.get(), item.enabled);
                       auto* activate = new std::function<void()>(std::move(item.activate));
                       g_signal_connect_data(action.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
                                               assert_ui_thread();
                                               auto& run = *static_cast<std::function<void()>*>(data);
                                               if (run) run();
                                             }),
                                             activate, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
                                             G_CONNECT_DEFAULT);
                       webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(
                                                            G_ACTION(action.get()), item.label.c_str(), nullptr));
                     }
                     return FALSE;
                   }),
                   nullptr);
}

void report_window_activation(WebKitWebView* web_view, GtkWindow* window) {
  g_signal_connect_object(window, "notify::is-active", G_CALLBACK(+[](GtkWindow* top, GParamSpec*, gpointer view) {
                            assert_ui_thread();
                            if (!gtk_window_is_active(top)) return;
                            const auto& events = engine_events_of(WEBKIT_WEB_VIEW(view));
                            if (events.window_activated) events.window_activated();
                          }),
                          web_view, G_CONNECT_DEFAULT);
}

void raise_download_events(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     assert_ui_thread();
                     WebKitWebView* view = webkit_download_get_web_view(download);
                     const auto& events = engine_events_of(view);
                     auto reported = std::make_shared<GtkDownload>(download);
                     reported->connect();
                     // The features hold it as long as they follow the download.
                     if (events.download_started) {
                       events.download_started(reported);
                     } else {
                       webkit_download_cancel(download);  // nobody would say where it goes
                     }
                   }),
                   nullptr);
}

}  // namespace lindra::shell::gtk
