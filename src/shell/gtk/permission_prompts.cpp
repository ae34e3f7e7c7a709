#include "shell/gtk/permission_prompts.hpp"

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/ui_thread.hpp"
#include "webhost/permission_store.hpp"

namespace lindra::shell::gtk {
namespace {

using webhost::PermissionAnswer;
using webhost::PermissionKind;

// Where a context keeps its answers, and a view its prompts.
constexpr char kSitePermissionsKey[] = "lindra-site-permissions";
constexpr char kPromptsKey[] = "lindra-permission-prompts";
constexpr char kForgetLabel[] = "Forget Site Permissions";

void report(const std::string& line) { std::fprintf(stderr, "lindra permissions: %s\n", line.c_str()); }

struct SecurityOriginRelease {
  void operator()(WebKitSecurityOrigin* origin) const { webkit_security_origin_unref(origin); }
};
using security_origin_ptr = std::unique_ptr<WebKitSecurityOrigin, SecurityOriginRelease>;

// The answers of one engine context, kept with the context.
class SitePermissions {
 public:
  SitePermissions(WebKitWebContext* context, const std::optional<std::filesystem::path>& folder)
      : m_context(context), m_store(folder) {
    if (auto loaded = m_store.load(); !loaded) report(loaded.error().message);
  }

  const webhost::PermissionStore& store() const { return m_store; }

  void remember(const std::string& origin, PermissionKind kind, PermissionAnswer answer) {
    if (auto kept = m_store.remember(origin, kind, answer); !kept) report(kept.error().message);
    if (kind == PermissionKind::notifications) tell_engine_about_notifications();
  }

  void forget(const std::string& origin) {
    if (auto done = m_store.forget(origin); !done) report(done.error().message);
    tell_engine_about_notifications();
  }

  // Web processes learn which origins may show notifications when they start, so that
  // Notification.permission is right before a page asks; the engine raises
  // "initialize-notification-permissions" then. A process that runs already keeps what it knew.
  void tell_engine_about_notifications() const {
    std::vector<security_origin_ptr> held;
    auto list_of = [&](PermissionAnswer answer) {
      GList* list = nullptr;
      for (const auto& origin : m_store.origins_with(PermissionKind::notifications, answer)) {
        held.emplace_back(webkit_security_origin_new_for_uri(origin.c_str()));
        list = g_list_prepend(list, held.back().get());
      }
      return list;
    };
    GList* allowed = list_of(PermissionAnswer::allow);
    GList* blocked = list_of(PermissionAnswer::block);
    webkit_web_context_initialize_notification_permissions(m_context, allowed, blocked);
    g_list_free(allowed);
    g_list_free(blocked);
  }

 private:
  WebKitWebContext* m_context;  // owns this
  webhost::PermissionStore m_store;
};

SitePermissions* site_permissions_of(WebKitWebView* view) {
  return static_cast<SitePermissions*>(g_object_get_data(G_OBJECT(webkit_web_view_get_context(view)), kSitePermissionsKey));
}

std::optional<std::string> page_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return webhost::permission_origin(uri != nullptr ? uri : "");
}

struct Asked {
  PermissionKind kind = PermissionKind::other;
  std::string detail;
};

Asked classify(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return {PermissionKind::display_capture, {}};
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    if (audio && video) return {PermissionKind::camera_and_microphone, {}};
    if (video) return {PermissionKind::camera, {}};
    if (audio) return {PermissionKind::microphone, {}};
    return {};
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return {PermissionKind::notifications, {}};
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return {PermissionKind::geolocation, {}};
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return {PermissionKind::clipboard_read, {}};
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return {PermissionKind::device_info, {}};
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return {PermissionKind::pointer_lock, {}};
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) {
    const char* name = webkit_media_key_system_permission_get_name(WEBKIT_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request));
    return {PermissionKind::media_key_system, name != nullptr ? name : ""};
  }
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) {
    const char* domain = webkit_website_data_access_permission_request_get_requesting_domain(
        WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request));
    return {PermissionKind::website_data_access, domain != nullptr ? domain : ""};
  }
  return {};
}

