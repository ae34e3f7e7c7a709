#pragma once

#include <gtk/gtk.h>

#include "app/app_context.hpp"
#include "base/error.hpp"
#include "config/window_settings.hpp"

namespace lindra::shell::gtk {

// Puts a web view into the window and starts its first navigation.
Result<GtkWidget*> create_web_view(GtkWindow* window, const config::WindowSettings& settings,
                                   const app::AppContext& context);

}  // namespace lindra::shell::gtk
