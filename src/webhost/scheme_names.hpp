#pragma once

#include <string>
#include <string_view>

namespace lindra::webhost {

// The host's two private schemes: embedded content, and the bridge's request channel.
inline constexpr std::string_view kEmbeddedScheme = "lindra";
inline constexpr std::string_view kBridgeScheme = "lindra-ipc";

// How an engine addresses the private schemes. Engines that serve custom schemes themselves use
// "<scheme>://localhost/..."; engines that can only intercept http(s) requests use
// "http://<scheme>.localhost/..." ("https" when the window asks for the secure scheme).
enum class SchemeForm { own_scheme, localhost_subdomain };

// The base address of a private scheme, ending in "/".
std::string scheme_base(std::string_view scheme, SchemeForm form, bool https);

}  // namespace lindra::webhost
