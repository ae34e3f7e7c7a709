#include "shell/gtk/download_bar.hpp"

namespace lindra::shell::gtk {

void attach_download_bar(WebKitWebView*, GtkWidget*) {}

}  // namespace lindra::shell::gtk
