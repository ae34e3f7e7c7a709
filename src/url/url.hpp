// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::url {

// An origin: opaque, or a (scheme, host, port) tuple.
struct Origin {
  bool opaque = true;
  std::string scheme;
  std::string host;                    // serialised host, e.g. "example.com", "[::1]", "127.0.0.1"
  std::optional<std::uint16_t> port;   // absent when default or none
  std::string serialize() const;       // "null" for opaque, else scheme "://" host [":" port]
  // Opaque origins are never same-origin with anything: we keep no identity for them, and
  // treating two of them as equal would be the unsafe answer.
  bool same_origin(const Origin& other) const;
};

struct UrlRecord;

// A parsed URL. It holds its serialisation and the offsets of its parts, so a copy is one string
// copy and the getters are substring views.
class Url {
 public:
  // Never throws; any byte sequence gives either a URL or "invalid URL: <reason>".
  static lindra::Result<Url> parse(std::string_view input, const Url* base = nullptr);

  const std::string& href() const { return m_href; }
  std::string_view scheme() const { return std::string_view(m_href).substr(0, m_scheme_end); }
  bool is_special() const { return m_special; }
  bool has_host() const { return m_has_host; }
  std::string_view hostname() const { return slice(m_host_begin, m_host_end); }
  std::optional<std::uint16_t> port_number() const { return m_port; }
  bool has_opaque_path() const { return m_opaque_path; }

  // Raw parts, as stored in the URL record.
  std::string_view username_view() const { return slice(m_username_begin, m_username_end); }
  std::string_view password_view() const { return slice(m_password_begin, m_password_end); }
  std::string_view path_view() const { return slice(m_path_begin, m_path_end); }
  std::optional<std::string_view> query_view() const;
  std::optional<std::string_view> fragment_view() const;

  // URL API getters.
  std::string protocol() const;
  std::string username() const { return std::string(username_view()); }
  std::string password() const { return std::string(password_view()); }
  std::string host() const;
  std::string port() const;
  std::string pathname() const { return std::string(path_view()); }
  std::string search() const;
  std::string hash() const;

  Origin origin() const;

  friend bool operator==(const Url& a, const Url& b) { return a.m_href == b.m_href; }

 private:
  friend struct UrlRecord;
  Url() = default;

  std::string_view slice(std::uint32_t begin, std::uint32_t end) const {
    return std::string_view(m_href).substr(begin, end - begin);
  }

  static constexpr std::uint32_t kAbsent = UINT32_MAX;

  std::string m_href;
  std::uint32_t m_scheme_end = 0;
  std::uint32_t m_username_begin = 0;
  std::uint32_t m_username_end = 0;
  std::uint32_t m_password_begin = 0;
  std::uint32_t m_password_end = 0;
  std::uint32_t m_host_begin = 0;
  std::uint32_t m_host_end = 0;
  std::uint32_t m_path_begin = 0;
  std::uint32_t m_path_end = 0;
  std::uint32_t m_query_begin = kAbsent;     // index after '?'
  std::uint32_t m_fragment_begin = kAbsent;  // index after '#'
  std::optional<std::uint16_t> m_port;
  bool m_special = false;
  bool m_has_host = false;
  bool m_opaque_path = false;
};

// The web origin of a page at `page_url`: that of an http or https address; none for anything
// else (about:, data:, blob:, the program's own schemes, an address that does not parse). The one
// place that decides which pages count as a site of the web.
std::optional<Origin> web_origin(std::string_view page_url);

}  // namespace lindra::url
