#include "shell/win32/window_icon.hpp"

#include <vector>

#include "base/win32/error.hpp"

namespace lindra::shell::win32 {
namespace {

struct BitmapDeleter {
  void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using unique_bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

}  // namespace

Result<unique_icon> make_icon(const config::WindowIcon& image) {
  const std::size_t expected = std::size_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0 || image.pixels.size() != expected || image.width > 4096 ||
      image.height > 4096) {
    return fail("window icon must be a non-empty RGBA image of width * height * 4 bytes (got " +
                std::to_string(image.width) + "x" + std::to_string(image.height) + ", " +
                std::to_string(image.pixels.size()) + " bytes)");
  }
  const auto width = static_cast<LONG>(image.width);
  const auto height = static_cast<LONG>(image.height);

  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = width;
  header.bV5Height = -height;  // rows top to bottom, as the image keeps them
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;

  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  unique_bitmap colour(CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
  ReleaseDC(nullptr, screen);
  if (!colour || bits == nullptr) return fail("cannot create the icon bitmap: " + base::win32::last_error_message());

  // Icons keep straight alpha in BGRA order; only the channel order changes.
  auto* out = static_cast<std::uint8_t*>(bits);
  const std::uint8_t* in = image.pixels.data();
  for (std::size_t i = 0; i < expected; i += 4) {
    out[i + 0] = in[i + 2];
    out[i + 1] = in[i + 1];
    out[i + 2] = in[i + 0];
    out[i + 3] = in[i + 3];
  }
  GdiFlush();

  // With an alpha channel in the colour bitmap the mask plays no part, but one must be given; an
  // all-zero mask (rows padded to 16 bits) is the fully opaque one.
  const std::vector<std::uint8_t> zero_mask(static_cast<std::size_t>((width + 15) / 16 * 2) * image.height, 0);
  unique_bitmap mask(CreateBitmap(width, height, 1, 1, zero_mask.data()));
  if (!mask) return fail("cannot create the icon mask: " + base::win32::last_error_message());

  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour.get();
  info.hbmMask = mask.get();
  unique_icon icon(CreateIconIndirect(&info));  // copies both bitmaps
  if (!icon) return fail("cannot create the window icon: " + base::win32::last_error_message());
  return icon;
}

}  // namespace lindra::shell::win32
