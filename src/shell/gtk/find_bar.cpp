/*
 * Ties the find logic in m_find to WebKit's find controller and a GTK search bar. Typing, keys and
 * buttons are passed to m_find; the other methods carry out single steps on the engine or the
 * widgets, and the engine answers later by signals that go to m_find as well. The bar is made at
 * the first show_bar(), so the methods that use it cope with its absence. Signal handlers hold a
 * plain pointer to the FindBar, so it must stay at one address.
 */
#include "shell/gtk/find_bar.hpp"

#include <string>
#include <utility>

#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

// Stepping past the last match goes on at the first, and backwards from the first to the last.
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

browser::FindInPage& find_of(gpointer bar) { return static_cast<FindBar*>(bar)->find(); }

GtkWidget* icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_focus_on_click(button, FALSE);  // the typing goes on in the entry
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* web_view, std::function<void(GtkWidget*)> place)
    : m_view(web_view),
      m_finder(g_object_ptr<WebKitFindController>::ref(webkit_web_view_get_find_controller(web_view))),
      m_place(std::move(place)) {
  g_signal_connect(m_finder.get(), "found-text", G_CALLBACK(+[](WebKitFindController*, guint matches, gpointer self) {
                     assert_ui_thread();
                     find_of(self).found(matches);
                   }),
                   this);
  g_signal_connect(m_finder.get(), "failed-to-find-text", G_CALLBACK(+[](WebKitFindController*, gpointer self) {
                     assert_ui_thread();
                     find_of(self).not_found();
                   }),
                   this);
}

// The controller and the widgets can outlive this object, held by the web view and the window;
// handlers left connected would then be called with a dangling pointer.
FindBar::~FindBar() {
  // Lists each object that has a handler with `this` as its data; m_count has none. An object that
  // gets its first such handler belongs here too.
  for (gpointer object : {static_cast<gpointer>(m_finder.get()), static_cast<gpointer>(m_bar.get()),
                          static_cast<gpointer>(m_entry.get()), static_cast<gpointer>(m_previous.get()),
                          static_cast<gpointer>(m_next.get())}) {
    // The widgets are null if the bar was never shown.
    if (object != nullptr) g_signal_handlers_disconnect_by_data(object, this);
  }
}

void FindBar::make_widgets() {
  // m_bar stands for all the widgets: once it is set they all exist, and m_place is not called
  // again.
  if (m_bar) return;
  GtkWidget* bar = gtk_search_bar_new();
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(bar), TRUE);
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  GtkWidget* entry = gtk_search_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 30);
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), "Find in page");
  // Previous and next joined into one control, as GNOME applications show them.
  GtkWidget* steps = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(steps), GTK_STYLE_CLASS_LINKED);
  GtkWidget* previous = icon_button("go-up-symbolic", "Previous match (Shift+Enter)");
  GtkWidget* next = icon_button("go-down-symbolic", "Next match (Enter)");
  gtk_container_add(GTK_CONTAINER(steps), previous);
  gtk_container_add(GTK_CONTAINER(steps), next);
  GtkWidget* count = gtk_label_new("");
  gtk_style_context_add_class(gtk_widget_get_style_context(count), GTK_STYLE_CLASS_DIM_LABEL);
  gtk_box_pack_start(GTK_BOX(row), entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), steps, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), count, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(bar), row);
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(bar), GTK_ENTRY(entry));
  // Stored before any handler is connected, since the search-changed handler reads m_bar.
  m_bar = g_object_ptr<GtkWidget>::ref(bar);
  m_entry = g_object_ptr<GtkWidget>::ref(entry);
  m_count = g_object_ptr<GtkWidget>::ref(count);
  m_previous = g_object_ptr<GtkWidget>::ref(previous);
  m_next = g_object_ptr<GtkWidget>::ref(next);

  // The bar empties its entry as it hides, before it says that it hid: that is nobody's typing.
  g_signal_connect(entry, "search-changed", G_CALLBACK(+[](GtkSearchEntry* widget, gpointer self) {
                     assert_ui_thread();
                     auto* owner = static_cast<FindBar*>(self);
                     if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(owner->m_bar.get()))) return;
                     // GtkSearchEntry waits a moment after the last key before it raises this
                     // signal, so quick typing leads to one call, not one per letter.
                     owner->m_find.text_typed(gtk_entry_get_text(GTK_ENTRY(widget)));
                   }),
                   this);
  // Enter, and the entry's own Ctrl+G / Ctrl+Shift+G.
  g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkEntry*, gpointer self) { find_of(self).find_next(); }), this);
  g_signal_connect(entry, "next-match", G_CALLBACK(+[](GtkSearchEntry*, gpointer self) { find_of(self).find_next(); }),
                   this);
  g_signal_connect(entry, "previous-match",
                   G_CALLBACK(+[](GtkSearchEntry*, gpointer self) { find_of(self).find_previous(); }), this);
  // Shift+Enter: the entry binds Enter without modifiers only.
  g_signal_connect(entry, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, gpointer self) -> gboolean {
                     assert_ui_thread();
                     const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                                        event->keyval == GDK_KEY_ISO_Enter;
                     // The mask leaves out Caps Lock and Num Lock, so Shift+Enter works with
                     // either on, while Ctrl+Shift+Enter does not match. FALSE passes the key on
                     // to the entry's own handling.
                     if (!enter || (event->state & gtk_accelerator_get_default_mod_mask()) != GDK_SHIFT_MASK) return FALSE;
                     find_of(self).find_previous();
                     return TRUE;
                   }),
                   this);
  // Escape in the entry.
  g_signal_connect(entry, "stop-search", G_CALLBACK(+[](GtkSearchEntry*, gpointer self) { find_of(self).close(); }), this);
  g_signal_connect(previous, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) { find_of(self).find_previous(); }),
                   this);
  g_signal_connect(next, "clicked", G_CALLBACK(+[](GtkButton*, gpointer self) { find_of(self).find_next(); }), this);
  // The close button ends search mode by itself.
  g_signal_connect(bar, "notify::search-mode-enabled", G_CALLBACK(+[](GtkSearchBar* widget, GParamSpec*, gpointer self) {
                     assert_ui_thread();
                     // hide_bar() raises this too when it turns the mode off, so close() also runs
                     // from within a hide. Turning the mode on is ignored.
                     if (!gtk_search_bar_get_search_mode(widget)) find_of(self).close();
                   }),
                   this);
  gtk_widget_show_all(bar);
  // Placed last, with its children shown and its handlers connected; the bar itself stays folded
  // until search mode is on.
  m_place(bar);
}

