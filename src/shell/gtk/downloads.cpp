/*
 * Gives each WebKit download a free name in the user's folder and writes it through a hidden
 * temporary file. Deciding the destination attaches a DownloadState to the download object; the
 * failed and finished handlers and the query functions at the end read it from there. The final
 * name stays in a shared set from the time it is picked until the state is destroyed. That set has
 * no lock: the signal handlers assert that they run on the UI thread.
 */
#include "shell/gtk/downloads.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "paths/folder_provider.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/ui_thread.hpp"
#include "webhost/download_names.hpp"

namespace lindra::shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr char kStateKey[] = "lindra-download";

// Final names handed to downloads still running, so that two of them never pick the same one
// before either file exists.
std::set<fs::path>& reserved_names() {
  static std::set<fs::path> names;
  return names;
}

// Owned by its download as object data. `temporary` stays empty when no file could be made, and
// the later handlers test that before touching the disk.
struct DownloadState {
  fs::path folder;
  fs::path temporary;
  fs::path final;
  bool failed = false;
  bool saved = false;
  std::string problem;

  // Releases only the name `final` holds at the end, so code that changes `final` must move the
  // reservation along with it.
  ~DownloadState() { reserved_names().erase(final); }
};

DownloadState* state_of(WebKitDownload* download) {
  return static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), kStateKey));
}

void report(const std::string& line) { std::fprintf(stderr, "lindra downloads: %s\n", line.c_str()); }

// Falls back to the home folder, then to the working directory; current_path() throws if that
// cannot be determined.
fs::path download_folder() {
  const auto& folders = paths::system_folders();
  if (auto folder = folders.user_folder(paths::UserFolder::download)) return *folder;
  if (auto home = folders.user_folder(paths::UserFolder::home)) return *home;
  return fs::current_path();
}

// symlink_status does not follow links, so a link whose target is gone still makes its name taken.
// With the error code passed, a failed look-up does not throw.
bool name_taken(const fs::path& folder, std::string_view name) {
  const fs::path candidate = folder / name;
  std::error_code error;
  return reserved_names().contains(candidate) || fs::exists(fs::symlink_status(candidate, error));
}

// Moves the finished file to its final name without ever replacing a file: a name that was
// taken meanwhile (by another program) moves the download on to the next free one.
bool move_into_place(DownloadState& state) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The test for an existing file and the rename are one step here; after a separate
    // name_taken() another program could still slip a file in between.
    if (renameat2(AT_FDCWD, state.temporary.c_str(), AT_FDCWD, state.final.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    // A failing link() sets errno anew, so the EEXIST test below serves both ways: a taken name
    // leads to another try, any other error ends the move.
    if (errno == EINVAL || errno == ENOSYS) {
      // A file system without no-replace renames: a hard link fails on an existing name too.
      if (link(state.temporary.c_str(), state.final.c_str()) == 0) {
        unlink(state.temporary.c_str());
        return true;
      }
    }
    if (errno != EEXIST) return false;
    // Given up before the next pick, as the destructor would not release it any more. The file now
    // on disk keeps the name taken.
    reserved_names().erase(state.final);
    state.final = state.folder / webhost::unique_file_name(state.final.filename().string(), [&](std::string_view n) {
                    return name_taken(state.folder, n);
                  });
    reserved_names().insert(state.final);
  }
  return false;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  assert_ui_thread();
  auto state = std::make_unique<DownloadState>();
  state->folder = download_folder();
  std::error_code error;
  fs::create_directories(state->folder, error);
  const std::string name = webhost::download_file_name(suggested != nullptr ? suggested : "");
  state->final = state->folder / webhost::unique_file_name(name, [&](std::string_view n) {
                   return name_taken(state->folder, n);
                 });
  reserved_names().insert(state->final);

  // The temporary file is made here, exclusively, so no other file is ever written over.
  std::string pattern = (state->folder / ("." + state->final.filename().string() + ".XXXXXX.part")).string();
  // mkstemps replaces the six X in place, so `pattern` holds the real path afterwards. The 5 is
  // the length of ".part", which it leaves alone: notes.pdf gives ".notes.pdf.XXXXXX.part".
  const int fd = mkstemps(pattern.data(), 5);
  if (fd < 0) {
    state->problem = std::string("cannot write in ") + state->folder.string() + ": " + std::strerror(errno);
    report("cannot save " + state->final.string() + ": " + std::strerror(errno));
    // Attached before the cancel, so that on_failed finds the state and download_problem() can
    // read the reason later.
    auto* kept = state.release();
    g_object_set_data_full(G_OBJECT(download), kStateKey, kept,
                           [](gpointer data) { delete static_cast<DownloadState*>(data); });
    webkit_download_cancel(download);
    return TRUE;
  }
  close(fd);
  state->temporary = pattern;
  // The file exists already, and WebKit fails a download onto an existing file unless this is set.
  webkit_download_set_allow_overwrite(download, TRUE);  // onto our own empty temporary file
  webkit_download_set_destination(download, state->temporary.c_str());
  g_object_set_data_full(G_OBJECT(download), kStateKey, state.release(),
                         [](gpointer data) { delete static_cast<DownloadState*>(data); });
  return TRUE;
}

void on_failed(WebKitDownload* download, GError* error, gpointer) {
  assert_ui_thread();
  DownloadState* state = state_of(download);
  if (state == nullptr) return;
  state->failed = true;
  if (!state->temporary.empty()) unlink(state->temporary.c_str());
  // A cancel is not logged, not even the one from on_decide_destination, which has logged its own
  // reason.
  if (error != nullptr && !g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    report("the download of " + state->final.filename().string() + " failed: " + error->message);
  }
}

// Raised after `failed` too; only a download that did not fail is moved into place.
void on_finished(WebKitDownload* download, gpointer) {
  assert_ui_thread();
  DownloadState* state = state_of(download);
  if (state == nullptr || state->failed || state->temporary.empty()) return;
  if (move_into_place(*state)) {
    state->saved = true;
  } else {
    state->problem = std::string("cannot move it into place: ") + std::strerror(errno);
    report("cannot move the download to " + state->final.string() + ": " + std::strerror(errno) +
           "; it is kept as " + state->temporary.string());
  }
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  assert_ui_thread();
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

std::filesystem::path download_file(WebKitDownload* download) {
  const DownloadState* state = state_of(download);
  return state != nullptr ? state->final : std::filesystem::path();
}

bool download_saved(WebKitDownload* download) {
  const DownloadState* state = state_of(download);
  return state != nullptr && state->saved;
}

std::string download_problem(WebKitDownload* download) {
  const DownloadState* state = state_of(download);
  return state != nullptr ? state->problem : std::string();
}

// Call it once per context: a second call would connect the handlers of each download twice, and
// the second "finished" would try to move a file that is already gone.
void manage_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace lindra::shell::gtk