void settle(WebKitPermissionRequest* request, PermissionAnswer answer) {
  if (answer == PermissionAnswer::allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

// The requests of one view that wait for the user, shown one at a time in an info bar above the
// page, first come first asked. Owned by the view.
class PermissionPrompts {
 public:
  PermissionPrompts(WebKitWebView* view, GtkWidget* area)
      : m_view(view),
        m_area(g_object_ptr<GtkWidget>::ref(area)),
        m_forget(g_object_ptr<GSimpleAction>::adopt(
            g_simple_action_new("forget-site-permissions", G_VARIANT_TYPE_STRING))) {
    g_signal_connect(m_forget.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* origin, gpointer data) {
                       assert_ui_thread();
                       auto* self = static_cast<PermissionPrompts*>(data);
                       if (auto* site = site_permissions_of(self->m_view); site != nullptr) {
                         site->forget(g_variant_get_string(origin, nullptr));
                       }
                     }),
                     this);
  }

  ~PermissionPrompts() {
    g_signal_handlers_disconnect_by_data(m_forget.get(), this);
    deny_all();
  }

  PermissionPrompts(const PermissionPrompts&) = delete;
  PermissionPrompts& operator=(const PermissionPrompts&) = delete;

  void ask(WebKitPermissionRequest* request, Asked asked, std::string origin) {
    m_queue.push_back({g_object_ptr<WebKitPermissionRequest>::ref(request), asked.kind, std::move(origin),
                       std::move(asked.detail)});
    show_next();
  }

  // The page that asked has gone (another document, or the view itself): whatever it asked is
  // refused, once, and nothing is remembered.
  void deny_all() {
    close_bar();
    for (auto queue = std::exchange(m_queue, {}); auto& pending : queue) {
      webkit_permission_request_deny(pending.request.get());
    }
  }

  void add_menu_item(WebKitContextMenu* menu) {
    const auto origin = page_origin(m_view);
    if (!origin) return;
    auto* site = site_permissions_of(m_view);
    bool known = false;
    for (const auto kind : {PermissionKind::camera, PermissionKind::microphone, PermissionKind::notifications,
                            PermissionKind::geolocation, PermissionKind::media_key_system}) {
      known = known || (site != nullptr && site->store().remembered(*origin, kind));
    }
    // Shown greyed out when there is nothing to forget, so the user learns where it is.
    g_simple_action_set_enabled(m_forget.get(), known);
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_gaction(
                                         G_ACTION(m_forget.get()), kForgetLabel, g_variant_new_string(origin->c_str())));
  }

 private:
  struct Pending {
    g_object_ptr<WebKitPermissionRequest> request;
    PermissionKind kind;
    std::string origin;
    std::string detail;
  };

  void show_next() {
    if (m_bar) return;
    // An answer given to an earlier prompt may settle the requests behind it.
    while (!m_queue.empty()) {
      Pending& next = m_queue.front();
      auto* site = site_permissions_of(m_view);
      const auto settled = site != nullptr ? site->store().settled_answer(next.origin, next.kind)
                                           : std::optional(PermissionAnswer::block);
      if (!settled) break;
      const auto request = std::move(next.request);
      m_queue.pop_front();
      settle(request.get(), *settled);
    }
    if (m_queue.empty()) return;
    const Pending& next = m_queue.front();

    GtkWidget* bar = gtk_info_bar_new();
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_QUESTION);
    gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
    // Alt+B and Alt+A answer from the keyboard while the page keeps the focus; the prompt
    // takes no focus itself, so typing into the page never answers it by accident.
    gtk_info_bar_add_button(GTK_INFO_BAR(bar), "_Block", GTK_RESPONSE_REJECT);
    gtk_info_bar_add_button(GTK_INFO_BAR(bar), "_Allow", GTK_RESPONSE_ACCEPT);
    const std::string text = webhost::permission_prompt_text(next.kind, next.origin, next.detail);
    GtkWidget* label = gtk_label_new(text.c_str());
    // One line: a wrapping label asks the bar for the height of its narrowest layout, which left
    // an empty strip under the prompt. The origin comes first, so cutting the end keeps it.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_widget_set_tooltip_text(label, text.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
    g_signal_connect(bar, "response", G_CALLBACK(+[](GtkInfoBar*, int response, gpointer data) {
                       assert_ui_thread();
                       static_cast<PermissionPrompts*>(data)->answer(response);
                     }),
                     this);
    gtk_box_pack_start(GTK_BOX(m_area.get()), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
    m_bar = g_object_ptr<GtkWidget>::ref(bar);
  }

  // Allow and Block are remembered where the kind is; the close button refuses this once.
  void answer(int response) {
    if (m_queue.empty()) return;
    Pending pending = std::move(m_queue.front());
    m_queue.pop_front();
    close_bar();
    const bool chose = response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT;
    const PermissionAnswer answer = response == GTK_RESPONSE_ACCEPT ? PermissionAnswer::allow : PermissionAnswer::block;
    if (auto* site = site_permissions_of(m_view); chose && site != nullptr) {
      site->remember(pending.origin, pending.kind, answer);
    }
    settle(pending.request.get(), answer);
    show_next();
  }

  void close_bar() {
    if (!m_bar) return;
    g_signal_handlers_disconnect_by_data(m_bar.get(), this);
    gtk_widget_destroy(m_bar.get());
    m_bar = {};
  }

  WebKitWebView* m_view;  // owns this
  g_object_ptr<GtkWidget> m_area;  // the box above the view that holds the prompt
  g_object_ptr<GtkWidget> m_bar;   // the prompt shown, for m_queue.front()
  std::deque<Pending> m_queue;
  g_object_ptr<GSimpleAction> m_forget;
};

