#pragma once

#include <webkit2/webkit2.h>

namespace lindra::shell::gtk {

// Saves the downloads of every view of `context` into the user's download folder (the home
// folder when there is none), each under a name that no file there has yet ("notes (1).pdf"
// beside "notes.pdf"). A download is written to a hidden temporary file beside its final name and
// renamed only once complete, so no partial file ever looks finished; a failed or cancelled
// download leaves nothing behind.
void manage_downloads(WebKitWebContext* context);

}  // namespace lindra::shell::gtk
