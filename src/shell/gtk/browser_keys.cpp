#include "shell/gtk/browser_keys.hpp"

#include <utility>
#include <vector>

#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/ui_thread.hpp"
#include "webhost/key_commands.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kKeysKey[] = "lindra-browser-keys";

using webhost::KeyCommand;
using webhost::KeyStage;

// The frame's bars while the page is full screen: each hidden, with whether its owner wants it
// shown when full screen ends.
struct HiddenBar {
  GtkWidget* widget;
  bool wanted;
  gulong watch;
};

// The keys of one view and its frame. Owned by the frame.
class BrowserKeys {
 public:
  BrowserKeys(WebKitWebView* web_view, GtkWidget* frame, FindBar* find_bar)
      : m_view(web_view), m_frame(frame), m_find_bar(find_bar) {}

  bool run(KeyCommand command) {
    switch (command) {
      case KeyCommand::none:
        return false;
      case KeyCommand::reload:
        webkit_web_view_reload(m_view);
        return true;
      case KeyCommand::reload_bypassing_cache:
        webkit_web_view_reload_bypass_cache(m_view);
        return true;
      case KeyCommand::back:
        if (webkit_web_view_can_go_back(m_view)) webkit_web_view_go_back(m_view);
        return true;
      case KeyCommand::forward:
        if (webkit_web_view_can_go_forward(m_view)) webkit_web_view_go_forward(m_view);
        return true;
      case KeyCommand::stop:
        webkit_web_view_stop_loading(m_view);
        return true;
      case KeyCommand::find:
        m_find_bar->open();
        return true;
      case KeyCommand::find_next:
        m_find_bar->find_next();
        return true;
      case KeyCommand::find_previous:
        m_find_bar->find_previous();
        return true;
      case KeyCommand::print:
        print();
        return true;
    }
    return false;
  }

  webhost::KeyState state() const {
    GtkWidget* toplevel = gtk_widget_get_toplevel(m_frame);
    GtkWidget* focus = gtk_widget_is_toplevel(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
    bool typing = focus != nullptr && GTK_IS_EDITABLE(focus);
    // Paste is available exactly where the page's focus is in something editable.
    if (focus == GTK_WIDGET(m_view)) typing = webkit_editor_state_is_paste_available(webkit_web_view_get_editor_state(m_view));
    return {.loading = webkit_web_view_is_loading(m_view) != FALSE, .in_text_field = typing};
  }

  // The page fills the screen alone: the bars go while it does, and come back as their owners
  // left them (a bar its owner showed or hid meanwhile comes back that way).
  void enter_full_screen() {
    GList* children = gtk_container_get_children(GTK_CONTAINER(m_frame));
    for (GList* item = children; item != nullptr; item = item->next) {
      auto* child = static_cast<GtkWidget*>(item->data);
      if (child == GTK_WIDGET(m_view)) continue;
      HiddenBar hidden{child, gtk_widget_get_visible(child) != FALSE, 0};
      hidden.watch = g_signal_connect(child, "notify::visible", G_CALLBACK(+[](GtkWidget* widget, GParamSpec*, gpointer data) {
                                        static_cast<BrowserKeys*>(data)->keep_hidden(widget);
                                      }),
                                      this);
      m_hidden.push_back(hidden);
    }
    g_list_free(children);
    m_hiding = true;
    for (const HiddenBar& bar : m_hidden) gtk_widget_hide(bar.widget);
    m_hiding = false;
    gtk_widget_grab_focus(GTK_WIDGET(m_view));  // where the engine's Escape leaves full screen
  }

  void leave_full_screen() {
    for (const HiddenBar& bar : std::exchange(m_hidden, {})) {
      g_signal_handler_disconnect(bar.widget, bar.watch);
      gtk_widget_set_visible(bar.widget, bar.wanted);
    }
  }

 private:
  void keep_hidden(GtkWidget* widget) {
    if (m_hiding) return;
    for (HiddenBar& bar : m_hidden) {
      if (bar.widget != widget) continue;
      bar.wanted = gtk_widget_get_visible(widget) != FALSE;
      if (bar.wanted) {
        m_hiding = true;
        gtk_widget_hide(widget);
        m_hiding = false;
      }
    }
  }

  // As the page's own window.print() does: the print dialog over the window.
  void print() {
    auto operation = g_object_ptr<WebKitPrintOperation>::adopt(webkit_print_operation_new(m_view));
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_view));
    webkit_print_operation_run_dialog(operation.get(), gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  }

  WebKitWebView* m_view;
  GtkWidget* m_frame;
  FindBar* m_find_bar;  // a child of the frame
  std::vector<HiddenBar> m_hidden;
  bool m_hiding = false;
};

BrowserKeys* keys_of(gpointer frame) { return static_cast<BrowserKeys*>(g_object_get_data(G_OBJECT(frame), kKeysKey)); }

webhost::KeyChord chord_of(const GdkEventKey* event) {
  const GdkModifierType held = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  unsigned modifiers = 0;
  if (held & GDK_SHIFT_MASK) modifiers |= webhost::kShift;
  if (held & GDK_CONTROL_MASK) modifiers |= webhost::kControl;
  if (held & GDK_MOD1_MASK) modifiers |= webhost::kAlt;
  if (held & (GDK_SUPER_MASK | GDK_META_MASK)) modifiers |= webhost::kSuper;
  const char* name = gdk_keyval_name(event->keyval);
  return {name != nullptr ? name : "", modifiers};
}

}  // namespace

void attach_browser_keys(WebKitWebView* web_view, GtkWidget* frame) {
  FindBar* find_bar = make_find_bar(web_view);
  gtk_box_pack_end(GTK_BOX(frame), find_bar->widget(), FALSE, FALSE, 0);
  g_object_set_data_full(G_OBJECT(frame), kKeysKey, new BrowserKeys(web_view, frame, find_bar),
                         [](gpointer keys) { delete static_cast<BrowserKeys*>(keys); });

  // The frame sees a key when the widget with the focus left it: the page did not keep it (the
  // engine hands such keys back to the view's parents), or the find bar's entry had no use for it.
  g_signal_connect(frame, "key-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer) -> gboolean {
                     assert_ui_thread();
                     BrowserKeys* keys = keys_of(widget);
                     return keys->run(webhost::key_command(chord_of(event), KeyStage::page_left_it, keys->state()));
                   }),
                   nullptr);
  // Before the page: the keys the engine never hands back (connected ahead of the view's own handler).
  g_signal_connect(web_view, "key-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
                     assert_ui_thread();
                     BrowserKeys* keys = keys_of(data);
                     return keys->run(webhost::key_command(chord_of(event), KeyStage::before_page, keys->state()));
                   }),
                   frame);
  g_signal_connect(web_view, "button-press-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                     assert_ui_thread();
                     if (event->type != GDK_BUTTON_PRESS) return FALSE;
                     return keys_of(data)->run(webhost::button_command(event->button));
                   }),
                   frame);
  // The engine makes the window full screen itself (and its view leaves on Escape); the bars
  // around the view are the frame's.
  g_signal_connect(web_view, "enter-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
                     assert_ui_thread();
                     keys_of(data)->enter_full_screen();
                     return FALSE;
                   }),
                   frame);
  g_signal_connect(web_view, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer data) -> gboolean {
                     assert_ui_thread();
                     keys_of(data)->leave_full_screen();
                     return FALSE;
                   }),
                   frame);
}

}  // namespace lindra::shell::gtk
