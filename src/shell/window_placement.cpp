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

std::optional<std::int32_t> to_physical(std::optional<double> logical, double scale) {
  if (!logical) return std::nullopt;
  return to_physical(*logical, scale);
}

// The largest client size whose whole window fits the work area; none when there is no room.
struct Room {
  std::optional<std::int32_t> width, height;
};

Room room_on(PixelRect work_area, FrameExtents frame) {
  Room room;
  const std::int32_t width = work_area.width - frame.left - frame.right;
  const std::int32_t height = work_area.height - frame.top - frame.bottom;
  if (width > 0) room.width = width;
  if (height > 0) room.height = height;
  return room;
}

// Lowers `size` to `room`; true when it did.
bool cap(std::int32_t& size, std::optional<std::int32_t> room) {
  if (!room || size <= *room) return false;
  size = *room;
  return true;
}

}  // namespace

void size_inner(const SizeRequest& request, double scale, Placement& placement) {
  placement.inner_width = to_physical(clamp_to(request.width, request.min_width, request.max_width), scale);
  placement.inner_height = to_physical(clamp_to(request.height, request.min_height, request.max_height), scale);
}

SizeLimits size_limits(const SizeRequest& request, double scale, PixelRect work_area, FrameExtents frame) {
  SizeLimits limits{to_physical(request.min_width, scale), to_physical(request.min_height, scale),
                    to_physical(request.max_width, scale), to_physical(request.max_height, scale)};
  const Room room = room_on(work_area, frame);
  if (limits.min_width) cap(*limits.min_width, room.width);
  if (limits.min_height) cap(*limits.min_height, room.height);
  return limits;
}

Placement place_centred(const SizeRequest& request, double scale, PixelRect work_area, FrameExtents frame) {
  Placement placement;
  size_inner(request, scale, placement);
  const Room room = room_on(work_area, frame);
  const bool narrowed = cap(placement.inner_width, room.width);
  const bool lowered = cap(placement.inner_height, room.height);
  placement.outer_width = placement.inner_width + frame.left + frame.right;
  placement.outer_height = placement.inner_height + frame.top;
  // Integer division truncates toward zero, also for negative differences.
  placement.outer_x = work_area.x + (work_area.width - placement.outer_width) / 2;
  placement.outer_y = work_area.y + (work_area.height - placement.outer_height) / 2;
  // A window made to fit fills its axis of the work area, so its frame starts at the edge. (The
  // centring, which does not count the bottom border, would push half of it off the bottom.)
  if (narrowed) placement.outer_x = work_area.x;
  if (lowered) placement.outer_y = work_area.y;
  placement.logical_x = placement.outer_x / scale;
  placement.logical_y = placement.outer_y / scale;
  return placement;
}

}  // namespace lindra::shell
