#include "shell/gtk/browser_keys.hpp"

namespace lindra::shell::gtk {

void attach_browser_keys(WebKitWebView*, GtkWidget*) {}

}  // namespace lindra::shell::gtk
