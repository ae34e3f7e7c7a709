#pragma once

#include <filesystem>
#include <optional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lindra::shell::gtk {

// Permission answers of one engine context, remembered per origin in `profile_folder` (in memory
// only for a context without one). Called once, when the context is made.
void manage_permissions(WebKitWebContext* context, const std::optional<std::filesystem::path>& profile_folder);

// Asks the user about each permission request of `web_view` that has no remembered answer, in a
// prompt packed into `frame` above the view, and shows the page's desktop notifications.
void attach_permission_prompts(WebKitWebView* web_view, GtkWidget* frame);

}  // namespace lindra::shell::gtk
