#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace lindra::url {

// The registrable domain of a serialised host: the part a site's owner registered, under which
// any name can be made ("example.com" of "lms.tarvolearn.com.example.com", "example.co.uk" of
// "a.b.example.co.uk", "x.github.io" of "a.x.github.io"), by the Public Suffix List. IP
// addresses, single labels and public suffixes themselves are whole.
std::string_view registrable_domain(std::string_view host);

// A serialised origin as a window draws it where it may be too long for its place: `head` may
// be cut, `tail` never is. The tail is the registrable domain and the port
// ("example.com:8443"); the head the scheme and the subdomains before it
// ("https://lms.tarvolearn.com.").
// What a window names as the origin of its top page at `page_url`: the serialised origin of a
// page with one (a blob: page by the origin that made it), kUnknownSource for a document
// whose origin is opaque (data:, about:, a sandboxed or program's own page), and an address that
// does not parse as it is.
inline constexpr std::string_view kUnknownSource = "unknown source";
std::string displayed_origin(std::string_view page_url);

struct OriginParts {
  std::string head;
  std::string tail;
};
OriginParts origin_parts(std::string_view origin);

// The text for a place that takes what `fits` accepts: `lead` ("Not secure · ") and the tail
// whole, after the scheme, an ellipsis and as many whole labels of the subdomains next to the tail
// as fit ("https://…login.attacker.example:8443"): a long host is cut from its start, so its
// beginning never reads as the whole. Where the scheme does not fit either it goes too; where not
// even the lead and the tail fit, they are returned as they are (the place then clips them).
std::string fit_origin(std::string_view lead, const OriginParts& parts,
                       const std::function<bool(std::string_view text)>& fits);

}  // namespace lindra::url
