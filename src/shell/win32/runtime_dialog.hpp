#pragma once

#include <windows.h>

#include <string>

namespace lindra::shell::win32 {

// The texts of the dialog shown when no web view runtime is installed.
inline constexpr wchar_t kMissingRuntimeTitle[] = L"Error";
// The three paragraphs; the second ends in a link to `download_url` whose text is the address.
std::wstring missing_runtime_content(std::wstring_view download_url);

// Shows the dialog (error icon, one OK button, Escape closes it) and returns when it is closed.
// Clicking the link opens it with the shell's default handler. `owner` may be null.
void show_missing_runtime_dialog(HWND owner);

}  // namespace lindra::shell::win32
