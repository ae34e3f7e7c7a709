#include "shell/window_placement.hpp"

#include <algorithm>
#include <cmath>

namespace lindra::shell {
namespace {

double clamp_to(double value, std::optional<double> low, std::optional<double> high) {
  if (high) value = std::min(value, *high);
  if (low) value = std::max(value, *low);  // the minimum wins over a smaller maximum
  return value;
}

std::int32_t to_physical(double logical, double scale) {
  return static_cast<std::int32_t>(std::lround(logical * scale));
}

}  // namespace

void size_inner(const SizeRequest& request, double scale, Placement& placement) {
  placement.inner_width = to_physical(clamp_to(request.width, request.min_width, request.max_width), scale);
  placement.inner_height = to_physical(clamp_to(request.height, request.min_height, request.max_height), scale);
}

Placement place_centred(const SizeRequest& request, double scale, PixelRect work_area, FrameExtents frame) {
  Placement placement;
  size_inner(request, scale, placement);
  placement.outer_width = placement.inner_width + frame.left + frame.right;
  placement.outer_height = placement.inner_height + frame.top;
  // Integer division truncates toward zero, also for negative differences.
  placement.outer_x = work_area.x + (work_area.width - placement.outer_width) / 2;
  placement.outer_y = work_area.y + (work_area.height - placement.outer_height) / 2;
  placement.logical_x = placement.outer_x / scale;
  placement.logical_y = placement.outer_y / scale;
  return placement;
}

}  // namespace lindra::shell