PermissionPrompts* prompts_of(WebKitWebView* view) {
  return static_cast<PermissionPrompts*>(g_object_get_data(G_OBJECT(view), kPromptsKey));
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  assert_ui_thread();
  auto* prompts = prompts_of(view);
  auto* site = site_permissions_of(view);
  // The page's origin, as the user sees it in the window: the engine names no other for most
  // kinds, and a frame of another site may ask only where the page allowed it to.
  const auto origin = page_origin(view);
  const Asked asked = classify(request);
  const auto settled = site != nullptr && prompts != nullptr ? site->store().settled_answer(origin, asked.kind)
                                                             : std::optional(PermissionAnswer::block);
  if (settled) {
    settle(request, *settled);
  } else {
    prompts->ask(request, asked, *origin);
  }
  return TRUE;
}

// navigator.permissions.query(): what was remembered, or "prompt" where the user will be asked.
gboolean on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer) {
  assert_ui_thread();
  const auto kind = webhost::permission_kind_named(webkit_permission_state_query_get_name(query));
  auto* site = site_permissions_of(view);
  if (!kind || site == nullptr) return FALSE;  // the engine's own answer
  const g_free_ptr text(webkit_security_origin_to_string(webkit_permission_state_query_get_security_origin(query)));
  const auto origin = webhost::permission_origin(text ? text.get() : "");
  const auto answer = site->store().settled_answer(origin, *kind);
  webkit_permission_state_query_finish(query, !answer                             ? WEBKIT_PERMISSION_STATE_PROMPT
                                              : *answer == PermissionAnswer::allow ? WEBKIT_PERMISSION_STATE_GRANTED
                                                                                   : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

// The engine shows the notification on the desktop itself (over D-Bus) when no handler takes it;
// clicking it brings the page's window to the front.
gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  assert_ui_thread();
  g_signal_connect_object(notification, "clicked", G_CALLBACK(+[](WebKitNotification*, gpointer data) {
                            assert_ui_thread();
                            GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(data));
                            if (GTK_IS_WINDOW(top)) gtk_window_present(GTK_WINDOW(top));
                          }),
                          view, G_CONNECT_DEFAULT);
  return FALSE;
}

}  // namespace

void manage_permissions(WebKitWebContext* context, const std::optional<std::filesystem::path>& profile_folder) {
  auto* site = new SitePermissions(context, profile_folder);
  g_object_set_data_full(G_OBJECT(context), kSitePermissionsKey, site,
                         [](gpointer data) { delete static_cast<SitePermissions*>(data); });
  g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(+[](WebKitWebContext*, gpointer data) {
                     assert_ui_thread();
                     static_cast<const SitePermissions*>(data)->tell_engine_about_notifications();
                   }),
                   site);
}

void attach_permission_prompts(WebKitWebView* web_view, GtkWidget* frame) {
  // Packed now, so it sits between the origin bar and the view.
  GtkWidget* area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(frame), area, FALSE, FALSE, 0);
  gtk_widget_show(area);
  g_object_set_data_full(G_OBJECT(web_view), kPromptsKey, new PermissionPrompts(web_view, area),
                         [](gpointer data) { delete static_cast<PermissionPrompts*>(data); });

  g_signal_connect(web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(web_view, "query-permission-state", G_CALLBACK(on_query_permission_state), nullptr);
  g_signal_connect(web_view, "show-notification", G_CALLBACK(on_show_notification), nullptr);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     assert_ui_thread();
                     if (auto* prompts = prompts_of(view); event == WEBKIT_LOAD_COMMITTED && prompts != nullptr) {
                       prompts->deny_all();
                     }
                   }),
                   nullptr);
  g_signal_connect(web_view, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                     assert_ui_thread();
                     if (auto* prompts = prompts_of(WEBKIT_WEB_VIEW(widget)); prompts != nullptr) prompts->deny_all();
                   }),
                   nullptr);
  g_signal_connect(web_view, "context-menu",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) -> gboolean {
                     assert_ui_thread();
                     if (auto* prompts = prompts_of(view); prompts != nullptr) prompts->add_menu_item(menu);
                     return FALSE;
                   }),
                   nullptr);
}

}  // namespace lindra::shell::gtk
