// SPDX-License-Identifier: MIT
#include "url/url_record.hpp"

#include <limits>

namespace lindra::url {
namespace {

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')) && s[1] == ':';
}

std::uint32_t offset(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// "file" is special yet has no port, so it falls through to nothing, as do the schemes that are
// not special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

void UrlRecord::set_scheme(std::string_view s) {
  scheme = s;
  is_special = is_special_scheme(scheme);
}

// Drops the last segment: "/a/b" becomes "/a", and "/a" becomes "". A non-empty path must contain
// a '/', because erase() throws when given npos; opaque paths therefore do not belong here.
void UrlRecord::shorten_path() {
  if (path.empty()) return;
  // Searching from the end keeps a long run of ".." segments linear.
  const auto last = path.rfind('/');
  // A file path that is only a drive, such as "/C:", is kept, so ".." cannot climb above the
  // drive. "/C:/x" still shortens to "/C:".
  if (last == 0 && scheme == "file" && is_normalized_windows_drive_letter(std::string_view(path).substr(1))) return;
  path.erase(last);
}

void UrlRecord::copy_credentials_and_host(const Url& from) {
  username = from.username_view();
  password = from.password_view();
  // An empty host and no host are different states, and serialize() writes "//" only for the
  // former, so the flag decides and not the length of hostname().
  if (from.has_host()) {
    host = std::string(from.hostname());
  } else {
    host.reset();
  }
  port = from.port_number();
}

void UrlRecord::copy_path(const Url& from) {
  path = from.path_view();
  opaque_path = from.has_opaque_path();
}

void UrlRecord::copy_query(const Url& from) {
  if (auto q = from.query_view()) {
    query = std::string(*q);
  } else {
    query.reset();
  }
}

Url UrlRecord::serialize() const {
  Url url;
  std::string& out = url.m_href;
  // With a host, the separators and port add at most 11 bytes outside the counted parts ("://",
  // ':', '@', ':' and five digits), which the spare 16 cover.
  out.reserve(scheme.size() + username.size() + password.size() + (host ? host->size() : 0) + path.size() +
              (query ? query->size() + 1 : 0) + (fragment ? fragment->size() + 1 : 0) + 16);
  out += scheme;
  url.m_scheme_end = offset(out);
  out += ':';
  url.m_special = special();
  url.m_has_host = host.has_value();
  url.m_opaque_path = opaque_path;
  url.m_port = port;
  if (host) {
    out += "//";
    url.m_username_begin = offset(out);
    out += username;
    url.m_username_end = offset(out);
    // With no password this leaves an empty slice at the username's end.
    url.m_password_begin = url.m_password_end = url.m_username_end;
    if (!password.empty()) {
      out += ':';
      url.m_password_begin = offset(out);
      out += password;
      url.m_password_end = offset(out);
    }
    if (!username.empty() || !password.empty()) out += '@';
    url.m_host_begin = offset(out);
    out += *host;
    url.m_host_end = offset(out);
    if (port) {
      out += ':';
      out += std::to_string(*port);
    }
  } else {
    url.m_username_begin = url.m_username_end = url.m_password_begin = url.m_password_end = url.m_host_begin =
        url.m_host_end = offset(out);
    // A path like "//x" with no host would read back as a host; "/." keeps it a path.
    if (!opaque_path && path.size() > 1 && path[0] == '/' && path[1] == '/') out += "/.";
  }
  // Taken after any "/." guard, so path_view() gives "//x" where href() has "/.//x".
  url.m_path_begin = offset(out);
  out += path;
  url.m_path_end = offset(out);
  if (query) {
    out += '?';
    url.m_query_begin = offset(out);
    out += *query;
  }
  if (fragment) {
    out += '#';
    url.m_fragment_begin = offset(out);
    out += *fragment;
  }
  return url;
}

}  // namespace lindra::url
