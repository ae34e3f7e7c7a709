#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "browser/find_in_page.hpp"
#include "shell/gtk/gobject_ptr.hpp"

namespace lindra::shell::gtk {

// The search bar below the page that draws find in page: an entry, previous and next buttons, the
// number of matches and a close button; its widgets are made the first time it shows, and
// `place` packs them. What the bar does is the portable find's (find()).
class FindBar final : public browser::FindSurface {
 public:
  FindBar(WebKitWebView* web_view, std::function<void(GtkWidget* bar)> place);
  ~FindBar() override;
  FindBar(const FindBar&) = delete;
  FindBar& operator=(const FindBar&) = delete;

  browser::FindInPage& find() { return m_find; }

  void search(const std::string& text, unsigned max_count) override;
  void search_next() override;
  void search_previous() override;
  void search_finish() override;
  void show_bar(const std::string& text) override;
  void hide_bar() override;
  void focus_entry() override;
  void focus_page() override;
  void show_count(const std::string& text, bool no_match) override;

 private:
  void make_widgets();

  WebKitWebView* m_view;
  g_object_ptr<WebKitFindController> m_finder;  // held: the view may go before the bar does
  std::function<void(GtkWidget*)> m_place;
  // Held, so that their handlers can come off whenever this goes, before or after them.
  g_object_ptr<GtkWidget> m_bar;
  g_object_ptr<GtkWidget> m_entry;
  g_object_ptr<GtkWidget> m_count;
  g_object_ptr<GtkWidget> m_previous;
  g_object_ptr<GtkWidget> m_next;
  browser::FindInPage m_find{*this};
};

}  // namespace lindra::shell::gtk
