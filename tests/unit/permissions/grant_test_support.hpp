/*
 * Builds local and remote grants for the permission tests in one short call, so that a table row
 * can state just its patterns and scope key.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/grant_table.hpp"

namespace lindra::permissions::testing_support {

inline CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews,
                                std::uint64_t scope_key) {
  return CommandGrant{LocalContext{}, std::move(windows), std::move(webviews), scope_key};
}

inline CommandGrant remote_grant(std::string_view url_pattern, std::vector<std::string> windows,
                                 std::vector<std::string> webviews, std::uint64_t scope_key) {
  // The parse result is unwrapped on the spot, so url_pattern has to be one that parses.
  return CommandGrant{RemoteContext{UrlPattern::parse(url_pattern).value()}, std::move(windows),
                      std::move(webviews), scope_key};
}

}  // namespace lindra::permissions::testing_support
