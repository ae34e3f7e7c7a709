#pragma once

#include <string_view>

namespace lindra::permissions {

// The full name under which a page calls the bridge's channel-data fetch: the only module command
// that needs no grant. Exact match only; case and any suffix count.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__lindra-channel|fetch";

// Its two pieces, as the invoke check hands them on.
inline constexpr std::string_view kChannelModule = "__lindra-channel";
inline constexpr std::string_view kChannelFetch = "fetch";

static_assert(kChannelFetchCommand.size() ==
                  sizeof("plugin:") - 1 + kChannelModule.size() + 1 + kChannelFetch.size() &&
              kChannelFetchCommand.substr(sizeof("plugin:") - 1, kChannelModule.size()) ==
                  kChannelModule &&
              kChannelFetchCommand.ends_with(kChannelFetch));

}  // namespace lindra::permissions
