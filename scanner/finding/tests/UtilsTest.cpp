// The shared image utilities, the statistics, the histogram and the tone
// maps, each against its edge cases.

#include "scanner/finding/CHistogram.h"
#include "scanner/finding/CStats.h"
#include "scanner/finding/CTonemap.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/tests/FindingTestSupport.h"

#include <cmath>

namespace {

using namespace finding_test;
using orv::finding::tagRECT;

class UtilsTest : public FindingTest {};

// Each byte equals its own index, so after an in-place mapping v[level] reads out directly as the
// value that level was mapped to.
std::vector<std::uint8_t> Ramp() {
  std::vector<std::uint8_t> v(256);
  for (int i = 0; i < 256; ++i) v[std::size_t(i)] = std::uint8_t(i);
  return v;
}

TEST_F(UtilsTest, LevelsAndBrightness) {
  struct Row {
    const char* name;
    int inLow, inHigh, outLow, outHigh;
    std::vector<std::array<int, 2>> points;  // level → mapped
  };
  // Fractions are cut, not rounded: 110 × 255 / 220 is 127.5 and must give 127. With inLow equal
  // to inHigh there is no range to divide by, so 99 goes to 0 and 100 already to 255.
  const Row rows[] = {
      {"0-220 onto 0-255", 0, 220, 0, 255, {{220, 255}, {255, 255}, {110, 127}, {0, 0}}},
      {"a step where the range is empty", 100, 100, 0, 255, {{99, 0}, {100, 255}, {0, 0}}},
      {"0-240 onto 0-255", 0, 240, 0, 255, {{240, 255}, {120, 127}}},
  };
  for (const Row& row : rows) {
    std::vector<std::uint8_t> v = Ramp();
    orv::finding::AdjustLevels(v.data(), 256, 1, 8, row.inLow, row.inHigh, row.outLow, row.outHigh);
    for (const auto& [level, mapped] : row.points)
      EXPECT_EQ(v[std::size_t(level)], mapped) << row.name << " " << level;
  }
  std::vector<std::uint8_t> v = Ramp();
  orv::finding::OrvBrightness(15, v.data(), 256, 1, 8);
  EXPECT_EQ(v[250], 255);
  EXPECT_EQ(v[0], 15);
  // Another depth is left alone.
  v = Ramp();
  orv::finding::OrvBrightness(15, v.data(), 16, 1, 16);
  EXPECT_EQ(v, Ramp());
}

TEST_F(UtilsTest, ACentreOnlyKernelKeepsTheInteriorAndNeverWritesTheBorder) {
  const int w = 5, h = 4;
  std::vector<std::uint8_t> in(std::size_t(w) * h * 3);
  // The largest value is 59 × 3 = 177, so nothing wraps, and no interior pixel starts with 0xAB
  // (171); an interior pixel left unwritten would show.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::uint8_t(i * 3);
  std::vector<std::uint8_t> out(in.size(), 0xAB);
  const double identity[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
  orv::finding::Apply3x3Kernel(out.data(), in.data(), w, h, w * 3, identity);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const std::size_t i = (std::size_t(y) * w + x) * 3;
      EXPECT_EQ(out[i], border ? 0xAB : in[i]) << x << "," << y;
    }
  }
  // A Laplacian of a flat image is 0 inside; its sums are clamped.
  std::vector<std::uint8_t> flat(in.size(), 100);
  // The weights add up to 0, so an inner pixel gives 8 × 100 − 8 × 100 = 0, while the border keeps
  // its 100.
  const double laplace[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  orv::finding::Apply3x3Kernel(flat.data(), w, h, w * 3, laplace);
  EXPECT_EQ(flat[(1 * w + 1) * 3], 0);
  EXPECT_EQ(flat[0], 100);
}

TEST_F(UtilsTest, RectanglesAreClampedAndExtracted) {
  struct Row {
    tagRECT in, out;
  };
  // Left stops at width − 1 but right at width, so a rectangle wholly outside, such as 500 to 600
  // in an image 400 wide, becomes the last column, 399 to 400, instead of an empty one.
  const Row rows[] = {{{500, 10, 600, 20}, {399, 10, 400, 20}},
                      {{-5, -3, 50, 50}, {0, 0, 50, 50}},
                      {{10, 350, 20, 400}, {10, 299, 20, 300}},
                      {{10, 10, 900, 900}, {10, 10, 400, 300}}};
  for (const Row& row : rows) {
    tagRECT r = row.in;
    orv::finding::ValidateBmpRect(r, 400, 300);
    EXPECT_EQ(r, row.out) << row.in.left << "," << row.in.top;
  }
  std::vector<std::uint8_t> src(4 * 3 * 3);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i);
  std::vector<std::uint8_t> dst(2 * 2 * 3);
  // Right and bottom are exclusive. With a stride of 12, row 1 starts at 12 + 1 × 3 = 15 and gives
  // bytes 15 to 20, row 2 gives 27 to 32, and the copied rows are packed without padding.
  EXPECT_EQ(orv::finding::ExtractImage(dst.data(), src.data(), {1, 1, 3, 3}, 12), 2);
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{15, 16, 17, 18, 19, 20, 27, 28, 29, 30, 31, 32}));
}

