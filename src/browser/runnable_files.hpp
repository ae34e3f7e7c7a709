#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace lindra::browser {

// Whether content type `type` is `family` or a kind of it, as the desktop's type database says
// ("application/x-shellscript" is a kind of "application/x-executable").
using ContentTypeTest = std::function<bool(std::string_view type, std::string_view family)>;

// Whether opening the saved file `name` with the desktop's program for it may run code of the
// page's choosing: programs, launchers, scripts, archives that are programs, installer packages,
// shortcuts, disk images (opening one mounts it) and files of Windows programs that the desktop hands to a Windows runtime. Decided by
// the name's extension and by every content type known for the file (the type the server sent,
// the desktop's guess from the name and contents), so that neither a harmless name over a
// program nor a harmless type over a launcher's name passes. Such a file is offered only in its
// folder, never opened from the download bar.
bool may_run(std::string_view name, std::span<const std::string> content_types, const ContentTypeTest& is_a);

// "text/html; charset=utf-8" -> "text/html": the type alone, in lower case.
std::string bare_content_type(std::string_view type);

}  // namespace lindra::browser
