#include "shell/win32/web_view_window.hpp"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <utility>

#include "base/win32/error.hpp"
#include "base/win32/wide.hpp"
#include "shell/ui_thread.hpp"
#include "shell/win32/drop_target.hpp"
#include "shell/win32/message_font.hpp"
#include "shell/win32/runtime_dialog.hpp"
#include "shell/win32/ui_language.hpp"
#include "url/origin_display.hpp"

namespace lindra::shell::win32 {
namespace {

constexpr wchar_t kChildClass[] = L"LindraWebView";
constexpr UINT_PTR kParentSubclassId = 1;
// The origin bar's height in logical pixels, and its control's identifier in the child window.
constexpr int kOriginBarHeight = 24;
constexpr int kOriginBarMargin = 8;  // kept free at the bar's right end
constexpr int kOriginBarId = 1;

PixelRect client_rect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}


// The view as the host sees it: the child window with the engine's view inside. Owned by the
// child window, deleted when it is gone.
class WindowedView final : public WebEngine {
 public:
  WindowedView(HWND child, WebEngine* inner)
      : m_child(child), m_inner(inner), m_dpi(static_cast<int>(GetDpiForWindow(child))) {}
  ~WindowedView() override {
    if (m_font != nullptr) DeleteObject(m_font);
  }
  WindowedView(const WindowedView&) = delete;
  WindowedView& operator=(const WindowedView&) = delete;

  // The engine stops taking external drops itself, and the host's drop target takes file drags
  // over the child and the engine's windows in it (which exist once the engine's view does).
  Result<void> take_file_drops() override {
    if (auto ok = m_inner->take_file_drops(); !ok) return ok;
    auto target = FileDropTarget::create(m_child, [this](const FileDrop& drop) {
      assert_ui_thread();
      if (m_file_drop) m_file_drop(drop);
    });
    auto registered = DropRegistration::register_tree(m_child, target.get());
    if (!registered) {
      target->detach();
      return std::unexpected(registered.error());
    }
    m_drops = std::move(*registered);
    m_drop_target = std::move(target);
    return {};
  }
  Result<void> apply_settings(const EngineSettings& settings) override { return m_inner->apply_settings(settings); }
  Result<void> set_events(EngineEvents events) override {
    m_gone = std::exchange(events.gone, {});
    // File drags come from this window's drop target, not from the engine.
    m_file_drop = std::exchange(events.file_drop, {});
    // The engine's view goes first, while the child window goes; it is not called afterwards.
    events.gone = [this] { m_inner = nullptr; };
    return m_inner->set_events(std::move(events));
  }
  Result<void> add_document_script(std::string_view script) override { return m_inner->add_document_script(script); }
  Result<void> add_scheme_filter(std::string_view scheme) override { return m_inner->add_scheme_filter(scheme); }
  Result<void> navigate(std::string_view url) override { return m_inner->navigate(url); }
  void run_script(std::string_view script) override {
    if (m_inner != nullptr) m_inner->run_script(script);
  }
  // Destroying the child releases the engine (WM_DESTROY below).
  void destroy() override { DestroyWindow(m_child); }

  // The engine's view fills the child below the origin bar, when the bar shows.
  void set_bounds(PixelRect client) override {
    const int bar = bar_height();
    if (m_bar != nullptr) {
      MoveWindow(m_bar, client.x, client.y, client.width, bar, TRUE);
      if (m_bar_visible) fit_bar_text();
    }
    if (m_inner != nullptr) m_inner->set_bounds({client.x, client.y + bar, client.width, std::max(0, client.height - bar)});
  }

