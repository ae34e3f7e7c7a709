#include "shell/gtk/webkit_engine.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/startup_timeline.hpp"
#include "bridge/bridge.hpp"
#include "browser/spelling_languages.hpp"
#include "config/capture_devices.hpp"
#include "shell/gtk/client_certificates.hpp"
#include "shell/gtk/file_drops.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/origin_bar.hpp"
#include "shell/gtk/sandbox_check.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "shell/gtk/webkit_browser_events.hpp"
#include "shell/gtk/webkit_browser_view.hpp"
#include "shell/gtk/webkit_view_events.hpp"
#include "shell/ui_thread.hpp"
#include "webhost_scripts.hpp"

namespace lindra::shell::gtk {
namespace {

// The name pages post to: window.webkit.messageHandlers.lindra.
constexpr char kMessageHandler[] = "lindra";
// Where a WebKitWebView keeps its WebKitView.
constexpr char kViewKey[] = "lindra-view";

class WebKitView;

WebKitView* view_of(WebKitWebView* web_view) {
  return web_view != nullptr ? static_cast<WebKitView*>(g_object_get_data(G_OBJECT(web_view), kViewKey)) : nullptr;
}

// Ends a scheme request with the host's answer, or as a failed load when the host drops it. A
// request whose page has gone meanwhile was stopped by the engine; finishing it does nothing.
class GtkSchemeResponder final : public SchemeResponder {
 public:
  explicit GtkSchemeResponder(WebKitURISchemeRequest* request)
      : m_request(g_object_ptr<WebKitURISchemeRequest>::ref(request)) {}
  ~GtkSchemeResponder() override {
    if (!m_request) return;
    const g_error_ptr error(
        g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "request dropped"));
    webkit_uri_scheme_request_finish_error(m_request.get(), error.get());
  }
  void respond(const bridge::HttpResponse& response) override {
    if (!m_request) return;
    finish_scheme_request(m_request.get(), response);
    m_request = {};
  }

 private:
  g_object_ptr<WebKitURISchemeRequest> m_request;
};

// Hands the reply to the promise of the posting document's postMessage call, which the
// message-channel script delivers. A reply never sent resolves that promise with undefined.
class GtkMessageReplier final : public MessageReplier {
 public:
  GtkMessageReplier(WebKitScriptMessageReply* reply, JSCContext* context)
      : m_reply(webkit_script_message_reply_ref(reply)), m_context(g_object_ptr<JSCContext>::ref(context)) {}
  void reply(const bridge::MessageReply& reply) override {
    if (!m_reply) return;
    const std::string json = reply.json();  // JSON text holds no NUL: control characters are escaped
    auto value = g_object_ptr<JSCValue>::adopt(jsc_value_new_string(m_context.get(), json.c_str()));
    webkit_script_message_reply_return_value(m_reply.get(), value.get());
    m_reply.reset();
  }

 private:
  script_reply_ptr m_reply;
  g_object_ptr<JSCContext> m_context;
};

// The body, read when the host asks for it.
std::vector<std::uint8_t> body_of(WebKitURISchemeRequest* request) {
  std::vector<std::uint8_t> body;
  if (auto stream = g_object_ptr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request))) {
    // The engine hands the body over in memory; reading it blocks on nothing.
    std::uint8_t chunk[64 * 1024];
    for (;;) {
      const gssize got = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
      if (got <= 0) break;
      body.insert(body.end(), chunk, chunk + got);
    }
  }
  return body;
}

// The body's size, found by skipping through it: the engine gives each call its own stream over
// the body it holds, which cannot seek, and skipping keeps nothing.
std::size_t body_size_of(WebKitURISchemeRequest* request) {
  auto stream = g_object_ptr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return 0;
  std::size_t size = 0;
  for (;;) {
    const gssize skipped = g_input_stream_skip(stream.get(), 1 << 20, nullptr, nullptr);
    if (skipped <= 0) break;
    size += static_cast<std::size_t>(skipped);
  }
  return size;
}

bridge::HttpRequest http_head_of(WebKitURISchemeRequest* request) {
  bridge::HttpRequest http;
  http.method = webkit_uri_scheme_request_get_http_method(request);
  http.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        +[](const char* name, const char* value, gpointer data) {
          static_cast<bridge::HeaderList*>(data)->emplace_back(name, value);
        },
        &http.headers);
  }
  return http;
}

