#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "config/packaging_settings.hpp"

namespace lindra::config {

// The package-kind marker: 27 bytes in the executable's read-only data, this prefix followed by a
// three-letter code. The packaging step (packaging/set-package-kind) finds the prefix in each copy
// of the executable it packs and rewrites the code, so the prefix must occur nowhere else in the
// executable. That tool reads the prefix from the line below: keep it one literal.
inline constexpr std::string_view kPackageKindPrefix = "tarvo-lindra.pkgkind.v1:";
inline constexpr std::size_t kPackageKindCodeSize = 3;
inline constexpr std::size_t kPackageKindMarkerSize = kPackageKindPrefix.size() + kPackageKindCodeSize;
// The code the build writes; it selects no kind until the packaging step replaces it.
inline constexpr std::string_view kUnpackagedCode = "UNK";

// The kind a marker text names: the prefix followed by "DEB", "RPM", "APP", "MSI" or "NSS" (tried
// in that order) answers deb, rpm, appimage, msi or nsis; any other text, including a marker that
// was never rewritten or one of the wrong length, answers none.
std::optional<PackageKind> package_kind_from_marker(std::string_view marker);

// The kind of package this executable was shipped in, read from its own marker.
std::optional<PackageKind> package_kind();

}  // namespace lindra::config
