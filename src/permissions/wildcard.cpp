#include "permissions/wildcard.hpp"

#include <cstddef>

namespace lindra::permissions {
namespace {

// Length of the UTF-8 sequence that starts at text[pos]: the lead byte plus its continuation
// bytes. Invalid input still advances by at least one byte.
std::size_t sequence_length(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    ++end;
  }
  return end - pos;
}

// Iterative glob with backtracking to the last `*` only: a later `*` can absorb everything an
// earlier one could, so older stars never need revisiting. Worst case is pattern × text steps,
// without recursion.
bool glob(std::string_view pattern, std::string_view text, bool question_is_wildcard) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;  // position in pattern just after the last `*`
  std::size_t star_text = 0;                  // text position that `*` has absorbed up to

  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_text = t;
    } else if (p < pattern.size() && question_is_wildcard && pattern[p] == '?') {
      ++p;
      t += sequence_length(text, t);
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star;
      star_text += question_is_wildcard ? sequence_length(text, star_text) : 1;
      t = star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) {
  return glob(pattern, label, true);
}

bool star_matches(std::string_view pattern, std::string_view text) {
  return glob(pattern, text, false);
}

}  // namespace lindra::permissions
