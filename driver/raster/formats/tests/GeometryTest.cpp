/*
 * Checks ARasterInfo::Compute against a table of page and padding rectangles with known results,
 * then checks the clamping of doubles to unsigned 32 bits. A row of the table gives the inputs
 * first and the expected numbers after them, and one loop runs the rows through a fresh
 * ARasterInfo.
 */
#include <gtest/gtest.h>

#include "driver/raster/formats/ARasterInfo.h"

namespace {

struct Case {
  const char* name;
  double left, right, padLeft, padRight;
  unsigned multiply, bits;
  double scale;
  // In each row leftPadding + width + rightPadding equals fullWidth. The worked example has 2 +
  // 1001 + 3 = 1006, which is rounded up to 1008, so the right padding becomes 5 and the row takes
  // 1008 / 8 = 126 bytes.
  unsigned level, leftPadding, rightPadding, width, fullWidth, rowBytes;
};

TEST(RasterInfo, WorkedExamplesAndEdges) {
  const Case cases[] = {
      {"worked example", 0, 1000.2, 2, 3, 1, 1, 1.0, 1, 2, 5, 1001, 1008, 126},
      {"1-bit without padding", 0, 1001, 0, 0, 1, 1, 1.0, 1, 0, 7, 1001, 1008, 126},
      {"2-bit", 0, 10, 0, 0, 1, 2, 1.0, 1, 0, 2, 10, 12, 3},
      {"24-bit never rounded", 0, 1001, 0, 0, 1, 24, 1.0, 1, 0, 0, 1001, 1001, 3003},
      {"8-bit never rounded", 3, 20, 0, 0, 1, 8, 1.0, 1, 0, 0, 17, 17, 17},
      {"multiple of 8", 0, 17, 0, 0, 8, 24, 1.0, 1, 0, 7, 17, 24, 72},
      {"integral, divisible", 0, 64, 0, 0, 8, 8, 1.0, 1, 0, 0, 64, 64, 64},
      {"half scale", 0, 10, 0, 0, 1, 24, 0.5, 2, 0, 0, 10, 10, 30},
      {"scale 0.4", 0, 10, 0, 0, 1, 24, 0.4, 3, 0, 0, 10, 10, 30},
      // Paddings wider than the row: no content, the row still holds the
      // padded width.
      {"paddings exceed the row", 10, 0, 8, 4, 1, 8, 1.0, 1, 2, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    ARasterInfo info;
    // PMRect takes top, left, bottom, right, so the horizontal values stand second and fourth.
    info.Compute(PMRect{0, c.left, 100, c.right}, PMRect{0, c.padLeft, 0, c.padRight}, c.multiply,
                 c.bits, PMResolution{c.scale, c.scale});
    SCOPED_TRACE(c.name);
    EXPECT_EQ(info.GetVSubsamplingLevel(), c.level);
    EXPECT_EQ(info.GetHSubsamplingLevel(), c.level);
    EXPECT_EQ(info.GetLeftPadding(), c.leftPadding);
    EXPECT_EQ(info.GetRightPadding(), c.rightPadding);
    EXPECT_EQ(info.GetWidth(), c.width);
    EXPECT_EQ(info.GetFullWidth(), c.fullWidth);
    EXPECT_EQ(info.GetRowBytes(), c.rowBytes);
    EXPECT_EQ(info.GetLeftBitsToPadd(), c.leftPadding * c.bits);
    EXPECT_EQ(info.GetRightBitsToPadd(), c.rightPadding * c.bits);
    EXPECT_EQ(info.GetVStep(), 0u);
  }
}

TEST(RasterInfo, SaturatingConversions) {
  // Negative input clamps to 0 instead of wrapping.
  EXPECT_EQ(SaturatingCeil(-3.5), 0u);
  EXPECT_EQ(SaturatingCeil(2.1), 3u);
  EXPECT_EQ(SaturatingCeil(1e12), 0xFFFFFFFFu);
  EXPECT_EQ(SaturatingFloor(2.9), 2u);
}

}  // namespace