void FindBar::search(const std::string& text, unsigned max_count) {
  // The engine searches on from the page's selection, which the previous, shorter text left on a
  // match: without one, the search starts at the top of the page.
  webkit_web_view_execute_editing_command(m_view, "Unselect");
  // Only starts the search: the outcome arrives through the signals connected in the constructor.
  webkit_find_controller_search(m_finder.get(), text.c_str(), kFindOptions, max_count);
}

// Steps on from the search last started, with its text and options, so search() has to come first.
void FindBar::search_next() { webkit_find_controller_search_next(m_finder.get()); }
void FindBar::search_previous() { webkit_find_controller_search_previous(m_finder.get()); }
// Ends the search and takes its highlights off the page.
void FindBar::search_finish() { webkit_find_controller_search_finish(m_finder.get()); }

// Search mode empties the entry as the bar hides; the text given is put back.
void FindBar::show_bar(const std::string& text) {
  make_widgets();
  // Turned on before the text is set, because the search-changed handler passes text on only in
  // search mode. A text that differs from the entry's raises that signal, and so reaches m_find
  // just as typing does.
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(m_bar.get()), TRUE);
  gtk_entry_set_text(GTK_ENTRY(m_entry.get()), text.c_str());
}

void FindBar::hide_bar() {
  // Before the first show there is nothing to hide. Turning the mode off empties the entry and
  // runs the notify handler before this returns.
  if (m_bar) gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(m_bar.get()), FALSE);
}

void FindBar::focus_entry() {
  if (m_entry) gtk_widget_grab_focus(m_entry.get());  // selects the whole text
}

// Takes the keyboard from the entry, so that keys reach the page again.
void FindBar::focus_page() { gtk_widget_grab_focus(GTK_WIDGET(m_view)); }

void FindBar::show_count(const std::string& text, bool no_match) {
  // m_entry and m_count are set together with m_bar, so this test covers them too.
  if (!m_bar) return;
  GtkStyleContext* style = gtk_widget_get_style_context(m_entry.get());
  if (no_match) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  } else {
    // The class would otherwise stay after a miss: if "abx" finds nothing and "ab" does, the entry
    // must lose its error look. Removing a class that is not set does nothing.
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  }
  gtk_label_set_text(GTK_LABEL(m_count.get()), text.c_str());
}

}  // namespace lindra::shell::gtk
