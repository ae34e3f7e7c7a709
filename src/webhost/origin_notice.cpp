#include "webhost/origin_notice.hpp"

namespace lindra::webhost {

std::optional<OriginNotice> origin_notice(std::string_view page_url, const url::Origin& lms) {
  if (!url::Url::parse(page_url)) return OriginNotice{std::string(page_url), false};
  const auto origin = url::web_origin(page_url);
  if (!origin || origin->same_origin(lms)) return std::nullopt;
  return OriginNotice{origin->serialize(), origin->scheme == "https"};
}

std::string origin_notice_text(const OriginNotice& notice) {
  return notice.secure ? notice.origin : "Not secure \u00b7 " + notice.origin;
}

}  // namespace lindra::webhost
