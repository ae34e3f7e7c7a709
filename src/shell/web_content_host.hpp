#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/app_context.hpp"
#include "base/error.hpp"
#include "browser/browser_features.hpp"
#include "browser/download_files.hpp"
#include "browser/site_permission_store.hpp"
#include "bridge/bridge.hpp"
#include "bridge/unanswered_requests.hpp"
#include "config/window_settings.hpp"
#include "paths/folder_provider.hpp"
#include "paths/path_resolver.hpp"
#include "shell/web_engine.hpp"
#include "webhost/origin_classifier.hpp"
#include "webhost/window_events.hpp"

namespace lindra::shell {

// The web content host: puts a web view into a window and keeps it running. It runs the whole
// creation sequence (start address, profile folder, engine switches, one engine environment per
// profile folder, the view, file drops, settings, events, page scripts, private schemes, first
// navigation) over the engine boundary, and answers what the engine reports: scheme requests,
// posted messages, new-window and close requests, file drops; where the engine leaves a
// browser's parts to the program, the view gets the browser features too. It knows no engine and
// no toolkit. Lives as long as the process; everything runs on the UI thread.
class WebContentHost {
 public:
  // Requests with the wrong bridge key get no answer; a web view keeps this many of them
  // pending, holding this many bytes in all (addresses, headers, bodies), and fails the oldest
  // beyond that.
  static constexpr std::size_t kMaxUnansweredRequests = 64;
  static constexpr std::size_t kMaxUnansweredBytes = 4 * 1024 * 1024;

  // Page loads, as the shell's modules hear of them.
  enum class PageLoad { started, finished };
  using PageLoadObserver = std::function<void(PageLoad load, std::string_view url)>;

  // The bridge key goes to the bridge, its one owner. `backend` must outlive the host.
  WebContentHost(const app::AppContext& context, std::string bridge_key, EngineBackend& backend,
                 const paths::FolderProvider& folders = paths::system_folders(), bridge::LogSink log = {},
                 bridge::WrongKeyLog::Clock clock = {});
  ~WebContentHost();
  WebContentHost(const WebContentHost&) = delete;
  WebContentHost& operator=(const WebContentHost&) = delete;

  // Creates the web view of `window` and issues its first navigation. A failure leaves no view
  // behind. Without an installed engine runtime this tells the user (a dialog owned by `window`)
  // and fails once the user has dismissed it. A window closed while the engine is waited for
  // ends creation with kViewGoneError.
  Result<WebEngine*> create_web_view(NativeWindow window, const config::WindowSettings& settings);

  void observe_page_loads(PageLoadObserver observer) { m_page_loads = std::move(observer); }

  // The views that exist now.
  std::size_t view_count() const { return m_views.size(); }

 private:
  struct View;

  Result<std::shared_ptr<EngineEnvironment>> environment_for(const EngineEnvironmentOptions& options);
  Result<std::vector<std::string>> page_scripts(const config::WindowSettings& settings) const;
  EngineEvents events_for(View& view);
  void on_scheme_request(View& view, SchemeRequest request, std::unique_ptr<SchemeResponder> responder);
  void hold_unanswered(View& view, std::unique_ptr<SchemeResponder> responder, const bridge::HttpRequest& http,
                       std::size_t unread_body_bytes);
  void on_web_message(View& view, WebMessage message, std::unique_ptr<MessageReplier> replier);
  void on_file_drop(View& view, const FileDrop& drop);
  browser::SitePermissionStore& site_permissions_for(const EngineEnvironmentOptions& options, bool incognito);
  void add_browser_events(View& view, EngineEvents& events);

  const app::AppContext& m_context;
  EngineBackend& m_backend;
  const paths::FolderProvider& m_folder_provider;
  webhost::SchemeForm m_form;
  paths::PathResolver m_folders;
  webhost::OriginClassifier m_classifier;
  std::optional<url::Origin> m_lms_origin;
  bridge::Bridge m_bridge;
  PageLoadObserver m_page_loads;
  // The web context registry: one environment per profile folder ("" when the engine chooses).
  std::mutex m_environments_lock;
  std::map<std::filesystem::path, std::shared_ptr<EngineEnvironment>> m_environments;
  // What the browser features of all views share: the answers to permission prompts per profile
  // folder (and apart for private views, in memory), and the names of running downloads.
  std::map<std::pair<std::filesystem::path, bool>, std::unique_ptr<browser::SitePermissionStore>> m_site_permissions;
  browser::DownloadFiles m_download_files;
  std::uint64_t m_last_view_id = 0;
  std::map<std::uint64_t, std::unique_ptr<View>> m_views;
};

// The message the host fails with when no engine runtime is installed.
inline constexpr std::string_view kMissingRuntimeError = "Could not find the webview runtime, make sure it is installed";

}  // namespace lindra::shell
