#include "shell/gtk/find_bar.hpp"

#include <string>

#include "browser/find_count.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kBarKey[] = "lindra-find-bar";
constexpr guint32 kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
// Counting stops here: a longer count says nothing more to the user and costs a page-long walk.

FindBar* bar_of(gpointer widget) { return static_cast<FindBar*>(g_object_get_data(G_OBJECT(widget), kBarKey)); }

GtkWidget* icon_button(const char* icon, const char* tooltip) {
  GtkWidget* button = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_BUTTON);
  gtk_widget_set_tooltip_text(button, tooltip);
  gtk_widget_set_focus_on_click(button, FALSE);  // the typing goes on in the entry
  return button;
}

}  // namespace

FindBar::FindBar(WebKitWebView* web_view, GtkWidget* bar, GtkWidget* entry, GtkWidget* count)
    : m_view(web_view), m_finder(g_object_ptr<WebKitFindController>::ref(webkit_web_view_get_find_controller(web_view))), m_bar(bar), m_entry(entry),
      m_count(count) {}

FindBar* make_find_bar(WebKitWebView* web_view) {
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

  auto* self = new FindBar(web_view, bar, entry, count);
  g_object_set_data_full(G_OBJECT(bar), kBarKey, self, [](gpointer data) { delete static_cast<FindBar*>(data); });
  for (GtkWidget* widget : {entry, previous, next}) g_object_set_data(G_OBJECT(widget), kBarKey, self);

  g_signal_connect(entry, "search-changed", G_CALLBACK(+[](GtkSearchEntry* widget, gpointer) {
                     assert_ui_thread();
                     bar_of(widget)->search_typed_text();
                   }),
                   nullptr);
  // Enter, and the entry's own Ctrl+G / Ctrl+Shift+G.
  g_signal_connect(entry, "activate", G_CALLBACK(+[](GtkEntry* widget, gpointer) { bar_of(widget)->find_next(); }), nullptr);
  g_signal_connect(entry, "next-match", G_CALLBACK(+[](GtkSearchEntry* widget, gpointer) { bar_of(widget)->find_next(); }),
                   nullptr);
  g_signal_connect(entry, "previous-match",
                   G_CALLBACK(+[](GtkSearchEntry* widget, gpointer) { bar_of(widget)->find_previous(); }), nullptr);
  // Shift+Enter: the entry binds Enter without modifiers only.
  g_signal_connect(entry, "key-press-event", G_CALLBACK(+[](GtkWidget* widget, GdkEventKey* event, gpointer) -> gboolean {
                     assert_ui_thread();
                     const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
                                        event->keyval == GDK_KEY_ISO_Enter;
                     if (!enter || (event->state & gtk_accelerator_get_default_mod_mask()) != GDK_SHIFT_MASK) return FALSE;
                     bar_of(widget)->find_previous();
                     return TRUE;
                   }),
                   nullptr);
  // Escape in the entry.
  g_signal_connect(entry, "stop-search", G_CALLBACK(+[](GtkSearchEntry* widget, gpointer) { bar_of(widget)->close(); }),
                   nullptr);
  g_signal_connect(previous, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer) { bar_of(button)->find_previous(); }),
                   nullptr);
  g_signal_connect(next, "clicked", G_CALLBACK(+[](GtkButton* button, gpointer) { bar_of(button)->find_next(); }), nullptr);
  // The close button ends search mode by itself.
  g_signal_connect(bar, "notify::search-mode-enabled", G_CALLBACK(+[](GtkSearchBar* widget, GParamSpec*, gpointer) {
                     assert_ui_thread();
                     if (!gtk_search_bar_get_search_mode(widget)) bar_of(widget)->close();
                   }),
                   nullptr);

  g_signal_connect(self->m_finder.get(), "found-text", G_CALLBACK(+[](WebKitFindController*, guint matches, gpointer data) {
                     assert_ui_thread();
                     auto* find_bar = static_cast<FindBar*>(data);
                     find_bar->m_found = true;
                     find_bar->m_matches = matches;
                     find_bar->show_count();
                   }),
                   self);
  g_signal_connect(self->m_finder.get(), "failed-to-find-text", G_CALLBACK(+[](WebKitFindController*, gpointer data) {
                     assert_ui_thread();
                     auto* find_bar = static_cast<FindBar*>(data);
                     find_bar->m_found = false;
                     find_bar->m_matches = 0;
                     find_bar->m_current = 0;
                     find_bar->show_count();
                   }),
                   self);
  // The bar holds the controller, which may outlive it: nothing may call into the bar once it goes.
  g_signal_connect(bar, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                     FindBar* find_bar = bar_of(widget);
                     g_signal_handlers_disconnect_by_data(find_bar->m_finder.get(), find_bar);
                   }),
                   nullptr);

  gtk_widget_show_all(bar);
  return self;
}

