#pragma once

#include <string_view>

namespace lindra::webhost {

// The host's two private schemes: embedded content, and the bridge's request channel.
inline constexpr std::string_view kEmbeddedScheme = "lindra";
inline constexpr std::string_view kBridgeScheme = "lindra-ipc";

}  // namespace lindra::webhost
