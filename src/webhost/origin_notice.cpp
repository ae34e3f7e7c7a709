#include "webhost/origin_notice.hpp"

namespace lindra::webhost {

std::optional<OriginNotice> origin_notice(std::string_view page_url, const url::Origin& lms) {
  auto page = url::Url::parse(page_url);
  if (!page) return OriginNotice{std::string(page_url), false};
  const std::string_view scheme = page->scheme();
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const url::Origin origin = page->origin();
  if (origin.same_origin(lms)) return std::nullopt;
  return OriginNotice{origin.serialize(), scheme == "https"};
}

std::string origin_notice_text(const OriginNotice& notice) {
  return notice.secure ? notice.origin : "Not secure \u00b7 " + notice.origin;
}

}  // namespace lindra::webhost
