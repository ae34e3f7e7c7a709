#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

// A search bar below the page: an entry, previous and next buttons, the number of matches and a
// close button. Searches as the user types, ignoring case and wrapping around the page. Made by
// make_find_bar; owned by its widget, which goes with the frame it is packed into.
class FindBar {
 public:
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  GtkWidget* widget() const { return m_bar; }
  bool is_open() const;

  // Shows the bar with its text selected and the focus in the entry.
  void open();
  // Hides the bar, clears the highlighted matches and gives the focus back to the page.
  void close();
  // The next or previous match of the text searched last; with no such text, opens the bar.
  void find_next();
  void find_previous();

 private:
  friend FindBar* make_find_bar(WebKitWebView* web_view);
  FindBar(WebKitWebView* web_view, GtkWidget* bar, GtkWidget* entry, GtkWidget* count);

  void reveal();
  void search_typed_text();
  void search(const std::string& text);
  void step(bool forward);
  void show_count();

  WebKitWebView* m_view;
  g_object_ptr<WebKitFindController> m_finder;  // held: the view may go before the bar does
  GtkWidget* m_bar;
  GtkWidget* m_entry;
  GtkWidget* m_count;
  std::string m_text;         // the text searched last
  unsigned m_matches = 0;     // its matches in the page
  unsigned m_current = 0;     // which of them is selected, from 1; 0 while not known
  bool m_found = false;       // the last search found the text
};

FindBar* make_find_bar(WebKitWebView* web_view);

}  // namespace lindra::shell::gtk
