/* The reference for start-up and memory: the least a WebKitGTK program does to show a page.
 * One window of 1440 by 920, one web view with the engine's defaults and its sandbox (as the
 * program runs its pages), then load. Each step is marked on standard error as the program
 * marks its own, so the benchmark lines the two up. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <time.h>
#include <webkit2/webkit2.h>

static void mark(const char* phase) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(stderr, "startup-timeline %s %lld\n", phase, (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
}

static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)view;
  (void)data;
  if (event == WEBKIT_LOAD_COMMITTED) mark("load-committed");
  if (event == WEBKIT_LOAD_FINISHED) mark("load-finished");
}

int main(int argc, char** argv) {
  mark("main");
  if (argc < 2) return 2;
  gtk_init(NULL, NULL);
  mark("toolkit-ready");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 920);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  mark("window-created");
  webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
  mark("view-created");
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  mark("window-shown");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  mark("load-started");
  gtk_main();
  return 0;
}
