#include "shell/gtk/permission_prompts.hpp"

namespace lindra::shell::gtk {

void manage_permissions(WebKitWebContext*, const std::optional<std::filesystem::path>&) {}

void attach_permission_prompts(WebKitWebView*, GtkWidget*) {}

}  // namespace lindra::shell::gtk
