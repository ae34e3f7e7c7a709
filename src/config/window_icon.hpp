#pragma once

#include <cstdint>
#include <span>

namespace lindra::config {

// Pixels for the native window's icon: RGBA, straight (not premultiplied) alpha, rows top to
// bottom, width * height * 4 bytes. The span views read-only data with static storage, so a
// WindowIcon is cheap to pass around and the pixels are never copied.
struct WindowIcon {
  std::span<const std::uint8_t> pixels;
  std::uint32_t width;
  std::uint32_t height;
};

// The 32x32 window icon: the first image of icons/icon.ico, decoded when the program is built.
const WindowIcon& default_window_icon();

}  // namespace lindra::config
