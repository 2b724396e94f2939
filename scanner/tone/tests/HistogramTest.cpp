// The histogram's queries and the extreme-colour lists' orders, ties and
// thresholds.

#include "scanner/tone/Thistogram.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// A histogram of `bins` bins with the (level, count) pairs given.
struct Filled {
  // Left open to the tests, which call the queries on it directly.
  Thistogram h;
  // Assigns the counts instead of adding them, so a level given twice keeps its last count.
  Filled(std::int32_t bins, std::initializer_list<std::pair<int, int>> counts) : h(bins) {
    for (const auto& [level, n] : counts) h[level] = n;
  }
};

// minLevel walks up from the dark end and maxLevel down from the light end, each stopping where
// the running sum reaches the target. With 5 pixels at 10 and 5 at 20, 50 % is a target of 5, met
// at 10 from below and at 20 from above; 51 % is 5.1 and needs the second level too. A target of 0
// is met at the very first level, which also covers the empty histogram. At 150 % it is never met,
// so each walk ends at the far side.
TEST(Histogram, Percentiles) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> counts;
    double percent;
    int dark, light;
  };
  const Row rows[] = {
      {"one level", {{40, 100}}, 5, 40, 40},
      {"0 % is level 0 though it is empty", {{40, 100}}, 0, 0, 255},
      {"empty", {}, 5, 0, 255},
      {"above 100 % stops at the ends", {{40, 100}}, 150, 255, 0},
      {"the running sum reaches the target at its level", {{10, 5}, {20, 5}}, 50, 10, 20},
      {"just past half", {{10, 5}, {20, 5}}, 51, 20, 10},
  };
  for (const Row& row : rows) {
    Thistogram h(256);
    for (const auto& [level, n] : row.counts) h[level] = n;
    EXPECT_EQ(h.minLevel(row.percent), row.dark) << row.name;
    EXPECT_EQ(h.maxLevel(row.percent), row.light) << row.name;
  }
  // On a scale: level x scale / bins, rounded.
  Filled f(256, {{40, 100}});
  // 40 x 65536 / 256 = 10240.
  EXPECT_EQ(f.h.minLevel(5, 65536), 10240);
  EXPECT_EQ(f.h.maxLevel(5, 100), 16);  // 15.625
}

// The mean is (0 x 1 + 10 x 1 + 20 x 2) / 4 = 12.5, and a scale of 512 over 256 bins doubles it.
TEST(Histogram, MeansAndIntegrals) {
  Filled f(256, {{0, 1}, {10, 1}, {20, 2}});
  EXPECT_DOUBLE_EQ(f.h.average(), 12.5);
  EXPECT_DOUBLE_EQ(f.h.average(512), 25.0);
  EXPECT_EQ(f.h.doCount(), 4);
  struct Row {
    int level;
    double percent;
  };
  // The integral includes the level asked for: level 9 has 1 of 4 pixels at or below it, level 10
  // has 2. Levels outside the range are moved to the nearest end, whereas count() answers 0 for
  // them.
  for (const Row& row : {Row{-5, 25.0}, Row{0, 25.0}, Row{9, 25.0}, Row{10, 50.0}, Row{256, 100.0},
                         Row{255, 100.0}}) {
    EXPECT_DOUBLE_EQ(f.h.integralPercent(row.level), row.percent) << row.level;
  }
  // Level 50 of 1280 steps is bin 10.
  EXPECT_DOUBLE_EQ(f.h.integralPercent(50, 1280), 50.0);
  EXPECT_EQ(f.h.count(-1), 0);
  EXPECT_EQ(f.h.count(256), 0);

  Thistogram empty(256);
  // Without pixels the mean and the integral are defined as 0, although both divide by the total.
  EXPECT_EQ(empty.average(), 0.0);
  EXPECT_EQ(empty.minLevel(5), 0);
  EXPECT_EQ(empty.integralPercent(100), 0.0);
}

// A histogram without memory has zero bins, and every query must answer without touching them.
// maxLevel gives 0 here, unlike the 255 of a histogram that has bins but no pixels.
TEST(Histogram, RefusedBinsAnswerZero) {
  orv_test::RefusedAllocation refuse(1);
  Thistogram h(256);
  EXPECT_TRUE(refuse.Refused());
  EXPECT_EQ(h.bins(), 0);
  EXPECT_EQ(h.doCount(), 0);
  EXPECT_EQ(h.minLevel(5), 0);
  EXPECT_EQ(h.maxLevel(5), 0);
  EXPECT_EQ(h.integralPercent(3), 0.0);
  EXPECT_EQ(h.count(0), 0);
}

// Each bin stands for 256 curve entries. Bin 10 looks up entry 2560, gets 65535 - 2560 = 62975,
// and shifted right by 8 that is bin 245.
TEST(Histogram, PushedThroughACurve) {
  // 256 bins through a 65536-entry inversion: shift 8.
  Ttonemap invert(65536, kGammaFormulaPlain);
  invert.interpolate(0, 65535, 65535, 0, 1);
  Filled source(256, {{0, 3}, {10, 7}, {255, 1}});
  Thistogram out(256);
  // A leftover count, to prove that tonemap replaces the old contents instead of adding to them.
  out[5] = 99;
  out.tonemap(invert, source.h);
  EXPECT_EQ(out.count(255), 3);
  EXPECT_EQ(out.count(245), 7);
  EXPECT_EQ(out.count(0), 1);
  EXPECT_EQ(out.count(5), 0);
  EXPECT_EQ(out.doCount(), 11);
}

