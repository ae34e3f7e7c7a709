// A second X client for the file-drop tests: a small window that drags one file, offered as a
// text/uri-list the way a file manager offers it, for the test to drive with real pointer moves.
// What happens to the drag is printed on stdout, a line each, for the test to wait on:
//   ready <window id>   the window is on the screen (the id in decimal, as xdotool prints it)
//   begin               the drag started
//   action <name>       the drop target's latest answer: copy, move, link, ask or none
//   data                the drop target asked for the file list
//   end <0|1>           the drag is over; 1 when the target took the drop and said it succeeded
//   failed <reason>     the drag ended without a drop (comes before "end")
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  std::fflush(stdout);
}

const char* action_name(GdkDragAction action) {
  if (action & GDK_ACTION_COPY) return "copy";
  if (action & GDK_ACTION_MOVE) return "move";
  if (action & GDK_ACTION_LINK) return "link";
  if (action & GDK_ACTION_ASK) return "ask";
  return "none";
}

const char* failure_name(GtkDragResult result) {
  switch (result) {
    case GTK_DRAG_RESULT_SUCCESS: return "success";
    case GTK_DRAG_RESULT_NO_TARGET: return "no-target";
    case GTK_DRAG_RESULT_USER_CANCELLED: return "cancelled";
    case GTK_DRAG_RESULT_TIMEOUT_EXPIRED: return "timeout";
    case GTK_DRAG_RESULT_GRAB_BROKEN: return "grab-broken";
    case GTK_DRAG_RESULT_ERROR: return "error";
  }
  return "unknown";
}

// Lives as long as the program: the drag's data handler reads it.
std::string dragged_uri;

void on_action_changed(GdkDragContext*, GdkDragAction action, gpointer) { say("action %s", action_name(action)); }

void on_begin(GtkWidget*, GdkDragContext* context, gpointer) {
  say("begin");
  g_signal_connect(context, "action-changed", G_CALLBACK(on_action_changed), nullptr);
}

void on_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gchar* uris[] = {dragged_uri.data(), nullptr};
  gtk_selection_data_set_uris(data, uris);
  say("data");
}

gboolean on_failed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer) {
  say("failed %s", failure_name(result));
  return FALSE;
}

void on_end(GtkWidget*, GdkDragContext* context, gpointer) { say("end %d", gdk_drag_drop_succeeded(context) ? 1 : 0); }

gboolean on_mapped(GtkWidget* window, GdkEvent*, gpointer) {
  say("ready %lu", static_cast<unsigned long>(GDK_WINDOW_XID(gtk_widget_get_window(window))));
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  {
    g_autofree gchar* absolute = g_canonicalize_filename(argv[1], nullptr);
    g_autofree gchar* made = g_filename_to_uri(absolute, nullptr, nullptr);
    if (made == nullptr) {
      std::fprintf(stderr, "%s: no URI for %s\n", argv[0], argv[1]);
      return 2;
    }
    dragged_uri = made;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 120);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(area), gtk_label_new("Drag me"));
  gtk_container_add(GTK_CONTAINER(window), area);

  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(area, "drag-begin", G_CALLBACK(on_begin), nullptr);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
  g_signal_connect(area, "drag-failed", G_CALLBACK(on_failed), nullptr);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_end), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
