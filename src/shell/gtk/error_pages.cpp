#include "shell/gtk/error_pages.hpp"

namespace lindra::shell::gtk {

void attach_error_pages(WebKitWebView*) {}

}  // namespace lindra::shell::gtk
