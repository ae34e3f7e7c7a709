#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lindra::browser {

// The file name a download is saved under, from the name the server or page suggests: only its
// last path component (after "/" or "\"), without control characters (C0, DEL, C1) and invisible
// format characters (U+061C, U+200B-U+200F, U+202A-U+202E, U+2060-U+2069, U+FEFF), and without
// leading dots and spaces, so that it is never hidden (".bashrc" is saved as "bashrc"); a name
// that is empty afterwards becomes "download". Names longer than
// a file system takes (255 bytes) are cut before the extension, at a UTF-8 boundary; a name up
// to that length is kept whole.
std::string download_file_name(std::string_view suggested);

// The first of "notes.pdf", "notes (1).pdf", "notes (2).pdf", ... for which `taken` is false. The
// number goes before the last extension (before ".tar.gz" and the like as a whole); a name whose
// only dot leads it (".bashrc") has none. Where the number would make the name too long for a
// file system, the stem gives up its end to it.
std::string unique_file_name(std::string_view name, const std::function<bool(std::string_view)>& taken);

}  // namespace lindra::browser
