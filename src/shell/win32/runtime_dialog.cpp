#include "shell/win32/runtime_dialog.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include "base/win32/wide.hpp"
#include "config/runtime_download.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::win32 {
namespace {

constexpr UINT_PTR kEscapeSubclassId = 1;

// Escape reaches a dialog as the command IDCANCEL. A task dialog without a Cancel button that
// allows cancellation ends on it by itself on Windows, but some implementations (Wine's) only
// honour a close request then; a close request ends every one of them with IDCANCEL.
LRESULT CALLBACK escape_closes(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
  assert_ui_thread();
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL && lparam == 0) {
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, escape_closes, id);
  return DefSubclassProc(dialog, message, wparam, lparam);
}

// Called by the task dialog while it runs.
HRESULT CALLBACK on_dialog_event(HWND dialog, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
  if (notification == TDN_CREATED) SetWindowSubclass(dialog, escape_closes, kEscapeSubclassId, 0);
  if (notification == TDN_HYPERLINK_CLICKED) {
    const auto* href = reinterpret_cast<const wchar_t*>(lparam);
    ShellExecuteW(nullptr, L"open", href, nullptr, nullptr, SW_SHOWNORMAL);
  }
  return S_OK;
}

}  // namespace

std::wstring missing_runtime_content(std::wstring_view download_url) {
  std::wstring content = L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from <a href=\"";
  content += download_url;
  content += L"\">";
  content += download_url;
  content += L"</a>\n\nYou may have it installed on another user account, but it is not available for this one.";
  return content;
}

void show_missing_runtime_dialog(HWND owner) {
  const std::wstring url = base::win32::to_wide(config::kWebViewRuntimeDownloadUrl);
  const std::wstring content = missing_runtime_content(url);
  TASKDIALOGCONFIG dialog{};
  dialog.cbSize = sizeof dialog;
  dialog.hwndParent = owner;
  // Cancellation lets Escape (and the close box) end the dialog although it has no Cancel button.
  dialog.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  dialog.dwCommonButtons = TDCBF_OK_BUTTON;
  dialog.pszWindowTitle = kMissingRuntimeTitle;
  dialog.pszMainIcon = TD_ERROR_ICON;
  dialog.pszContent = content.c_str();
  dialog.pfCallback = on_dialog_event;
  TaskDialogIndirect(&dialog, nullptr, nullptr, nullptr);
}

}  // namespace lindra::shell::win32
