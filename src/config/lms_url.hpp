#pragma once

#include <string_view>

namespace lindra::config {

// The LMS website's root URL as compiled into this executable. Each executable links its own
// definition, generated from the build's LINDRA_LMS_URL setting, so test builds can point the
// real program at a loopback server without the program reading any setting at run time.
std::string_view configured_lms_url();

}  // namespace lindra::config
