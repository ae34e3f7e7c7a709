#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/http_message.hpp"
#include "config/asset_table.hpp"

namespace lindra::webhost {

// The asset path a request names: the URL path without query and fragment, one trailing "/"
// removed, percent-decoded (bytes that are not UTF-8 become U+FFFD), one leading "/" removed;
// an empty path is "index.html".
std::string normalise_asset_path(std::string_view url_path);

// The origin pages of a window are served under, given its start URL: "null" for a data URL,
// scheme://host[:port] for http(s), the private scheme's address for anything else.
std::string window_origin(std::string_view start_url, std::string_view private_base);

// Answers a request on the embedded-content scheme from the asset table: the path itself, then
// with ".html", then with "/index.html", then "index.html". Nothing found is a 500 with
// "asset not found: <path>".
bridge::HttpResponse serve_embedded_asset(const config::AssetTable& assets, std::string_view url_path,
                                    std::string_view window_origin);

}  // namespace lindra::webhost
