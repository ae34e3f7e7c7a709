#pragma once

#include <string_view>

namespace lindra::bridge {

// Header fields of the request channel. Pages set the first three (and the channel id for the
// channel-data fetch); the response-status field is the one the native side adds to answers.
inline constexpr std::string_view kCallbackHeader = "Lindra-Callback";
inline constexpr std::string_view kErrorHeader = "Lindra-Error";
inline constexpr std::string_view kKeyHeader = "Lindra-Invoke-Key";
inline constexpr std::string_view kResponseHeader = "Lindra-Response";
inline constexpr std::string_view kChannelIdHeader = "Lindra-Channel-Id";

// The field of a message-channel object that carries the bridge key.
inline constexpr std::string_view kKeyField = "__LINDRA_INVOKE_KEY__";

// The page-side function that answers on the message channel call, with an identifier and a value.
inline constexpr std::string_view kRunCallbackFunction = "window.__LINDRA_INTERNALS__.runCallback";

}  // namespace lindra::bridge
