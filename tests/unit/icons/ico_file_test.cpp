/*
 * Verifies icon.ico from the outside in: header, directory, placement of the images, then the PNG
 * inside each entry. The fixture reads and parses the file afresh for each test, keeping the raw
 * bytes beside the parsed directory because entries hold only offsets and sizes into them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "icon_checks.hpp"

namespace lindra::icons {
namespace {

// The order matters: Windows shows the first image in places that take whatever comes first.
constexpr std::array<std::uint32_t, 6> kIcoSizes = {32, 16, 24, 48, 64, 256};

class IcoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so the tests can use both members
    // without checking them again.
    auto bytes = read_file(icons_dir() / "icon.ico");
    ASSERT_TRUE(bytes) << bytes.error().message;
    m_bytes = std::move(*bytes);
    auto ico = parse_ico(m_bytes);
    ASSERT_TRUE(ico) << ico.error().message;
    m_ico = std::move(*ico);
  }

  Bytes m_bytes;
  IcoFile m_ico;
};

TEST_F(IcoFileTest, HeaderNamesAnIconWithSixImages) {
  EXPECT_EQ(m_ico.reserved, 0);
  EXPECT_EQ(m_ico.type, 1);
  EXPECT_EQ(m_ico.entries.size(), kIcoSizes.size());
}

TEST_F(IcoFileTest, DirectoryListsEachSizeInOrderAs32BitImages) {
  ASSERT_EQ(m_ico.entries.size(), kIcoSizes.size());
  for (std::size_t i = 0; i < kIcoSizes.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const IcoEntry& entry = m_ico.entries[i];
    // The directory stores each dimension in one byte, which cannot hold 256; the format writes 0
    // for it. The other sizes are stored as they are.
    const std::uint32_t stored = kIcoSizes[i] == 256 ? 0 : kIcoSizes[i];
    EXPECT_EQ(entry.width, stored);
    EXPECT_EQ(entry.height, stored);
    EXPECT_EQ(entry.colour_count, 0);
    EXPECT_EQ(entry.reserved, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bit_count, 32);
  }
}

TEST_F(IcoFileTest, ImagesLieInsideTheFileWithoutOverlapping) {
  std::vector<IcoEntry> by_offset = m_ico.entries;
  // Images may be stored in another order than the directory lists them, so the overlap check
  // walks them by offset.
  std::ranges::sort(by_offset, {}, &IcoEntry::offset);
  // The first image may start only after the 6-byte header and the 16-byte entries: 6 + 16 * 6 =
  // 102 for six images. Gaps between images are accepted.
  std::uint64_t end_of_previous = 6 + 16 * m_ico.entries.size();
  for (const IcoEntry& entry : by_offset) {
    EXPECT_GE(entry.offset, end_of_previous) << "image at " << entry.offset;
    EXPECT_GT(entry.size, 0u);
    // Widened to 64 bits because two 32-bit values can wrap when added.
    end_of_previous = std::uint64_t{entry.offset} + entry.size;
    EXPECT_LE(end_of_previous, m_bytes.size()) << "image at " << entry.offset;
  }
}

TEST_F(IcoFileTest, EachImageIsAMinimalPngOfItsListedSize) {
  ASSERT_EQ(m_ico.entries.size(), kIcoSizes.size());
  for (std::size_t i = 0; i < kIcoSizes.size(); ++i) {
    const IcoEntry& entry = m_ico.entries[i];
    // Must come before subspan, whose behaviour is undefined for a range outside the buffer.
    ASSERT_LE(std::uint64_t{entry.offset} + entry.size, m_bytes.size());
    // png_chunks insists that IEND ends exactly at the entry's end, so the recorded byte size
    // is the PNG's own length.
    const std::string what = "image " + std::to_string(i) + ", " + std::to_string(kIcoSizes[i]);
    const ByteView image = ByteView(m_bytes).subspan(entry.offset, entry.size);
    expect_minimal_badge_png(image, kIcoSizes[i], what);
  }
}

}  // namespace
}  // namespace lindra::icons
