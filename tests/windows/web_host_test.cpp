// The window side of web views on Win32 (the child window and its housekeeping) around a
// recording engine, driven by the web content host as the program drives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_window.hpp"
#include "host_setup.hpp"
#include "app/app_context.hpp"
#include "recording_engine.hpp"
#include "shell/ui_thread.hpp"
#include "shell/web_content_host.hpp"
#include "shell/win32/web_view_window.hpp"
#include "shell/win32/window.hpp"

namespace lindra::shell::win32 {
namespace {

using testing::child_of;

// Puts web views into real Win32 windows through WebContentHost and checks what the windowed
// backend passes on to a recording engine. Window messages travel down and show up as entries in
// m_record.calls and m_record.bounds. Engine events travel the other way: a test invokes the
// callbacks in m_record.events as an engine would. Each test first makes a window with
// new_window(), then asks m_host for a view in it. Messages are sent synchronously on the test's
// own thread, so results can be read right after each call without a message loop.
class WebViewWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context.emplace(testing::ui_thread_and_context());
    m_backend = make_windowed_backend(std::make_unique<testing::RecordingBackend>(m_record));
    m_host.emplace(*m_context, std::string(testing::kBridgeKey), *m_backend);
  }
  void TearDown() override {
    // Runs while the host and backend still exist, since destroying a window releases its view
    // through them. Tests may already have destroyed a window themselves, hence the IsWindow
    // check.
    for (HWND window : m_windows) {
      if (IsWindow(window)) DestroyWindow(window);
    }
  }
  HWND new_window() {
    auto window = create_window(m_context->config.windows.at(0), nullptr, [] {});
    EXPECT_TRUE(window) << window.error().message;
    // After a failure a null handle is stored, which keeps back() valid and which TearDown skips,
    // as IsWindow(nullptr) is false.
    m_windows.push_back(window.value_or(nullptr));
    return m_windows.back();
  }

  // Declaration order is lifetime order: members are destroyed from the last to the first, so the
  // host goes before the backend and context it was given, and the record the engine writes to
  // goes last.
  testing::EngineRecord m_record;
  std::optional<app::AppContext> m_context;
  std::unique_ptr<EngineBackend> m_backend;
  std::optional<WebContentHost> m_host;
  std::vector<HWND> m_windows;
};

TEST_F(WebViewWindowTest, TheEngineDrawsInAChildWindowThatFillsTheWindow) {
  HWND window = new_window();
  auto created = m_host->create_web_view(window, m_context->config.windows.at(0));
  ASSERT_TRUE(created) << created.error().message;
  HWND child = child_of(window);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(m_record.view_windows.size(), 1u);
  EXPECT_EQ(m_record.view_windows[0], child) << "the engine's view goes into the child, not the window";
  // Navigation has to be the last call, so that settings, handlers and scripts are in place before
  // the page loads.
  EXPECT_EQ(m_record.calls.back(), "navigate https://lms.example/");
  // The Windows host tells pages the platform's separators and addresses the schemes its way.
  ASSERT_GE(m_record.environments.size(), 1u);
  EXPECT_FALSE(m_record.environments[0].language.empty());
  // The text looked for is a quoted JavaScript string of two backslashes, which is one backslash
  // once the script is parsed.
  EXPECT_NE(m_record.scripts.at(5).find("\"\\\\\""), std::string::npos) << m_record.scripts.at(5);
}

TEST_F(WebViewWindowTest, TheChildFollowsTheWindowAndReleasesTheEngine) {
  HWND window = new_window();
  ASSERT_TRUE(m_host->create_web_view(window, m_context->config.windows.at(0)));
  HWND child = child_of(window);
  ASSERT_NE(child, nullptr);

  RECT client{};
  GetClientRect(window, &client);
  ASSERT_FALSE(m_record.bounds.empty());
  // A client rectangle starts at 0,0, so its right and bottom edges serve as width and height.
  EXPECT_EQ(m_record.bounds.back(), (PixelRect{0, 0, client.right, client.bottom}));

  // The user makes the window bigger: the child fills the new client area, the engine follows.
  SetWindowPos(window, nullptr, 0, 0, 1700, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read again because 1700 by 1000 is the outer size; the client area is smaller by the frame.
  GetClientRect(window, &client);
  RECT child_rect{};
  GetClientRect(child, &child_rect);
  EXPECT_EQ(child_rect.right, client.right);
  EXPECT_EQ(child_rect.bottom, client.bottom);
  EXPECT_EQ(m_record.bounds.back(), (PixelRect{0, 0, client.right, client.bottom}));

  m_record.calls.clear();
  SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
  SendMessageW(child, WM_SETFOCUS, 0, 0);
  // Three steps, three calls: the move is reported as "parent moved", then the start of a size or
  // move loop and the child's focus message each as "focus".
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"parent moved", "focus", "focus"}));

  // A page closing its window takes the web view away; the window stays.
  m_record.calls.clear();
  // Calling an empty std::function would throw, so check that the host has set the callback.
  ASSERT_TRUE(m_record.events.close_requested);
  m_record.events.close_requested();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"destroy"}));
  EXPECT_EQ(m_record.live_views, 0);
  EXPECT_EQ(m_host->view_count(), 0u);
  // The window's own handling goes on without the child.
  SetWindowPos(window, nullptr, 0, 0, 1500, 900, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The list was not cleared after the close, so an unchanged list shows that the resize no longer
  // reaches the released engine.
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"destroy"}));
}

