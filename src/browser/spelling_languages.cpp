/*
 * Turns locale names into dictionary names: each is cut at its first '.' or '@', then
 * non-languages and repeats are dropped.
 */
#include "browser/spelling_languages.hpp"

#include <algorithm>

namespace lindra::browser {
namespace {

bool is_language_tag(std::string_view name) {
  // The empty test must come before front(), which is undefined on an empty view; a name such as
  // ".UTF-8" arrives here empty.
  if (name.empty() || name.size() > 32) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name.front())) return false;
  return std::ranges::all_of(name, [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; });
}

}  // namespace

std::vector<std::string> spelling_languages(std::span<const std::string_view> locale_names) {
  std::vector<std::string> languages;
  for (std::string_view name : locale_names) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX" || !is_language_tag(name)) continue;
    if (std::ranges::find(languages, name) == languages.end()) languages.emplace_back(name);
  }
  return languages;
}

}  // namespace lindra::browser