// A posted text as the page wrote it. The engine's conversion to UTF-8 stops at a lone
// surrogate, and a C string at a NUL, so either would hand the host a shorter text that may read
// as a whole message. Lone surrogates become U+FFFD first (as in any text a page sends over the
// network) and the text keeps its length.
// The posted string's length in UTF-16 code units, read from the engine before anything is
// copied out of it.
std::size_t posted_length(JSCValue* value) {
  const auto length = g_object_ptr<JSCValue>::adopt(jsc_value_object_get_property(value, "length"));
  if (!length || !jsc_value_is_number(length.get())) return 0;
  const double units = jsc_value_to_double(length.get());
  return units > 0 ? static_cast<std::size_t>(units) : 0;
}

std::string posted_text(JSCValue* value) {
  auto well_formed = g_object_ptr<JSCValue>::adopt(jsc_value_object_invoke_method(value, "toWellFormed", G_TYPE_NONE));
  JSCValue* text = well_formed && jsc_value_is_string(well_formed.get()) ? well_formed.get() : value;
  const g_bytes_ptr bytes(jsc_value_to_string_as_bytes(text));
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return data != nullptr ? std::string(data, size) : std::string();
}

// One WebKitWebView and the host's events for it. Owned by the web view: it goes when the
// widget is destroyed, right after raising `gone`.
class WebKitView final : public WebEngine {
 public:
  WebKitView(WebKitWebView* web_view, WebKitUserContentManager* content, GtkWidget* frame, GtkWidget* origin_bar,
             GtkWidget* prompt_area)
      : m_view(web_view),
        m_content(content),
        m_frame(frame),
        m_origin_bar(origin_bar),
        m_browser(std::make_unique<WebKitBrowserView>(web_view, frame, prompt_area)) {
    g_object_set_data_full(G_OBJECT(m_view), kViewKey, this, [](gpointer self) {
      delete static_cast<WebKitView*>(self);
    });
    g_signal_connect(m_view, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                       assert_ui_thread();
                       if (WebKitView* view = view_of(WEBKIT_WEB_VIEW(widget)); view != nullptr) view->raise_gone();
                     }),
                     nullptr);
  }

  Result<void> take_file_drops() override {
    install_file_drops(m_view, [this](const FileDrop& drop) {
      if (m_events.file_drop) m_events.file_drop(drop);
    });
    return {};
  }

  Result<void> apply_settings(const EngineSettings& wanted) override {
    WebKitSettings* settings = webkit_web_view_get_settings(m_view);
    webkit_settings_set_enable_developer_extras(settings, wanted.devtools);
    webkit_settings_set_enable_javascript(settings, wanted.scripts);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, wanted.swipe_navigation);
    webkit_settings_set_javascript_can_access_clipboard(settings, wanted.clipboard_read_without_asking);
    if (wanted.user_agent) webkit_settings_set_user_agent(settings, wanted.user_agent->c_str());
    // Camera, microphone and calls: each use is asked of the user first (permission_prompts).
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_webrtc(settings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(settings, config::kMockCaptureDevices);
    if (!wanted.default_context_menus) {
      g_signal_connect(m_view, "context-menu", G_CALLBACK(+[]() -> gboolean { return TRUE; }), nullptr);
    }
    // The engine zooms on keys and Ctrl+wheel by itself; whatever changed the level, it goes back to 1.
    if (!wanted.zoom_control) {
      g_signal_connect(m_view, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, gpointer) {
                         if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
                       }),
                       nullptr);
    }
    return {};
  }

  Result<void> set_events(EngineEvents events) override {
    m_events = std::move(events);
    if (m_connected) return {};
    m_connected = true;
    g_signal_connect(m_view, "close", G_CALLBACK(+[](WebKitWebView* web_view, gpointer) {
                       assert_ui_thread();
                       if (auto* view = view_of(web_view); view != nullptr && view->m_events.close_requested) {
                         view->m_events.close_requested();
                       }
                     }),
                     nullptr);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
                       assert_ui_thread();
                       auto* view = view_of(web_view);
                       if (view == nullptr) return;
                       const char* uri = webkit_web_view_get_uri(web_view);
                       const std::string_view url = uri != nullptr ? uri : "";
                       // Committed: the new document's content begins to arrive.
                       if (event == WEBKIT_LOAD_COMMITTED && view->m_events.page_committed) {
                         view->m_events.page_committed({std::string(url), view->m_browser->committed_load()});
                       }
                       if (event == WEBKIT_LOAD_COMMITTED && view->m_events.load_started) view->m_events.load_started(url);
                       if (event == WEBKIT_LOAD_FINISHED && view->m_events.load_finished) view->m_events.load_finished(url);
                     }),
                     nullptr);
    g_signal_connect(m_view, "decide-policy",
                     G_CALLBACK(+[](WebKitWebView* web_view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer) -> gboolean {
                       assert_ui_thread();
                       auto* view = view_of(web_view);
                       if (view == nullptr || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
                           !view->m_events.navigation_starting) {
                         return FALSE;
                       }
                       auto* action = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                       if (view->m_events.navigation_starting(uri != nullptr ? uri : "")) return FALSE;
                       webkit_policy_decision_ignore(decision);
                       return TRUE;
                     }),
                     nullptr);
    // New-window requests ("_blank" links, window.open): this engine opens a window only for a
    // view handed back here, and none ever is.
    g_signal_connect(m_view, "create",
                     G_CALLBACK(+[](WebKitWebView* web_view, WebKitNavigationAction* action, gpointer) -> GtkWidget* {
                       assert_ui_thread();
                       if (auto* view = view_of(web_view); view != nullptr && view->m_events.new_window_requested) {
                         const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                         view->m_events.new_window_requested(uri != nullptr ? uri : "");
                       }
                       return nullptr;
                     }),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(m_content, kMessageHandler, nullptr);
    g_signal_connect(m_content, "script-message-with-reply-received::lindra",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                       assert_ui_thread();
                       auto* view = view_of(static_cast<WebKitWebView*>(data));
                       if (view == nullptr || !view->m_events.web_message || !jsc_value_is_string(value)) return TRUE;
                       // WebKitGTK does not say which document posted a message, and the view's
                       // address may be another document's or one not committed yet, so the
                       // sender stays unnamed.
                       WebMessage message;
                       if (const auto units = posted_length(value); !bridge::Bridge::may_be_message(units)) {
                         message.too_long = units;
                       } else {
                         message.text = posted_text(value);
                       }
                       view->m_events.web_message(
                           std::move(message), std::make_unique<GtkMessageReplier>(reply, jsc_value_get_context(value)));
                       return TRUE;
                     }),
                     m_view);
    return {};
  }

  Result<void> add_document_script(std::string_view source) override {
    const std::string text(source);
    const user_script_ptr script(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                        nullptr));
    webkit_user_content_manager_add_script(m_content, script.get());
    return {};
  }

  // The schemes themselves are registered on the engine context; this view takes their requests.
  Result<void> add_scheme_filter(std::string_view scheme) override {
    m_schemes.emplace(scheme);
    return {};
  }

  Result<void> navigate(std::string_view url) override {
    webkit_web_view_load_uri(m_view, std::string(url).c_str());
    return {};
  }

  void run_script(std::string_view script) override {
    webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  // The frame goes with the view in it; the window stays, empty.
  void destroy() override { gtk_widget_destroy(m_frame); }

  void show_origin_notice(const std::optional<webhost::OriginNotice>& notice) override {
    show_origin_bar(m_origin_bar, notice);
  }

  browser::BrowserView* browser_view() override { return m_browser.get(); }
  const EngineEvents& events() const { return m_events; }

  // GTK sizes, moves and focuses the widget with its window.
  void set_bounds(PixelRect) override {}
  void notify_parent_moved() override {}
  void move_focus() override { gtk_widget_grab_focus(GTK_WIDGET(m_view)); }

  // A request on a private scheme of this view's context.
  void on_scheme_request(std::string_view scheme, WebKitURISchemeRequest* request) {
    auto responder = std::make_unique<GtkSchemeResponder>(request);
    if (!m_schemes.contains(scheme) || !m_events.scheme_request) return;  // fails as a network error
    SchemeRequest scheme_request{std::string(scheme), http_head_of(request), {}, {}};
    const auto held = g_object_ptr<WebKitURISchemeRequest>::ref(request);
    scheme_request.read_body = [held] { return body_of(held.get()); };
    scheme_request.measure_body = [held] { return body_size_of(held.get()); };
    m_events.scheme_request(std::move(scheme_request), std::move(responder));
  }

 private:
  void raise_gone() {
    auto events = std::exchange(m_events, {});
    if (events.gone) events.gone();
  }

  WebKitWebView* m_view;
  WebKitUserContentManager* m_content;  // the view holds it
  GtkWidget* m_frame;       // the box in the window that holds the bar and the view
  GtkWidget* m_origin_bar;
  std::unique_ptr<WebKitBrowserView> m_browser;
  EngineEvents m_events;
  bool m_connected = false;
  std::set<std::string, std::less<>> m_schemes;
};