struct Rgb {
  std::uint16_t r, g, b;
};

// Recomputes each key with the list's own minValue, in stored order, so the result shows the
// ranking directly.
std::vector<int> MinValues(const TrgbList& list) {
  std::vector<int> got;
  for (int i = 0; i < list.count(); ++i) {
    const TrgbEntry& e = list.entry(i);
    got.push_back(list.minValue(e.r, e.g, e.b));
  }
  return got;
}

// The list ranks by the smallest channel, largest first. With room for three it holds 50, 30, 10
// after three samples; the second 50 goes behind the first and pushes out the 10, and the 5 is
// then refused. Once the list is full, the threshold is the lowest key kept.
TEST(ExtremeColourLists, MaxListOrdersAndTies) {
  TrgbMaxList list(3);
  // Minimum values 10, 50, 30, 50, 5; the two 50s told apart by red.
  for (const Rgb& s :
       {Rgb{10, 900, 900}, Rgb{50, 60, 70}, Rgb{30, 99, 99}, Rgb{51, 50, 52}, Rgb{5, 800, 800}}) {
    list.measure(s.r, s.g, s.b);
  }
  EXPECT_EQ(MinValues(list), (std::vector<int>{50, 50, 30}));
  EXPECT_EQ(list.entry(0).r, 50);  // the older 50 first
  EXPECT_EQ(list.entry(1).r, 51);
  EXPECT_EQ(list.threshold(), 30);
  EXPECT_EQ(list.count(), 3);
  // A sample with a zero channel is never taken.
  TrgbMaxList fresh(3);
  // Until the list is full the threshold is 0 and a key has to exceed it, so a minimum of 0 fails
  // and a minimum of 1 passes.
  fresh.measure(0, 65535, 65535);
  EXPECT_EQ(fresh.count(), 0);
  fresh.measure(1, 65535, 65535);
  EXPECT_EQ(fresh.count(), 1);
  EXPECT_EQ(fresh.threshold(), 0);  // not full yet
}

// Ranks by the sum of the channels, smallest first. The starting threshold, 3 x 65535 + 3 =
// 196608, lies above the largest possible sum of 196605, so any sample can enter a list that is
// not full. The sums arrive as 300, 100 and 200, and the 300 is pushed out.
TEST(ExtremeColourLists, MinListOrdersAndThreshold) {
  TrgbMinList list(2, 65535);
  EXPECT_EQ(list.threshold(), 3 * 65535 + 3);
  for (const Rgb& s : {Rgb{100, 100, 100}, Rgb{0, 50, 50}, Rgb{200, 0, 0}}) {
    list.measure(s.r, s.g, s.b);
    if (list.count() < 2) {
      EXPECT_EQ(list.threshold(), 3 * 65535 + 3);
    }
  }
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.entry(0).g, 50);   // sum 100
  EXPECT_EQ(list.entry(1).r, 200);  // sum 200
  EXPECT_EQ(list.threshold(), 200);
  // An equal sum arrives after the one it ties with and so drops off.
  list.measure(0, 0, 200);
  EXPECT_EQ(list.entry(1).r, 200);
  // Equal sums keep their order of arrival.
  TrgbMinList ties(3, 65535);
  ties.measure(1, 1, 198);
  ties.measure(0, 0, 200);
  ties.measure(0, 0, 10);
  EXPECT_EQ(ties.entry(0).b, 10);
  EXPECT_EQ(ties.entry(1).r, 1);
  EXPECT_EQ(ties.entry(2).b, 200);
  // init refills.
  list.init();
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(list.threshold(), 3 * 65535 + 3);
}

// One channel above the clip is enough to refuse the whole sample, whichever channel it is; a
// value equal to the clip is still taken.
TEST(ExtremeColourLists, NoclipRefusesOneAboveTheClip) {
  struct Row {
    Rgb sample;
    int taken;
  };
  for (const Row& row : {Row{{52429, 60000, 60000}, 0}, Row{{52428, 52428, 52428}, 1},
                         Row{{100, 52429, 100}, 0}, Row{{100, 100, 52429}, 0}}) {
    TrgbMaxNoclipList list(100, 52428);
    list.measure(row.sample.r, row.sample.g, row.sample.b);
    EXPECT_EQ(list.count(), row.taken) << row.sample.r << " " << row.sample.g;
  }
}

// The average divides by the entries held, 2 here, and not by the capacity of 4: (30 + 61) / 2 =
// 45.5.
TEST(ExtremeColourLists, AveragesAndTheEmptyList) {
  TrgbMaxList list(4);
  list.measure(10, 20, 30);
  list.measure(20, 40, 61);
  double r = 0, g = 0, b = 0;
  list.average(&r, &g, &b);
  EXPECT_DOUBLE_EQ(r, 15.0);
  EXPECT_DOUBLE_EQ(g, 30.0);
  EXPECT_DOUBLE_EQ(b, 45.5);
  TrgbMinList empty(3, 65535);
  empty.average(&r, &g, &b);
  for (double v : {r, g, b}) {
    EXPECT_TRUE(std::isnan(v));
    // An empty list writes NaN over the earlier results. NaN is false in every one of these
    // comparisons, so a caller who looks for 0 or for a range will not notice an empty list;
    // std::isnan does.
    EXPECT_FALSE(v < 1e300 || v > -1e300 || v == 0.0);
  }
}

}  // namespace
