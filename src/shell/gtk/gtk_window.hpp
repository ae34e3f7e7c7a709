#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "config/window_icon.hpp"
#include "config/window_settings.hpp"

namespace lindra::shell::gtk {

// Creates a top-level window from its settings: title, size and limits, centring on the primary
// monitor's work area (on a work area too small for it, the window and its minimum are made to
// fit it), and the default icon when the settings give none. The window is not
// shown yet. `on_destroyed` runs once when the window is gone.
GtkWidget* create_window(const config::WindowSettings& settings, const config::WindowIcon* default_icon,
                         std::function<void()> on_destroyed);

}  // namespace lindra::shell::gtk