// The engine context of one profile folder. Private browsing needs a context of its own on this
// engine, made the first time a view asks for it.
class WebKitEnvironment final : public EngineEnvironment {
 public:
  explicit WebKitEnvironment(const EngineEnvironmentOptions& options) : m_options(options) {}

  Result<WebEngine*> create_view(NativeWindow window, const EngineControllerOptions& options) override {
    WebKitWebContext* context = options.incognito ? ephemeral_context() : persistent_context();
    auto policies = g_object_ptr<WebKitWebsitePolicies>::adopt(webkit_website_policies_new_with_policies(
        "autoplay", options.autoplay_without_gesture ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
        nullptr));
    auto content = g_object_ptr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    auto* web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "website-policies",
                                                  policies.get(), "user-content-manager", content.get(), nullptr));
    if (options.background) {
      const GdkRGBA colour{options.background->red / 255.0, options.background->green / 255.0,
                           options.background->blue / 255.0, options.background->alpha < 255 ? 0.0 : 1.0};
      webkit_web_view_set_background_color(web_view, &colour);
    }
    // The window holds a box: the origin bar (hidden on the LMS website) and the permission
    // prompts above the view, the find bar and the download bar below it. The view sits in an
    // overlay, where notices over the page go.
    GtkWidget* frame = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* bar = make_origin_bar();
    gtk_box_pack_start(GTK_BOX(frame), bar, FALSE, FALSE, 0);
    GtkWidget* prompt_area = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(frame), prompt_area, FALSE, FALSE, 0);
    GtkWidget* page = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(page), GTK_WIDGET(web_view));
    gtk_box_pack_start(GTK_BOX(frame), page, TRUE, TRUE, 0);
    raise_browser_events(web_view, frame);
    attach_client_certificates(web_view);
    check_spelling_from_first_field(web_view);
    auto* view = new WebKitView(web_view, content.get(), frame, bar, prompt_area);  // owned by the web view from here on
    gtk_container_add(GTK_CONTAINER(window), frame);
    report_window_activation(web_view, GTK_WINDOW(window));
    // The window may be on the screen already: what it now holds is shown with it (the bars that
    // start hidden keep to that).
    gtk_widget_show_all(frame);
    gtk_widget_grab_focus(GTK_WIDGET(web_view));
    return view;
  }

 private:
  WebKitWebContext* persistent_context() {
    if (m_persistent) return m_persistent.get();
    WebKitWebsiteDataManager* data = nullptr;
    if (const auto& profile = m_options.profile_folder) {
      // Everything the engine keeps lives beneath the profile folder.
      const std::string folder = profile->string();
      const std::string cache = (*profile / "cache").string();
      data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                      folder.c_str(), "base-cache-directory", cache.c_str(), nullptr));
      const std::string cookies = (*profile / "cookies.sqlite").string();
      webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                   cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
      data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, nullptr));
    }
    m_persistent = make_context(g_object_ptr<WebKitWebsiteDataManager>::adopt(data));
    return m_persistent.get();
  }

  WebKitWebContext* ephemeral_context() {
    if (!m_ephemeral) {
      m_ephemeral = make_context(g_object_ptr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral()));
    }
    return m_ephemeral.get();
  }

  g_object_ptr<WebKitWebContext> make_context(const g_object_ptr<WebKitWebsiteDataManager>& data) {
    if (m_options.proxy_server) {
      WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(m_options.proxy_server->c_str(), nullptr);
      webkit_website_data_manager_set_network_proxy_settings(data.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
      webkit_network_proxy_settings_free(proxy);
    }
    auto context = g_object_ptr<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(data.get()));
    // Web content runs in the engine's sandbox: a page that found a memory bug in the engine
    // would otherwise have the user's whole home folder. Set before the context has any view.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    register_schemes(context.get());
    raise_download_events(context.get());
    return context;
  }

  // Text fields are checked in the user's languages that have a dictionary (the engine skips the
  // others), or in English when none has one. Loading a dictionary takes about 60 ms on the UI
  // thread, so it waits until start-up is done: nobody has typed anything before then.
  // The dictionaries take some 100 ms of the UI thread and a few MiB, at start-up in the middle
  // of the first load: they are loaded when a text field of a page first takes the focus (the
  // page's editor state then says a paste can go there), once for the context.
  static void check_spelling_from_first_field(WebKitWebView* web_view) {
    g_signal_connect(webkit_web_view_get_editor_state(web_view), "changed",
                     G_CALLBACK(+[](WebKitEditorState* state, gpointer view) {
                       assert_ui_thread();
                       if (!webkit_editor_state_is_paste_available(state)) return;
                       g_signal_handlers_disconnect_by_data(state, view);
                       WebKitWebContext* context = webkit_web_view_get_context(WEBKIT_WEB_VIEW(view));
                       if (!webkit_web_context_get_spell_checking_enabled(context)) load_spelling(context);
                     }),
                     web_view);
  }

  static void load_spelling(WebKitWebContext* context) {
    std::vector<std::string_view> names;
    for (const char* const* name = g_get_language_names(); *name != nullptr; ++name) names.emplace_back(*name);
    std::vector<std::string> languages = browser::spelling_languages(names);
    const auto apply = [context](const std::vector<std::string>& wanted) {
      std::vector<const char*> list;
      for (const auto& language : wanted) list.push_back(language.c_str());
      list.push_back(nullptr);
      webkit_web_context_set_spell_checking_languages(context, list.data());
      const char* const* loaded = webkit_web_context_get_spell_checking_languages(context);
      return loaded != nullptr && *loaded != nullptr;
    };
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    if (!apply(languages)) apply({std::string(browser::kFallbackSpellingLanguage)});
  }

  // Both private schemes are served by the host: secure (pages over https may use them) and open
  // to cross-origin requests (the bridge answers any origin, the embedded scheme names its own).
  static void register_schemes(WebKitWebContext* context) {
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const auto scheme : {webhost::kEmbeddedScheme, webhost::kBridgeScheme}) {
      const std::string name(scheme);
      webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
      webkit_web_context_register_uri_scheme(
          context, name.c_str(),
          +[](WebKitURISchemeRequest* request, gpointer) {
            assert_ui_thread();
            if (auto* view = view_of(webkit_uri_scheme_request_get_web_view(request)); view != nullptr) {
              view->on_scheme_request(webkit_uri_scheme_request_get_scheme(request), request);
              return;
            }
            // No view of ours: nothing can answer it.
            const g_error_ptr error(
                g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "no web view"));
            webkit_uri_scheme_request_finish_error(request, error.get());
          },
          nullptr, nullptr);
    }
  }

  EngineEnvironmentOptions m_options;
  g_object_ptr<WebKitWebContext> m_persistent;
  g_object_ptr<WebKitWebContext> m_ephemeral;
};

