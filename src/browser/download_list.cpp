#include "browser/download_list.hpp"

#include <algorithm>
#include <utility>

#include "browser/download_names.hpp"
#include "browser/size_text.hpp"

namespace lindra::browser {

DownloadList::DownloadList(BrowserView& view, DownloadFiles& files, LogSink log)
    : m_view(view), m_files(files), m_log(std::move(log)) {}

DownloadList::~DownloadList() {
  for (auto& download : m_rows) {
    download->engine->set_events({});
    if (download->state != State::running) continue;
    download->engine->cancel();
    if (download->file) m_files.abandon(*download->file);
  }
}

void DownloadList::add(std::shared_ptr<EngineDownload> engine) {
  auto owned = std::make_unique<Download>();
  Download& download = *owned;
  download.id = ++m_last_id;
  download.engine = std::move(engine);
  m_rows.insert(m_rows.begin(), std::move(owned));
  const std::uint64_t id = download.id;
  download.engine->set_events({
      .destination_wanted = [this, id](std::string suggested) { on_destination_wanted(id, suggested); },
      .progress = [this, id](std::uint64_t received, std::uint64_t expected) { on_progress(id, received, expected); },
      .finished = [this, id] { on_finished(id); },
      .failed = [this, id](const DownloadFailure& failure) { on_failed(id, failure); },
  });
  draw(download);
  trim();
}

std::vector<std::uint64_t> DownloadList::rows() const {
  std::vector<std::uint64_t> ids;
  for (const auto& download : m_rows) ids.push_back(download->id);
  return ids;
}

DownloadList::Download* DownloadList::find(std::uint64_t id) {
  auto it = std::ranges::find_if(m_rows, [id](const auto& d) { return d->id == id; });
  return it != m_rows.end() ? it->get() : nullptr;
}

void DownloadList::on_destination_wanted(std::uint64_t id, const std::string& suggested) {
  Download* download = find(id);
  if (download == nullptr || download->state != State::running || download->file) return;
  auto planned = m_files.plan(suggested);
  if (!planned) {
    download->problem = planned.error().message;
    m_log("cannot save " + download_file_name(suggested) + ": " + planned.error().message);
    download->engine->cancel();  // its failure, as cancelled, ends the row with the problem
    return;
  }
  download->file = std::move(*planned);
  download->engine->save_to(download->file->temporary);
  draw(*download);
}

void DownloadList::on_progress(std::uint64_t id, std::uint64_t received, std::uint64_t expected) {
  Download* download = find(id);
  if (download == nullptr || download->state != State::running) return;
  download->received = received;
  download->expected = expected;
  draw(*download);
}

void DownloadList::on_finished(std::uint64_t id) {
  Download* download = find(id);
  if (download == nullptr || download->state != State::running) return;
  if (!download->file) {
    end(*download, State::failed, "not saved");
    return;
  }
  if (auto done = m_files.complete(*download->file); !done) {
    m_log("cannot move the download to " + download->file->final.string() + ": " + done.error().message);
    end(*download, State::failed, done.error().message);
    return;
  }
  end(*download, State::done, {});
}

void DownloadList::on_failed(std::uint64_t id, const DownloadFailure& failure) {
  Download* download = find(id);
  if (download == nullptr || download->state != State::running) return;
  if (download->file) m_files.abandon(*download->file);
  if (!download->problem.empty()) {
    end(*download, State::failed, download->problem);
  } else if (failure.cancelled) {
    end(*download, State::cancelled, {});
  } else {
    m_log("the download of " + name_of(*download) + " failed: " + failure.message);
    end(*download, State::failed, failure.message.empty() ? "unknown error" : failure.message);
  }
}

void DownloadList::end(Download& download, State state, std::string reason) {
  download.state = state;
  download.reason = std::move(reason);
  draw(download);
  if (state != State::cancelled) notify_if_unseen(download);
  trim();
}

void DownloadList::act(std::uint64_t id, DownloadAction action) {
  Download* download = find(id);
  if (download == nullptr) return;
  switch (action) {
    case DownloadAction::cancel:
      if (download->state == State::running) download->engine->cancel();
      return;
    case DownloadAction::open:
      if (download->state != State::done) return;
      if (auto opened = m_view.open_file(download->file->final); !opened) {
        download->reason = "Cannot open the file: " + opened.error().message;
        draw(*download);
      }
      return;
    case DownloadAction::show_in_folder:
      if (download->state == State::done) m_view.show_in_folder(download->file->final);
      return;
    case DownloadAction::remove:
      if (download->state != State::running) remove(id);
      return;
  }
}

void DownloadList::remove(std::uint64_t id) {
  auto it = std::ranges::find_if(m_rows, [id](const auto& d) { return d->id == id; });
  if (it == m_rows.end()) return;
  (*it)->engine->set_events({});
  m_rows.erase(it);
  m_view.remove_download_row(id);
}

// The oldest finished rows go first; running ones stay whatever their number.
void DownloadList::trim() {
  while (m_rows.size() > kMaxRows) {
    auto oldest = std::find_if(m_rows.rbegin(), m_rows.rend(), [](const auto& d) { return d->state != State::running; });
    if (oldest == m_rows.rend()) return;
    remove((*oldest)->id);
  }
}

std::string DownloadList::name_of(const Download& download) const {
  if (download.file) return download.file->final.filename().string();
  return download.engine->suggested_name();
}

void DownloadList::draw(const Download& download) {
  DownloadRowView row;
  row.name = name_of(download);
  switch (download.state) {
    case State::running:
      row.running = true;
      row.actions = {DownloadAction::cancel};
      if (download.expected > 0) {
        row.progress = std::min(1.0, static_cast<double>(download.received) / static_cast<double>(download.expected));
        row.status = size_text(download.received) + " of " + size_text(download.expected);
      } else if (download.received > 0) {
        row.status = size_text(download.received);
      } else {
        row.status = "Starting…";
      }
      break;
    case State::done:
      // A failure to open the file is said in place of "Done".
      row.status = download.reason.empty() ? "Done — " + size_text(download.received) : download.reason;
      row.actions = {DownloadAction::open, DownloadAction::show_in_folder, DownloadAction::remove};
      break;
    case State::failed:
      row.status = "Failed — " + download.reason;
      row.failed = true;
      row.actions = {DownloadAction::remove};
      break;
    case State::cancelled:
      row.status = "Cancelled";
      row.actions = {DownloadAction::remove};
      break;
  }
  const std::uint64_t id = download.id;
  m_view.show_download_row(id, row, [this, id](DownloadAction action) { act(id, action); });
}

// A download that ends while the person looks at another window is news worth a notification.
void DownloadList::notify_if_unseen(const Download& download) {
  if (m_view.window_active()) return;
  if (download.state == State::done) {
    m_view.notify_desktop("Download complete", name_of(download), "folder-download");
  } else {
    m_view.notify_desktop("Download failed", name_of(download) + ": " + download.reason, "dialog-error");
  }
}

}  // namespace lindra::browser
