#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "browser/browser_view.hpp"
#include "browser/download_files.hpp"
#include "browser/download_list.hpp"
#include "browser/engine_requests.hpp"
#include "browser/error_pages.hpp"
#include "browser/external_links.hpp"
#include "browser/hung_pages.hpp"
#include "browser/key_commands.hpp"
#include "browser/page_view.hpp"
#include "browser/permission_prompts.hpp"
#include "browser/questions.hpp"
#include "browser/site_permission_store.hpp"

namespace lindra::browser {

// What the program adds around one web view where the engine leaves a browser's parts to it:
// permission prompts, the download bar, error pages, links for other programs, crashed and hung
// pages, browser keys and full screen. It hears the
// engine's requests (through the host, which owns it with the view) and drives the view's bars
// and page through BrowserView; it decides, the adapter draws.
// Where each feature writes its lines.
struct BrowserLogs {
  LogSink permissions = stderr_log("permissions");
  LogSink downloads = stderr_log("downloads");
  LogSink loads = stderr_log("pages");
  LogSink links = stderr_log("links");
  LogSink questions = stderr_log("questions");
};

class BrowserFeatures {
 public:
  // `permissions` is the store of the view's profile and `downloads` the process's download
  // files; both outlive this.
  BrowserFeatures(BrowserView& view, SitePermissionStore& permissions, DownloadFiles& downloads, BrowserLogs logs = {});
  BrowserFeatures(const BrowserFeatures&) = delete;
  BrowserFeatures& operator=(const BrowserFeatures&) = delete;

  // A new document in the view.
  void page_committed(const PageCommit& commit);
  void permission_requested(PermissionRequest request, std::unique_ptr<PermissionResponder> responder);
  std::optional<SitePermissionAnswer> permission_queried(SitePermissionKind kind, std::string_view page_url) const;
  void download_started(std::shared_ptr<EngineDownload> download);
  // The engine ended a load of the top document.
  void load_failed(const EngineLoadError& error);
  void network_changed(bool available);
  // True when the engine must leave `request` alone: a link for another program (asked about,
  // or refused), which the engine cannot load.
  bool navigation_requested(const NavigationRequest& request);
  // The view's web content process ended, or stopped or started answering.
  void web_process_ended(WebProcessEnd end);
  void responsiveness_changed(bool responsive);
  // A key at `stage`; true when the program took it.
  bool key_pressed(KeyChord chord, KeyStage stage, KeyState state);
  bool button_pressed(unsigned button);
  void full_screen_changed(bool entered);
  // The window came back to the front: the questions above the page hold their answers again.
  void window_activated();
  // The engine asks for a password itself; a client certificate it leaves unanswered, so the
  // program asks for the certificate's file (or the card's PIN).
  SignInDialog sign_in_requested(SignIn kind) const;
  // What the features add to the page's context menu, at the end.
  std::vector<MenuItem> context_menu(std::string_view page_url);

  bool full_screen() const { return m_full_screen; }

  // How long the notice over a page that went full screen stays.
  static constexpr std::chrono::milliseconds kFullScreenNoticeTime{4000};

 private:
  bool run(KeyCommand command);
  // A question for the user, or a download, while the page fills the screen: the page gives
  // the screen back, so that the question shows where it belongs, and under the real bars.
  void leave_full_screen_to_ask();
  void hide_full_screen_notice();

  BrowserView& m_view;
  BrowserPageView m_page;  // what the questions and the crashed and hung pages drive
  Questions m_questions;   // before the features that ask, which use it as they go
  PermissionPrompts m_prompts;
  DownloadList m_downloads;
  ErrorPages m_errors;
  ExternalLinks m_links;
  HungPages m_hangs;
  bool m_full_screen = false;
  std::string m_committed_url;  // the document committed last: the one that asks
  std::optional<TimerId> m_notice_timer;
};

}  // namespace lindra::browser
