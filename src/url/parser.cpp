// SPDX-License-Identifier: MIT
// The basic URL parser: a state machine over the input's bytes. The input is well-formed UTF-8
// by the time the machine runs (ill-formed sequences are replaced first), so every byte >= 0x80
// belongs to a non-ASCII code point and all the decisions below are about ASCII bytes.
#include <array>
#include <cstdint>

#include "url/host.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "url/url_record.hpp"
#include "url/utf8.hpp"

namespace lindra::url {
namespace {

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

constexpr int kEof = -1;
// Offsets into the serialised URL are 32-bit. Percent-encoding can make a byte nine bytes
// (an ill-formed byte becomes "%EF%BF%BD") and a relative URL adds its base, so inputs are
// capped well below 4 GiB / 9; browsers stop far earlier.
constexpr std::size_t kMaxInputSize = std::size_t{64} << 20;

// A set of bytes, for the scans that find where a run of ordinary bytes ends.
struct ByteSet {
  std::array<bool, 256> has{};
  constexpr ByteSet(std::string_view bytes, bool with_backslash) {
    for (char c : bytes) has[static_cast<unsigned char>(c)] = true;
    if (with_backslash) has['\\'] = true;
  }
  constexpr bool contains(char c) const { return has[static_cast<unsigned char>(c)]; }
};

// Where the authority, host and path runs stop, for non-special [0] and special [1] URLs.
constexpr ByteSet kAuthorityStops[] = {{"@/?#", false}, {"@/?#", true}};
constexpr ByteSet kHostStops[] = {{":/?#[]", false}, {":/?#[]", true}};
constexpr ByteSet kPathStops[] = {{"/?#", false}, {"/?#", true}};
// Bytes that make prepare_input copy: tab, newline, and any non-ASCII byte (UTF-8 check).
constexpr ByteSet kNeedsPreparation = [] {
  ByteSet set("\t\n\r", false);
  for (int b = 0x80; b < 0x100; ++b) set.has[static_cast<std::size_t>(b)] = true;
  return set;
}();

bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != lower[i]) return false;
  }
  return true;
}

bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

lindra::Result<Url> failure(std::string_view reason) { return lindra::fail("invalid URL: " + std::string(reason)); }

lindra::Result<Url> failure(const lindra::Error& error) { return lindra::fail("invalid URL: " + error.message); }

// Trims leading and trailing C0 controls and spaces, removes tabs and newlines, and repairs
// ill-formed UTF-8. Returns a view of `input` when nothing needs to change.
std::string_view prepare_input(std::string_view input, std::string& storage) {
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  std::size_t first = 0;
  while (first < input.size() && !kNeedsPreparation.contains(input[first])) ++first;
  if (first == input.size()) return input;
  bool has_tab_or_newline = false;
  for (char c : input.substr(first)) has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
  if (!has_tab_or_newline && is_valid_utf8(input)) return input;
  std::string stripped;
  stripped.reserve(input.size());
  for (char c : input) {
    if (!is_tab_or_newline(c)) stripped += c;
  }
  storage = is_valid_utf8(stripped) ? std::move(stripped) : repair_utf8(stripped);
  return storage;
}

}  // namespace

