/*
 * Makes the bridge key before the builder and passes a failure on, so no builder is returned
 * without a key.
 */
#include "shell/builder.hpp"

#include "bridge/bridge_key.hpp"

namespace lindra::shell {

Result<Builder> make_default_builder() {
  auto key = bridge::make_bridge_key();
  if (!key) return std::unexpected(key.error());
  Builder builder;
  builder.bridge_key = std::move(*key);
  return builder;
}

}  // namespace lindra::shell
