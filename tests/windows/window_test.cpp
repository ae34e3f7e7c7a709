// The Win32 window as the system reports it back: placement, size limits and icons.
#include <gtest/gtest.h>
#include <windows.h>

#include "config/app_config.hpp"
#include "config/window_icon.hpp"
#include "shell/ui_thread.hpp"
#include "shell/win32/dpi_awareness.hpp"
#include "shell/win32/window.hpp"
#include "shell/window_placement.hpp"

namespace lindra::shell::win32 {
namespace {

// Takes the first configured window; at(0) throws if the list is empty.
config::WindowSettings main_settings() {
  auto app = config::build_app_config("https://lms.example/");
  EXPECT_TRUE(app.has_value());
  return app->windows.at(0);
}

// Computed here from the system's own answers, not through the shell's helpers.
struct Expected {
  Placement placement;
  // Border offsets around an empty client area: left and top are zero or negative, right and
  // bottom zero or positive.
  RECT frame{};
};

Expected expected_for(const config::WindowSettings& settings) {
  // The origin of the virtual screen lies on the primary monitor, so this finds that monitor.
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  // GetMonitorInfoW reads the size to learn which structure it was given, so it must be set before
  // the call.
  info.cbSize = sizeof info;
  EXPECT_TRUE(GetMonitorInfoW(monitor, &info));
  const UINT dpi = GetDpiForSystem();
  Expected expected;
  // The rectangle goes in as all zeros, so what comes out is the frame alone.
  EXPECT_TRUE(AdjustWindowRectExForDpi(&expected.frame, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi));
  const RECT& work = info.rcWork;
  // Sizes go in unscaled, with the factor beside them: 144 DPI gives 1.5. The work area changes
  // from edges to origin and size, and the left and top offsets are negated so that all four
  // borders are thicknesses.
  expected.placement = place_centred(
      {settings.width, settings.height, settings.minWidth, settings.minHeight, settings.maxWidth, settings.maxHeight},
      dpi / 96.0, {work.left, work.top, work.right - work.left, work.bottom - work.top},
      {-expected.frame.left, expected.frame.right, -expected.frame.top, expected.frame.bottom});
  return expected;
}

class Win32Window : public testing::Test {
 protected:
  void SetUp() override { mark_ui_thread(); }
  void TearDown() override {
    // A test may have destroyed its window already, which leaves a stale handle here, hence
    // IsWindow. A window still alive must go now, while the fixture its callback points to exists.
    if (m_window != nullptr && IsWindow(m_window)) DestroyWindow(m_window);
  }
  HWND create(const config::WindowSettings& settings, const config::WindowIcon* icon) {
    // The callback captures this fixture, so the window must not outlive it.
    auto window = create_window(settings, icon, [this] { ++m_destroyed; });
    EXPECT_TRUE(window.has_value()) << window.error().message;
    // On failure this yields null, which each test checks before using the window.
    m_window = window.value_or(nullptr);
    return m_window;
  }
  // Holds one window; a second create in the same test would drop the first from the cleanup.
  HWND m_window = nullptr;
  int m_destroyed = 0;
};

TEST_F(Win32Window, MainIsCentredOnThePrimaryWorkAreaAtItsInnerSize) {
  const auto settings = main_settings();
  const Expected expected = expected_for(settings);
  HWND window = create(settings, &config::default_window_icon());
  ASSERT_NE(window, nullptr);

  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  EXPECT_EQ(client.right - client.left, expected.placement.inner_width);
  EXPECT_EQ(client.bottom - client.top, expected.placement.inner_height);
  RECT outer{};
  ASSERT_TRUE(GetWindowRect(window, &outer));
  EXPECT_EQ(outer.left, expected.placement.outer_x);
  EXPECT_EQ(outer.top, expected.placement.outer_y);
  EXPECT_EQ(outer.right - outer.left, expected.placement.outer_width);
  // The bottom border belongs to the window, though not to the centring.
  EXPECT_EQ(outer.bottom - outer.top, expected.placement.outer_height + expected.frame.bottom);

  wchar_t title[64] = {};
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(title, L"Tarvo Lindra LMS");
}

TEST_F(Win32Window, CannotBeMadeSmallerThanTheMinimumInnerSize) {
  const auto settings = main_settings();
  const Expected expected = expected_for(settings);
  const double scale = GetDpiForSystem() / 96.0;
  HWND window = create(settings, nullptr);
  ASSERT_NE(window, nullptr);

  MINMAXINFO limits{};
  // The window belongs to this thread, so SendMessageW calls its procedure directly and limits is
  // filled on return. A field the procedure leaves alone stays zero.
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const LONG frame_width = expected.frame.right - expected.frame.left;
  const LONG frame_height = expected.frame.bottom - expected.frame.top;
  // The limit applies to the outer window, so the frame is added to the scaled inner minimum. At
  // 144 DPI that is 1180 * 1.5 = 1770 wide and 780 * 1.5 = 1170 high, plus the borders.
  EXPECT_EQ(limits.ptMinTrackSize.x, std::lround(1180 * scale) + frame_width);
  EXPECT_EQ(limits.ptMinTrackSize.y, std::lround(780 * scale) + frame_height);

  // A resize below the limit is held at it.
  SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(window, &client);
  // The 300x200 asked for above is an outer size well below the minimum, so the client area has to
  // end up exactly at the scaled minimum.
  EXPECT_EQ(client.right, std::lround(1180 * scale));
  EXPECT_EQ(client.bottom, std::lround(780 * scale));
}

TEST_F(Win32Window, HasTheWindowIconAsSmallIconAndNoLargeIcon) {
  HWND window = create(main_settings(), &config::default_window_icon());
  ASSERT_NE(window, nullptr);
  const auto small = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
  // The class is checked as well as the window, because Windows can fall back to a class icon when
  // the window has none of its own.
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_HICON), 0u);
  EXPECT_EQ(GetClassLongPtrW(window, GCLP_HICONSM), 0u);

  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(small, &info));
  BITMAP colour{};
  GetObjectW(info.hbmColor, sizeof colour, &colour);
  // The small slot keeps the image at its full 32x32, not scaled down to the system's small icon
  // size.
  EXPECT_EQ(colour.bmWidth, 32);
  EXPECT_EQ(colour.bmHeight, 32);
  EXPECT_EQ(colour.bmBitsPixel, 32);
  // These bitmaps are copies from GetIconInfo and are freed here; the icon itself is still in use
  // by the window and is left alone.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(Win32Window, WithoutAnIconHasNeither) {
  HWND window = create(main_settings(), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
  EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
}

