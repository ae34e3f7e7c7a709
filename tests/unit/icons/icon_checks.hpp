#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "icon_file_reader.hpp"

namespace lindra::icons {

inline std::filesystem::path icons_dir() { return LINDRA_ICONS_DIR; }

// Checks shared by every PNG the packages carry: exactly IHDR, one IDAT and IEND with good CRCs,
// 8-bit RGBA without interlace, the given size; decoded, its corners are transparent and its
// centre is opaque (the badge is a disc on a clear square). Returns the decoded image.
inline RgbaImage expect_minimal_badge_png(ByteView png, std::uint32_t size,
                                          const std::string& what) {
  SCOPED_TRACE(what);
  const auto chunks = png_chunks(png);
  if (!chunks) {
    ADD_FAILURE() << chunks.error().message;
    return {};
  }
  std::string layout;
  for (const auto& chunk : *chunks) {
    layout += chunk.type + " ";
    EXPECT_TRUE(chunk.crc_ok) << chunk.type << " CRC";
  }
  EXPECT_EQ(layout, "IHDR IDAT IEND ");

  const auto header = parse_ihdr(chunks->front());
  if (!header) {
    ADD_FAILURE() << header.error().message;
    return {};
  }
  EXPECT_EQ(header->width, size);
  EXPECT_EQ(header->height, size);
  EXPECT_EQ(header->bit_depth, 8);
  EXPECT_EQ(header->colour_type, 6);
  EXPECT_EQ(header->compression, 0);
  EXPECT_EQ(header->filter, 0);
  EXPECT_EQ(header->interlace, 0);

  auto image = decode_png(png);
  if (!image) {
    ADD_FAILURE() << image.error().message;
    return {};
  }
  EXPECT_EQ(image->width, size);
  EXPECT_EQ(image->height, size);
  if (image->pixels.size() != std::size_t{size} * size * 4) {
    ADD_FAILURE() << "decoded " << image->pixels.size() << " bytes";
    return *image;
  }
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const auto at = (std::size_t{y} * size + x) * 4;
    return std::vector<int>(image->pixels.begin() + static_cast<std::ptrdiff_t>(at),
                            image->pixels.begin() + static_cast<std::ptrdiff_t>(at + 4));
  };
  const std::vector<int> clear{0, 0, 0, 0};
  EXPECT_EQ(pixel(0, 0), clear);
  EXPECT_EQ(pixel(size - 1, 0), clear);
  EXPECT_EQ(pixel(0, size - 1), clear);
  EXPECT_EQ(pixel(size - 1, size - 1), clear);
  EXPECT_EQ(pixel(size / 2, size / 2)[3], 255);
  return *image;
}

}  // namespace lindra::icons
