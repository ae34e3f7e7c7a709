#include "shell/gtk/gtk_window.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <cmath>
#include <memory>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/window_placement.hpp"

namespace lindra::shell::gtk {
namespace {

struct WindowState {
  SizeRequest size;
  bool centre = false;
  bool placed_with_frame = false;
  std::function<void()> on_destroyed;
};

GdkMonitor* primary_monitor(GdkDisplay* display) {
  // The primary monitor is the one that holds the screen's origin.
  return gdk_display_get_monitor_at_point(display, 0, 0);
}

// The window's size limits in logical pixels, as GDK takes them.
void set_size_hints(GtkWindow* window, const SizeRequest& size) {
  GdkGeometry limits{};
  int hints = 0;
  if (size.min_width || size.min_height) {
    limits.min_width = static_cast<int>(std::lround(size.min_width.value_or(0)));
    limits.min_height = static_cast<int>(std::lround(size.min_height.value_or(0)));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (size.max_width || size.max_height) {
    limits.max_width = static_cast<int>(std::lround(size.max_width.value_or(G_MAXINT)));
    limits.max_height = static_cast<int>(std::lround(size.max_height.value_or(G_MAXINT)));
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &limits, static_cast<GdkWindowHints>(hints));
}

// A window placed on a work area too small for it was made smaller to fit (place_centred): it
// takes that size, and its minimum is lowered to fit too. A window that fits keeps its size.
void fit_to_work_area(GtkWindow* window, const WindowState& state, const Placement& placement, PixelRect work,
                      FrameExtents frame, int scale) {
  Placement requested;
  size_inner(state.size, scale, requested);
  if (placement.inner_width == requested.inner_width && placement.inner_height == requested.inner_height) return;
  // Whole logical pixels, rounded down so that the window stays inside.
  gtk_window_resize(window, placement.inner_width / scale, placement.inner_height / scale);
  const SizeLimits limits = size_limits(state.size, scale, work, frame);
  SizeRequest fitted = state.size;
  if (limits.min_width) fitted.min_width = *limits.min_width / scale;
  if (limits.min_height) fitted.min_height = *limits.min_height / scale;
  set_size_hints(window, fitted);
}

void place_centred_on_primary(GtkWindow* window, const WindowState& state, FrameExtents frame) {
  GdkMonitor* monitor = primary_monitor(gtk_widget_get_display(GTK_WIDGET(window)));
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const PixelRect work{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
  const Placement placement = place_centred(state.size, scale, work, frame);
  fit_to_work_area(window, state, placement, work, frame, scale);
  gtk_window_move(window, static_cast<int>(std::trunc(placement.logical_x)),
                  static_cast<int>(std::trunc(placement.logical_y)));
}

// The frame the window manager puts around the window, once it has said so.
std::optional<FrameExtents> read_frame_extents(GdkWindow* gdk_window) {
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  if (!GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom extents = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
  gdk_x11_display_error_trap_push(display);
  const int status = XGetWindowProperty(xdisplay, GDK_WINDOW_XID(gdk_window), extents, 0, 4, False, XA_CARDINAL,
                                        &type, &format, &count, &after, &data);
  gdk_x11_display_error_trap_pop_ignored(display);
  std::optional<FrameExtents> frame;
  if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* values = reinterpret_cast<const long*>(data);
    frame = FrameExtents{static_cast<std::int32_t>(values[0]), static_cast<std::int32_t>(values[1]),
                         static_cast<std::int32_t>(values[2]), static_cast<std::int32_t>(values[3])};
  }
  if (data != nullptr) XFree(data);
  return frame;
}

// Called by GDK for X events on the window until the frame is known. The window manager answers
// the frame-extents request before it maps the window, so the window appears in its final place.
GdkFilterReturn on_x_event(GdkXEvent* raw, GdkEvent*, gpointer data) {
  auto* window = GTK_WINDOW(data);
  auto* state = static_cast<WindowState*>(g_object_get_data(G_OBJECT(window), "lindra-window-state"));
  const auto* event = static_cast<XEvent*>(raw);
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (state == nullptr || state->placed_with_frame || event->type != PropertyNotify || gdk_window == nullptr) {
    return GDK_FILTER_CONTINUE;
  }
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  if (event->xproperty.atom != gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS")) {
    return GDK_FILTER_CONTINUE;
  }
  if (auto frame = read_frame_extents(gdk_window)) {
    state->placed_with_frame = true;  // place once: later frame changes (maximising) must not move it
    place_centred_on_primary(window, *state, *frame);
  }
  return GDK_FILTER_CONTINUE;
}

void request_frame_extents(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  if (!GDK_IS_X11_DISPLAY(display)) return;
  gdk_window_add_filter(gdk_window, on_x_event, window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = GDK_WINDOW_XID(gdk_window);
  request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, "_NET_REQUEST_FRAME_EXTENTS");
  request.xclient.format = 32;
  XSendEvent(xdisplay, DefaultRootWindow(xdisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
}

void set_default_icon(GtkWindow* window, const config::WindowIcon& icon) {
  const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.pixels.size() != expected) return;
  // The constant data stays untouched: the pixbuf gets its own copy.
  const g_bytes_ptr bytes(g_bytes_new(icon.pixels.data(), icon.pixels.size()));
  const auto pixbuf = g_object_ptr<GdkPixbuf>::adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  gtk_window_set_icon(window, pixbuf.get());
}

}  // namespace

GtkWidget* create_window(const config::WindowSettings& settings, const config::WindowIcon* default_icon,
                         std::function<void()> on_destroyed) {
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  auto* state = new WindowState{
      .size = {settings.width, settings.height, settings.minWidth, settings.minHeight, settings.maxWidth,
               settings.maxHeight},
      .centre = settings.center && !(settings.x && settings.y),
      .placed_with_frame = false,
      .on_destroyed = std::move(on_destroyed),
  };
  g_object_set_data_full(G_OBJECT(window), "lindra-window-state", state,
                         [](gpointer data) { delete static_cast<WindowState*>(data); });

  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_accept_focus(window, settings.focusable);
  gtk_window_set_focus_on_map(window, settings.focus);
  gtk_window_set_keep_above(window, settings.alwaysOnTop);
  gtk_window_set_keep_below(window, settings.alwaysOnBottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skipTaskbar);
  if (settings.visibleOnAllWorkspaces) gtk_window_stick(window);
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);

  // Sizes are logical pixels; GDK applies the monitor's scale itself.
  Placement inner;
  size_inner(state->size, 1.0, inner);
  gtk_window_set_default_size(window, inner.inner_width, inner.inner_height);
  set_size_hints(window, state->size);

  if (default_icon != nullptr) set_default_icon(window, *default_icon);

  if (settings.x && settings.y) {
    gtk_window_move(window, static_cast<int>(*settings.x), static_cast<int>(*settings.y));
  } else if (state->centre) {
    // First without a frame, so the window is near its place even if no window manager answers;
    // then again once the window manager reports the frame it adds.
    place_centred_on_primary(window, *state, {});
    gtk_widget_realize(widget);
    if (auto frame = read_frame_extents(gtk_widget_get_window(widget))) {
      state->placed_with_frame = true;
      place_centred_on_primary(window, *state, *frame);
    } else {
      request_frame_extents(window);
    }
  }

  g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* destroyed, gpointer) {
                     auto* st = static_cast<WindowState*>(g_object_get_data(G_OBJECT(destroyed), "lindra-window-state"));
                     if (st != nullptr && st->on_destroyed) std::exchange(st->on_destroyed, nullptr)();
                   }),
                   nullptr);
  return widget;
}

}  // namespace lindra::shell::gtk