  // A STATIC control at the top of the child names the page's origin, in the error colour when
  // the connection is not secure (WM_CTLCOLORSTATIC below). Where the origin is too long for the
  // bar, its subdomains give way from their start, never its registrable domain or port: a host
  // such as "lms.tarvolearn.com.<many letters>.attacker.example" must not show as the LMS's.
  void show_origin_notice(const std::optional<webhost::OriginNotice>& notice) override {
    m_bar_visible = notice.has_value();
    if (notice) {
      m_bar_insecure = !notice->secure;
      if (m_bar == nullptr) {
        m_bar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_CENTERIMAGE | SS_ENDELLIPSIS | SS_NOPREFIX,
                                0, 0, 0, 0, m_child, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOriginBarId)),
                                GetModuleHandleW(nullptr), nullptr);
        if (m_bar != nullptr) SendMessageW(m_bar, WM_SETFONT, reinterpret_cast<WPARAM>(bar_font()), FALSE);
      }
      m_bar_lead = "  " + webhost::origin_notice_lead(*notice);
      m_bar_origin = url::origin_parts(notice->origin);
      if (m_bar != nullptr) ShowWindow(m_bar, SW_SHOWNA);
    } else if (m_bar != nullptr) {
      ShowWindow(m_bar, SW_HIDE);
    }
    set_bounds(client_rect(m_child));
  }

  // The window moved to a monitor of another scale (WM_DPICHANGED, which names the new DPI): the
  // bar's font is made again for it, and the bar laid out and its text fitted again.
  void dpi_changed(int dpi) {
    if (dpi <= 0 || dpi == m_dpi) return;
    m_dpi = dpi;
    if (m_font != nullptr && m_bar != nullptr) {
      const HFONT old = std::exchange(m_font, nullptr);
      SendMessageW(m_bar, WM_SETFONT, reinterpret_cast<WPARAM>(bar_font()), FALSE);
      DeleteObject(old);
    }
    set_bounds(client_rect(m_child));
  }

  // Colours of the origin bar: the window's background, and red text for an insecure page. In
  // high contrast the system's colours hold for both, whatever the page: red on the user's chosen
  // background may not be readable, and the words "Not secure" say it.
  LRESULT bar_colours(HDC dc) const {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    const bool high_contrast = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
                               (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
    SetTextColor(dc, m_bar_insecure && !high_contrast ? RGB(0xC0, 0x1C, 0x28) : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
  }
  void notify_parent_moved() override {
    if (m_inner != nullptr) m_inner->notify_parent_moved();
  }
  void move_focus() override {
    if (m_inner != nullptr) m_inner->move_focus();
  }
  void window_activated() override {
    if (m_inner != nullptr) m_inner->window_activated();
  }

  // The child window is being destroyed: its drop target goes (the engine's windows still exist
  // now, so each registration can be revoked), the engine's view is released, then the host hears.
  void on_destroy() {
    m_bar = nullptr;  // a child of the child window: it goes with it
    m_drops.revoke();
    if (auto target = std::exchange(m_drop_target, nullptr)) target->detach();
    m_file_drop = {};
    if (WebEngine* inner = std::exchange(m_inner, nullptr)) inner->destroy();
    if (auto gone = std::exchange(m_gone, {})) gone();
  }

 private:
  int bar_height() const {
    if (m_bar == nullptr || !m_bar_visible) return 0;
    return MulDiv(kOriginBarHeight, m_dpi, 96);
  }

  // The origin in as much of the bar's width as its font allows.
  void fit_bar_text() {
    RECT area{};
    GetClientRect(m_bar, &area);
    const int room = std::max<int>(0, area.right - MulDiv(kOriginBarMargin, m_dpi, 96));
    HDC dc = GetDC(m_bar);
    const HGDIOBJ old_font = SelectObject(dc, bar_font());
    const std::string text = url::fit_origin(m_bar_lead, m_bar_origin, [&](std::string_view candidate) {
      const std::wstring wide = base::win32::to_wide(candidate);
      SIZE size{};
      return GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size) != FALSE && size.cx <= room;
    });
    SelectObject(dc, old_font);
    ReleaseDC(m_bar, dc);
    SetWindowTextW(m_bar, base::win32::to_wide(text).c_str());
  }

  // The system's message font at the window's DPI, made when first wanted and again after a DPI
  // change; the view owns it.
  HFONT bar_font() {
    if (m_font == nullptr) m_font = make_message_font(m_dpi);
    return m_font != nullptr ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }

  HWND m_child;
  WebEngine* m_inner;
  HWND m_bar = nullptr;
  int m_dpi;
  HFONT m_font = nullptr;
  bool m_bar_visible = false;
  bool m_bar_insecure = false;
  std::string m_bar_lead;
  url::OriginParts m_bar_origin;
  std::function<void()> m_gone;
  std::function<void(const FileDrop&)> m_file_drop;
  com_owner<FileDropTarget> m_drop_target;
  DropRegistration m_drops;
};

WindowedView* view_of(HWND child) { return reinterpret_cast<WindowedView*>(GetWindowLongPtrW(child, GWLP_USERDATA)); }