bool FindBar::is_open() const { return gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(m_bar)); }

void FindBar::open() {
  reveal();
  gtk_widget_grab_focus(m_entry);  // selects the whole text, so typing replaces it
}

void FindBar::close() {
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(m_bar))) {
    gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(m_bar), FALSE);  // comes back here through the notify
    return;
  }
  webkit_find_controller_search_finish(m_finder.get());
  gtk_style_context_remove_class(gtk_widget_get_style_context(m_entry), GTK_STYLE_CLASS_ERROR);
  gtk_widget_grab_focus(GTK_WIDGET(m_view));
}

void FindBar::find_next() { step(true); }
void FindBar::find_previous() { step(false); }

// The search bar empties its entry when it hides; the text comes back when it shows again, and
// is searched afresh.
void FindBar::reveal() {
  if (is_open()) return;
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(m_bar), TRUE);
  gtk_entry_set_text(GTK_ENTRY(m_entry), m_text.c_str());
  if (!m_text.empty()) search(m_text);
}

void FindBar::search_typed_text() {
  if (!is_open()) return;  // the bar emptied its entry on hiding
  const std::string text = gtk_entry_get_text(GTK_ENTRY(m_entry));
  if (text == m_text && m_found) return;  // the text the bar showed again, searched already
  search(text);
}

void FindBar::search(const std::string& text) {
  m_text = text;
  m_matches = 0;
  m_current = 0;
  m_found = false;
  if (m_text.empty()) {
    webkit_find_controller_search_finish(m_finder.get());
    show_count();
    return;
  }
  // The engine searches on from the page's selection, which the previous, shorter text left on
  // a match. With no selection each new text starts at the top of the page, so its first match
  // is the first of the count and the position shown is exact.
  webkit_web_view_execute_editing_command(m_view, "Unselect");
  m_current = 1;
  webkit_find_controller_search(m_finder.get(), m_text.c_str(), kFindOptions, browser::kMaxCountedMatches);
}

void FindBar::step(bool forward) {
  if (m_text.empty()) {
    open();
    return;
  }
  if (!is_open()) {
    reveal();  // on the first match
    return;
  }
  if (!m_found) {
    search(m_text);
    return;
  }
  if (m_matches > 0 && m_matches <= browser::kMaxCountedMatches && m_current > 0) {
    m_current = forward ? m_current % m_matches + 1 : (m_current + m_matches - 2) % m_matches + 1;
  } else {
    m_current = 0;
  }
  if (forward) {
    webkit_find_controller_search_next(m_finder.get());
  } else {
    webkit_find_controller_search_previous(m_finder.get());
  }
}

void FindBar::show_count() {
  GtkStyleContext* style = gtk_widget_get_style_context(m_entry);
  const bool none = !m_text.empty() && !m_found;
  if (none) {
    gtk_style_context_add_class(style, GTK_STYLE_CLASS_ERROR);
  } else {
    gtk_style_context_remove_class(style, GTK_STYLE_CLASS_ERROR);
  }
  const std::string text = browser::find_count_text(!m_text.empty(), m_found, m_matches, m_current);
  gtk_label_set_text(GTK_LABEL(m_count), text.c_str());
}

}  // namespace lindra::shell::gtk
