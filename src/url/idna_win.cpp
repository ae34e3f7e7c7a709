// SPDX-License-Identifier: MIT
#include <windows.h>

#include <optional>

#include "url/icu_uts46.hpp"
#include "url/idna_backend.hpp"
#include "url/idna_labels.hpp"

namespace lindra::url {
namespace {

// Windows 10 1903 and later ship ICU as icu.dll in System32, with unversioned export names. It is
// loaded at run time, so the program still starts on systems without it (and imports nothing
// new), and only from System32, so a planted icu.dll beside the program or in the current folder
// is never loaded.
std::optional<IcuIdnaFunctions> load_system_icu() {
  HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return std::nullopt;
  IcuIdnaFunctions functions{};
  // GetProcAddress's FARPROC is cast to the declared signatures (ICU's C API, cdecl: the one x64
  // calling convention).
  functions.open_uts46 = reinterpret_cast<decltype(functions.open_uts46)>(
      reinterpret_cast<void*>(GetProcAddress(module, "uidna_openUTS46")));
  functions.name_to_unicode = reinterpret_cast<decltype(functions.name_to_unicode)>(
      reinterpret_cast<void*>(GetProcAddress(module, "uidna_nameToUnicode")));
  functions.get_version = reinterpret_cast<decltype(functions.get_version)>(
      reinterpret_cast<void*>(GetProcAddress(module, "u_getVersion")));
  if (functions.open_uts46 == nullptr || functions.name_to_unicode == nullptr || functions.get_version == nullptr) {
    FreeLibrary(module);
    return std::nullopt;
  }
  return functions;  // the module stays loaded for the process's lifetime
}

const IcuUts46* system_uts46() {
  static const std::optional<IcuIdnaFunctions> functions = load_system_icu();
  static const std::optional<IcuUts46> uts46 = [&]() -> std::optional<IcuUts46> {
    if (!functions) return std::nullopt;
    auto opened = IcuUts46::open(*functions);
    if (!opened) return std::nullopt;
    return std::move(*opened);
  }();
  return uts46 ? &*uts46 : nullptr;
}

}  // namespace

lindra::Result<std::string> platform_domain_to_ascii(std::string_view domain) {
  if (const IcuUts46* uts46 = system_uts46()) return uts46->domain_to_ascii(domain);
  return labelwise_domain_to_ascii(domain);
}

IdnaLibrary platform_idna_library() {
  if (const IcuUts46* uts46 = system_uts46()) return {true, "icu.dll (" + uts46->describe() + ")"};
  return {false, "IdnToAscii (no icu.dll)"};
}

}  // namespace lindra::url
