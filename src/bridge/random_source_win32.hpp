#pragma once

#include <cstdint>
#include <span>

#include "base/error.hpp"

// The two generators behind fill_random on Windows, reachable one by one for the Windows tests.
namespace lindra::bridge::win32 {

// True when the system has ProcessPrng (Windows 10 and later; not Wine).
bool has_process_prng();
// Fails when the system has no ProcessPrng.
Result<void> fill_from_process_prng(std::span<std::uint8_t> buffer);
// BCryptGenRandom with the system-preferred generator, the one ProcessPrng draws from.
Result<void> fill_from_system_rng(std::span<std::uint8_t> buffer);

}  // namespace lindra::bridge::win32
