/*
 * Checks the loose PNG files and the ICNS bundle that go into packages. Both tests read a file,
 * work out the pixel size it should have, and leave the image checks to expect_minimal_badge_png.
 * For the PNG files the size comes from a fixed table, for ICNS entries from their four-character
 * type.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "icon_checks.hpp"

namespace lindra::icons {
namespace {

struct PngFileCase {
  const char* name;
  std::uint32_t size;
};

constexpr std::array<PngFileCase, 3> kPngFiles = {{
    {"32x32.png", 32},
    {"128x128.png", 128},
    {"128x128@2x.png", 256},
}};

TEST(PackagingPngTest, EachFileIsAMinimalPngOfTheSizeInItsName) {
  for (const auto& file : kPngFiles) {
    const auto bytes = read_file(icons_dir() / file.name);
    ASSERT_TRUE(bytes) << bytes.error().message;
    // Failures inside the helper are not fatal, so one bad image does not hide the results for the
    // next.
    expect_minimal_badge_png(*bytes, file.size, file.name);
  }
}

// Pixel size of each icns type that holds PNG data; the @2x types hold twice their point size.
const std::map<std::string, std::uint32_t> kIcnsPngTypes = {
    {"icp4", 16},  {"icp5", 32},  {"icp6", 64},  {"ic07", 128}, {"ic08", 256},
    {"ic09", 512}, {"ic10", 1024}, {"ic11", 32}, {"ic12", 64},  {"ic13", 256}, {"ic14", 512},
};

TEST(PackagingIcnsTest, EntriesFillTheFileAndEachIsAPngOfItsTypesSize) {
  const auto bytes = read_file(icons_dir() / "icon.icns");
  ASSERT_TRUE(bytes) << bytes.error().message;
  // The entries point into bytes, which must stay alive until the loop ends.
  const auto entries = parse_icns(*bytes);
  ASSERT_TRUE(entries) << entries.error().message;

  std::set<std::string> seen;
  for (const auto& entry : *entries) {
    EXPECT_TRUE(seen.insert(entry.type).second) << entry.type << " appears twice";
    const auto size = kIcnsPngTypes.find(entry.type);
    if (size == kIcnsPngTypes.end()) {
      ADD_FAILURE() << "unexpected icns entry type '" << entry.type << "'";
      // Without a known size there is nothing to compare against, so the entry is reported and the
      // rest are still checked.
      continue;
    }
    expect_minimal_badge_png(entry.data, size->second, "icns " + entry.type);
  }
  // The sizes a desktop asks for most must be there.
  for (const char* type : {"icp4", "icp5", "ic07", "ic08"}) {
    EXPECT_TRUE(seen.contains(type)) << type << " missing";
  }
}

}  // namespace
}  // namespace lindra::icons
