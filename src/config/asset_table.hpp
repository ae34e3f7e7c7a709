#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

namespace lindra::config {

// Front-end files served from inside the executable, by path. This program's front end is the
// remote LMS website, so its table is empty; the embedded-content scheme still consults it.
struct EmbeddedAsset {
  std::string_view media_type;
  std::span<const std::uint8_t> bytes;
};

struct AssetTable {
  std::map<std::string, EmbeddedAsset, std::less<>> assets;
};

}  // namespace lindra::config
