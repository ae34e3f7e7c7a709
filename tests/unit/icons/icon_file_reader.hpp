#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

// Readers for the icon files, written for the tests: they report the layout as found, and the
// tests decide what it must be. PNG pixels are decoded by libpng, independently of the build
// step that embeds the window icon.
namespace lindra::icons {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

Result<Bytes> read_file(const std::filesystem::path& path);

struct IcoEntry {
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t colour_count;
  std::uint8_t reserved;
  std::uint16_t planes;
  std::uint16_t bit_count;
  std::uint32_t size;
  std::uint32_t offset;
};

struct IcoFile {
  std::uint16_t reserved;
  std::uint16_t type;
  std::vector<IcoEntry> entries;
};

// Header and directory; fails only if the directory does not fit in the file.
Result<IcoFile> parse_ico(ByteView file);

struct PngChunk {
  std::string type;
  ByteView data;
  bool crc_ok;
};

// Every chunk from the signature to IEND; fails if a chunk is cut short, IEND is missing, or
// bytes follow IEND.
Result<std::vector<PngChunk>> png_chunks(ByteView png);

struct PngHeader {
  std::uint32_t width;
  std::uint32_t height;
  std::uint8_t bit_depth;
  std::uint8_t colour_type;
  std::uint8_t compression;
  std::uint8_t filter;
  std::uint8_t interlace;
};

Result<PngHeader> parse_ihdr(const PngChunk& chunk);

struct RgbaImage {
  std::uint32_t width;
  std::uint32_t height;
  Bytes pixels;  // straight alpha, rows top to bottom
};

Result<RgbaImage> decode_png(ByteView png);

struct IcnsEntry {
  std::string type;
  ByteView data;
};

// Magic, total length and the entries, which must exactly fill the file.
Result<std::vector<IcnsEntry>> parse_icns(ByteView file);

}  // namespace lindra::icons
