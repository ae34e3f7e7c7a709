#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

#include "base/win32/wide.hpp"

namespace lindra::base::win32 {

// The system's description of an error code or HRESULT, without the trailing line break.
inline std::string describe_error(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring description = length > 0 ? std::wstring(text, length) : L"unknown error";
  if (text != nullptr) LocalFree(text);
  while (!description.empty() && (description.back() == L'\n' || description.back() == L'\r' ||
                                  description.back() == L' ' || description.back() == L'.')) {
    description.pop_back();
  }
  return to_utf8(description);
}

// "Access is denied (os error 5)".
inline std::string error_message(DWORD code) { return describe_error(code) + " (os error " + std::to_string(code) + ")"; }

inline std::string last_error_message() { return error_message(GetLastError()); }

// "0x80070005 (Access is denied)".
inline std::string hresult_message(HRESULT result) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(result));
  return std::string(hex) + " (" + describe_error(static_cast<DWORD>(result)) + ")";
}

}  // namespace lindra::base::win32
