// SPDX-License-Identifier: MIT
// On Linux ICU does UTS 46 (linked), so its limits are all there are.
#include "idna_limits.hpp"

namespace lindra::url {

std::optional<std::string_view> platform_idna_limit(std::string_view input) { return icu_idna_limit(input); }

}  // namespace lindra::url