TEST_F(WebViewWindowTest, PagesOfAnotherOriginAreNamedInABarAboveTheView) {
  HWND window = new_window();
  ASSERT_TRUE(m_host->create_web_view(window, m_context->config.windows.at(0)));
  HWND child = child_of(window);
  RECT client{};
  GetClientRect(child, &client);
  const PixelRect full{0, 0, client.right, client.bottom};
  auto bar_text = [&]() -> std::wstring {
    // The bar is found as a Static control directly below the child window; a missing bar and an
    // invisible one both count as hidden.
    HWND bar = FindWindowExW(child, nullptr, L"Static", nullptr);
    // Its own visibility: the test's window itself is never shown.
    if (bar == nullptr || (GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE) == 0) return L"(hidden)";
    wchar_t text[256] = {};
    GetWindowTextW(bar, text, 256);
    return text;
  };

  m_record.events.load_started("https://lms.example/");
  EXPECT_EQ(bar_text(), L"(hidden)");
  EXPECT_EQ(m_record.bounds.back(), full);

  m_record.events.load_started("https://sso.example.org/login");
  // The bar shows the origin alone: the path "/login" is dropped.
  EXPECT_EQ(bar_text(), L"  https://sso.example.org");
  const PixelRect below = m_record.bounds.back();
  // The view's y is the bar's height, and y plus height must still add up to the full client
  // height.
  EXPECT_GT(below.y, 0);
  EXPECT_EQ(below.y + below.height, full.height) << "the view fills the rest";

  m_record.events.load_started("http://files.example.org/a.pdf");
  EXPECT_EQ(bar_text(), L"  Not secure \u00b7 http://files.example.org");

  // The window grows: the bar keeps its height, the view takes the rest.
  SetWindowPos(window, nullptr, 0, 0, 1700, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(child, &client);
  // Reusing below.y from before the resize is what checks that the bar's height stays the same.
  EXPECT_EQ(m_record.bounds.back(), (PixelRect{0, below.y, client.right, client.bottom - below.y}));

  m_record.events.load_started("https://lms.example/course/7");
  EXPECT_EQ(bar_text(), L"(hidden)");
  EXPECT_EQ(m_record.bounds.back(), (PixelRect{0, 0, client.right, client.bottom}));
}

// The bar's font is the system's message font at the window's DPI, made again when the window
// moves to a monitor of another scale (the system's WM_DPICHANGED names the new DPI), and the bar
// grows with it.
TEST_F(WebViewWindowTest, TheOriginBarsFontFollowsTheWindowsDpi) {
  HWND window = new_window();
  ASSERT_TRUE(m_host->create_web_view(window, m_context->config.windows.at(0)));
  HWND child = child_of(window);
  // The pixel values below hold at 96 DPI only, so stop if the window starts at another scale.
  ASSERT_EQ(GetDpiForWindow(window), 96u) << "this prefix's scale";
  m_record.events.load_started("https://sso.example.org/login");
  HWND bar = FindWindowExW(child, nullptr, L"Static", nullptr);
  ASSERT_NE(bar, nullptr);
  auto font_height = [&] {
    LOGFONTW font{};
    const auto handle = reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0));
    EXPECT_NE(handle, nullptr);
    GetObjectW(handle, sizeof font, &font);
    // A negative lfHeight gives the character height in pixels, so larger fonts have smaller
    // values.
    return font.lfHeight;
  };
  const LONG at_96 = font_height();
  EXPECT_EQ(at_96, -11) << "Wine's message font at 100 %";
  EXPECT_EQ(m_record.bounds.back().y, 24);

  RECT suggested{};
  GetWindowRect(window, &suggested);
  // Grows the window by 3/2, the same ratio as 144 to 96 DPI.
  suggested.right = suggested.left + (suggested.right - suggested.left) * 3 / 2;
  suggested.bottom = suggested.top + (suggested.bottom - suggested.top) * 3 / 2;
  // The system's message carries the new DPI in both halves of wParam and a pointer to the
  // suggested window rectangle in lParam.
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(font_height(), -17) << "the message font at 150 %";
  // 24 * 144 / 96 = 36. The font goes from 11 to 17 pixels, as 11 * 1.5 = 16.5 is rounded up.
  EXPECT_EQ(m_record.bounds.back().y, 36) << "the bar is 24 logical pixels high";
  RECT bar_rect{};
  GetClientRect(bar, &bar_rect);
  EXPECT_EQ(bar_rect.bottom, 36);

  // Back to the first scale with the rectangle left as it was, since the font depends on the DPI
  // and not on the window's size.
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(font_height(), at_96);
}

TEST_F(WebViewWindowTest, ClosingTheWindowReleasesTheView) {
  HWND window = new_window();
  ASSERT_TRUE(m_host->create_web_view(window, m_context->config.windows.at(0)));
  // DestroyWindow delivers WM_DESTROY before it returns, so the view must already be gone at the
  // next line.
  DestroyWindow(window);
  EXPECT_EQ(m_record.live_views, 0);
  EXPECT_EQ(m_host->view_count(), 0u);
}

TEST_F(WebViewWindowTest, AFailedStepRemovesTheChildWindow) {
  // Has to be set before the view is created, because the recording engine fails when creation
  // reaches the step of this name.
  m_record.fail_at = "settings";
  HWND window = new_window();
  auto created = m_host->create_web_view(window, m_context->config.windows.at(0));
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, "failed to create webview: recorded failure at settings");
  // The child window must not outlive the failed creation; the outer window stays and is destroyed
  // in TearDown.
  EXPECT_EQ(child_of(window), nullptr);
  EXPECT_EQ(m_record.live_views, 0);
}

}  // namespace
}  // namespace lindra::shell::win32
