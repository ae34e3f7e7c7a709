#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace lindra::shell::gtk {

// Opens `file` in the desktop's program for its type, with `window` as the launch's parent.
Result<void> open_with_desktop(GtkWindow* window, const std::filesystem::path& file);

// Hands the address `uri` to the desktop's program for its scheme, started as from `window`.
Result<void> open_uri_with_desktop(GtkWindow* window, const std::string& uri);

// The name the desktop shows for its program for addresses of `scheme`; none when it has none.
std::optional<std::string> desktop_program_for_scheme(const std::string& scheme);

// Asks the file manager to show `file` selected in its folder (org.freedesktop.FileManager1 on
// the session bus); a desktop without one that takes that request gets the folder opened in
// whatever opens folders. Asynchronous.
void show_in_file_manager(GtkWindow* window, const std::filesystem::path& file);

// A notification on the desktop; clicking it brings `window` to the front, if it still exists,
// and then calls `clicked` (when given). `title` and `body` are plain text, shown as written.
void notify_for_window(GtkWindow* window, const std::string& title, const std::string& body, const std::string& icon,
                       std::function<void()> clicked = {});

}  // namespace lindra::shell::gtk
