#include "browser/find_in_page.hpp"

#include "browser/find_count.hpp"

namespace lindra::browser {

void FindInPage::open() {
  reveal();
  m_surface.focus_entry();
}

void FindInPage::close() {
  if (!m_open) return;
  m_open = false;
  m_surface.hide_bar();
  m_surface.search_finish();
  m_surface.show_count(find_count_text(!m_text.empty(), m_found, m_matches, m_current), false);
  m_surface.focus_page();
}

void FindInPage::reveal() {
  if (m_open) return;
  m_open = true;
  m_surface.show_bar(m_text);
  if (!m_text.empty()) search(m_text);
}

void FindInPage::text_typed(const std::string& text) {
  if (!m_open) return;                     // the bar emptied its entry on hiding
  if (text == m_text && m_found) return;  // the text the bar showed again, searched already
  search(text);
}

void FindInPage::search(const std::string& text) {
  m_text = text;
  m_matches = 0;
  m_current = 0;
  m_found = false;
  if (m_text.empty()) {
    m_surface.search_finish();
    show_count();
    return;
  }
  // From the top of the page, so that the first match is the first of the count and the
  // position shown is exact.
  m_current = 1;
  m_surface.search(m_text, kMaxCountedMatches);
}

void FindInPage::step(bool forward) {
  if (m_text.empty()) {
    open();
    return;
  }
  if (!m_open) {
    reveal();  // on the first match
    return;
  }
  if (!m_found) {
    search(m_text);
    return;
  }
  if (m_matches > 0 && m_matches <= kMaxCountedMatches && m_current > 0) {
    m_current = forward ? m_current % m_matches + 1 : (m_current + m_matches - 2) % m_matches + 1;
  } else {
    m_current = 0;
  }
  if (forward) {
    m_surface.search_next();
  } else {
    m_surface.search_previous();
  }
}

void FindInPage::found(unsigned matches) {
  m_found = true;
  m_matches = matches;
  show_count();
}

void FindInPage::not_found() {
  m_found = false;
  m_matches = 0;
  m_current = 0;
  show_count();
}

void FindInPage::show_count() {
  m_surface.show_count(find_count_text(!m_text.empty(), m_found, m_matches, m_current),
                       !m_text.empty() && !m_found);
}

}  // namespace lindra::browser
