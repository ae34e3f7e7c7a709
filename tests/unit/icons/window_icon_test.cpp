/*
 * Compares the window icon supplied by the config code with icon.ico. The reference pixels come
 * from the first image of that file, decoded through libpng, so the two are obtained by separate
 * routes. The remaining tests check the icon's size and a few pixels without needing the file.
 */
#include "config/window_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "icon_checks.hpp"

namespace lindra::icons {
namespace {

Result<RgbaImage> first_ico_image() {
  auto bytes = read_file(icons_dir() / "icon.ico");
  if (!bytes) {
    return std::unexpected(bytes.error());
  }
  auto ico = parse_ico(*bytes);
  if (!ico) {
    return std::unexpected(ico.error());
  }
  if (ico->entries.empty()) {
    return fail("icon.ico has no images");
  }
  const IcoEntry& first = ico->entries.front();
  if (std::uint64_t{first.offset} + first.size > bytes->size()) {
    return fail("first image lies outside icon.ico");
  }
  // The decoded image owns its pixels, so it remains valid after the file bytes are released on
  // return.
  return decode_png(ByteView(*bytes).subspan(first.offset, first.size));
}

TEST(WindowIconTest, IsThe32PixelSquareRgbaImage) {
  const config::WindowIcon& icon = config::default_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  EXPECT_EQ(icon.pixels.size(), 32u * 32u * 4u);
}

TEST(WindowIconTest, MatchesTheFirstIcoImageDecodedByLibpng) {
  const auto expected = first_ico_image();
  ASSERT_TRUE(expected) << expected.error().message;
  const config::WindowIcon& icon = config::default_window_icon();
  ASSERT_EQ(expected->width, icon.width);
  ASSERT_EQ(expected->height, icon.height);
  ASSERT_EQ(expected->pixels.size(), icon.pixels.size());
  // With equal sizes asserted above, reaching the end of one range means that all bytes match. The
  // message dereferences both iterators, but it is evaluated only on a mismatch, when neither is
  // at its end.
  const auto [ours, theirs] = std::ranges::mismatch(icon.pixels, expected->pixels);
  EXPECT_TRUE(ours == icon.pixels.end())
      << "first difference at byte " << (ours - icon.pixels.begin()) << ": embedded " << int{*ours}
      << ", libpng " << int{*theirs};
}

TEST(WindowIconTest, CornersAreClearAndTheCentreIsOpaque) {
  const auto pixels = config::default_window_icon().pixels;
  ASSERT_EQ(pixels.size(), 4096u);
  // Byte offsets of the four corners in rows of 128 bytes: 0, 124, 3968 and 4092.
  for (const std::size_t corner : {0u, 31u * 4u, 31u * 32u * 4u, 4092u}) {
    EXPECT_TRUE(std::ranges::all_of(pixels.subspan(corner, 4), [](auto v) { return v == 0; }))
        << "corner pixel at byte " << corner;
  }
  // Pixel (16, 16): bytes 2112..2115.
  EXPECT_EQ(pixels[2115], 255);
}

}  // namespace
}  // namespace lindra::icons
