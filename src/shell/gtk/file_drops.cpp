/*
 * Turns GTK's signals for a file drag from outside into enter, over, drop and leave reports.
 * Motion and drop only request the file list; it arrives later in on_data, where `waiting` tells
 * which of the two it is for. A leave is held back until an idle callback, since a drop may follow
 * it at once. The DropState attached to the widget carries this between the handlers.
 */
#include "shell/gtk/file_drops.hpp"

#include <string>
#include <vector>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

// What the next file list to arrive is for; with `nothing`, a list that arrives is ignored.
enum class DropStage { nothing, enter, drop };

struct DropState {
  std::function<void(const FileDrop&)> report;
  // Only compared with other contexts, never used through the pointer, so no reference is held.
  GdkDragContext* current = nullptr;  // the external drag being tracked, if any
  DropStage waiting = DropStage::nothing;
  bool leave_pending = false;
  webhost::DropPosition position;
};

DropState* state_of(GtkWidget* widget) {
  return static_cast<DropState*>(g_object_get_data(G_OBJECT(widget), "lindra-drop-state"));
}

// GTK knows a source widget for drags begun in this application, so a drag from another of its
// widgets counts as internal too.
bool is_external(GdkDragContext* context) { return gtk_drag_get_source_widget(context) == nullptr; }

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_files(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list()) return true;
  }
  return false;
}

// GTK counts in logical pixels, the report in device pixels: at scale factor 2, (100, 50) becomes
// (200, 100).
webhost::DropPosition physical(GtkWidget* widget, gint x, gint y) {
  const double scale = gtk_widget_get_scale_factor(widget);
  return {x * scale, y * scale};
}

void raise(GtkWidget* widget, FileDrop::Kind kind, std::vector<std::string> paths = {}) {
  const auto* state = state_of(widget);
  if (state == nullptr || !state->report) return;
  FileDrop drop{kind, std::move(paths), kind == FileDrop::Kind::leave ? webhost::DropPosition{} : state->position};
  state->report(drop);
}

std::vector<std::string> paths_of(GtkSelectionData* data) {
  std::vector<std::string> paths;
  const g_strv_ptr uris(gtk_selection_data_get_uris(data));
  for (gchar** uri = uris.get(); uri != nullptr && *uri != nullptr; ++uri) {
    // Null for anything but a valid file URI, so a web address in the list is skipped and the
    // result may be empty.
    if (const g_free_ptr path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
  }
  return paths;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  assert_ui_thread();
  if (is_external(context) == false) return FALSE;
  auto* state = state_of(widget);
  if (!offers_files(context)) {
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);  // other data never reaches the page
    return TRUE;
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  // The drag is still here or back again, so a queued finish_leave must not report it gone.
  state->leave_pending = false;
  state->position = physical(widget, x, y);
  if (state->current != context) {
    // A new drag: its file list is needed for the "entered" event.
    state->current = context;
    // Until the list arrives, further motions update the position but raise no "over", so "enter"
    // comes first.
    state->waiting = DropStage::enter;
    gtk_drag_get_data(widget, context, uri_list(), time);
  } else if (state->waiting == DropStage::nothing) {
    raise(widget, FileDrop::Kind::over);
  }
  return TRUE;
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer) {
  assert_ui_thread();
  if (!is_external(context)) return FALSE;
  auto* state = state_of(widget);
  if (!offers_files(context)) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  state->position = physical(widget, x, y);
  state->current = context;
  // This may replace a wait for `enter`. The first list to arrive then serves the drop and a later
  // one is ignored, so a quick drop is reported with no "enter" before it.
  state->waiting = DropStage::drop;
  state->leave_pending = false;
  gtk_drag_get_data(widget, context, uri_list(), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint, guint time,
             gpointer) {
  assert_ui_thread();
  if (!is_external(context)) return;
  // This signal has no return value to claim it with; stopping it keeps the engine's own handler
  // from running.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  auto* state = state_of(widget);
  const auto waiting = std::exchange(state->waiting, DropStage::nothing);
  if (waiting == DropStage::enter) {
    raise(widget, FileDrop::Kind::enter, paths_of(data));
  } else if (waiting == DropStage::drop) {
    raise(widget, FileDrop::Kind::drop, paths_of(data));
    // Success, but without asking the source to delete anything: the files were taken as a copy.
    gtk_drag_finish(context, TRUE, FALSE, time);
    // The next drag then counts as new even if its context has the same address.
    state->current = nullptr;
  }
}

// GTK sends "leave" just before "drop" too, so whether the drag really left is decided once the
// events queued with it have been handled.
gboolean finish_leave(gpointer data) {
  const auto held = g_object_ptr<GtkWidget>::adopt(GTK_WIDGET(data));  // the reference on_leave took
  GtkWidget* widget = held.get();
  auto* state = state_of(widget);
  // on_motion and on_drop clear the flag, so a drag that came back or dropped is not reported as
  // left. Of several queued callbacks only the first finds it set. A drop still waiting for its
  // list is left alone.
  if (state != nullptr && std::exchange(state->leave_pending, false) && state->waiting != DropStage::drop) {
    state->current = nullptr;
    state->waiting = DropStage::nothing;
    raise(widget, FileDrop::Kind::leave);
  }
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  assert_ui_thread();
  if (!is_external(context)) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  state_of(widget)->leave_pending = true;
  // The reference keeps the widget, and the state attached to it, alive until the callback has
  // run.
  g_idle_add(finish_leave, g_object_ref(widget));
}

}  // namespace

void install_file_drops(WebKitWebView* view, std::function<void(const FileDrop&)> report) {
  auto* state = new DropState{};
  state->report = std::move(report);
  g_object_set_data_full(G_OBJECT(view), "lindra-drop-state", state,
                         [](gpointer data) { delete static_cast<DropState*>(data); });
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), nullptr);
}

}  // namespace lindra::shell::gtk
