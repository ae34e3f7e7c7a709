#pragma once

#include <cstdint>

namespace lindra::paths {

// Base-folder codes. The numbers are fixed: pages and modules name folders by them.
enum class BaseFolder : std::uint16_t {
  audio = 1,
  cache = 2,
  config = 3,
  data = 4,
  local_data = 5,
  document = 6,
  download = 7,
  picture = 8,
  public_share = 9,
  video = 10,
  resource = 11,
  temp = 12,
  app_config = 13,
  app_data = 14,
  app_local_data = 15,
  app_cache = 16,
  app_log = 17,
  desktop = 18,
  executable = 19,
  font = 20,
  home = 21,
  runtime = 22,
  template_ = 23,
};

}  // namespace lindra::paths
