/*
 * Checks a URL against a pattern, component by component. Parsing cuts the pattern text into views
 * at its delimiters, refuses unsupported syntax, and only then copies the pieces into an object
 * that owns them. Matching runs the candidate through the URL parser and compares each piece with
 * its own wildcard pattern, so a star cannot cross a delimiter. Both sides must reach the same
 * form first: scheme and host in lower case, an empty path as "/".
 */
#include "permissions/url_pattern.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

#include "permissions/wildcard.hpp"
#include "url/url.hpp"

namespace lindra::permissions {
namespace {

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) {
    out.append(piece);
  }
  return out;
}

struct UrlParts {
  std::string_view scheme;
  std::optional<std::string_view> userinfo;
  std::string_view host;
  std::string_view port;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// Splits a pattern, "scheme://[userinfo@]host[:port][path][?query][#fragment]", at its
// delimiters. Patterns do not go through the URL parser: it would treat "*" as data (and
// percent-encode or reject it) instead of as a wildcard.
std::optional<UrlParts> split(std::string_view url) {
  UrlParts parts;
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || url.substr(colon + 1, 2) != "//") {
    return std::nullopt;
  }
  parts.scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 3);

  // The fragment is cut off first, then the query, since a "?" after "#" belongs to the fragment
  // and a "/" after either does not start the path.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    parts.query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  parts.path = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    parts.userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
  }
  // The port follows the last ":" that is not inside an IPv6 literal's brackets.
  const auto last_colon = authority.rfind(':');
  // "[::1]" has its last colon before the bracket, so it is all host; "[::1]:8080" gives host
  // "[::1]" and port "8080".
  const auto close_bracket = authority.rfind(']');
  if (last_colon != std::string_view::npos &&
      (close_bracket == std::string_view::npos || last_colon > close_bracket)) {
    parts.port = authority.substr(last_colon + 1);
    authority = authority.substr(0, last_colon);
  }
  parts.host = authority;
  return parts;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) {
    // A plain char may be negative, which tolower does not accept, hence the cast.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

std::string_view path_or_root(std::string_view path) {
  return path.empty() ? std::string_view{"/"} : path;
}

bool optional_matches(const std::optional<std::string>& pattern,
                      std::optional<std::string_view> value) {
  return !pattern || star_matches(*pattern, value.value_or(std::string_view{}));
}

}  // namespace

Result<UrlPattern> UrlPattern::parse(std::string_view text) {
  const auto unsupported = text.find_first_of("(){}\\");
  if (unsupported != std::string_view::npos) {
    return fail(concat({"URL pattern \"", text, "\": \"", text.substr(unsupported, 1),
                        "\" is not supported (no groups or escapes)"}));
  }
  const auto parts = split(text);
  if (!parts) {
    return fail(concat({"URL pattern \"", text, "\" must have the form scheme://host/path"}));
  }
  if (parts->userinfo) {
    return fail(concat({"URL pattern \"", text, "\": user name and password are not supported"}));
  }
  if (parts->host.empty()) {
    return fail(concat({"URL pattern \"", text, "\" has no host"}));
  }
  if (!std::ranges::all_of(parts->port, [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '*';
      })) {
    return fail(concat({"URL pattern \"", text, "\": the port must be digits or \"*\""}));
  }
  // A colon in these parts is refused even when meant literally, as in "/a:b".
  for (const auto component :
       {parts->path, parts->query.value_or(""), parts->fragment.value_or("")}) {
    if (component.find(':') != std::string_view::npos) {
      return fail(
          concat({"URL pattern \"", text, "\": named groups (\":name\") are not supported"}));
    }
  }

  UrlPattern pattern;
  pattern.m_text = std::string(text);
  pattern.m_scheme = lower_ascii(parts->scheme);
  pattern.m_host = lower_ascii(parts->host);
  pattern.m_port = std::string(parts->port);
  pattern.m_path = std::string(path_or_root(parts->path));
  if (parts->query) {
    pattern.m_query = std::string(*parts->query);
  }
  if (parts->fragment) {
    pattern.m_fragment = std::string(*parts->fragment);
  }
  return pattern;
}

bool UrlPattern::matches(std::string_view url) const {
  // Parsing again makes the comparison independent of how the caller spelled the URL: case,
  // default ports, backslashes and percent-encoding all come out in the one serialised form.
  const auto parsed = url::Url::parse(url);
  if (!parsed || !parsed->has_host() || parsed->has_opaque_path()) {
    return false;
  }
  const auto port = parsed->port_number();
  // An empty port pattern matches only a URL without a port, while "*" matches with or without
  // one. The host pattern "*.example.com" takes "a.example.com" but not "example.com", which lacks
  // the dot.
  return star_matches(m_scheme, parsed->scheme()) && star_matches(m_host, parsed->hostname()) &&
         star_matches(m_port, port ? std::to_string(*port) : std::string{}) &&
         star_matches(m_path, path_or_root(parsed->path_view())) &&
         optional_matches(m_query, parsed->query_view()) &&
         optional_matches(m_fragment, parsed->fragment_view());
}

}  // namespace lindra::permissions
