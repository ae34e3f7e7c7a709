#include "shell/gtk/web_host.hpp"

#include "shell/gtk/file_drops.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "webhost/browser_arguments.hpp"
#include "webhost/embedded_scheme.hpp"
#include "webhost/page_scripts.hpp"
#include "webhost/profile_folder.hpp"
#include "webhost/scheme_names.hpp"
#include "webhost/start_url.hpp"
#include "webhost_scripts.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr auto kSchemeForm = webhost::SchemeForm::own_scheme;

const url::Url* frontend_url(const app::AppContext& context) {
  return std::get_if<url::Url>(&context.config.build.frontendDist);
}

// A page asked to close its window: the web view goes, the window stays.
void on_close(WebKitWebView* view, gpointer) { gtk_widget_destroy(GTK_WIDGET(view)); }

// New-window requests ("_blank" links, window.open) are answered with no view: nothing opens.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Page zoom is off: whatever changed the zoom level (keys, wheel), it goes back to 1.
void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
  if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

}  // namespace

WebHost::WebHost(const app::AppContext& context, std::string bridge_key)
    : m_context(context),
      m_bridge_key(std::move(bridge_key)),
      m_folders(paths::system_folders(), context.config.identifier),
      m_classifier(frontend_url(context), kSchemeForm),
      m_bridge(m_bridge_key, *context.authority,
               [this](std::string_view page_url) { return m_classifier.classify(page_url); }),
      m_contexts([this](WebKitWebContext* web_context) { register_schemes(web_context); }) {}

WebHost::ViewInfo* WebHost::find_view(WebKitWebView* view) {
  auto it = m_views.find(view);
  return it == m_views.end() ? nullptr : &it->second;
}

void WebHost::register_schemes(WebKitWebContext* web_context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const auto scheme : {webhost::kEmbeddedScheme, webhost::kBridgeScheme}) {
    const std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  webkit_web_context_register_uri_scheme(
      web_context, std::string(webhost::kEmbeddedScheme).c_str(),
      +[](WebKitURISchemeRequest* request, gpointer data) {
        auto* host = static_cast<WebHost*>(data);
        const auto* info = host->find_view(webkit_uri_scheme_request_get_web_view(request));
        const std::string origin = info ? info->window_origin : "null";
        finish_scheme_request(request, webhost::serve_embedded_asset(host->context().assets,
                                                                     webkit_uri_scheme_request_get_path(request),
                                                                     origin));
      },
      this, nullptr);
  webkit_web_context_register_uri_scheme(
      web_context, std::string(webhost::kBridgeScheme).c_str(),
      +[](WebKitURISchemeRequest* request, gpointer data) {
        static_cast<WebHost*>(data)->handle_bridge_request(request);
      },
      this, nullptr);
}

Result<GtkWidget*> WebHost::create_web_view(GtkWindow* window, const config::WindowSettings& settings) {
  auto start_url = webhost::resolve_start_url(settings, m_context.config);
  if (!start_url) return std::unexpected(start_url.error());
  auto profile = webhost::resolve_profile_folder(settings, m_context.config, m_folders);
  if (!profile) return std::unexpected(profile.error());
  auto arguments = webhost::build_browser_arguments(settings);
  if (!arguments) return std::unexpected(arguments.error());

  // The engine switches mean, on this engine: media may autoplay (a policy below) and the proxy.
  WebContextRegistry::Options options{.ephemeral = settings.incognito, .proxy = std::nullopt};
  if (settings.proxyUrl) {
    auto proxy = webhost::proxy_server(*settings.proxyUrl);
    if (!proxy) return std::unexpected(proxy.error());
    options.proxy = std::move(*proxy);
  }
  WebKitWebContext* web_context = m_contexts.context_for(*profile, options);

  WebKitSettings* engine_settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(engine_settings, FALSE);
  webkit_settings_set_enable_javascript(engine_settings, !settings.javascriptDisabled);
  webkit_settings_set_enable_back_forward_navigation_gestures(engine_settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(engine_settings, FALSE);
  if (settings.userAgent) webkit_settings_set_user_agent(engine_settings, settings.userAgent->c_str());
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings",
                                            engine_settings, "website-policies", policies, "user-content-manager",
                                            content, nullptr));
  g_object_unref(engine_settings);
  g_object_unref(policies);
  g_object_unref(content);

  auto& info = m_views[view];
  info.window_label = settings.label;
  info.webview_label = settings.label;
  info.window_origin = webhost::window_origin(*start_url, webhost::scheme_base(webhost::kEmbeddedScheme, kSchemeForm,
                                                                               settings.useHttpsScheme));
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
                     static_cast<WebHost*>(data)->m_views.erase(WEBKIT_WEB_VIEW(gone));
                   }),
                   this);

  // Handlers, in order: close requests, page load (nothing reaches the page), navigation (every
  // link and redirect goes ahead), new windows, messages from pages.
  g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  if (!settings.zoomHotkeysEnabled) {
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), nullptr);
  }
  webkit_user_content_manager_register_script_message_handler(content, "lindra");
  g_signal_connect(content, "script-message-received::lindra",
                   G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
                     auto* target = static_cast<WebKitWebView*>(data);
                     auto* host = static_cast<WebHost*>(g_object_get_data(G_OBJECT(target), "lindra-host"));
                     if (host != nullptr) host->handle_bridge_message(target, message);
                   }),
                   view);
  g_object_set_data(G_OBJECT(view), "lindra-host", this);

  if (settings.dragDropEnabled) install_file_drops(view, info.listeners);

  auto scripts = page_scripts(settings);
  if (!scripts) {
    gtk_widget_destroy(GTK_WIDGET(view));
    return std::unexpected(scripts.error());
  }
  for (const auto& source : *scripts) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  if (*start_url != "about:blank") webkit_web_view_load_uri(view, start_url->c_str());
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return GTK_WIDGET(view);
}