TEST_F(UtilsTest, CentreOfEnergy) {
  struct Row {
    const char* name;
    std::vector<std::int32_t> profile;
    std::int32_t start, end;
    bool found;
    double centre, low, high;
  };
  // For ten equal tens the centre is the mean of indices 0 to 9, 4.5, and the limits lie 6.75 to
  // either side. They can fall outside the profile, here below 0 and above index 10, so they are
  // not valid indices as they stand.
  const Row rows[] = {
      {"energy 9 finds nothing", {9, 0, 0}, 0, 3, false, -1, -1, -1},
      {"ten tens of eleven",
       {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0},
       0,
       11,
       true,
       4.5,
       -2.25,
       11.25},
      // The half crossing is passed on a zero: placed at its index.
      {"a crossing on a zero", {100, 0, 0, 0, 0, 0, 0}, 0, 7, true, 1.0, -1.175, 2.5},
  };
  for (const Row& row : rows) {
    double c = -1, l = -1, h = -1;
    EXPECT_EQ(orv::finding::FindCenterOfEnergy(row.profile.data(), std::int32_t(row.profile.size()),
                                               row.start, row.end, c, l, h),
              row.found)
        << row.name;
    EXPECT_NEAR(c, row.centre, 1e-9) << row.name;
    EXPECT_NEAR(l, row.low, 1e-9) << row.name;
    EXPECT_NEAR(h, row.high, 1e-9) << row.name;
    EXPECT_TRUE(std::isfinite(c) && std::isfinite(l) && std::isfinite(h)) << row.name;
  }
}

