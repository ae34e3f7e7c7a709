// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>

namespace lindra::url {

// Test inputs that the IDNA library in use (idna_library()) cannot get right, each with the reason.
// Every one of them fails to parse where a browser accepts it; none may parse to a different host.
// Each platform keeps its own list (idna_limits_<platform>.cpp).
std::optional<std::string_view> platform_idna_limit(std::string_view input);

// The part of it that holds wherever ICU does UTS 46 (idna_limits_icu.cpp).
std::optional<std::string_view> icu_idna_limit(std::string_view input);

}  // namespace lindra::url
