#include "bridge/bridge_key.hpp"

#include <array>

#include "bridge/random_source.hpp"
#include "bridge/z85.hpp"

namespace lindra::bridge {

Result<std::string> make_bridge_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = fill_random(bytes); !filled) {
    return fail("cannot make the bridge key: " + filled.error().message);
  }
  return z85_encode(bytes);
}

}  // namespace lindra::bridge
