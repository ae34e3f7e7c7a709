#include "bridge/random_source_win32.hpp"

#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "bridge/random_source.hpp"

namespace lindra::bridge {
namespace win32 {
namespace {

// ProcessPrng is the system's per-process generator. No public header declares it, and older
// systems and Wine lack the entry point, so it is looked up at run time. It is documented never
// to fail.
using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);

// BCryptGenRandom is looked up at run time too: bcrypt.dll is not one of the system's known DLLs,
// so importing it at load time would let a bcrypt.dll beside the program (a downloads folder) be
// loaded instead of the system's. LOAD_LIBRARY_SEARCH_SYSTEM32 looks in System32 only.
using BCryptGenRandomFn = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

BCryptGenRandomFn bcrypt_gen_random() {
  static const BCryptGenRandomFn function = [] {
    HMODULE module = LoadLibraryExW(L"bcrypt.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return BCryptGenRandomFn{};
    return reinterpret_cast<BCryptGenRandomFn>(reinterpret_cast<void*>(GetProcAddress(module, "BCryptGenRandom")));
  }();
  return function;
}

ProcessPrngFn process_prng() {
  static const ProcessPrngFn function = [] {
    HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return ProcessPrngFn{};
    return reinterpret_cast<ProcessPrngFn>(reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
  }();
  return function;
}

}  // namespace

bool has_process_prng() { return process_prng() != nullptr; }

Result<void> fill_from_process_prng(std::span<std::uint8_t> buffer) {
  const ProcessPrngFn function = process_prng();
  if (function == nullptr) return fail("ProcessPrng is not available on this system");
  if (!function(buffer.data(), buffer.size())) return fail("ProcessPrng failed");
  return {};
}

Result<void> fill_from_system_rng(std::span<std::uint8_t> buffer) {
  const BCryptGenRandomFn gen_random = bcrypt_gen_random();
  if (gen_random == nullptr) return fail("BCryptGenRandom is not available: bcrypt.dll cannot be loaded from System32");
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const std::size_t chunk = std::min<std::size_t>(buffer.size() - filled, std::numeric_limits<ULONG>::max());
    const NTSTATUS status =
        gen_random(nullptr, buffer.data() + filled, static_cast<ULONG>(chunk), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) {
      char text[48];
      std::snprintf(text, sizeof text, "BCryptGenRandom failed (status 0x%08lx)", static_cast<unsigned long>(status));
      return fail(text);
    }
    filled += chunk;
  }
  return {};
}

}  // namespace win32

Result<void> fill_random(std::span<std::uint8_t> buffer) {
  if (win32::has_process_prng()) return win32::fill_from_process_prng(buffer);
  return win32::fill_from_system_rng(buffer);
}

}  // namespace lindra::bridge
