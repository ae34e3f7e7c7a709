#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "webhost/origin_notice.hpp"

namespace lindra::shell::gtk {

// A slim bar above the page that names where the page comes from while it is not the LMS
// website's own: the origin, and "Not secure" in the theme's error colour for plain http. Made
// hidden; `show_all` on the window leaves it so.
GtkWidget* make_origin_bar();

// Shows the bar with the notice's text, or hides it.
void show_origin_bar(GtkWidget* bar, const std::optional<webhost::OriginNotice>& notice);

}  // namespace lindra::shell::gtk
