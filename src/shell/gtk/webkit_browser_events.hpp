#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace lindra::shell::gtk {

// Turns what `web_view` asks of the program (permissions, a failed load, keys the page left,
// full screen, the context menu) into the host's engine events. `frame` is the box that holds
// the view: keys the page leaves reach it.
void raise_browser_events(WebKitWebView* web_view, GtkWidget* frame);

// The same for the downloads of every view of `context`, each raised on the view it came from.
void raise_download_events(WebKitWebContext* context);

// Reports `window` coming to the front as the window_activated event of `web_view`, for as
// long as the view lives.
void report_window_activation(WebKitWebView* web_view, GtkWindow* window);

}  // namespace lindra::shell::gtk
