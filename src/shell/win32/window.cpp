#include "shell/win32/window.hpp"

#include <shellscalingapi.h>

#include <cmath>
#include <string>

#include "base/win32/error.hpp"
#include "base/win32/wide.hpp"
#include "shell/ui_thread.hpp"
#include "shell/win32/window_icon.hpp"

namespace lindra::shell::win32 {
namespace {

// Lives from WM_NCCREATE to WM_NCDESTROY, reached through the window's user data.
struct WindowState {
  SizeRequest size;
  bool decorations = true;
  unique_icon small_icon;
  std::function<void()> on_destroyed;
  bool* adopted = nullptr;  // set while CreateWindowExW runs
};

WindowState* state_of(HWND window) { return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

DWORD style_for(const config::WindowSettings& settings) {
  DWORD style = settings.decorations ? WS_OVERLAPPEDWINDOW : (WS_POPUP | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  if (!settings.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME);
  if (!settings.resizable || !settings.maximizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
  if (!settings.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
  return style;
}

LONG to_physical(double logical, double scale) { return static_cast<LONG>(std::lround(logical * scale)); }

// The work area of the monitor that holds most of the window; empty when the system reports none.
PixelRect work_area_of(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return {};
  const RECT& work = info.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

// Limits of the outer size, from the inner limits in logical pixels at the window's DPI. The
// minimum never keeps the window larger than the work area of the monitor it is on.
void fill_size_limits(HWND window, const WindowState& state, MINMAXINFO& info) {
  const UINT dpi = GetDpiForWindow(window);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  const FrameExtents frame = state.decorations ? frame_extents(style, ex_style, dpi) : FrameExtents{};
  const SizeLimits limits = size_limits(state.size, dpi / 96.0, work_area_of(window), frame);
  const LONG extra_width = frame.left + frame.right;
  const LONG extra_height = frame.top + frame.bottom;
  if (limits.min_width) info.ptMinTrackSize.x = *limits.min_width + extra_width;
  if (limits.min_height) info.ptMinTrackSize.y = *limits.min_height + extra_height;
  if (limits.max_width) info.ptMaxTrackSize.x = *limits.max_width + extra_width;
  if (limits.max_height) info.ptMaxTrackSize.y = *limits.max_height + extra_height;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  assert_ui_thread();
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* created = static_cast<WindowState*>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    if (created != nullptr && created->adopted != nullptr) *created->adopted = true;
  }
  WindowState* state = state_of(window);
  switch (message) {
    case WM_GETMINMAXINFO:
      // Sent once before WM_NCCREATE, when there is no state yet.
      if (state != nullptr) {
        fill_size_limits(window, *state, *reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      // The window moved to a monitor of another DPI, or that monitor's scale changed: the system
      // suggests the window's new rectangle at the new DPI. The web view follows the new size.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_NCDESTROY: {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (state != nullptr) {
        auto on_destroyed = std::move(state->on_destroyed);
        delete state;  // the small icon goes with it, after the window that showed it
        if (on_destroyed) on_destroyed();
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Registers the class on first use. It carries no icons: the window gets its small icon itself
// and its large icon stays unset.
Result<void> register_class(const std::wstring& name) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), name.c_str(), &existing)) return {};
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = name.c_str();
  if (RegisterClassExW(&window_class) == 0) {
    return fail("cannot register the window class: " + base::win32::last_error_message());
  }
  return {};
}

}  // namespace

MonitorFacts primary_monitor() {
  MonitorFacts facts;
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) {
    const RECT& work = info.rcWork;
    facts.work_area = {work.left, work.top, work.right - work.left, work.bottom - work.top};
  }
  UINT dpi_x = 0;
  UINT dpi_y = 0;
  if (monitor != nullptr && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) && dpi_x != 0) {
    facts.dpi = dpi_x;
  } else {
    facts.dpi = GetDpiForSystem();
  }
  return facts;
}

FrameExtents frame_extents(DWORD style, DWORD ex_style, UINT dpi) {
  RECT rect{0, 0, 0, 0};
  if (!AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi)) return {};
  return {-rect.left, rect.right, -rect.top, rect.bottom};
}

Result<HWND> create_window(const config::WindowSettings& settings, const config::WindowIcon* default_icon,
                           std::function<void()> on_destroyed) {
  const std::wstring class_name = base::win32::to_wide(settings.windowClassname.value_or(""));
  const std::wstring& registered = class_name.empty() ? std::wstring(kDefaultWindowClass) : class_name;
  if (auto ok = register_class(registered); !ok) return std::unexpected(ok.error());

  auto state = std::make_unique<WindowState>();
  state->size = {settings.width, settings.height, settings.minWidth, settings.minHeight, settings.maxWidth,
                 settings.maxHeight};
  state->decorations = settings.decorations;
  if (default_icon != nullptr) {
    auto icon = make_icon(*default_icon);
    if (!icon) return std::unexpected(icon.error());
    state->small_icon = std::move(*icon);
  }

  // The frame is the one the system computes for a standard overlapped window at the primary
  // monitor's DPI; its bottom border is not part of the centring, but it is part of the window.
  const DWORD style = style_for(settings);
  const MonitorFacts monitor = primary_monitor();
  const double scale = monitor.dpi / 96.0;
  const FrameExtents frame = settings.decorations ? frame_extents(WS_OVERLAPPEDWINDOW, 0, monitor.dpi) : FrameExtents{};
  Placement placement;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  if (settings.center && !(settings.x && settings.y)) {
    placement = place_centred(state->size, scale, monitor.work_area, frame);
    // The logical position the placement hands over, back in the monitor's pixels.
    x = static_cast<int>(std::lround(placement.logical_x * scale));
    y = static_cast<int>(std::lround(placement.logical_y * scale));
  } else {
    size_inner(state->size, scale, placement);
    if (settings.x && settings.y) {
      x = static_cast<int>(to_physical(*settings.x, scale));
      y = static_cast<int>(to_physical(*settings.y, scale));
    }
  }
  const int width = placement.inner_width + frame.left + frame.right;
  const int height = placement.inner_height + frame.top + frame.bottom;

  const std::wstring title = base::win32::to_wide(settings.title);
  DWORD ex_style = 0;
  if (settings.alwaysOnTop) ex_style |= WS_EX_TOPMOST;
  if (settings.skipTaskbar) ex_style |= WS_EX_TOOLWINDOW;
  // The window owns the state from WM_NCCREATE on and frees it in WM_NCDESTROY, also when the
  // creation fails after WM_NCCREATE; before that, the state is still ours.
  bool adopted = false;
  state->adopted = &adopted;
  WindowState* raw_state = state.release();
  HWND window = CreateWindowExW(ex_style, registered.c_str(), title.c_str(), style, x, y, width, height, nullptr,
                                nullptr, GetModuleHandleW(nullptr), raw_state);
  if (window == nullptr) {
    const std::string error = base::win32::last_error_message();
    if (!adopted) delete raw_state;
    return fail("cannot create the window \"" + settings.label + "\": " + error);
  }
  raw_state->adopted = nullptr;
  // Only a window that was created reports its end.
  raw_state->on_destroyed = std::move(on_destroyed);

  SendMessageW(window, WM_SETICON, ICON_BIG, 0);
  if (raw_state->small_icon) {
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(raw_state->small_icon.get()));
  }
  if (!settings.closable) EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  return window;
}

}  // namespace lindra::shell::win32