TEST_F(UtilsTest, ABrightHoleIsLocatedAtItsCentre) {
  const int w = 60, h = 40;
  std::vector<std::uint8_t> image(std::size_t(w) * h, 10);
  for (int y = 20; y < 30; ++y) {
    // The square covers columns 30 to 39 and rows 20 to 29, so its middle is 34.5 and 24.5, hence
    // the tolerance of 1.
    for (int x = 30; x < 40; ++x) image[std::size_t(y) * w + x] = 200;
  }
  std::int32_t x = -1, y = -1;
  EXPECT_TRUE(orv::finding::LocateHole(image.data(), {0, 0, w, h}, w, 8, x, y));
  EXPECT_NEAR(x, 35, 1);
  EXPECT_NEAR(y, 25, 1);
  std::vector<std::uint8_t> flat(std::size_t(w) * h, 10);
  // x and y still hold the hole found above, so the zeros checked next show that a failed search
  // resets its outputs.
  EXPECT_FALSE(orv::finding::LocateHole(flat.data(), {0, 0, w, h}, w, 8, x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(UtilsTest, StatisticsAndHistogram) {
  orv::finding::CStats three;
  for (int v : {3, 1, 2}) three.AddValue(v, 1);
  EXPECT_EQ(three.Median(), 2);
  // With an even count the upper of the two middle values is taken, not their average: 1, 2, 3, 4
  // gives 3.
  orv::finding::CStats four;
  for (int v : {4, 1, 3, 2}) four.AddValue(v, 1);
  EXPECT_EQ(four.Median(), 3);
  // A single sample leaves n − 1 at 0; the deviation must still be 0, not the result of a division
  // by zero.
  orv::finding::CStats one;
  one.AddValue(9, 1);
  EXPECT_EQ(one.StandardDeviation(), 0.0);
  one.AddValue(5, 20);
  orv::finding::CStats twenty;
  twenty.AddValue(5, 20);
  EXPECT_EQ(twenty.StandardDeviation(), 0.0);
  EXPECT_EQ(twenty.Mean(), 5.0);
  EXPECT_EQ(orv::finding::CStats().Median(), 0);
  EXPECT_EQ(orv::finding::CStats().Mean(), 0.0);
  // Large values: the sums of squares stay exact in double.
  orv::finding::CStats big;
  // The second argument is a repeat count. All four samples lie 1 from the mean 100001, so the
  // result is sqrt(4 / 3), with n − 1 as divisor.
  big.AddValue(100000, 2);
  big.AddValue(100002, 2);
  EXPECT_NEAR(big.StandardDeviation(), 1.1547005, 1e-6);

  std::vector<std::uint8_t> pixels(50 * 3, 200);
  orv::finding::CHistogram h;
  h.BuildHistogram(pixels.data(), 50, 1, 24);
  EXPECT_EQ(h.FindPercentile(180, 225), 100);
  EXPECT_EQ(h.FindPercentile(201, 255), 0);
  EXPECT_EQ(h.FindPercentile(180, 200), 100);  // both ends count
  orv::finding::CHistogram weighted;
  const std::uint8_t red[3] = {255, 0, 0};
  weighted.BuildHistogram(red, 1, 1, 24);
  EXPECT_EQ(weighted.Bin(76), 1.0);  // trunc(0.299 × 255)
  EXPECT_EQ(orv::finding::CHistogram().FindPercentile(0, 255), 0);
}

TEST_F(UtilsTest, ToneMapsWithTheirToes) {
  struct Row {
    double gamma, slope;
    std::vector<std::array<int, 2>> points;
  };
  // The expected values are the smaller of slope × i and the rounded curve 255 × (i / 255)^(1 /
  // gamma). At gamma 2.2 the toe gives 80 for 20, but for 21 the curve's 82 is below 84. Slope
  // 1000 puts the toe out of reach, so 1 rises to 21.
  const Row rows[] = {
      {2.2, 4, {{20, 80}, {10, 40}, {1, 4}, {21, 82}, {255, 255}, {0, 0}}},
      {1.6, 4, {{6, 24}, {3, 12}, {7, 27}}},
      {2.2, 1000, {{1, 21}, {0, 0}, {255, 255}}},
  };
  for (const Row& row : rows) {
    orv::finding::CTonemap map;
    map.MakeTonemap(row.gamma, row.slope);
    for (const auto& [i, v] : row.points)
      EXPECT_EQ(map.curve()[std::size_t(i)], v) << row.gamma << "/" << row.slope << " at " << i;
  }
}

TEST_F(UtilsTest, TheCurrentToneMapFollowsModelFilmAndFeeder) {
  struct Row {
    const char* model;
    const char* xpa;
    int negative, adfPresent, adfType;
    int at1;  // curve[1]: 4 with the toe, 21 without
    int at7;  // 27 at gamma 1.6, 28 at 2.2 (toe)
  };
  // Gamma 1.6 is expected only for Z908 with negative set, and the toe is absent only in the row
  // with adfPresent 1 and adfType 0.
  const Row rows[] = {{"Z908", "K4", 1, 0, 0, 4, 27},
                      {"Z908", "K4", 0, 0, 0, 4, 28},
                      {"Z907", "K4", 1, 0, 0, 4, 28},
                      {"Z907", "Unknown", 0, 1, 0, 21, 50},
                      {"Z907", "Unknown", 0, 1, 2, 4, 28}};
  for (const Row& row : rows) {
    // The map is not handed this table: MakeCurrentTonemap finds the values through state the
    // objects share, so they must be put first.
    orv::finding::cDataCollab table;
    table.CoPutPointer(68, row.model);
    table.CoPutPointer(69, row.xpa);
    table.CoPutValue(65, row.negative);
    table.CoPutValue(75, row.adfPresent);
    table.CoPutValue(70, row.adfType);
    table.CoPutValue(31, 2);
    table.CoPutValue(4, 24);
    orv::finding::CTonemap map;
    map.MakeCurrentTonemap();
    EXPECT_EQ(map.curve()[1], row.at1) << row.model << row.negative << row.adfPresent;
    EXPECT_EQ(map.curve()[7], row.at7) << row.model << row.negative << row.adfPresent;
    std::uint8_t image[6] = {1, 7, 0, 1, 1, 1};
    map.ApplyTonemap(image, 1);
    EXPECT_EQ(image[0], row.at1);
    EXPECT_EQ(image[1], row.at7);
  }
}

}  // namespace