TEST_F(Win32Window, ReportsItsEndOnce) {
  HWND window = create(main_settings(), nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(m_destroyed, 0);
  // DestroyWindow delivers its messages before it returns, so the count can be read at once.
  // TearDown then finds the handle dead and does not destroy it again.
  DestroyWindow(window);
  EXPECT_EQ(m_destroyed, 1);
}

TEST_F(Win32Window, DefaultsAreNotCentredAndUseTheDefaultSize) {
  const config::WindowSettings defaults;
  HWND window = create(defaults, nullptr);
  ASSERT_NE(window, nullptr);
  const double scale = GetDpiForSystem() / 96.0;
  RECT client{};
  GetClientRect(window, &client);
  // 800x600 is the size at 96 DPI; at 144 it becomes 1200x900.
  EXPECT_EQ(client.right, std::lround(800 * scale));
  EXPECT_EQ(client.bottom, std::lround(600 * scale));
}

// Declared once, at start. A system that refuses a declaration leaves the process as it was (Wine
// refuses v2 as unknown and v1 as made already: it treats every process as per-monitor aware).
TEST(DpiAwareness, IsDeclaredPerMonitorAndARefusalChangesNothing) {
  const DPI_AWARENESS_CONTEXT before = GetThreadDpiAwarenessContext();
  const DpiAwareness declared = declare_dpi_awareness();
  const DPI_AWARENESS_CONTEXT after = GetThreadDpiAwarenessContext();
  if (declared.per_monitor_v2) {
    EXPECT_TRUE(AreDpiAwarenessContextsEqual(after, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
  } else {
    EXPECT_TRUE(declared.v2_error == ERROR_INVALID_PARAMETER || declared.v2_error == ERROR_ACCESS_DENIED)
        << declared.v2_error;
    // Access denied means the awareness was already set, so v1 is not tried and its error stays at
    // ERROR_SUCCESS. After ERROR_INVALID_PARAMETER v1 may succeed or fail, and the branches below
    // accept both.
    if (declared.v2_error == ERROR_ACCESS_DENIED) {
      EXPECT_FALSE(declared.per_monitor) << "v1 only where v2 is unknown";
      EXPECT_EQ(declared.v1_error, static_cast<DWORD>(ERROR_SUCCESS));
    }
    if (declared.per_monitor) {
      // Compares the awareness level and not the context, since v1 and v2 are different contexts
      // that share this level.
      EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(after), DPI_AWARENESS_PER_MONITOR_AWARE);
    } else {
      EXPECT_TRUE(AreDpiAwarenessContextsEqual(after, before));
    }
  }
  // A second declaration is refused as made already, and changes nothing either.
  const DpiAwareness again = declare_dpi_awareness();
  EXPECT_FALSE(again.per_monitor_v2);
  EXPECT_FALSE(again.per_monitor);
  // Measured against after, not before, because the first declaration may have changed the
  // context.
  EXPECT_TRUE(AreDpiAwarenessContextsEqual(GetThreadDpiAwarenessContext(), after));
}

}  // namespace
}  // namespace lindra::shell::win32