lindra::Result<Url> Url::parse(std::string_view raw_input, const Url* base) {
  if (raw_input.size() > kMaxInputSize) return failure("input too long");
  std::string storage;
  const std::string_view input = prepare_input(raw_input, storage);
  const auto n = static_cast<std::ptrdiff_t>(input.size());

  UrlRecord url;
  State state = State::kSchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;

  auto remaining_starts_with = [&](std::ptrdiff_t pointer, char c) {
    return pointer + 1 < n && input[static_cast<std::size_t>(pointer + 1)] == c;
  };
  // End of the run of bytes after `pointer` that holds none of `stops`.
  auto run_end = [&](std::ptrdiff_t pointer, const ByteSet& stops) {
    std::size_t end = static_cast<std::size_t>(pointer) + 1;
    while (end < input.size() && !stops.contains(input[end])) ++end;
    return end;
  };
  auto rest_from = [&](std::ptrdiff_t pointer) {
    return pointer >= n ? std::string_view() : input.substr(static_cast<std::size_t>(pointer));
  };

  for (std::ptrdiff_t pointer = 0;; ++pointer) {
    const int c = pointer < n ? static_cast<unsigned char>(input[static_cast<std::size_t>(pointer)]) : kEof;
    switch (state) {
      case State::kSchemeStart:
        if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
          buffer += ascii_lower(static_cast<char>(c));
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --pointer;
        }
        break;

      case State::kScheme:
        if (c != kEof && (is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' || c == '.')) {
          buffer += ascii_lower(static_cast<char>(c));
        } else if (c == ':') {
          url.set_scheme(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::kFile;
          } else if (url.special() && base != nullptr && base->scheme() == url.scheme) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (url.special()) {
            state = State::kSpecialAuthoritySlashes;
          } else if (remaining_starts_with(pointer, '/')) {
            state = State::kPathOrAuthority;
            ++pointer;
          } else {
            url.opaque_path = true;
            state = State::kOpaquePath;
          }
        } else {
          buffer.clear();
          state = State::kNoScheme;
          pointer = -1;
        }
        break;

      case State::kNoScheme:
        if (base == nullptr || (base->has_opaque_path() && c != '#')) {
          return failure(base == nullptr ? "missing scheme" : "missing scheme (base URL cannot be a base)");
        }
        if (base->has_opaque_path() && c == '#') {
          url.set_scheme(base->scheme());
          url.copy_path(*base);
          url.copy_query(*base);
          url.fragment.emplace();
          state = State::kFragment;
        } else if (base->scheme() != "file") {
          state = State::kRelative;
          --pointer;
        } else {
          state = State::kFile;
          --pointer;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && remaining_starts_with(pointer, '/')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::kRelative;
          --pointer;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kRelative:
        url.set_scheme(base->scheme());
        if (c == '/' || (url.special() && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          url.copy_credentials_and_host(*base);
          url.copy_path(*base);
          url.copy_query(*base);
          if (c == '?') {
            url.query.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            url.shorten_path();
            state = State::kPath;
            --pointer;
          }
        }
        break;

      case State::kRelativeSlash:
        if (url.special() && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          url.copy_credentials_and_host(*base);
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        if (c == '/' && remaining_starts_with(pointer, '/')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer;
        } else {
          state = State::kSpecialAuthorityIgnoreSlashes;
          --pointer;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --pointer;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username, static_cast<unsigned char>(b),
                           EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return failure("missing host (credentials without a host)");
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          const std::size_t end = run_end(pointer, kAuthorityStops[url.special()]);
          buffer.append(input.substr(static_cast<std::size_t>(pointer), end - static_cast<std::size_t>(pointer)));
          pointer = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;

      case State::kHost:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return failure("missing host");
          auto host = parse_host(buffer, !url.special());
          if (!host) return failure(host.error());
          url.host = std::move(*host);
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          --pointer;
          if (url.special() && buffer.empty()) return failure("missing host");
          auto host = parse_host(buffer, !url.special());
          if (!host) return failure(host.error());
          url.host = std::move(*host);
          buffer.clear();
          state = State::kPathStart;
        } else if (c == '[' || c == ']') {
          inside_brackets = c == '[';
          buffer += static_cast<char>(c);
        } else {
          const std::size_t end = run_end(pointer, kHostStops[url.special()]);
          buffer.append(input.substr(static_cast<std::size_t>(pointer), end - static_cast<std::size_t>(pointer)));
          pointer = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;

      case State::kPort:
        if (c != kEof && is_ascii_digit(static_cast<char>(c))) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (url.special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return failure("invalid port (out of range)");
            }
            const auto default_for_scheme = default_port(url.scheme);
            if (default_for_scheme && *default_for_scheme == port) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::kPathStart;
          --pointer;
        } else {
          return failure("invalid port");
        }
        break;

      case State::kFile:
        url.set_scheme("file");
        url.host = std::string();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base != nullptr && base->scheme() == "file") {
          if (base->has_host()) {
            url.host = std::string(base->hostname());
          } else {
            url.host.reset();
          }
          url.copy_path(*base);
          url.copy_query(*base);
          if (c == '?') {
            url.query.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            if (!starts_with_windows_drive_letter(rest_from(pointer))) {
              url.shorten_path();
            } else {
              url.path.clear();
            }
            state = State::kPath;
            --pointer;
          }
        } else {
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base != nullptr && base->scheme() == "file") {
            if (base->has_host()) {
              url.host = std::string(base->hostname());
            } else {
              url.host.reset();
            }
            if (!starts_with_windows_drive_letter(rest_from(pointer))) {
              // The base's first segment, when it is a normalised drive letter ("/C:" or "/C:/...").
              const std::string_view base_path = base->path_view();
              if (base_path.size() >= 3 && base_path[0] == '/' && is_ascii_alpha(base_path[1]) &&
                  base_path[2] == ':' && (base_path.size() == 3 || base_path[3] == '/')) {
                url.path += base_path.substr(0, 3);
              }
            }
          }
          state = State::kPath;
          --pointer;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (is_windows_drive_letter(buffer)) {
            // The buffer stays: it is the first path segment.
            state = State::kPath;
          } else if (buffer.empty()) {
            url.host = std::string();
            state = State::kPathStart;
          } else {
            auto host = parse_host(buffer, !url.special());
            if (!host) return failure(host.error());
            if (*host == "localhost") host->clear();
            url.host = std::move(*host);
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPathStart:
        if (url.special()) {
          state = State::kPath;
          if (c != '/' && c != '\\') --pointer;
        } else if (c == '?') {
          url.query.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --pointer;
        }
        break;

      case State::kPath: {
        const bool slash = c == '/' || (url.special() && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
          if (is_double_dot_segment(buffer)) {
            url.shorten_path();
            if (!slash) url.path += '/';
          } else if (is_single_dot_segment(buffer) && !slash) {
            url.path += '/';
          } else if (!is_single_dot_segment(buffer)) {
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
            url.path += '/';
            url.path += buffer;
          }
          buffer.clear();
          if (c == '?') {
            url.query.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::kFragment;
          }
        } else {
          // The rest of the segment in one go.
          const std::size_t end = run_end(pointer, kPathStops[url.special()]);
          append_encoded(buffer, input.substr(static_cast<std::size_t>(pointer), end - static_cast<std::size_t>(pointer)),
                         EncodeSet::kPath);
          pointer = static_cast<std::ptrdiff_t>(end) - 1;
        }
        break;
      }

      case State::kOpaquePath:
        if (c == '?') {
          url.query.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::kFragment;
        } else if (c == ' ') {
          // A space right before the query or fragment would be lost if either were removed later.
          if (remaining_starts_with(pointer, '?') || remaining_starts_with(pointer, '#')) {
            url.path += "%20";
          } else {
            url.path += ' ';
          }
        } else if (c != kEof) {
          append_encoded(url.path, static_cast<unsigned char>(c), EncodeSet::kC0Control);
        }
        break;

      case State::kQuery: {
        // The query runs to the first '#'; it is encoded in one go.
        const std::string_view rest = rest_from(pointer);
        const auto hash = rest.find('#');
        append_encoded(*url.query, rest.substr(0, hash), url.special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
        if (hash == std::string_view::npos) {
          pointer = n;
        } else {
          pointer += static_cast<std::ptrdiff_t>(hash);
          url.fragment.emplace();
          state = State::kFragment;
        }
        break;
      }

      case State::kFragment:
        append_encoded(*url.fragment, rest_from(pointer), EncodeSet::kFragment);
        pointer = n;
        break;
    }
    if (pointer >= n) break;
  }
  return url.serialize();
}

}  // namespace lindra::url
