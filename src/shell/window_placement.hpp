#pragma once

#include <cstdint>
#include <optional>

namespace lindra::shell {

// Physical pixels on the virtual screen.
struct PixelRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// What the window frame adds around the client area, in physical pixels. `top` is the title bar
// together with the top border.
struct FrameExtents {
  std::int32_t left = 0, right = 0, top = 0, bottom = 0;
};

struct SizeRequest {
  double width = 0, height = 0;  // logical pixels
  std::optional<double> min_width, min_height, max_width, max_height;
};

struct Placement {
  std::int32_t inner_width = 0, inner_height = 0;  // physical client size
  std::int32_t outer_width = 0, outer_height = 0;  // physical size with the frame
  std::int32_t outer_x = 0, outer_y = 0;           // physical top-left corner of the frame
  double logical_x = 0, logical_y = 0;             // the same corner in logical pixels
};

// Client size limits in physical pixels; none where the request sets none.
struct SizeLimits {
  std::optional<std::int32_t> min_width, min_height, max_width, max_height;
  friend bool operator==(const SizeLimits&, const SizeLimits&) = default;
};

// The client size: the requested size clamped to the minimum and maximum, in physical pixels
// (logical times scale, rounded to the nearest pixel).
void size_inner(const SizeRequest& request, double scale, Placement& placement);

// The client size limits at a scale. A minimum whose window (with the whole frame) would not fit
// the work area is lowered until it does, so the user can always make the window fit the screen.
// A work area with no room for a client area (none reported) lowers nothing.
SizeLimits size_limits(const SizeRequest& request, double scale, PixelRect work_area, FrameExtents frame);

// Centres a window of the requested size on a monitor's work area. The outer width counts the
// left and right borders, the outer height the title bar and top border only; each half offset is
// computed in 32-bit integers truncated toward zero.
//
// Where the whole window (bottom border included) is larger than the work area, it is made
// smaller on that axis until it fits and is put at the work area's edge, so that its title bar
// and its bottom are on the screen. A window that fits is placed exactly as above.
Placement place_centred(const SizeRequest& request, double scale, PixelRect work_area, FrameExtents frame);

}  // namespace lindra::shell
