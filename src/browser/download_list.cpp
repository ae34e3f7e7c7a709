#include "browser/download_list.hpp"

#include <algorithm>
#include <utility>

#include "browser/download_names.hpp"
#include "browser/page_origin.hpp"
#include "browser/runnable_files.hpp"
#include "browser/site_permission_store.hpp"
#include "browser/size_text.hpp"

namespace lindra::browser {
namespace {

// What is wrong with a download that the engine calls finished, judged by its length: a
// connection that ended early (or a server that sent more than it said) leaves a file that is
// not the one announced.
std::optional<std::string> length_problem(std::uint64_t received, std::uint64_t expected) {
  if (expected == 0 || received == expected) return std::nullopt;
  if (received < expected) {
    return "the connection ended after " + size_text(received) + " of " + size_text(expected);
  }
  return "the server sent " + size_text(received) + " but announced " + size_text(expected);
}

}  // namespace

DownloadList::DownloadList(BrowserView& view, DownloadFiles& files, LogSink log, AskForDownloads ask)
    : m_view(view), m_files(files), m_log(std::move(log)), m_ask(std::move(ask)) {}

DownloadList::~DownloadList() {
  *m_self = nullptr;
  for (auto& download : m_rows) {
    download->engine->set_events({});
    if (download->state != State::running && download->state != State::waiting) continue;
    download->engine->cancel();
    if (download->file) m_files.abandon(*download->file);
  }
}

void DownloadList::navigation_requested(const NavigationRequest& request) {
  m_navigations.push_front(request);
  if (m_navigations.size() > kRememberedNavigations) m_navigations.pop_back();
}

bool DownloadList::users_download(const std::string& url) {
  if (url.empty()) return false;
  if (auto retry = std::ranges::find(m_retrying, url); retry != m_retrying.end()) {
    m_retrying.erase(retry);
    return true;
  }
  const auto latest = std::ranges::find(m_navigations, url, &NavigationRequest::url);
  return latest != m_navigations.end() && latest->by_user;
}

void DownloadList::add(std::shared_ptr<EngineDownload> engine) {
  // Before the view's first commit there is no committed document; the view's address stands in.
  if (m_page == 0) page_changed(m_view.page_url());
  auto owned = std::make_unique<Download>();
  Download& download = *owned;
  download.id = ++m_last_id;
  download.engine = std::move(engine);
  download.page = m_page;
  download.url = download.engine->url();
  const bool by_user = users_download(download.url);
  const std::size_t running = running_on_page();
  SiteDownloads& site = m_sites[m_site];
  if (!by_user) ++site.automatic;
  const bool refused = site.answer == PageAnswer::blocked && !by_user;
  if (refused) {
    // The user said no for this page: nothing is written, and the bar stays as it was.
    m_log("refused a download the page started on its own: " + logged_address(download.url));
    download.engine->cancel();
    return;
  }
  m_rows.insert(m_rows.begin(), std::move(owned));
  const std::uint64_t id = download.id;
  download.engine->set_events({
      .destination_wanted = [this, id](std::string suggested) { on_destination_wanted(id, suggested); },
      .progress = [this, id](std::uint64_t received, std::uint64_t expected) { on_progress(id, received, expected); },
      .finished = [this, id] { on_finished(id); },
      .failed = [this, id](const DownloadFailure& failure) { on_failed(id, failure); },
  });
  if (running >= kMaxRunningPerPage) {
    download.problem = "this page has " + std::to_string(running) + " downloads running already";
    m_log("not started: " + download.problem);
    download.engine->cancel();  // its failure, as cancelled, ends the row with the problem
    return;
  }
  if (!by_user && site.automatic > 1 && site.answer != PageAnswer::allowed) {
    download.state = State::waiting;
    ask_for_page();
  }
  draw(download);
  trim();
}

void DownloadList::page_changed(std::string_view url) {
  ++m_page;
  m_page_url = url;
  // The site as the permission answers know it; a page of no web origin is a site of its own.
  m_site = permission_origin(url).value_or("page " + std::to_string(m_page));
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

// Waiting ones count: an answer would start them all.
std::size_t DownloadList::running_on_page() const {
  return static_cast<std::size_t>(std::ranges::count_if(m_rows, [this](const auto& d) {
    return d->page == m_page && (d->state == State::running || d->state == State::waiting);
  }));
}

void DownloadList::ask_for_page() {
  SiteDownloads& site = m_sites[m_site];
  if (site.answer == PageAnswer::asking) return;
  site.answer = PageAnswer::asking;
  m_log("asking whether " + logged_address(m_page_url) + " may download several files");
  m_ask(m_page_url, [self = m_self, page = m_page, name = m_site](bool allowed) {
    if (*self != nullptr) (*self)->answered(page, name, allowed);
  });
}

// An answer given while its page is still there is the user's, for the site. A question that
// went with its page (refused as it went) answered nothing: the site is asked again next time.
void DownloadList::answered(std::uint64_t page, const std::string& name, bool allowed) {
  SiteDownloads& site = m_sites[name];
  if (page == m_page) {
    site.answer = allowed ? PageAnswer::allowed : PageAnswer::blocked;
  } else if (site.answer == PageAnswer::asking) {
    site.answer = PageAnswer::none;
  }
  std::vector<std::uint64_t> held;
  for (const auto& download : m_rows) {
    if (download->page == page && download->state == State::waiting) held.push_back(download->id);
  }
  for (const std::uint64_t id : held) {
    Download* download = find(id);
    if (download == nullptr || download->state != State::waiting) continue;
    if (!allowed) {
      m_log("refused a download the page started on its own: " + logged_address(download->url));
      download->engine->set_events({});
      download->engine->cancel();
      remove(id);
      continue;
    }
    download->state = State::running;
    if (download->wanted) save(*download);
    draw(*download);
  }
}

void DownloadList::on_destination_wanted(std::uint64_t id, const std::string& suggested) {
  Download* download = find(id);
  if (download == nullptr || download->file || download->wanted) return;
  if (download->state != State::running && download->state != State::waiting) return;
  download->wanted = suggested;
  // A download held for the user's answer waits in the engine, unwritten; its row has a name now.
  if (download->state == State::running) {
    save(*download);
  } else {
    draw(*download);
  }
}

void DownloadList::save(Download& download) {
  auto planned = m_files.plan(*download.wanted);
  if (!planned) {
    download.problem = planned.error().message;
    m_log("cannot save " + download_file_name(*download.wanted) + ": " + planned.error().message);
    download.engine->cancel();  // its failure, as cancelled, ends the row with the problem
    return;
  }
  download.file = std::move(*planned);
  download.engine->save_to(download.file->temporary);
  draw(download);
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
  // A cut-off download is a failure: nothing gets the final name, and the partial file goes.
  if (auto short_of = length_problem(download->received, download->expected)) {
    m_files.abandon(*download->file);
    m_log("the download of " + name_of(*download) + " failed: " + *short_of);
    end(*download, State::failed, *short_of);
    return;
  }
  if (auto done = m_files.complete(*download->file); !done) {
    m_log("cannot move the download to " + download->file->final.string() + ": " + done.error().message);
    end(*download, State::failed, done.error().message);
    return;
  }
  std::vector<std::string> types = m_view.content_types_of(download->file->final);
  types.push_back(download->engine->content_type());
  download->may_run = may_run(download->file->final.filename().string(), types,
                              [this](std::string_view type, std::string_view family) {
                                return m_view.content_type_is_a(type, family);
                              });
  end(*download, State::done, {});
}

void DownloadList::on_failed(std::uint64_t id, const DownloadFailure& failure) {
  Download* download = find(id);
  if (download == nullptr || (download->state != State::running && download->state != State::waiting)) return;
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
      if (download->state == State::running || download->state == State::waiting) download->engine->cancel();
      return;
    case DownloadAction::open:
      if (download->state != State::done || download->may_run) return;
      if (auto opened = m_view.open_file(download->file->final); !opened) {
        download->reason = "Cannot open the file: " + opened.error().message;
        draw(*download);
      }
      return;
    case DownloadAction::show_in_folder:
      if (download->state == State::done) m_view.show_in_folder(download->file->final);
      return;
    case DownloadAction::retry: {
      if (download->state != State::failed || download->url.empty()) return;
      // The new download brings a row of its own; this one makes way for it.
      const std::string url = download->url;
      m_retrying.push_back(url);
      remove(id);
      m_view.download(url);
      return;
    }
    case DownloadAction::remove:
      if (download->state != State::running && download->state != State::waiting) remove(id);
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

// The oldest finished rows go first; running (and waiting) ones stay whatever their number.
void DownloadList::trim() {
  while (m_rows.size() > kMaxRows) {
    auto oldest = std::find_if(m_rows.rbegin(), m_rows.rend(), [](const auto& d) {
      return d->state != State::running && d->state != State::waiting;
    });
    if (oldest == m_rows.rend()) return;
    remove((*oldest)->id);
  }
}

// Before the server has named the file (a download stopped before its response), the last
// part of its address stands for the name.
std::string DownloadList::name_of(const Download& download) const {
  if (download.file) return download.file->final.filename().string();
  if (std::string suggested = download.engine->suggested_name(); !suggested.empty()) return suggested;
  const std::string_view address(download.url);
  const std::string_view path = address.substr(0, address.find_first_of("?#"));
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos || slash + 1 == path.size() ? std::string() : download_file_name(path.substr(slash + 1));
}

void DownloadList::draw(const Download& download) {
  DownloadRowView row;
  row.name = name_of(download);
  switch (download.state) {
    case State::waiting:
      row.running = true;
      row.status = "Waiting for your answer above the page";
      row.actions = {DownloadAction::cancel};
      break;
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
      if (download.may_run) {
        row.actions = {DownloadAction::show_in_folder, DownloadAction::remove};
      } else {
        row.actions = {DownloadAction::open, DownloadAction::show_in_folder, DownloadAction::remove};
      }
      break;
    case State::failed:
      row.status = "Failed — " + download.reason;
      row.failed = true;
      if (download.url.empty()) {
        row.actions = {DownloadAction::remove};
      } else {
        row.actions = {DownloadAction::retry, DownloadAction::remove};
      }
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
