#include "shell/win32/web_view_window.hpp"

#include <commctrl.h>

#include "base/win32/error.hpp"

namespace lindra::shell::win32 {
namespace {

constexpr wchar_t kChildClass[] = L"LindraWebView";
constexpr UINT_PTR kParentSubclassId = 1;

struct ChildState {
  std::unique_ptr<WebEngine> engine;
};

ChildState* state_of(HWND child) { return reinterpret_cast<ChildState*>(GetWindowLongPtrW(child, GWLP_USERDATA)); }

PixelRect client_rect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void focus_engine(HWND child) {
  if (ChildState* state = state_of(child); state != nullptr && state->engine) state->engine->move_focus();
}

LRESULT CALLBACK child_proc(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new ChildState));
      break;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) {
        if (ChildState* state = state_of(child); state != nullptr && state->engine) {
          state->engine->set_bounds(client_rect(child));
        }
      }
      return 0;
    case WM_SETFOCUS:
      focus_engine(child);
      return 0;
    case WM_DESTROY:
      if (ChildState* state = state_of(child); state != nullptr && state->engine) {
        state->engine->close();
        state->engine.reset();
      }
      break;
    case WM_NCDESTROY:
      delete state_of(child);
      SetWindowLongPtrW(child, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(child, message, wparam, lparam);
}

// Runs in the parent's message handling, before its own window procedure, for as long as the
// child exists (`data` is the child).
LRESULT CALLBACK parent_subclass_proc(HWND parent, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id,
                                      DWORD_PTR data) {
  const auto child = reinterpret_cast<HWND>(data);
  switch (message) {
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED && IsWindow(child)) {
        const PixelRect client = client_rect(parent);
        MoveWindow(child, 0, 0, client.width, client.height, TRUE);
      }
      break;
    case WM_MOVE:
      if (ChildState* state = IsWindow(child) ? state_of(child) : nullptr; state != nullptr && state->engine) {
        state->engine->notify_parent_moved();
      }
      break;
    case WM_ENTERSIZEMOVE:
      if (IsWindow(child)) focus_engine(child);
      break;
    case WM_PARENTNOTIFY:
      // The child is going: the parent needs no more housekeeping for it.
      if (LOWORD(wparam) == WM_DESTROY && reinterpret_cast<HWND>(lparam) == child) {
        RemoveWindowSubclass(parent, parent_subclass_proc, id);
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(parent, parent_subclass_proc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(parent, message, wparam, lparam);
}

Result<void> register_child_class() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(GetModuleHandleW(nullptr), kChildClass, &existing)) return {};
  WNDCLASSEXW child_class{};
  child_class.cbSize = sizeof child_class;
  child_class.lpfnWndProc = child_proc;
  child_class.hInstance = GetModuleHandleW(nullptr);
  child_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  child_class.lpszClassName = kChildClass;
  if (RegisterClassExW(&child_class) == 0) {
    return fail("cannot register the web view window class: " + base::win32::last_error_message());
  }
  return {};
}

}  // namespace

Result<HWND> create_web_view_window(HWND parent) {
  if (auto registered = register_child_class(); !registered) return std::unexpected(registered.error());
  const PixelRect client = client_rect(parent);
  HWND child = CreateWindowExW(0, kChildClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.width,
                               client.height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (child == nullptr) return fail("cannot create the web view window: " + base::win32::last_error_message());
  if (!SetWindowSubclass(parent, parent_subclass_proc, kParentSubclassId, reinterpret_cast<DWORD_PTR>(child))) {
    DestroyWindow(child);
    return fail("cannot follow the window's size: " + base::win32::last_error_message());
  }
  return child;
}

void attach_engine(HWND child, std::unique_ptr<WebEngine> engine) {
  ChildState* state = state_of(child);
  if (state == nullptr || !engine) return;
  state->engine = std::move(engine);
  state->engine->set_bounds(client_rect(child));
}

}  // namespace lindra::shell::win32
