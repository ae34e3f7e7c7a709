#pragma once

#include <cstdint>
#include <span>

#include "base/error.hpp"

namespace lindra::bridge {

// Fills the buffer from the operating system's cryptographic random generator. Each platform
// links its own definition.
Result<void> fill_random(std::span<std::uint8_t> buffer);

}  // namespace lindra::bridge
