#pragma once

#include <string>

#include "base/error.hpp"
#include "config/app_config.hpp"

namespace lindra::webhost {

// The address a window's web view loads first, as serialised URL text. A path inside the
// application is resolved against the front-end location (or the host's own local origin when
// the front end is not a URL); the exact path "index.html" yields the base itself. External URLs
// and URLs of the application's own schemes are taken unchanged. Data URLs are refused.
Result<std::string> resolve_start_url(const config::WindowSettings& window, const config::AppConfig& config);

// The origin under which the host serves its own embedded content.
std::string local_origin(bool https);

}  // namespace lindra::webhost