Result<std::vector<std::string>> WebHost::page_scripts(const config::WindowSettings& settings) const {
  const auto bridge_scripts = m_bridge.page_scripts(
      webhost::scheme_base(webhost::kBridgeScheme, kSchemeForm, settings.useHttpsScheme));
  return webhost::build_page_scripts({
      .message_channel_script = webhost::scripts::kMessageChannelWebkitJs,
      .transport_script = bridge_scripts.transport,
      .call_script = bridge_scripts.call,
      .window_label = settings.label,
      .webview_label = settings.label,
      .freeze_prototype = m_context.config.security.freezePrototype,
      .path_separator = "/",
      .path_delimiter = ":",
  });
}

std::optional<bridge::WebViewLabels> WebHost::labels_of(WebKitWebView* view) {
  const auto* info = find_view(view);
  if (info == nullptr) return std::nullopt;
  return bridge::WebViewLabels{info->window_label, info->webview_label};
}

void WebHost::handle_bridge_request(WebKitURISchemeRequest* request) {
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
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    // The engine hands the body over in memory; reading it blocks on nothing.
    std::uint8_t chunk[64 * 1024];
    for (;;) {
      const gssize got = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr);
      if (got <= 0) break;
      http.body.insert(http.body.end(), chunk, chunk + got);
    }
    g_object_unref(body);
  }
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  bool answered = false;
  m_bridge.handle_request(http, labels_of(view), [request, &answered](bridge::HttpResponse response) {
    answered = true;
    finish_scheme_request(request, {response.status, std::move(response.headers), std::move(response.body)});
  });
  if (!answered) hold_unanswered(view, request, http.body.size());
}

// A request with the wrong key gets no answer. The engine would keep it, body and all, until its
// page goes away, so only the newest few stay pending; older ones end as failed loads, which
// tell the page nothing more than silence does.
void WebHost::hold_unanswered(WebKitWebView* view, WebKitURISchemeRequest* request, std::size_t body_bytes) {
  ViewInfo* info = find_view(view);
  if (info == nullptr) return;  // the bridge answers requests whose web view is gone
  auto dropped = info->unanswered.hold(g_object_ptr<WebKitURISchemeRequest>::ref(request), body_bytes);
  for (const auto& old : dropped) {
    GError* error = g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED, "request dropped");
    // A request whose page has gone meanwhile was stopped by the engine; finishing it does nothing.
    webkit_uri_scheme_request_finish_error(old.get(), error);
    g_error_free(error);
  }
}

void WebHost::handle_bridge_message(WebKitWebView* view, WebKitJavascriptResult* message) {
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  if (!jsc_value_is_string(value)) return;
  const auto labels = labels_of(view);
  if (!labels) return;
  // The engine's conversion to UTF-8 stops at a lone surrogate, and a C string at a NUL, so either
  // would hand the bridge a shorter text that may read as a whole message. Lone surrogates become
  // U+FFFD first (as in any text a page sends over the network) and the text keeps its length.
  auto well_formed = g_object_ptr<JSCValue>::adopt(jsc_value_object_invoke_method(value, "toWellFormed", G_TYPE_NONE));
  JSCValue* text = well_formed && jsc_value_is_string(well_formed.get()) ? well_formed.get() : value;
  GBytes* bytes = jsc_value_to_string_as_bytes(text);
  gsize size = 0;
  const auto* data = bytes != nullptr ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
  const std::string_view posted = data != nullptr ? std::string_view(data, size) : std::string_view();
  const char* uri = webkit_web_view_get_uri(view);
  m_bridge.handle_message(posted, uri != nullptr ? uri : "", *labels, [view](std::string script) {
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
  if (bytes != nullptr) g_bytes_unref(bytes);
}

}  // namespace lindra::shell::gtk
