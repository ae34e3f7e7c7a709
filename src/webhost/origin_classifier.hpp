#pragma once

#include <span>
#include <string>
#include <string_view>
#include <optional>
#include <vector>

#include "permissions/page_origin.hpp"
#include "url/url.hpp"
#include "webhost/scheme_names.hpp"

namespace lindra::webhost {

// Decides whether a page is the application's own (local) or anyone else's (remote). A page is
// local when it is served by the host's embedded-content scheme, when it has exactly the
// front end's scheme, host and port (default ports count as none; path, query and user info do
// not matter), or when it is served by a scheme the application registered itself.
class OriginClassifier {
 public:
  OriginClassifier(const url::Url* frontend, SchemeForm form, std::vector<std::string> app_schemes = {});

  permissions::PageOrigin classify(std::string_view page_url) const;

 private:
  std::optional<url::Origin> m_frontend;
  SchemeForm m_form;
  std::vector<std::string> m_app_schemes;
};

}  // namespace lindra::webhost
