/*
 * Parses ICO, PNG and ICNS containers from bytes in memory and decodes PNG pixels through libpng.
 * Each parser checks the remaining length before it reads, and reports a failure as an error
 * result. PNG chunks and ICNS entries are views into the caller's buffer, so that buffer must
 * outlive them; decoded images own their pixels.
 */
#include "icon_file_reader.hpp"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace lindra::icons {
namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// ICO fields are little-endian: bytes 20 00 in hex give 32. Like the helpers below, this does no
// bounds check, so callers test the size first.
std::uint16_t le16(ByteView b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::uint32_t le32(ByteView b, std::size_t at) {
  // Each byte is widened before the shift; otherwise it would be promoted to int, and a high byte
  // moved by 24 could reach the sign bit.
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint32_t be32(ByteView b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

std::string four_cc(ByteView b, std::size_t at) {
  return {reinterpret_cast<const char*>(b.data() + at), 4};
}

}  // namespace

Result<Bytes> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return fail("cannot open " + path.string());
  }
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    return fail("cannot read " + path.string());
  }
  return bytes;
}

Result<IcoFile> parse_ico(ByteView file) {
  if (file.size() < 6) {
    return fail("icon file shorter than its header");
  }
  IcoFile ico{le16(file, 0), le16(file, 2), {}};
  const std::size_t count = le16(file, 4);
  // The count is at most 65535, so this sum stays far from overflow. Six entries need 102 bytes.
  if (file.size() < 6 + 16 * count) {
    return fail("icon directory runs past the end of the file");
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 16 * i;
    ico.entries.push_back({file[at], file[at + 1], file[at + 2], file[at + 3], le16(file, at + 4),
                           le16(file, at + 6), le32(file, at + 8), le32(file, at + 12)});
  }
  return ico;
}

// Walks the chunks by their length fields. A bad CRC is recorded in the chunk rather than ending
// the walk, so the caller decides what it means.
Result<std::vector<PngChunk>> png_chunks(ByteView png) {
  if (png.size() < 8 || !std::ranges::equal(kPngSignature, png.first(8))) {
    return fail("no PNG signature");
  }
  std::vector<PngChunk> chunks;
  std::size_t at = 8;
  while (chunks.empty() || chunks.back().type != "IEND") {
    // A chunk takes at least 12 bytes: length, type and CRC at 4 each. The position never passes
    // the end, so the subtraction cannot wrap.
    if (png.size() - at < 12) {
      return fail("PNG ends before IEND");
    }
    const std::size_t length = be32(png, at);
    if (png.size() - at - 12 < length) {
      return fail("PNG chunk " + four_cc(png, at + 4) + " runs past the end");
    }
    // The CRC covers type and data but not the length field. For a 13-byte IHDR at 8, that is 17
    // bytes from 12, with the CRC at 29 and the next chunk at 33.
    const ByteView type_and_data = png.subspan(at + 4, 4 + length);
    const auto crc = crc32(0, type_and_data.data(), static_cast<uInt>(type_and_data.size()));
    const bool crc_ok = crc == be32(png, at + 8 + length);
    chunks.push_back({four_cc(png, at + 4), png.subspan(at + 8, length), crc_ok});
    at += 12 + length;
  }
  if (at != png.size()) {
    return fail(std::to_string(png.size() - at) + " bytes follow IEND");
  }
  return chunks;
}

Result<PngHeader> parse_ihdr(const PngChunk& chunk) {
  if (chunk.type != "IHDR" || chunk.data.size() != 13) {
    return fail("not a 13-byte IHDR chunk");
  }
  const ByteView d = chunk.data;
  return PngHeader{be32(d, 0), be32(d, 4), d[8], d[9], d[10], d[11], d[12]};
}

Result<RgbaImage> decode_png(ByteView png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    return fail(std::string("libpng: ") + image.message);
  }
  // 8-bit sRGB in and out: libpng hands the stored samples over unchanged, alpha not premultiplied.
  image.format = PNG_FORMAT_RGBA;
  // The buffer size depends on the format, so the format must be set first. At four bytes a pixel,
  // a 32 by 32 image takes 4096 bytes.
  RgbaImage out{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
  if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
    return fail(std::string("libpng: ") + image.message);
  }
  return out;
}

Result<std::vector<IcnsEntry>> parse_icns(ByteView file) {
  if (file.size() < 8 || four_cc(file, 0) != "icns") {
    return fail("no icns magic");
  }
  if (be32(file, 4) != file.size()) {
    return fail("icns header says " + std::to_string(be32(file, 4)) + " bytes, file has " +
                std::to_string(file.size()));
  }
  std::vector<IcnsEntry> entries;
  std::size_t at = 8;
  while (at < file.size()) {
    if (file.size() - at < 8) {
      return fail("icns entry header cut short");
    }
    const std::size_t length = be32(file, at + 4);
    // An entry's length includes its own 8-byte header. A smaller value would wrap the data size
    // below, and zero would keep the loop from advancing.
    if (length < 8 || length > file.size() - at) {
      return fail("icns entry " + four_cc(file, at) + " has bad length " + std::to_string(length));
    }
    entries.push_back({four_cc(file, at), file.subspan(at + 8, length - 8)});
    at += length;
  }
  return entries;
}

}  // namespace lindra::icons
