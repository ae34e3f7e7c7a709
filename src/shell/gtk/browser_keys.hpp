#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace lindra::shell::gtk {

// The keys and mouse buttons a browser gives (reload, back and forward, stop, find, print) and
// the find bar, packed into `frame` below the view.
void attach_browser_keys(WebKitWebView* web_view, GtkWidget* frame);

}  // namespace lindra::shell::gtk
