#include "config/package_kind.hpp"

#include <array>
#include <utility>

namespace lindra::config {
namespace {

using Marker = std::array<char, kPackageKindMarkerSize>;

constexpr Marker marker_with_code(std::string_view code) {
  Marker marker{};
  for (std::size_t i = 0; i < kPackageKindPrefix.size(); ++i) marker[i] = kPackageKindPrefix[i];
  for (std::size_t i = 0; i < kPackageKindCodeSize; ++i) marker[kPackageKindPrefix.size() + i] = code[i];
  return marker;
}

}  // namespace
}  // namespace lindra::config

// The marker itself, in read-only data. C linkage gives it a plain symbol name, which the packaged
// executables name to the linker so that it is kept even before any code path asks for the kind.
// It stays at global scope: declared inside a namespace, GCC also writes its value into the debug
// information, and the prefix would then occur twice in an executable built with -g.
extern "C" [[gnu::used]] const lindra::config::Marker lindra_package_kind_marker =
    lindra::config::marker_with_code(lindra::config::kUnpackagedCode);

namespace lindra::config {
namespace {

// The query compares against the prefix too, but a second plain copy of it would give the
// packaging step two places to rewrite. So this copy holds every bit inverted, and is read
// through volatile so that the compiler cannot fold it back into the plain text.
using PrefixBytes = std::array<unsigned char, kPackageKindPrefix.size()>;

constexpr PrefixBytes inverted_prefix() {
  PrefixBytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(~static_cast<unsigned char>(kPackageKindPrefix[i]));
  }
  return bytes;
}

constexpr PrefixBytes kInvertedPrefix = inverted_prefix();

bool has_prefix(std::string_view marker) {
  const volatile unsigned char* inverted = kInvertedPrefix.data();
  for (std::size_t i = 0; i < kInvertedPrefix.size(); ++i) {
    const auto byte = static_cast<unsigned char>(marker[i]);
    if (static_cast<unsigned char>(~byte) != inverted[i]) return false;
  }
  return true;
}

constexpr std::array<std::pair<std::string_view, PackageKind>, 5> kCodes{{
    {"DEB", PackageKind::deb},
    {"RPM", PackageKind::rpm},
    {"APP", PackageKind::appimage},
    {"MSI", PackageKind::msi},
    {"NSS", PackageKind::nsis},
}};

}  // namespace

std::optional<PackageKind> package_kind_from_marker(std::string_view marker) {
  if (marker.size() != kPackageKindMarkerSize || !has_prefix(marker)) return std::nullopt;
  const auto code = marker.substr(kPackageKindPrefix.size());
  for (const auto& [candidate, kind] : kCodes) {
    if (code == candidate) return kind;
  }
  return std::nullopt;
}

std::optional<PackageKind> package_kind() {
  // The packaging step rewrites these bytes after linking, so the compiler must not answer from
  // the value it sees here: every byte is read from memory.
  const volatile char* stored = lindra_package_kind_marker.data();
  Marker copy{};
  for (std::size_t i = 0; i < copy.size(); ++i) copy[i] = stored[i];
  return package_kind_from_marker(std::string_view(copy.data(), copy.size()));
}

}  // namespace lindra::config
