/*
 * Checks the lookup that turns a 27-byte marker into a package kind. The first test feeds
 * hand-built markers to package_kind_from_marker, the second follows each known code on to its
 * reported name, and the last inspects the marker held in this binary and the answer package_kind
 * gives from it. The cases build on prefix(), so they follow a change of the prefix text but still
 * depend on its length of 24.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/package_kind.hpp"

// The marker as the executable holds it (defined in package_kind.cpp; C linkage, plain name).
extern "C" const char lindra_package_kind_marker[27];

namespace lindra::config {
namespace {

std::string prefix() { return std::string(kPackageKindPrefix); }

// XOR with 0x20 flips one bit, so the byte at this index is sure to differ while the length stays
// the same. The index must lie inside the text.
std::string with_byte_changed(std::string text, std::size_t at) {
  text[at] = static_cast<char>(text[at] ^ 0x20);
  return text;
}

struct MarkerCase {
  const char* what;
  std::string marker;
  std::optional<PackageKind> kind;
};

TEST(PackageKindQuery, AnswersFromTheWholeMarker) {
  // The shifted-prefix case is 23 + 4 = 27 bytes long, so its length alone cannot reject it. The
  // NUL case passes an explicit length of 3 because a plain literal would stop at the NUL.
  const MarkerCase cases[] = {
      {"deb", prefix() + "DEB", PackageKind::deb},
      {"rpm", prefix() + "RPM", PackageKind::rpm},
      {"appimage", prefix() + "APP", PackageKind::appimage},
      {"msi", prefix() + "MSI", PackageKind::msi},
      {"nsis", prefix() + "NSS", PackageKind::nsis},
      {"never rewritten", prefix() + std::string(kUnpackagedCode), std::nullopt},
      {"code in lower case", prefix() + "deb", std::nullopt},
      {"kind name instead of code", prefix() + "NSI", std::nullopt},
      {"disk images have no code", prefix() + "DMG", std::nullopt},
      {"code with NUL", prefix() + std::string("DE\0", 3), std::nullopt},
      {"one byte short", prefix() + "DE", std::nullopt},
      {"one byte long", prefix() + "DEBX", std::nullopt},
      {"code alone", "DEB", std::nullopt},
      {"prefix alone", prefix(), std::nullopt},
      {"empty", "", std::nullopt},
      {"first prefix byte differs", with_byte_changed(prefix(), 0) + "DEB", std::nullopt},
      {"middle prefix byte differs", with_byte_changed(prefix(), 12) + "MSI", std::nullopt},
      {"last prefix byte differs", with_byte_changed(prefix(), 23) + "NSS", std::nullopt},
      {"prefix shifted by one", prefix().substr(1) + "XDEB", std::nullopt},
      {"right length, all spaces", std::string(27, ' '), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(package_kind_from_marker(c.marker), c.kind);
  }
}

TEST(PackageKindQuery, EveryCodeMapsToItsReportedName) {
  const std::pair<const char*, const char*> codes[] = {
      {"DEB", "deb"}, {"RPM", "rpm"}, {"APP", "appimage"}, {"MSI", "msi"}, {"NSS", "nsis"}};
  for (const auto& [code, name] : codes) {
    const auto kind = package_kind_from_marker(prefix() + code);
    // Stops before an empty optional is dereferenced below.
    ASSERT_TRUE(kind) << code;
    EXPECT_EQ(package_kind_name(*kind), name);
  }
}

TEST(PackageKindMarker, IsThePrefixAndTheUnpackagedCodeUntilPackaged) {
  EXPECT_EQ(kPackageKindPrefix.size(), 24u);
  EXPECT_EQ(kPackageKindMarkerSize, 27u);
  // The explicit length avoids relying on a terminator, for which the 27-byte array reserves no
  // place.
  EXPECT_EQ(std::string(lindra_package_kind_marker, 27), prefix() + std::string(kUnpackagedCode));
  // This test binary is nobody's package.
  EXPECT_EQ(package_kind(), std::nullopt);
}

}  // namespace
}  // namespace lindra::config
