#pragma once

#include <string>

namespace lindra::browser {

// What finding text in the page needs of the engine's search and of the bar that shows it.
class FindSurface {
 public:
  virtual ~FindSurface() = default;

  // Searches the page for `text` from its top (any selection cleared), ignoring case and wrapping
  // around, counting at most `max_count` matches; the answer comes back as found or not_found.
  virtual void search(const std::string& text, unsigned max_count) = 0;
  virtual void search_next() = 0;
  virtual void search_previous() = 0;
  // Clears the highlighted matches.
  virtual void search_finish() = 0;

  // Shows the bar with `text` in its entry; the entry reports it back as typed.
  virtual void show_bar(const std::string& text) = 0;
  virtual void hide_bar() = 0;
  virtual void focus_entry() = 0;  // its whole text selected, so that typing replaces it
  virtual void focus_page() = 0;
  // The count beside the entry, and whether the entry shows that nothing matched.
  virtual void show_count(const std::string& text, bool no_match) = 0;
};

// Find in page: searches as the user types, steps through the matches and counts them. The bar
// forgets its entry's text when it hides; this remembers the text searched last, shows it again
// when the bar comes back and searches it afresh.
class FindInPage {
 public:
  explicit FindInPage(FindSurface& surface) : m_surface(surface) {}

  bool is_open() const { return m_open; }
  // Ctrl+F: the bar, with the focus in its entry.
  void open();
  // Escape, the bar's close button: the bar goes, its matches are cleared, the page has the focus.
  void close();
  // Enter, F3 and the bar's arrows: the next or previous match of the text searched last; with
  // none, the bar opens; with the bar hidden, it comes back on the first match.
  void find_next() { step(true); }
  void find_previous() { step(false); }

  // From the bar: the entry's text now.
  void text_typed(const std::string& text);
  // From the engine: the last search's answer.
  void found(unsigned matches);
  void not_found();

 private:
  void reveal();
  void search(const std::string& text);
  void step(bool forward);
  void show_count();

  FindSurface& m_surface;
  bool m_open = false;
  std::string m_text;      // the text searched last
  unsigned m_matches = 0;  // its matches in the page
  unsigned m_current = 0;  // which of them is selected, from 1; 0 while not known
  bool m_found = false;    // the last search found the text
};

}  // namespace lindra::browser
