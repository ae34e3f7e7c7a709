// SPDX-License-Identifier: MIT
#include "url/url.hpp"

namespace lindra::url {

std::optional<std::string_view> Url::query_view() const {
  if (m_query_begin == kAbsent) return std::nullopt;
  const std::uint32_t end = m_fragment_begin == kAbsent ? static_cast<std::uint32_t>(m_href.size()) : m_fragment_begin - 1;
  return slice(m_query_begin, end);
}

std::optional<std::string_view> Url::fragment_view() const {
  if (m_fragment_begin == kAbsent) return std::nullopt;
  return std::string_view(m_href).substr(m_fragment_begin);
}

std::string Url::protocol() const {
  std::string out(scheme());
  out += ':';
  return out;
}

std::string Url::host() const {
  std::string out(hostname());
  if (m_has_host && m_port) {
    out += ':';
    out += std::to_string(*m_port);
  }
  return out;
}

std::string Url::port() const { return m_port ? std::to_string(*m_port) : std::string(); }

std::string Url::search() const {
  const auto q = query_view();
  // Absent and empty queries both give "", so a lone "?" shows in href() but not here.
  if (!q || q->empty()) return {};
  std::string out = "?";
  out += *q;
  return out;
}

std::string Url::hash() const {
  const auto f = fragment_view();
  if (!f || f->empty()) return {};
  std::string out = "#";
  out += *f;
  return out;
}

Origin Url::origin() const {
  const std::string_view s = scheme();
  if (s == "blob") {
    // A blob URL's origin is that of the URL it wraps, for http(s) only.
    auto inner = Url::parse(path_view());
    // Accepting only http(s) inside also ends the recursion after one level, since the inner
    // origin() takes the tuple branch below.
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) return inner->origin();
    return Origin{};
  }
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    Origin o;
    o.opaque = false;
    o.scheme = std::string(s);
    o.host = std::string(hostname());
    o.port = m_port;
    return o;
  }
  return Origin{};
}

std::string Origin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme;
  out += "://";
  out += host;
  if (port) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

bool Origin::same_origin(const Origin& other) const {
  if (opaque || other.opaque) return false;
  // Two absent ports compare equal, while an absent port differs from any written one.
  return scheme == other.scheme && host == other.host && port == other.port;
}

std::optional<Origin> web_origin(std::string_view page_url) {
  auto page = Url::parse(page_url);
  // The page's own scheme is tested first because origin() of a blob URL can be a tuple, which
  // would otherwise count as a web page.
  if (!page || (page->scheme() != "http" && page->scheme() != "https")) return std::nullopt;
  Origin origin = page->origin();
  if (origin.opaque) return std::nullopt;
  return origin;
}

}  // namespace lindra::url
