#include <gtest/gtest.h>

#include "shell/window_placement.hpp"

namespace lindra::shell {
namespace {

const SizeRequest kMain{1440, 920, 1180, 780, std::nullopt, std::nullopt};
// The frame of a standard overlapped window on Windows 10 at 96 and 144 DPI.
constexpr FrameExtents kFrame96{8, 8, 31, 8};
constexpr FrameExtents kFrame144{11, 11, 45, 11};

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
      // Larger than the work area: made to fit it, frame and all, and put at its edges.
      {"small work area", kMain, 1.0, {0, 0, 1280, 720}, {1, 1, 30, 1}, {1278, 689, 1280, 719, 0, 0, 0, 0}},
      {"small odd work area", kMain, 1.0, {0, 0, 1281, 721}, {1, 1, 30, 1}, {1279, 690, 1281, 720, 0, 0, 0, 0}},
      // Too low only: the width and its centring stay.
      {"work area off the origin", kMain, 1.0, {1920, 24, 1600, 876}, {1, 1, 30, 1},
       {1440, 845, 1442, 875, 1999, 24, 1999, 24}},
      {"below the minimum", {1000, 700, 1180, 780, std::nullopt, std::nullopt}, 1.0, {0, 0, 1920, 1080}, {},
       {1180, 780, 1180, 780, 370, 150, 370, 150}},
      {"minimum rounds at fractional scale", {100, 100, 1181, 781, std::nullopt, std::nullopt}, 1.25,
       {0, 0, 2000, 1000}, {}, {1476, 976, 1476, 976, 262, 12, 209.6, 9.6}},
      {"above the maximum", {3000, 3000, std::nullopt, std::nullopt, 1000, 800}, 1.0, {0, 0, 1920, 1080}, {},
       {1000, 800, 1000, 800, 460, 140, 460, 140}},
      // A work area the system did not report caps nothing: the window overhangs, and negative odd
      // differences truncate toward zero, not toward negative infinity.
      {"no work area", kMain, 1.0, {0, 0, 0, 0}, {1, 2, 30, 1}, {1440, 920, 1443, 950, -721, -475, -721, -475}},
      // Common small screens. 1366x768 with a 40-pixel taskbar:
      {"1366x768", kMain, 1.0, {0, 0, 1366, 728}, kFrame96, {1350, 689, 1366, 720, 0, 0, 0, 0}},
      {"1366x768, taskbar at the top", kMain, 1.0, {0, 40, 1366, 728}, kFrame96, {1350, 689, 1366, 720, 0, 40, 0, 40}},
      // 1920x1080 at 150 % (a 48-pixel taskbar): 2160x1380 physical does not fit either way.
      {"1920x1080 at 150 %", kMain, 1.5, {0, 0, 1920, 1032}, kFrame144, {1898, 976, 1920, 1021, 0, 0, 0, 0}},
      {"1920x1080 at 125 %", kMain, 1.25, {0, 0, 1920, 1040}, {10, 10, 38, 10},
       {1800, 992, 1820, 1030, 50, 0, 40, 0}},
      {"too narrow only", kMain, 1.0, {0, 0, 1400, 1000}, kFrame96, {1384, 920, 1400, 951, 0, 24, 0, 24}},
      // The whole window fits to the pixel: placed as ever, although the centring, which leaves the
      // bottom border out, lets that border reach 4 pixels below the work area.
      {"fits exactly", kMain, 1.0, {0, 0, 1456, 959}, kFrame96, {1440, 920, 1456, 951, 0, 4, 0, 4}},
      {"one pixel too low", kMain, 1.0, {0, 0, 1456, 958}, kFrame96, {1440, 919, 1456, 950, 0, 0, 0, 0}},
      // A maximum below the work area's room is kept; only the room lowers the size further.
      {"maximum and small work area", {1440, 920, 1180, 780, 1300, 700}, 1.0, {0, 0, 1366, 728}, kFrame96,
       {1300, 689, 1316, 720, 25, 0, 25, 0}},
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

    // Whatever the work area, the user can resize the window to the size it opened at.
    const SizeLimits limits = size_limits(c.size, c.scale, c.work, c.frame);
    if (limits.min_width) {
      EXPECT_LE(*limits.min_width, p.inner_width);
    }
    if (limits.min_height) {
      EXPECT_LE(*limits.min_height, p.inner_height);
    }
  }
}

TEST(WindowPlacement, AWindowMadeToFitLiesWhollyOnTheWorkArea) {
  const PixelRect areas[] = {{0, 0, 1366, 728}, {0, 40, 1366, 728}, {-1280, 0, 1280, 984}, {0, 0, 1024, 738},
                             {1920, 24, 1600, 876}, {0, 0, 1920, 1032}, {0, 0, 1281, 721}};
  const double scales[] = {1.0, 1.25, 1.5, 1.75, 2.0};
  for (const PixelRect& area : areas) {
    for (const double scale : scales) {
      SCOPED_TRACE(testing::Message() << area.width << "x" << area.height << "+" << area.x << "+" << area.y
                                      << " at " << scale);
      const FrameExtents frame{static_cast<std::int32_t>(8 * scale), static_cast<std::int32_t>(8 * scale),
                               static_cast<std::int32_t>(31 * scale), static_cast<std::int32_t>(8 * scale)};
      const Placement p = place_centred(kMain, scale, area, frame);
      EXPECT_GE(p.outer_x, area.x);
      EXPECT_GE(p.outer_y, area.y);
      EXPECT_LE(p.outer_x + p.outer_width, area.x + area.width);
      EXPECT_LE(p.outer_y + p.outer_height + frame.bottom, area.y + area.height);
      const SizeLimits limits = size_limits(kMain, scale, area, frame);
      EXPECT_LE(*limits.min_width + frame.left + frame.right, area.width);
      EXPECT_LE(*limits.min_height + frame.top + frame.bottom, area.height);
    }
  }
}

TEST(WindowPlacement, TheMinimumIsLoweredOnlyWhereTheWorkAreaIsTooSmall) {
  struct LimitCase {
    const char* name;
    SizeRequest size;
    double scale;
    PixelRect work;
    FrameExtents frame;
    SizeLimits expected;
  };
  const LimitCase cases[] = {
      {"fits", kMain, 1.0, {0, 0, 1920, 1040}, kFrame96, {1180, 780, std::nullopt, std::nullopt}},
      {"fits at 125 %", kMain, 1.25, {0, 0, 2560, 1400}, kFrame96, {1475, 975, std::nullopt, std::nullopt}},
      {"1366x768: too low only", kMain, 1.0, {0, 0, 1366, 728}, kFrame96, {1180, 689, std::nullopt, std::nullopt}},
      {"1920x1080 at 150 %", kMain, 1.5, {0, 0, 1920, 1032}, kFrame144, {1770, 976, std::nullopt, std::nullopt}},
      {"1024x768: both", kMain, 1.0, {0, 0, 1024, 738}, kFrame96, {1008, 699, std::nullopt, std::nullopt}},
      {"no work area", kMain, 1.0, {}, kFrame96, {1180, 780, std::nullopt, std::nullopt}},
      {"a maximum is never lowered", {800, 600, std::nullopt, std::nullopt, 3000, 3000}, 1.0, {0, 0, 1366, 728},
       kFrame96, {std::nullopt, std::nullopt, 3000, 3000}},
      {"no limits", {800, 600, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 2.0, {0, 0, 100, 100},
       kFrame96, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(size_limits(c.size, c.scale, c.work, c.frame), c.expected);
  }
}

}  // namespace
}  // namespace lindra::shell
