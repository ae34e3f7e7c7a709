#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lindra::browser {

// The dictionaries to check spelling with, from the user's locale names in order of preference
// (as the C library and GLib list them: "de_DE.UTF-8", "de_DE", "de", "C"): each name without its
// codeset and modifier ("de_DE.UTF-8@euro" is "de_DE"), once, in the same order. "C" and "POSIX"
// name no language and are left out, as are names that are not a language tag of letters, digits
// and "_" or "-" (a dictionary name reaches a file look-up in the engine's spelling library).
std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names);

// The dictionary used when none of the user's languages has one installed, so that text fields are
// still checked: the English one that the program's packages install.
inline constexpr std::string_view kFallbackSpellingLanguage = "en_US";

}  // namespace lindra::browser
