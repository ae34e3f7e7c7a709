#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "browser/browser_view.hpp"
#include "shell/window_placement.hpp"

namespace lindra::shell::win32 {

// A notice above the page (a hung page's Wait and Reload): a line of text in the system's tooltip
// colours and buttons at its right end, the first given rightmost. It takes no keyboard focus;
// a click on a button takes the notice away and reports the button's index. Its window (class
// "LindraNoticeBar") is a child of `parent`, made when first shown.
class NoticeBar {
 public:
  explicit NoticeBar(HWND parent) : m_parent(parent) {}
  ~NoticeBar();
  NoticeBar(const NoticeBar&) = delete;
  NoticeBar& operator=(const NoticeBar&) = delete;

  // In place of what was shown; `clicked` is called at most once.
  void show(const browser::Notice& notice, std::function<void(std::size_t button)> clicked);
  // Takes the notice away without calling anything.
  void hide();
  bool shown() const { return m_shown; }
  HWND window() const { return m_bar; }

  // Puts the bar at the top of `area` (the parent's client coordinates) and returns the part of
  // `area` below it: all of it while no notice shows.
  PixelRect place(PixelRect area);

  // Internal: the bar's window procedure's work.
  void clicked(std::size_t button);
  void lay_out();

 private:
  void clear_buttons();

  HWND m_parent;
  HWND m_bar = nullptr;
  HWND m_text = nullptr;
  std::vector<HWND> m_buttons;
  HFONT m_font = nullptr;
  int m_font_dpi = 0;
  bool m_shown = false;
  std::function<void(std::size_t)> m_clicked;
};

}  // namespace lindra::shell::win32
