#include "browser/page_origin.hpp"

#include "url/url.hpp"

namespace lindra::browser {

std::string logged_origin(std::string_view page_url) {
  const auto url = url::Url::parse(page_url);
  if (!url) return "?";
  const url::Origin origin = url->origin();
  return origin.opaque ? std::string(url->scheme()) + ":" : origin.serialize();
}

std::string logged_address(std::string_view address) {
  const auto url = url::Url::parse(address);
  if (!url) return "?";
  const url::Origin origin = url->origin();
  // An opaque path (blob:, mailto:) is the whole rest of the address.
  if (origin.opaque || url->has_opaque_path()) return std::string(url->scheme()) + ":";
  return origin.serialize() + std::string(url->path_view());
}

}  // namespace lindra::browser
