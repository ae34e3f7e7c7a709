/*
 * Resolves the start address before making any widget, so a failure returns its error with the
 * window unchanged.
 */
#include "shell/gtk/webkit_view.hpp"

#include <webkit2/webkit2.h>

#include "webhost/start_url.hpp"

namespace lindra::shell::gtk {

Result<GtkWidget*> create_web_view(GtkWindow* window, const config::WindowSettings& settings,
                                   const app::AppContext& context) {
  auto start_url = webhost::resolve_start_url(settings, context.config);
  if (!start_url) return std::unexpected(start_url.error());

  GtkWidget* view = webkit_web_view_new();
  // The window takes over the new widget's floating reference, so the returned pointer is
  // borrowed.
  gtk_container_add(GTK_CONTAINER(window), view);
  if (*start_url != "about:blank") webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start_url->c_str());
  return view;
}

}  // namespace lindra::shell::gtk
