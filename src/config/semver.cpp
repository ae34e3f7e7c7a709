/*
 * Parses, prints and ranks versions of the form MAJOR.MINOR.PATCH with optional pre-release and
 * build parts. Parsing works from the right: build metadata is cut off first, then the
 * pre-release, which leaves the three core numbers. All-digit pre-release identifiers are stored
 * as numbers and the others as text, a split that both printing and ranking depend on. The first
 * bad part ends parsing with an error that quotes the whole input.
 */
#include "config/semver.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace lindra::config {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Compares ASCII ranges directly, so the locale has no influence and the bytes of accented UTF-8
// letters are refused.
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and an empty text gives one empty part, which
// lets callers reject stray dots. The parts are views into `text` and must not outlive its
// characters.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// A numeric part: digits only, no leading zero unless it is "0", and it must fit 64 bits.
Result<std::uint64_t> parse_number(std::string_view digits, std::string_view what, std::string_view version) {
  const auto quoted = "\"" + std::string(version) + "\"";
  if (digits.empty()) return fail("invalid version " + quoted + ": empty " + std::string(what));
  if (!std::ranges::all_of(digits, is_digit)) {
    return fail("invalid version " + quoted + ": " + std::string(what) + " \"" + std::string(digits) +
                "\" is not a number");
  }
  if (digits.size() > 1 && digits.front() == '0') {
    return fail("invalid version " + quoted + ": " + std::string(what) + " \"" + std::string(digits) +
                "\" has a leading zero");
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The text is known to be digits only by now, so the failure left is a value above
  // 18446744073709551615.
  if (ec != std::errc{} || end != digits.data() + digits.size()) {
    return fail("invalid version " + quoted + ": " + std::string(what) + " \"" + std::string(digits) +
                "\" is too large");
  }
  return value;
}

// Leading zeros pass here because build metadata may hold "001"; parse sends numeric pre-release
// identifiers on to parse_number, which refuses them.
Result<std::vector<std::string_view>> parse_identifiers(std::string_view text, std::string_view what,
                                                        std::string_view version) {
  auto parts = split(text, '.');
  for (const auto part : parts) {
    if (part.empty() || !std::ranges::all_of(part, is_identifier_char)) {
      return fail("invalid version \"" + std::string(version) + "\": " + std::string(what) + " identifier \"" +
                  std::string(part) + "\" must be non-empty and made of [0-9A-Za-z-]");
    }
  }
  return parts;
}

}  // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  SemanticVersion version;
  std::string_view rest = text;

  // Build metadata starts at the first '+', pre-release at the first '-' before it.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    auto identifiers = parse_identifiers(rest.substr(plus + 1), "build metadata", text);
    if (!identifiers) return std::unexpected(identifiers.error());
    for (const auto id : *identifiers) version.build_metadata.emplace_back(id);
    // Cutting here keeps a '-' inside the metadata out of the search below: "1.0.0+a-b" goes on as
    // "1.0.0".
    rest = rest.substr(0, plus);
  }
  if (const auto minus = rest.find('-'); minus != std::string_view::npos) {
    auto identifiers = parse_identifiers(rest.substr(minus + 1), "pre-release", text);
    if (!identifiers) return std::unexpected(identifiers.error());
    for (const auto id : *identifiers) {
      // "rc.1" is stored as the text "rc" and the number 1, while "rc.01" fails on its leading
      // zero.
      if (std::ranges::all_of(id, is_digit)) {
        auto number = parse_number(id, "numeric pre-release identifier", text);
        if (!number) return std::unexpected(number.error());
        version.pre_release.emplace_back(*number);
      } else {
        version.pre_release.emplace_back(std::string(id));
      }
    }
    rest = rest.substr(0, minus);
  }

  const auto core = split(rest, '.');
  // "1.2" stops here with two parts; "1.2." has three and fails below on its empty patch version.
  if (core.size() != 3) {
    return fail("invalid version \"" + std::string(text) + "\": expected MAJOR.MINOR.PATCH");
  }
  static constexpr std::string_view kNames[] = {"major version", "minor version", "patch version"};
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto number = parse_number(core[i], kNames[i], text);
    if (!number) return std::unexpected(number.error());
    *fields[i] = *number;
  }
  return version;
}

std::string SemanticVersion::to_string() const {
  std::string text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) {
    // The first identifier gets the section's mark and later ones a dot, so "rc" and 1 print as
    // "-rc.1".
    text += i == 0 ? '-' : '.';
    if (const auto* number = std::get_if<std::uint64_t>(&pre_release[i])) {
      text += std::to_string(*number);
    } else {
      text += std::get<std::string>(pre_release[i]);
    }
  }
  for (std::size_t i = 0; i < build_metadata.size(); ++i) {
    text += i == 0 ? '+' : '.';
    text += build_metadata[i];
  }
  return text;
}

// Build metadata takes no part, so "1.0.0+a" and "1.0.0+b" come out equal although their texts
// differ.
std::strong_ordering SemanticVersion::precedence(const SemanticVersion& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  // A version without pre-release identifiers ranks above any pre-release of it.
  if (pre_release.empty() && other.pre_release.empty()) return std::strong_ordering::equal;
  if (pre_release.empty()) return std::strong_ordering::greater;
  if (other.pre_release.empty()) return std::strong_ordering::less;
  const auto common = std::min(pre_release.size(), other.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto& a = pre_release[i];
    const auto& b = other.pre_release[i];
    // This relies on the number being the variant's first alternative, index 0.
    if (a.index() != b.index()) {
      // Numeric identifiers rank below alphanumeric ones.
      return a.index() == 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    // Both sides hold the same alternative here: numbers compare by value, so 2 ranks below 11,
    // and texts compare character by character.
    if (auto c = a <=> b; c != 0) return c;
  }
  // The shared identifiers are all equal, so the longer list ranks higher: "1.0.0-alpha" comes
  // before "1.0.0-alpha.1".
  return pre_release.size() <=> other.pre_release.size();
}

}  // namespace lindra::config
