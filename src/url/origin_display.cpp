#include "url/origin_display.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "url/public_suffix.hpp"

namespace lindra::url {
namespace {

bool all_digits(std::string_view label) {
  return !label.empty() && std::ranges::all_of(label, [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string_view registrable_domain(std::string_view host) {
  if (host.empty() || host.front() == '[') return host;  // IPv6
  std::string_view name = host;
  if (name.back() == '.') name.remove_suffix(1);  // "example.com." is "example.com"
  const auto last_dot = name.rfind('.');
  if (last_dot != std::string_view::npos && all_digits(name.substr(last_dot + 1))) return host;  // IPv4
  const auto listed = listed_registrable_domain(name);
  if (!listed) return host;  // a public suffix itself, or a single label
  return host.substr(static_cast<std::size_t>(listed->data() - name.data()));
}

std::string displayed_origin(std::string_view page_url) {
  const auto page = Url::parse(page_url);
  if (!page) return std::string(page_url);
  const Origin origin = page->origin();
  return origin.opaque ? std::string(kUnknownSource) : origin.serialize();
}

OriginParts origin_parts(std::string_view origin) {
  const auto scheme_end = origin.find("://");
  if (scheme_end == std::string_view::npos) return {"", std::string(origin)};
  const std::size_t host_begin = scheme_end + 3;
  std::string_view rest = origin.substr(host_begin);
  // The port follows the host's last colon, outside an IPv6 address's brackets.
  std::size_t host_end = rest.size();
  const auto colon = rest.rfind(':');
  if (colon != std::string_view::npos && rest.find(']', colon) == std::string_view::npos) host_end = colon;
  const std::string_view host = rest.substr(0, host_end);
  const std::string_view registrable = registrable_domain(host);
  const std::size_t tail_begin = host_begin + (host.size() - registrable.size());
  return {std::string(origin.substr(0, tail_begin)), std::string(origin.substr(tail_begin))};
}

std::string fit_origin(std::string_view lead, const OriginParts& parts,
                       const std::function<bool(std::string_view text)>& fits) {
  const std::string whole = std::string(lead) + parts.head + parts.tail;
  if (fits(whole) || parts.head.empty()) return whole;
  // The head is the scheme and the subdomains; the subdomains give way from their start, a whole
  // label at a time, so that what is left reads up to the registrable domain as the host does
  // ("https://…login.attacker.example"), never as its beginning ("https://lms.tarvolearn.com…").
  const auto scheme_end = parts.head.find("://");
  const std::size_t subdomains_begin = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  const std::string_view scheme = std::string_view(parts.head).substr(0, subdomains_begin);
  const std::string_view subdomains = std::string_view(parts.head).substr(subdomains_begin);
  // Where each label of the subdomains starts, the first (the whole of them) left out: it did not fit.
  std::vector<std::size_t> label_starts;
  for (std::size_t i = 0; i + 1 < subdomains.size(); ++i) {
    if (subdomains[i] == '.') label_starts.push_back(i + 1);
  }
  const auto with_labels_from = [&](std::size_t begin) {
    return std::string(lead) + std::string(scheme) + "\u2026" + std::string(subdomains.substr(begin)) + parts.tail;
  };
  // Fewer labels are never wider: the first start (most labels) that fits.
  for (const std::size_t begin : label_starts) {
    if (const std::string text = with_labels_from(begin); fits(text)) return text;
  }
  if (!subdomains.empty()) {
    if (const std::string text = with_labels_from(subdomains.size()); fits(text)) return text;
    if (const std::string text = std::string(lead) + "\u2026" + parts.tail; fits(text)) return text;
  }
  // Not even the lead and the tail fit: the place clips them.
  return std::string(lead) + parts.tail;
}

}  // namespace lindra::url
