/*
 * Shows a question as a child window holding a static text and push buttons; the window is made on
 * the first show and reused afterwards. Its user data points back to the NoticeBar, which lets the
 * window procedure pass on clicks and size changes. show() replaces text and buttons, and place()
 * gives the bar its size, after which WM_SIZE lays it out again. A button's position in m_buttons
 * is its index in the question and sets its control identifier.
 */
#include "shell/win32/notice_bar.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "base/win32/wide.hpp"
#include "shell/ui_thread.hpp"
#include "shell/win32/message_font.hpp"

namespace lindra::shell::win32 {
namespace {

constexpr wchar_t kBarClass[] = L"LindraNoticeBar";
constexpr int kTextId = 1;
constexpr int kFirstButtonId = 100;
// Sizes in logical pixels.
constexpr int kHeight = 36;
constexpr int kPadding = 8;
constexpr int kButtonHeight = 26;
constexpr int kButtonPadding = 16;

// Null until show() has stored the pointer and again once the destructor has cleared it, so
// callers must check.
NoticeBar* bar_of(HWND bar) { return reinterpret_cast<NoticeBar*>(GetWindowLongPtrW(bar, GWLP_USERDATA)); }

LRESULT CALLBACK bar_proc(HWND bar, UINT message, WPARAM wparam, LPARAM lparam) {
  assert_ui_thread();
  switch (message) {
    case WM_COMMAND:
      // The identifier less kFirstButtonId is the button's index: 102 is reported as 2.
      if (HIWORD(wparam) == BN_CLICKED && LOWORD(wparam) >= kFirstButtonId) {
        if (NoticeBar* notice = bar_of(bar)) notice->clicked(LOWORD(wparam) - kFirstButtonId);
        return 0;
      }
      break;
    case WM_SIZE:
      if (NoticeBar* notice = bar_of(bar)) notice->lay_out();
      return 0;
    // The brush fills the control and the background colour fills the cells behind the letters, so
    // both must match. The system owns this brush; it is not deleted.
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_INFOTEXT));
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_INFOBK));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INFOBK));
    default:
      break;
  }
  return DefWindowProcW(bar, message, wparam, lparam);
}

bool register_bar_class() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // Registering the same class name again would fail, so a class that is already there counts as
  // success.
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kBarClass, &existing)) return true;
  WNDCLASSEXW bar_class{};
  bar_class.cbSize = sizeof bar_class;
  bar_class.lpfnWndProc = bar_proc;
  bar_class.hInstance = GetModuleHandleW(nullptr);
  bar_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  bar_class.hbrBackground = GetSysColorBrush(COLOR_INFOBK);
  bar_class.lpszClassName = kBarClass;
  return RegisterClassExW(&bar_class) != 0;
}

// "_Reload" as a Win32 label: the mnemonic's mark is "&", and a literal "&" is doubled.
std::wstring button_label(const std::string& label) {
  std::wstring out;
  // For example, "_Wait & see" becomes "&Wait && see".
  for (const wchar_t c : base::win32::to_wide(label)) {
    if (c == L'&') {
      out += L"&&";
    } else if (c == L'_') {
      out += L'&';
    } else {
      out += c;
    }
  }
  return out;
}

int dpi_of(HWND window) {
  const UINT dpi = GetDpiForWindow(window);
  return dpi == 0 ? 96 : static_cast<int>(dpi);
}

}  // namespace

NoticeBar::~NoticeBar() {
  // A parent destroys its children with itself, so the bar may be gone already. The pointer is
  // cleared first so that no message during destruction reaches this object; the font goes last
  // because the controls use it.
  if (m_bar != nullptr && IsWindow(m_bar)) {
    SetWindowLongPtrW(m_bar, GWLP_USERDATA, 0);
    DestroyWindow(m_bar);
  }
  if (m_font != nullptr) DeleteObject(m_font);
}

