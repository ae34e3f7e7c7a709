#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lindra::shell::gtk {

// The bar that shows the downloads started from `web_view`, packed into `frame` below the view.
void attach_download_bar(WebKitWebView* web_view, GtkWidget* frame);

}  // namespace lindra::shell::gtk
