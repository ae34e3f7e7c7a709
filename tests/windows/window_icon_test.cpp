/*
 * Turns images into icons with make_icon and checks the result through GDI. One test reads an
 * icon's colour bitmap back and compares it with the source byte by byte, allowing for the swap
 * between RGBA and BGRA. The other passes widths and heights that disagree with the number of
 * bytes and expects a refusal.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <vector>

#include "config/window_icon.hpp"
#include "shell/win32/window_icon.hpp"

namespace lindra::shell::win32 {
namespace {

// The colour bitmap of an icon, as 32-bit BGRA rows top to bottom.
std::vector<std::uint8_t> read_colour(HICON icon, int width, int height) {
  ICONINFO info{};
  // GetIconInfo hands out new copies of both bitmaps, which the caller owns; hence the two
  // DeleteObject calls below.
  EXPECT_TRUE(GetIconInfo(icon, &info));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  // A negative height asks for rows from top to bottom; a positive one would deliver the last row
  // first.
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(height), pixels.data(), &format, DIB_RGB_COLORS),
            height);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return pixels;
}

TEST(WindowIcon, KeepsEveryPixelWithStraightAlphaInBgraOrder) {
  const config::WindowIcon& image = config::default_window_icon();
  auto icon = make_icon(image);
  ASSERT_TRUE(icon) << icon.error().message;
  const auto pixels = read_colour(icon->get(), 32, 32);
  ASSERT_EQ(pixels.size(), image.pixels.size());
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    // Red and blue trade places: the icon's byte 0 is blue, which the source keeps at byte 2.
    // Green and alpha stay where they are.
    ASSERT_EQ(pixels[i + 0], image.pixels[i + 2]) << "pixel " << i / 4;
    ASSERT_EQ(pixels[i + 1], image.pixels[i + 1]) << "pixel " << i / 4;
    ASSERT_EQ(pixels[i + 2], image.pixels[i + 0]) << "pixel " << i / 4;
    ASSERT_EQ(pixels[i + 3], image.pixels[i + 3]) << "pixel " << i / 4;
  }
}

TEST(WindowIcon, RefusesImagesWhoseSizeDoesNotMatchTheirBytes) {
  static const std::array<std::uint8_t, 16> bytes{};
  // The 16 bytes make four pixels, while 4x4 needs 64 bytes and 1x1 needs 4.
  const struct {
    const char* name;
    config::WindowIcon image;
  } cases[] = {
      {"no width", {bytes, 0, 4}},
      {"no height", {bytes, 4, 0}},
      {"too few bytes", {bytes, 4, 4}},
      {"too many bytes", {bytes, 1, 1}},
      {"empty", {{}, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(make_icon(c.image)) << c.name;
  }
  EXPECT_TRUE(make_icon({bytes, 2, 2})) << "a 2x2 image has 16 bytes";
}

}  // namespace
}  // namespace lindra::shell::win32
