#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::permissions {

// The URL pattern of a remote grant context: a small subset of the URL Pattern standard's
// constructor-string syntax, enough to say "these pages of that site".
//
//   pattern   = scheme "://" host [ ":" port ] [ path ] [ "?" query ] [ "#" fragment ]
//
// - `*` is the only special character. It matches any run of characters, also none, but only
//   inside its own component: the `*` of "https://*.example.com/*" can never reach past the host
//   into the path, so "https://evil.test/x.example.com/" does not match it.
// - Scheme and host are compared in lower case (the URL parser lower-cases them); everything else
//   is compared byte for byte with the parsed URL, so write paths in the serialised,
//   percent-encoded form ("/caf%C3%A9", not "/café").
// - A port left out matches only URLs without a port; a serialised URL drops the scheme's default
//   port, so "https://example.com/" matches "https://example.com:443/". Write ":*" for any port.
// - A path left out is "/". A query or fragment left out matches any query or fragment, as in
//   the standard; "?" or "#" with nothing after it matches only an empty or missing one.
// - The URL's user name and password are not compared.
// - Not supported, and refused when parsing so that a pattern never silently means something
//   else than the standard says: user name and password in the pattern, named groups (":name"),
//   regular-expression and optional groups ("(", ")", "{", "}") and escapes ("\").
// - Only URLs with an authority ("scheme://host...") can match; "data:" or "about:blank" pages
//   never do.
//
// The URL given to `matches` is parsed with the URL parser and compared by its components; a URL
// that does not parse matches nothing.
class UrlPattern {
 public:
  static Result<UrlPattern> parse(std::string_view text);

  bool matches(std::string_view url) const;

  // The pattern as it was written.
  const std::string& text() const { return m_text; }

 private:
  UrlPattern() = default;

  std::string m_text;
  std::string m_scheme;
  std::string m_host;
  std::string m_port;
  std::string m_path;
  std::optional<std::string> m_query;     // none: any query
  std::optional<std::string> m_fragment;  // none: any fragment
};

}  // namespace lindra::permissions
