#include <gtest/gtest.h>

#include "shell/window_placement.hpp"

namespace lindra::shell {
namespace {

const SizeRequest kMain{1440, 920, 1180, 780, std::nullopt, std::nullopt};

struct Case {
  const char* name;
  SizeRequest size;
  double scale;
  PixelRect work;
  FrameExtents frame;
  Placement expected;
};

TEST(WindowPlacement, CentresOnTheWorkArea) {
  const Case cases[] = {
      {"scale 1", kMain, 1.0, {0, 0, 1920, 1040}, {1, 1, 30, 1}, {1440, 920, 1442, 950, 239, 45, 239, 45}},
      // The bottom border is not part of the outer height; odd remainders truncate.
      {"scale 1.25", kMain, 1.25, {0, 0, 2560, 1400}, {8, 8, 31, 8}, {1800, 1150, 1816, 1181, 372, 109, 297.6, 87.2}},
      {"scale 1.5, no frame", kMain, 1.5, {0, 0, 2880, 1680}, {}, {2160, 1380, 2160, 1380, 360, 150, 240, 100}},
      {"scale 2", kMain, 2.0, {0, 0, 3840, 2080}, {2, 2, 60, 2}, {2880, 1840, 2884, 1900, 478, 90, 239, 45}},
      // Larger than the work area: the window keeps its size and overhangs both edges equally.
      {"small work area", kMain, 1.0, {0, 0, 1280, 720}, {1, 1, 30, 1}, {1440, 920, 1442, 950, -81, -115, -81, -115}},
      // Negative odd differences truncate toward zero, not toward negative infinity.
      {"small odd work area", kMain, 1.0, {0, 0, 1281, 721}, {1, 1, 30, 1}, {1440, 920, 1442, 950, -80, -114, -80, -114}},
      {"work area off the origin", kMain, 1.0, {1920, 24, 1600, 876}, {1, 1, 30, 1},
       {1440, 920, 1442, 950, 1999, -13, 1999, -13}},
      {"below the minimum", {1000, 700, 1180, 780, std::nullopt, std::nullopt}, 1.0, {0, 0, 1920, 1080}, {},
       {1180, 780, 1180, 780, 370, 150, 370, 150}},
      {"minimum rounds at fractional scale", {100, 100, 1181, 781, std::nullopt, std::nullopt}, 1.25,
       {0, 0, 2000, 1000}, {}, {1476, 976, 1476, 976, 262, 12, 209.6, 9.6}},
      {"above the maximum", {3000, 3000, std::nullopt, std::nullopt, 1000, 800}, 1.0, {0, 0, 1920, 1080}, {},
       {1000, 800, 1000, 800, 460, 140, 460, 140}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Placement p = place_centred(c.size, c.scale, c.work, c.frame);
    EXPECT_EQ(p.inner_width, c.expected.inner_width);
    EXPECT_EQ(p.inner_height, c.expected.inner_height);
    EXPECT_EQ(p.outer_width, c.expected.outer_width);
    EXPECT_EQ(p.outer_height, c.expected.outer_height);
    EXPECT_EQ(p.outer_x, c.expected.outer_x);
    EXPECT_EQ(p.outer_y, c.expected.outer_y);
    EXPECT_DOUBLE_EQ(p.logical_x, c.expected.logical_x);
    EXPECT_DOUBLE_EQ(p.logical_y, c.expected.logical_y);
  }
}

}  // namespace
}  // namespace lindra::shell
