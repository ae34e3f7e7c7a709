#include "browser/download_names.hpp"

#include <optional>

#include "url/utf8.hpp"

namespace lindra::browser {
namespace {

// What Linux file systems (and NTFS, in UTF-16 units, which never count more than UTF-8 bytes
// here) take for one name.
constexpr std::size_t kMaxNameBytes = 255;
// The most an extension keeps of a name that has to be cut.
constexpr std::size_t kMaxExtensionBytes = 32;

// The extension's position: the last dot that is not the first character, or the one before a
// compressed archive's ".tar", so that "archive.tar.gz" numbers as "archive (1).tar.gz".
std::size_t extension_at(std::string_view name) {
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  const std::string_view stem = name.substr(0, dot);
  if (stem.size() > 4 && stem.ends_with(".tar")) return dot - 4;
  return dot;
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Characters a name shown in a file manager or a dialog must not carry: controls (C0, DEL, C1),
// which terminals and dialogs act on, and the invisible format characters, which hide text or turn
// its direction around so that "cod.exe" reads as "exe.doc".
bool hidden_character(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// The UTF-8 sequence at the start of `text` and its code point; a byte that starts no valid
// sequence is one of its own (a name of bytes is kept as it came).
struct Sequence {
  std::size_t length;
  std::optional<char32_t> code_point;
};
Sequence next_sequence(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (length > text.size() || !url::is_valid_utf8(text.substr(0, length))) return {1, std::nullopt};
  std::size_t at = 0;
  return {length, url::next_code_point(text, at)};
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  while (!suggested.empty()) {
    const Sequence sequence = next_sequence(suggested);
    if (!sequence.code_point || !hidden_character(*sequence.code_point)) name += suggested.substr(0, sequence.length);
    suggested.remove_prefix(sequence.length);
  }
  // A leading dot hides the file in the folder it lands in, and ".bashrc" or ".profile" there is
  // read by the shell; leading spaces hide the dot.
  name.erase(0, name.find_first_not_of(". "));
  if (name.empty()) return "download";
  if (name.size() > kMaxNameBytes) {
    const std::string_view view(name);
    const std::size_t at = extension_at(view);
    const std::string_view extension = cut_utf8(view.substr(at), kMaxExtensionBytes);
    const std::string_view stem = cut_utf8(view.substr(0, at), kMaxNameBytes - extension.size());
    name = std::string(stem) + std::string(extension);
  }
  return name;
}

std::string unique_file_name(std::string_view name, const std::function<bool(std::string_view)>& taken) {
  if (!taken(name)) return std::string(name);
  const std::size_t at = extension_at(name);
  const std::string_view stem = name.substr(0, at);
  const std::string_view extension = name.substr(at);
  for (unsigned number = 1;; ++number) {
    // A name that uses the whole length gives up the end of its stem to the number.
    const std::string suffix = " (" + std::to_string(number) + ")" + std::string(extension);
    const std::size_t room = kMaxNameBytes > suffix.size() ? kMaxNameBytes - suffix.size() : 0;
    std::string candidate = std::string(cut_utf8(stem, room)) + suffix;
    if (!taken(candidate)) return candidate;
  }
}

}  // namespace lindra::browser