class WebKitBackend final : public EngineBackend {
 public:
  webhost::SchemeForm scheme_form() const override { return webhost::SchemeForm::own_scheme; }
  std::string_view path_separator() const override { return "/"; }
  std::string_view path_delimiter() const override { return ":"; }
  std::string_view message_channel_script() const override { return webhost::scripts::kMessageChannelWebkitJs; }
  // The engine is a library the program links: it is there whenever the program runs.
  std::optional<std::string> runtime_version() const override {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
  }
  void report_missing_runtime(NativeWindow) override {}
  Result<void> prepare_thread() override { return {}; }
  // The engine follows the process locale.
  std::string ui_language() const override { return {}; }
  // Every environment runs its pages sandboxed, so the sandbox must be able to start first.
  Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions& options) override {
    if (!m_sandbox) m_sandbox = m_sandbox_probe.get();
    mark_startup("sandbox-checked");
    if (!*m_sandbox) return std::unexpected(m_sandbox->error());
    return std::make_shared<WebKitEnvironment>(options);
  }

 private:
  // The probe starts a process (about 20 ms), so it runs beside the window's creation, from the
  // moment the backend exists, and is waited for only by the first environment.
  std::future<Result<void>> m_sandbox_probe = std::async(std::launch::async, check_engine_sandbox);
  std::optional<Result<void>> m_sandbox;
};

}  // namespace

const EngineEvents& engine_events_of(WebKitWebView* web_view) {
  static const EngineEvents kNone;
  const WebKitView* view = view_of(web_view);
  return view != nullptr ? view->events() : kNone;
}

std::unique_ptr<EngineBackend> make_webkit_backend() { return std::make_unique<WebKitBackend>(); }

}  // namespace lindra::shell::gtk