LRESULT CALLBACK child_proc(HWND child, UINT message, WPARAM wparam, LPARAM lparam) {
  assert_ui_thread();
  switch (message) {
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) {
        if (WindowedView* view = view_of(child)) view->set_bounds(client_rect(child));
      }
      return 0;
    case WM_SETFOCUS:
      if (WindowedView* view = view_of(child)) view->move_focus();
      return 0;
    case WM_DPICHANGED_AFTERPARENT:
      // The origin bar's height follows the new DPI even where the child's size stays.
      if (WindowedView* view = view_of(child)) view->set_bounds(client_rect(child));
      return 0;
    case WM_CTLCOLORSTATIC:
      if (WindowedView* view = view_of(child); view != nullptr && GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == kOriginBarId) {
        return view->bar_colours(reinterpret_cast<HDC>(wparam));
      }
      break;
    case WM_DESTROY:
      if (WindowedView* view = view_of(child)) view->on_destroy();
      break;
    case WM_NCDESTROY:
      delete view_of(child);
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
  assert_ui_thread();
  const auto child = reinterpret_cast<HWND>(data);
  switch (message) {
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED && IsWindow(child)) {
        const PixelRect client = client_rect(parent);
        MoveWindow(child, 0, 0, client.width, client.height, TRUE);
      }
      break;
    case WM_MOVE:
      if (WindowedView* view = IsWindow(child) ? view_of(child) : nullptr) view->notify_parent_moved();
      break;
    case WM_DPICHANGED: {
      // The window's own handling takes the suggested rectangle first.
      const LRESULT result = DefSubclassProc(parent, message, wparam, lparam);
      if (WindowedView* view = IsWindow(child) ? view_of(child) : nullptr) view->dpi_changed(HIWORD(wparam));
      return result;
    }
    case WM_ENTERSIZEMOVE:
      if (WindowedView* view = IsWindow(child) ? view_of(child) : nullptr) view->move_focus();
      break;
    case WM_ACTIVATE: {
      // Activated (Alt+Tab, a click, the taskbar): the keys are the page's, so the focus goes into
      // the view, unless it is there already; the default handling, which would give the window
      // itself the focus and take it out of the view, is left out then. Windows may also hand the
      // focus straight to the engine's window, in its own process, on activation: the window then
      // never hears WM_SETFOCUS, so this is where the view is told. A minimised window keeps the
      // default: its restoring gives it the focus (WM_SETFOCUS below).
      const WORD state = LOWORD(wparam);
      WindowedView* view = IsWindow(child) ? view_of(child) : nullptr;
      if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) && view != nullptr) view->window_activated();
      if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) && HIWORD(wparam) == 0 && view != nullptr) {
        const HWND focus = GetFocus();
        if (focus == nullptr || (focus != child && !IsChild(child, focus))) view->move_focus();
        return 0;
      }
      break;
    }
    case WM_SETFOCUS: {
      // The window itself has the keyboard focus: its activation gave it (the default handling of
      // WM_ACTIVATE: at start, after Alt+Tab or a click), or its restoring from the taskbar, or a
      // program. Keys are the page's, so the focus moves on into the view.
      const LRESULT result = DefSubclassProc(parent, message, wparam, lparam);
      if (WindowedView* view = IsWindow(child) ? view_of(child) : nullptr) view->move_focus();
      return result;
    }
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

Result<HWND> create_child_window(HWND parent) {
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

class WindowedEnvironment final : public EngineEnvironment {
 public:
  explicit WindowedEnvironment(std::shared_ptr<EngineEnvironment> engine) : m_engine(std::move(engine)) {}

  Result<WebEngine*> create_view(NativeWindow window, const EngineControllerOptions& options) override {
    const auto parent = static_cast<HWND>(window);
    // The engine's environment was perhaps made while the user closed the window.
    if (!IsWindow(parent)) return fail(std::string(kViewGoneError));
    auto child = create_child_window(parent);
    if (!child) return std::unexpected(child.error());
    auto inner = m_engine->create_view(*child, options);
    // Waiting for the engine's view runs the message loop; a window closed meanwhile took the
    // child with it, and a view that the engine made all the same is let go at once.
    if (!IsWindow(*child)) {
      if (inner) (*inner)->destroy();
      return fail(std::string(kViewGoneError));
    }
    if (!inner) {
      DestroyWindow(*child);
      return std::unexpected(inner.error());
    }
    auto* view = new WindowedView(*child, *inner);  // owned by the child window from here on
    SetWindowLongPtrW(*child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    view->set_bounds(client_rect(*child));
    // A window shown before its view exists was activated then and holds the focus itself: the
    // focus moves into the view now, so that typing reaches the page without a click first.
    if (GetFocus() == parent) view->move_focus();
    return view;
  }

 private:
  std::shared_ptr<EngineEnvironment> m_engine;
};

class WindowedBackend final : public EngineBackend {
 public:
  explicit WindowedBackend(std::unique_ptr<EngineBackend> engine) : m_engine(std::move(engine)) {}

  webhost::SchemeForm scheme_form() const override { return m_engine->scheme_form(); }
  std::string_view path_separator() const override { return "\\"; }
  std::string_view path_delimiter() const override { return ";"; }
  std::string_view message_channel_script() const override { return m_engine->message_channel_script(); }
  std::optional<std::string> runtime_version() const override { return m_engine->runtime_version(); }
  void report_missing_runtime(NativeWindow window) override { show_missing_runtime_dialog(static_cast<HWND>(window)); }
  // The engine's objects live in this thread's single-threaded apartment, which OLE's start enters;
  // OLE itself is for the drop target (RegisterDragDrop). A second call on the same thread only
  // counts up; a thread already in another apartment cannot host the engine.
  Result<void> prepare_thread() override {
    const HRESULT ole = OleInitialize(nullptr);
    if (FAILED(ole)) return fail("cannot initialise OLE and COM: " + base::win32::hresult_message(ole));
    return {};
  }
  std::string ui_language() const override { return user_ui_language(); }
  Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions& options) override {
    auto engine = m_engine->create_environment(options);
    if (!engine) return std::unexpected(engine.error());
    return std::make_shared<WindowedEnvironment>(std::move(*engine));
  }

 private:
  std::unique_ptr<EngineBackend> m_engine;
};

}  // namespace

std::unique_ptr<EngineBackend> make_windowed_backend(std::unique_ptr<EngineBackend> engine) {
  return std::make_unique<WindowedBackend>(std::move(engine));
}

}  // namespace lindra::shell::win32