void NoticeBar::show(const browser::QuestionBar& question, std::function<void(browser::QuestionAnswer)> clicked) {
  if (m_bar == nullptr) {
    if (!register_bar_class()) return;
    m_bar = CreateWindowExW(0, kBarClass, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, m_parent, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (m_bar == nullptr) return;
    SetWindowLongPtrW(m_bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_text = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS | SS_NOPREFIX,
                             0, 0, 0, 0, m_bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)),
                             GetModuleHandleW(nullptr), nullptr);
  }
  const int dpi = dpi_of(m_bar);
  if (m_font == nullptr || m_font_dpi != dpi) {
    if (m_font != nullptr) DeleteObject(m_font);
    // When no font can be made this stays null: the stock font stands in and the next show() tries
    // again.
    m_font = make_message_font(dpi);
    m_font_dpi = dpi;
  }
  const auto font = reinterpret_cast<WPARAM>(m_font != nullptr ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  // Who asks goes first, as the page's other bars name it.
  const std::string text = question.origin.empty() ? question.text : question.origin + " " + question.text;
  SetWindowTextW(m_text, base::win32::to_wide(text).c_str());
  SendMessageW(m_text, WM_SETFONT, font, FALSE);
  clear_buttons();
  HWND focus = nullptr;
  for (std::size_t i = 0; i < question.buttons.size(); ++i) {
    // WS_TABSTOP only on the button the bar names for the focus: otherwise the page keeps the keys.
    const bool focused = question.focus == i;
    HWND button = CreateWindowExW(0, L"BUTTON", button_label(question.buttons[i]).c_str(),
                                  WS_CHILD | WS_VISIBLE | (focused ? WS_TABSTOP : 0) | BS_PUSHBUTTON, 0, 0, 0, 0, m_bar,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + i)),
                                  GetModuleHandleW(nullptr), nullptr);
    // A slot kept for a button that could not be made, so that the indexes stay the bar's.
    m_buttons.push_back(button);
    if (button == nullptr) continue;
    SendMessageW(button, WM_SETFONT, font, FALSE);
    if (focused) focus = button;
  }
  m_clicked = std::move(clicked);
  m_shown = true;
  ShowWindow(m_bar, SW_SHOWNA);
  // A bar that keeps its size gets no WM_SIZE, and the new buttons are still 0 by 0, so the layout
  // is asked for here.
  lay_out();
  if (focus != nullptr) SetFocus(focus);
}

void NoticeBar::set_buttons(const std::vector<bool>& sensitive) {
  // The shorter list decides: buttons past the end of `sensitive` keep their state.
  for (std::size_t i = 0; i < m_buttons.size() && i < sensitive.size(); ++i) {
    if (m_buttons[i] != nullptr) EnableWindow(m_buttons[i], sensitive[i] ? TRUE : FALSE);
  }
}

void NoticeBar::hide() {
  m_shown = false;
  // The windows stay for the next show(); without the callback a late click does nothing.
  m_clicked = {};
  if (m_bar != nullptr) ShowWindow(m_bar, SW_HIDE);
}

void NoticeBar::clicked(std::size_t button) {
  // A copy: what the click leads to may hide the bar, or show another in its place.
  if (auto clicked = m_clicked) clicked(button);
}

PixelRect NoticeBar::place(PixelRect area) {
  if (!m_shown || m_bar == nullptr) return area;
  // At 144 DPI the 36 logical pixels become 54; in an area only 40 high the bar takes all 40 and
  // leaves a height of 0.
  const int height = std::min(area.height, MulDiv(kHeight, dpi_of(m_bar), 96));
  MoveWindow(m_bar, area.x, area.y, area.width, height, TRUE);
  return {area.x, area.y + height, area.width, area.height - height};
}

// Buttons from the right end, each as wide as its label; the text takes what is left.
void NoticeBar::lay_out() {
  if (m_bar == nullptr) return;
  RECT client{};
  GetClientRect(m_bar, &client);
  const int dpi = dpi_of(m_bar);
  const int padding = MulDiv(kPadding, dpi, 96);
  const int button_height = std::min<int>(client.bottom, MulDiv(kButtonHeight, dpi, 96));
  // `right` is the right edge still free. In a bar 400 wide at 96 DPI it starts at 392; a label 40
  // wide makes a button of 56 at 336, and `right` becomes 328. With no more buttons the text gets
  // 8 to 328.
  int right = client.right - padding;
  HDC dc = GetDC(m_bar);
  // A fresh device context has its own default font, so the buttons' font is selected for
  // measuring; the old one must be back before the context is released.
  const HGDIOBJ old_font = SelectObject(dc, m_font != nullptr ? m_font : GetStockObject(DEFAULT_GUI_FONT));
  for (HWND button : m_buttons) {
    if (button == nullptr) continue;
    wchar_t label[64]{};
    const int length = GetWindowTextW(button, label, static_cast<int>(std::size(label)));
    SIZE size{};
    GetTextExtentPoint32W(dc, label, length, &size);
    const int width = size.cx + MulDiv(kButtonPadding, dpi, 96);
    right -= width;
    MoveWindow(button, right, (client.bottom - button_height) / 2, width, button_height, TRUE);
    right -= padding;
  }
  SelectObject(dc, old_font);
  ReleaseDC(m_bar, dc);
  MoveWindow(m_text, padding, 0, std::max(0, right - padding), client.bottom, TRUE);
}

void NoticeBar::clear_buttons() {
  // The list is emptied before the first window goes, so a layout or click handled during
  // DestroyWindow finds no dead handle in it.
  for (HWND button : std::exchange(m_buttons, {})) {
    if (button != nullptr) DestroyWindow(button);
  }
}

}  // namespace lindra::shell::win32
