#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browser_view.hpp"
#include "browser/download_files.hpp"
#include "browser/engine_requests.hpp"
#include "browser/log.hpp"

namespace lindra::browser {

// Asks the user whether the page at `page_url` may download several files, and tells `answered`
// once (false also when the question goes unanswered).
using AskForDownloads = std::function<void(const std::string& page_url, std::function<void(bool allowed)> answered)>;

// The downloads started from one view: where each is saved (through the process's
// DownloadFiles), and its row in the view's download bar, newest on top, with what can be done
// with it. The bar keeps every running download and the newest finished ones up to kMaxRows in
// all, so a page that starts a thousand downloads cannot grow the window with finished rows,
// and a running download never leaves the bar while it writes.
//
// A site may download on its own (a script following a link): its first such download goes,
// its second waits for the user's answer, and the count and the answer hold for the site (the
// committed document's origin) for the life of the window, so a page cannot start the count again
// by loading itself anew. A page never has more than kMaxRunningPerPage running, so it cannot fill
// the disk or the bar with files nobody asked for.
class DownloadList {
 public:
  static constexpr std::size_t kMaxRows = 4;
  static constexpr std::size_t kMaxRunningPerPage = 3;

  DownloadList(BrowserView& view, DownloadFiles& files, LogSink log, AskForDownloads ask);
  // Downloads still running are cancelled and leave no file behind. The view may be gone:
  // nothing of it is called.
  ~DownloadList();
  DownloadList(const DownloadList&) = delete;
  DownloadList& operator=(const DownloadList&) = delete;

  // A navigation the engine is about to start: the latest word on its address says whether a
  // download of that address is the user's (the engine says whether a click or key started a
  // navigation, not whether it did the download the navigation turned into).
  void navigation_requested(const NavigationRequest& request);
  void add(std::shared_ptr<EngineDownload> download);

  // A new document in the view, at `url`: its running downloads are counted afresh; what its
  // site started on its own, and the user's answer about that, stay.
  void page_changed(std::string_view url);

  // The rows on the bar, newest first, for tests and the accessibility of the bar.
  std::vector<std::uint64_t> rows() const;

 private:
  // waiting: held for the user's answer, nothing written yet.
  enum class State { waiting, running, done, failed, cancelled };
  enum class PageAnswer { none, asking, allowed, blocked };
  struct Download {
    std::uint64_t id = 0;
    std::shared_ptr<EngineDownload> engine;
    std::optional<DownloadFile> file;
    State state = State::running;
    std::uint64_t page = 0;
    std::optional<std::string> wanted;  // the suggested name, once the engine asked where to save
    std::string problem;  // why the program stopped it, when it did
    std::string reason;   // what the row says went wrong
    std::uint64_t received = 0;
    std::uint64_t expected = 0;
    bool may_run = false;  // the saved file may run code: shown in its folder, never opened
    std::string url;       // for Retry
  };

  Download* find(std::uint64_t id);
  std::size_t running_on_page() const;
  void on_destination_wanted(std::uint64_t id, const std::string& suggested);
  void save(Download& download);
  void on_progress(std::uint64_t id, std::uint64_t received, std::uint64_t expected);
  void on_finished(std::uint64_t id);
  void on_failed(std::uint64_t id, const DownloadFailure& failure);
  void ask_for_page();
  void answered(std::uint64_t page, const std::string& site, bool allowed);
  void end(Download& download, State state, std::string reason);
  void act(std::uint64_t id, DownloadAction action);
  void remove(std::uint64_t id);
  void trim();
  void draw(const Download& download);
  void notify_if_unseen(const Download& download);
  std::string name_of(const Download& download) const;

  BrowserView& m_view;
  DownloadFiles& m_files;
  LogSink m_log;
  AskForDownloads m_ask;
  std::uint64_t m_last_id = 0;
  std::vector<std::unique_ptr<Download>> m_rows;  // newest first
  std::uint64_t m_page = 0;
  std::string m_page_url;  // the document committed last
  std::string m_site;      // its web origin; a page of none is a site of its own
  struct SiteDownloads {
    std::size_t automatic = 0;  // downloads the site started on its own
    PageAnswer answer = PageAnswer::none;
  };
  std::map<std::string, SiteDownloads> m_sites;  // for the life of the window
  // Whether the download of `url` is the user's: a Retry of theirs, or the latest navigation to
  // that address started by a click or key of theirs. A script's own request is the page's.
  bool users_download(const std::string& url);

  std::vector<std::string> m_retrying;  // addresses the user asked to download again
  // The latest navigations, newest first, at most kRememberedNavigations of them.
  static constexpr std::size_t kRememberedNavigations = 16;
  std::deque<NavigationRequest> m_navigations;
  // Gone with this: an answer that arrives later (the prompts outlive the list) finds no list.
  std::shared_ptr<DownloadList*> m_self = std::make_shared<DownloadList*>(this);
};

}  // namespace lindra::browser
