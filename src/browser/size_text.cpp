/*
 * Prints counts below 1000 exactly and divides larger ones by 1000 until one decimal reads under
 * 1000.0 or the units run out.
 */
#include "browser/size_text.hpp"

#include <array>
#include <cstdio>

namespace lindra::browser {

std::string size_text(std::uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  constexpr std::array<const char*, 6> kUnits{"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000.0;
  std::size_t unit = 0;
  // Rounded as printed: 999,960 bytes reads "1.0 MB", not "1000.0 kB".
  while (value >= 999.95 && unit + 1 < kUnits.size()) {
    value /= 1000.0;
    ++unit;
  }
  // The largest 64-bit count ends as "18.4 EB", which fits easily.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace lindra::browser
