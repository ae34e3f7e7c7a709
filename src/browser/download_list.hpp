#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/browser_view.hpp"
#include "browser/download_files.hpp"
#include "browser/engine_requests.hpp"
#include "browser/log.hpp"

namespace lindra::browser {

// The downloads started from one view: where each is saved (through the process's
// DownloadFiles), and its row in the view's download bar, newest on top, with what can be done
// with it. The bar keeps every running download and the newest finished ones up to kMaxRows in
// all, so a page that starts a thousand downloads cannot grow the window with finished rows,
// and a running download never leaves the bar while it writes.
class DownloadList {
 public:
  static constexpr std::size_t kMaxRows = 4;

  DownloadList(BrowserView& view, DownloadFiles& files, LogSink log);
  // Downloads still running are cancelled and leave no file behind. The view may be gone:
  // nothing of it is called.
  ~DownloadList();
  DownloadList(const DownloadList&) = delete;
  DownloadList& operator=(const DownloadList&) = delete;

  void add(std::shared_ptr<EngineDownload> download);

  // The rows on the bar, newest first, for tests and the accessibility of the bar.
  std::vector<std::uint64_t> rows() const;

 private:
  enum class State { running, done, failed, cancelled };
  struct Download {
    std::uint64_t id = 0;
    std::shared_ptr<EngineDownload> engine;
    std::optional<DownloadFile> file;
    State state = State::running;
    std::string problem;  // why the program stopped it, when it did
    std::string reason;   // what the row says went wrong
    std::uint64_t received = 0;
    std::uint64_t expected = 0;
  };

  Download* find(std::uint64_t id);
  void on_destination_wanted(std::uint64_t id, const std::string& suggested);
  void on_progress(std::uint64_t id, std::uint64_t received, std::uint64_t expected);
  void on_finished(std::uint64_t id);
  void on_failed(std::uint64_t id, const DownloadFailure& failure);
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
  std::uint64_t m_last_id = 0;
  std::vector<std::unique_ptr<Download>> m_rows;  // newest first
};

}  // namespace lindra::browser
