#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "base/error.hpp"
#include "bridge/bridge.hpp"
#include "bridge/unanswered_requests.hpp"
#include "config/window_settings.hpp"
#include "paths/path_resolver.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/web_context_registry.hpp"
#include "webhost/page_origin.hpp"
#include "webhost/window_events.hpp"

namespace lindra::shell::gtk {

// The web content host on WebKitGTK: puts a web view into a window, gives it its profile,
// settings, handlers, page scripts and private schemes, and answers the schemes' requests.
// Lives as long as the process; everything runs on the main thread.
class WebHost {
 public:
  WebHost(const app::AppContext& context, std::string bridge_key);
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // The creation sequence: start URL, profile folder, engine switches, engine context, settings,
  // handlers, file drops, page scripts, first navigation.
  Result<GtkWidget*> create_web_view(GtkWindow* window, const config::WindowSettings& settings);

  // Requests with the wrong bridge key get no answer; a web view keeps this many of them
  // pending, with bodies of this many bytes in all, and fails the oldest beyond that.
  static constexpr std::size_t kMaxUnansweredRequests = 64;
  static constexpr std::size_t kMaxUnansweredBodyBytes = 4 * 1024 * 1024;

  struct ViewInfo {
    std::string window_label;
    std::string webview_label;
    std::string window_origin;
    webhost::EventListeners listeners;
    bridge::UnansweredRequests<g_object_ptr<WebKitURISchemeRequest>> unanswered{
        kMaxUnansweredRequests, kMaxUnansweredBodyBytes};
  };
  ViewInfo* find_view(WebKitWebView* view);

  const app::AppContext& context() const { return m_context; }
  const webhost::OriginClassifier& classifier() const { return m_classifier; }
  const std::string& bridge_key() const { return m_bridge_key; }

 private:
  void register_schemes(WebKitWebContext* context);
  Result<std::vector<std::string>> page_scripts(const config::WindowSettings& settings) const;
  void handle_bridge_request(WebKitURISchemeRequest* request);
  void hold_unanswered(WebKitWebView* view, WebKitURISchemeRequest* request, std::size_t body_bytes);
  void handle_bridge_message(WebKitWebView* view, WebKitJavascriptResult* message);
  std::optional<bridge::WebViewLabels> labels_of(WebKitWebView* view);

  const app::AppContext& m_context;
  std::string m_bridge_key;
  paths::PathResolver m_folders;
  webhost::OriginClassifier m_classifier;
  bridge::Bridge m_bridge;
  WebContextRegistry m_contexts;
  std::map<WebKitWebView*, ViewInfo> m_views;
};

}  // namespace lindra::shell::gtk
