#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace lindra::shell::gtk {

// Saves the downloads of every view of `context` into the user's download folder (the home
// folder when there is none), each under a name that no file there has yet ("notes (1).pdf"
// beside "notes.pdf"). A download is written to a hidden temporary file beside its final name and
// renamed only once complete, so no partial file ever looks finished; a failed or cancelled
// download leaves nothing behind.
void manage_downloads(WebKitWebContext* context);

// The file a download of such a context is saved as: the name it will get while it runs (known
// once the engine asked where to save it; empty before), the name it got once it finished. The
// two can differ: a file that took the name meanwhile moves the download on to the next free one.
std::filesystem::path download_file(WebKitDownload* download);

// Whether the download is complete and in place under download_file().
bool download_saved(WebKitDownload* download);

// Why the download could not be saved, when this program stopped it (no folder to write in, no
// way to move it into place); empty otherwise. Read after the download's "failed" or "finished".
std::string download_problem(WebKitDownload* download);

}  // namespace lindra::shell::gtk
