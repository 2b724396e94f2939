// The gamma decode: SANE's display-encoded samples through the tables the
// device layer sends, against the documented formula computed here by
// brute force.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "scanner/bundles/sane/SaneGamma.h"
#include "scanner/pipeline/Ttonemap.h"

namespace {

// The encoding SANE's samples carry: the sRGB curve E over 65536 entries.
const Ttonemap& Curve() {
  static Ttonemap* curve = [] {
    auto* c = new Ttonemap(65536, kGammaFormulaPlain);
    c->sRGBgamma();
    return c;
  }();
  return *curve;
}

// The base tables: the curve sampled every 16 entries, as the device
// layer's tone stage fills a table of 4096 entries up to 65535.
std::vector<std::uint16_t> BaseTable() {
  std::vector<std::uint16_t> t(4096);
  for (int k = 0; k < 4096; ++k) t[static_cast<std::size_t>(k)] = Curve()[16 * k];
  return t;
}

// T at linear value L, as the formula interpolates it.
int At(const std::vector<std::uint16_t>& t, int L) {
  const int i = L / 16, f = L % 16;
  const int next =
      i < 4095 ? t[static_cast<std::size_t>(i) + 1] : std::clamp(2 * t[4095] - t[4094], 0, 65535);
  return static_cast<int>(std::floor(t[static_cast<std::size_t>(i)] +
                                     (next - t[static_cast<std::size_t>(i)]) * f / 16.0 + 0.5));
}

int NearestLinear(int s) {
  static const std::vector<std::uint16_t> base = BaseTable();
  int best = 0;
  for (int x = 1; x < 65536; ++x)
    if (std::abs(At(base, x) - s) < std::abs(At(base, best) - s)) best = x;
  return best;
}

TEST(SaneGamma, TheBaseTableIsTheCurveEverySixteenEntries) {
  EXPECT_TRUE(orv_sane::BaseTable() == BaseTable());
}

TEST(SaneGamma, TheDecodeIsTheLeastNearestValueOfTheBaseTable) {
  const std::vector<std::uint16_t>& linear = orv_sane::LinearOfSample();
  ASSERT_EQ(linear.size(), 65536u);
  for (int s : {0, 1, 2, 3, 4, 255, 257, 20000, 20622, 20640, 20661, 32896, 50000, 65534, 65535})
    EXPECT_EQ(linear[static_cast<std::size_t>(s)], NearestLinear(s)) << s;
}

TEST(SaneGamma, TheBaseCurveGivesBackEightBitSamplesWithinOne) {
  const std::vector<std::uint16_t> base = BaseTable();
  for (int s = 0; s < 256; ++s) {
    const int out = orv_sane::LineMapper::Map8(base, static_cast<std::uint8_t>(s));
    EXPECT_LE(std::abs(out - s), 1) << s;
  }
  EXPECT_EQ(orv_sane::LineMapper::Map8(base, 0), 0);
  EXPECT_EQ(orv_sane::LineMapper::Map8(base, 255), 255);
}

// Within 7: in the sRGB curve's straight toe one linear step is 13 samples.
TEST(SaneGamma, TheBaseCurveGivesBackSixteenBitSamplesWithinSeven) {
  const std::vector<std::uint16_t> base = BaseTable();
  int worst = 0;
  for (int s = 0; s < 65536; ++s) {
    const int out = orv_sane::LineMapper::Map16(base, static_cast<std::uint16_t>(s));
    worst = std::max(worst, std::abs(out - s));
    ASSERT_LE(std::abs(out - s), 7) << s;
  }
  EXPECT_GT(worst, 4);  // the toe's steps, not the 2.2 curve's
}

// The documented formula, written out: any table, every sample.
TEST(SaneGamma, SamplesFollowTheDocumentedFormulaForAnyTable) {
  std::vector<std::uint16_t> table(4096);
  std::uint32_t seed = 12345;
  for (std::uint16_t& entry : table) {
    seed = seed * 1103515245 + 12345;
    entry = static_cast<std::uint16_t>(seed >> 16);
  }
  auto T = [&](int i) { return int{table[static_cast<std::size_t>(i)]}; };
  for (int s = 0; s < 256; ++s) {
    const int i = std::min(4095, (NearestLinear(257 * s) + 8) / 16);
    ASSERT_EQ(orv_sane::LineMapper::Map8(table, static_cast<std::uint8_t>(s)), T(i) >> 8) << s;
  }
  for (int s = 0; s < 65536; s += 61) {
    const int expected = At(table, orv_sane::LinearOfSample()[static_cast<std::size_t>(s)]);
    ASSERT_EQ(orv_sane::LineMapper::Map16(table, static_cast<std::uint16_t>(s)), expected) << s;
  }
}

TEST(SaneGamma, LinesMapEachChannelThroughItsTable) {
  std::vector<std::uint16_t> tables[3] = {std::vector<std::uint16_t>(4096, 0x1100),
                                          std::vector<std::uint16_t>(4096, 0x2200),
                                          std::vector<std::uint16_t>(4096, 0x3300)};
  orv_sane::LineMapper color(tables, 3, 8);
  std::uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
  color.Apply(rgb, sizeof rgb);
  EXPECT_EQ(std::vector<std::uint8_t>(rgb, rgb + 6),
            (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x11, 0x22, 0x33}));
  orv_sane::LineMapper grey(tables, 1, 16);
  std::uint8_t g[4] = {0, 0, 0xFF, 0xFF};
  grey.Apply(g, sizeof g);
  EXPECT_EQ(std::vector<std::uint8_t>(g, g + 4), (std::vector<std::uint8_t>{0, 0x22, 0, 0x22}));
}

}  // namespace
