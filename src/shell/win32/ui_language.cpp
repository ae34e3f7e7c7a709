#include "shell/win32/ui_language.hpp"

#include <windows.h>

#include "base/win32/wide.hpp"

namespace lindra::shell::win32 {

std::string user_ui_language() {
  // A buffer of 32 wide characters, terminator included: smaller than LOCALE_NAME_MAX_LENGTH (85),
  // but the names of user-interface languages are short; a longer one is not passed on at all.
  wchar_t name[32] = {};
  const LANGID language = GetUserDefaultUILanguage();
  const int length = LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, 32, LOCALE_ALLOW_NEUTRAL_NAMES);
  if (length <= 1) return {};
  return base::win32::to_utf8(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
}

}  // namespace lindra::shell::win32
