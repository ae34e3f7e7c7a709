#pragma once

#include <cstdint>
#include <string>

namespace lindra::browser {

// A size as people read it, in decimal units as file managers show them: "512 bytes", "1 byte",
// "100.0 kB", "3.0 MB", "1.5 GB".
std::string size_text(std::uint64_t bytes);

}  // namespace lindra::browser
