#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "browser/browser_view.hpp"
#include "shell/window_placement.hpp"

namespace lindra::shell::win32 {

// A question bar above the page (a hung page's Wait and Reload): a line of text in the system's
// tooltip colours and buttons at its right end, the first given rightmost. It only draws: a click
// on a button reports the button's index and changes nothing, the bar stays until it is hidden,
// and which buttons take input is set from outside (browser::Questions holds them a moment). It
// takes the keyboard focus only where the bar names a button for it. Its window (class
// "LindraNoticeBar") is a child of `parent`, made when first shown.
class NoticeBar {
 public:
  explicit NoticeBar(HWND parent) : m_parent(parent) {}
  ~NoticeBar();
  NoticeBar(const NoticeBar&) = delete;
  NoticeBar& operator=(const NoticeBar&) = delete;

  // In place of what was shown, every button taking input; `clicked` is called for each click.
  void show(const browser::QuestionBar& bar, std::function<void(browser::QuestionAnswer)> clicked);
  // Which buttons take input now, by index.
  void set_buttons(const std::vector<bool>& sensitive);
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
  std::function<void(browser::QuestionAnswer)> m_clicked;
};

}  // namespace lindra::shell::win32
