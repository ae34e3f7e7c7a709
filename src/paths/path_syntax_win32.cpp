#include <cwctype>
#include <string>

#include "paths/path_syntax.hpp"

namespace lindra::paths {
namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The end of the component that starts at `from`.
std::size_t component_end(const std::wstring& text, std::size_t from) {
  while (from < text.size() && !is_separator(text[from])) ++from;
  return from;
}

// The length of the prefix at the start of `text`: "\\?\UNC\server\share", "\\?\C:" and other
// verbatim or device forms ("\\?\X", "\\.\X"), "\\server\share", or a drive "C:".
std::size_t prefix_length(const std::wstring& text) {
  if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
    if (text.size() >= 4 && (text[2] == L'?' || text[2] == L'.') && is_separator(text[3])) {
      const std::size_t first = component_end(text, 4);
      if (text.compare(4, first - 4, L"UNC") == 0 || text.compare(4, first - 4, L"unc") == 0) {
        const std::size_t server = component_end(text, first + 1 < text.size() ? first + 1 : text.size());
        return component_end(text, server + 1 < text.size() ? server + 1 : text.size());
      }
      return first;
    }
    const std::size_t server = component_end(text, 2);
    if (server == 2) return 0;  // "\\" followed by another separator: only a root
    return component_end(text, server + 1 < text.size() ? server + 1 : text.size());
  }
  if (text.size() >= 2 && text[1] == L':' && std::iswalpha(text[0])) return 2;
  return 0;
}

}  // namespace

PathStart split_path_start(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  const std::size_t prefix = prefix_length(text);
  std::size_t rest = prefix;
  while (rest < text.size() && is_separator(text[rest])) ++rest;
  return {text.substr(0, prefix), rest > prefix, text.substr(rest)};
}

std::filesystem::path join_path(const std::filesystem::path& base, const std::filesystem::path& relative) {
  const PathStart start = split_path_start(relative);
  if (!start.prefix.empty()) return relative;
  if (start.rooted) return split_path_start(base).prefix.native() + relative.native();
  return base / relative;
}

}  // namespace lindra::paths
