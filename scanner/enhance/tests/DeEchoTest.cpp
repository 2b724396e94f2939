// De-echo: tap distance and strength by resolution and mode, the row of
// the scanner's table by effective resolution, the gray filter against
// its formula written out, the colour channels and their limits, and
// what passes unchanged.

#include "scanner/enhance/TdeEcho.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/CollabMessages.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using orv_enhance_test::At;
using orv_enhance_test::Bands;
using orv_enhance_test::Make;
using orv_enhance_test::Picture;
using orv_test::TableParticipant;

// The scanner's de-echo modes and destreak rows on the board.
struct Board {
  // The defaults put a reflective scan in mode 2 and a transparency in mode 1, with the
  // transparency switch off, so a test that changes nothing runs in mode 2. The second and third
  // numbers of a row are its de-echo and destreak channels, counted from 1 with 0 for off: the
  // 1200 row's 2 and 3 reach the stage as channels 1 and 2. The scale is a percentage with 16
  // fraction bits.
  Board(std::int32_t reflective = 2, std::int32_t xpa = 1)
      : rows{{300, 0, 1, 4000, 30000}, {1200, 2, 3, 5000, 40000}, {2400, 0, 2, 0, 0}},
        values(&map, {{kIMdeEchoFilterReflective, reflective},
                      {kIMdeEchoFilterXPA, xpa},
                      {kIMdestreakCount, 3},
                      {kIMdestreakCoeffs, reinterpret_cast<COLLAB_VALUE>(rows)},
                      {kIMxpaScanEnabled, 0},
                      {kIMpercentScale, 100 << 16}}) {}
  // The board holds only the address of this array. A test can therefore edit a row after
  // construction, but a copied Board would still point at the rows of the one it was copied from.
  _DESTREAK_COEFFS rows[3];
  // Must stay declared before the participant, which is constructed with its address and is
  // destroyed first.
  cCollabMap map;
  TableParticipant values;
};

// Sets both resolutions alike on the map the source hands to the stage; the tap distance, the
// strength and the table row all follow from them.
Picture AtDpi(IMAGE_TYPE type, int width, int height, int dpi,
              const std::function<int(int, int, int)>& f) {
  Picture p = Make(type, width, height, f);
  p.map.fXResolution = p.map.fYResolution = dpi;
  return p;
}

// One channel of a line filtered as the formula says.
std::vector<int> Filtered(const std::vector<int>& line, int d, double strength) {
  const int w = int(line.size());
  std::vector<double> s(w), m(w);
  // The filter works on square roots scaled to 16 bits and cut to whole numbers: 16384 becomes
  // 32768, and 65535 stays 65535.
  for (int x = 0; x < w; ++x) s[x] = int(std::sqrt(line[x] * 65536.0));
  for (int x = 0; x < w; ++x) {
    // The five weights add up to 1, so an even stretch keeps its level. Within 2d of either end
    // the mean is the sample itself, so such a tap adds no detail to its neighbours.
    m[x] = x < 2 * d || x >= w - 2 * d ? s[x]
                                       : 0.138 * s[x - 2 * d] + 0.222 * s[x - d] + 0.28 * s[x] +
                                             0.222 * s[x + d] + 0.138 * s[x + 2 * d];
  }
  std::vector<int> out = line;
  for (int x = 2 * d; x < w - 2 * d; ++x) {
    const double e = s[x];
    const double f = std::abs(e - m[x - d]), h = std::abs(e - m[x]), l = std::abs(e - m[x + d]);
    // Each mean is weighted by how much further it lies from the pixel than the nearest one does.
    // The nearest gets 1, one up to 2 further also gets 1, one 5 further gets 3/6 = 0.5, and one
    // across a strong edge next to nothing. Since one weight is always 1, the sum below can't be
    // zero.
    const double n = std::min({f, h, l});
    const double wf = std::min(1.0, 3 / (f - n + 1)), wh = std::min(1.0, 3 / (h - n + 1)),
                 wl = std::min(1.0, 3 / (l - n + 1));
    const double o = wf + wh + wl;
    const double v = e + strength * (wf / o * (s[x - d] - m[x - d]) + wh / o * (e - m[x]) +
                                     wl / o * (s[x + d] - m[x + d]));
    const long c = std::lround(std::clamp(v, 0.0, 65535.0));
    // The difference of the squares is added to the original sample instead of replacing it, so
    // the cut root costs nothing where the filter moves nothing. For 31234 the root is 45243,
    // which squares back to 31233; an unmoved pixel still comes out as 31234.
    const long moved = c * c / 65536 - long(e) * long(e) / 65536;
    out[x] = int(std::clamp<long>(line[x] + moved, 0, 65535));
  }
  return out;
}

// The resolutions sit in pairs on both sides of each step, such as 1201 and 1200, which fixes that
// the upper bound belongs to the lower class. Strengths are compared exactly, so one held in
// single precision would fail at 0.333 and 0.16.
TEST(DeEchoTest, DistanceAndStrengthByResolution) {
  const struct {
    int dpi, d1;
    double s1;
    int d2;
    double s2;
  } cases[] = {{4800, 2, 2.0, 3, 2.5},   {1201, 2, 2.0, 3, 2.5},  {1200, 1, 2.0, 2, 2.0},
               {601, 1, 2.0, 2, 2.0},    {600, 1, 1.0, 1, 2.0},   {301, 1, 1.0, 1, 2.0},
               {300, 1, 0.5, 1, 1.0},    {201, 1, 0.5, 1, 1.0},   {200, 1, 0.333, 1, 0.75},
               {151, 1, 0.333, 1, 0.75}, {150, 1, 0.25, 1, 0.5},  {101, 1, 0.25, 1, 0.5},
               {100, 1, 0.16, 1, 0.375}, {76, 1, 0.16, 1, 0.375}, {75, 1, 0.125, 1, 0.25},
               {10, 1, 0.125, 1, 0.25}};
  for (const auto& c : cases) {
    EXPECT_EQ(TdeEcho::TapsFor(c.dpi, 1).distance, c.d1) << c.dpi;
    EXPECT_EQ(TdeEcho::TapsFor(c.dpi, 1).strength, c.s1) << c.dpi;
    EXPECT_EQ(TdeEcho::TapsFor(c.dpi, 2).distance, c.d2) << c.dpi;
    EXPECT_EQ(TdeEcho::TapsFor(c.dpi, 2).strength, c.s2) << c.dpi;
  }
}

TEST(DeEchoTest, GrayLinesFollowTheFilterWrittenOut) {
  // These pairs cover tap distances 2, 3, 1 and 1, the last two with different strengths.
  for (const auto& [dpi, mode] :
       {std::pair{1200, 2}, std::pair{2400, 2}, std::pair{300, 1}, std::pair{75, 2}}) {
    SCOPED_TRACE(testing::Message() << dpi << " dpi, mode " << mode);
    Board board(mode);
    TdeEcho stage(&board.map);
    // A fixed seed, set anew for each pair, makes a failure repeatable.
    std::mt19937 random(3);
    // An echo beside an edge; black beside white runs of random length,
    // whose filtered roots leave 0 ... 65535 on both sides.
    const Picture pictures[] = {
        AtDpi(kTypeGray16, 40, 6, dpi,
              [&](int x, int, int) {
                // The step is at 15 and the bump at 17, one tap distance further on at 1200 dpi in
                // mode 2.
                return (x >= 15 ? 50000 : 9000) + (x == 17 ? 2500 : 0) + int(random() % 3000);
              }),
        AtDpi(kTypeGray16, 40, 6, dpi,
              [&](int, int, int) { return random() % 3 == 0 ? 65535 : int(random() % 40); }),
    };
    for (const Picture& p : pictures) {
      const orv_test::Pulled out = Bands(stage, &board.map, p);
      ASSERT_EQ(orv_test::FirstFailure(out), 0);
      const TdeEcho::Taps taps = TdeEcho::TapsFor(dpi, mode);
      for (int y = 0; y < 6; ++y) {
        std::vector<int> line(40);
        for (int x = 0; x < 40; ++x) line[x] = At(p, x, y, 0);
        const std::vector<int> want = Filtered(line, taps.distance, taps.strength);
        for (int x = 0; x < 40; ++x) ASSERT_EQ(out.Row16(y)[x], want[x]) << x << "," << y;
      }
      // Without this, a picture that neither the stage nor the formula changes would pass the
      // comparison.
      EXPECT_NE(out.rows, p.rows);
    }
  }
}

// Each case departs from a setting in which the filter runs (1200 dpi, mode 2, d = 2), so the
// departure alone accounts for the unchanged rows. At 8 pixels wide, the 2d = 4 at each end leave
// no pixel between them.
TEST(DeEchoTest, WhatPassesUnchanged) {
  const struct {
    const char* name;
    std::function<void(Board&)> setUp;
    int width;
    bool uniform;
  } cases[] = {
      {"a uniform line", [](Board&) {}, 30, true},
      {"no destreak rows", [](Board& b) { b.values.Set(kIMdestreakCount, 0); }, 30, false},
      {"mode 0", [](Board& b) { b.values.Set(kIMdeEchoFilterReflective, 0); }, 30, false},
      {"a mode above 2 counts as 0", [](Board& b) { b.values.Set(kIMdeEchoFilterReflective, 3); },
       30, false},
      {"a transparency with its own mode 0",
       [](Board& b) {
         // The reflective mode stays 2 here, so the rows pass unchanged only if the transparency's
         // own mode is the one consulted.
         b.values.Set(kIMxpaScanEnabled, 1);
         b.values.Set(kIMdeEchoFilterXPA, 0);
       },
       30, false},
      {"8 pixels wide", [](Board&) {}, 8, false},
      {"the row's destreak channel is 0",
       [](Board& b) {
         b.rows[0].destreakChannel = 0;
         // 1200 dpi at 25% is 300 effective, which selects the first row, the one just switched
         // off.
         b.values.Set(kIMpercentScale, 25 << 16);
       },
       30, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board;
    c.setUp(board);
    TdeEcho stage(&board.map);
    std::mt19937 random(4);
    const Picture p = AtDpi(kTypeGray16, c.width, 5, 1200, [&](int, int, int) {
      return c.uniform ? 31234 : int(random() % 65536);
    });
    EXPECT_EQ(Bands(stage, &board.map, p).rows, p.rows);
  }
  // The first and last 2d pixels pass unchanged (2400 dpi, mode 2: d = 3).
  Board board;
  TdeEcho stage(&board.map);
  std::mt19937 random(5);
  const Picture p =
      AtDpi(kTypeGray16, 30, 4, 2400, [&](int, int, int) { return int(random() % 65536); });
  const orv_test::Pulled out = Bands(stage, &board.map, p);
  // With 2d = 6 the untouched columns are 0 to 5 and 24 to 29; the outermost and innermost of each
  // end are checked.
  for (int x : {0, 5, 24, 29}) EXPECT_EQ(out.Row16(2)[x], At(p, x, 2, 0)) << x;
  EXPECT_NE(out.rows, p.rows);
}

TEST(DeEchoTest, TheRowFollowsTheEffectiveResolutionAndTheSource) {
  const struct {
    int dpi, percent;
    bool xpa;
    int filter, second;  // channels, -1 off
    int neighbourhood, pixel;
  } cases[] = {
      {300, 100, false, 0, -1, 4000, 30000},  // the first row: no second channel
      {301, 100, false, 2, 1, 5000, 40000},   // the first row at or above 301
      {1200, 100, false, 2, 1, 5000, 40000},
      {600, 200, false, 2, 1, 5000, 40000},  // 1200 effective
      {600, 201, false, 1, -1, 0, 0},        // 1206: the 2400 row
      {4800, 100, false, 1, -1, 0, 0},       // beyond every row: the last
      {300, 100, true, 0, -1, 4000, 30000},  // a transparency with its mode 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " at " << c.percent << "%");
    Board board;
    board.values.Set(kIMpercentScale, c.percent << 16);
    board.values.Set(kIMxpaScanEnabled, c.xpa ? 1 : 0);
    TdeEcho stage(&board.map);
    const Picture p = AtDpi(kTypeRGB16, 20, 3, c.dpi, [](int x, int, int) { return x * 1000; });
    orv_test::ImageSource source(&board.map, p.map, p.rows);
    stage.connectInput(&source);
    // Calls init directly instead of pulling bands, because the chosen row can be read from the
    // stage's fields between init and term.
    ASSERT_EQ(stage.init(), 0);
    EXPECT_EQ(stage.fFilterOn, 1);
    EXPECT_EQ(stage.fFilterChannel, c.filter);
    // The second channel's number counts only while its switch is on, so an off switch is compared
    // as -1.
    EXPECT_EQ(stage.fSecondOn != 0 ? stage.fSecondChannel : -1, c.second);
    EXPECT_EQ(stage.fNeighbourhoodLimit, c.neighbourhood);
    EXPECT_EQ(stage.fPixelLimit, c.pixel);
    // The distance follows the picture's own resolution, not the effective one that picks the row:
    // 600 dpi at 200% takes the 1200 row but keeps distance 1, where 1200 dpi would give 2.
    EXPECT_EQ(stage.fDistance, TdeEcho::TapsFor(c.dpi, c.xpa ? 1 : 2).distance);
    stage.term();
    // The source is declared after the stage and destroyed before it, so it is disconnected first.
    stage.connectInput(nullptr);
  }
}

TEST(DeEchoTest, ColourFiltersTheDestreakChannelAndGatesTheDeEchoChannel) {
  // 1200 dpi: destreak channel 3 (blue), de-echo channel 2 (green) within
  // 5000 between its tap neighbours and at most 40000.
  Board board;
  TdeEcho stage(&board.map);
  std::mt19937 random(6);
  const Picture p = AtDpi(kTypeRGB16, 40, 3, 1200, [&](int x, int, int c) {
    // Green: a bright sample between two equal ones at 25 stays.
    if (c == 1 && x >= 22 && x <= 28) return x == 25 ? 45000 : 30000;
    // The step at 20 exceeds the neighbour limit of 5000, and the samples beyond 30 exceed the
    // pixel limit of 40000. At 25 the neighbours are equal, so only the pixel's own 45000 closes
    // the gate.
    if (c == 1) return (x < 20 ? 10000 : 30000) + int(random() % 6000) + (x > 30 ? 20000 : 0);
    return (x >= 15 ? 50000 : 9000) + int(random() % 3000);
  });
  const orv_test::Pulled out = Bands(stage, &board.map, p);
  const TdeEcho::Taps taps = TdeEcho::TapsFor(1200, 2);
  const int d = taps.distance;
  for (int y = 0; y < 3; ++y) {
    std::vector<int> blue(40), green(40);
    for (int x = 0; x < 40; ++x) {
      blue[x] = At(p, x, y, 2);
      green[x] = At(p, x, y, 1);
    }
    const std::vector<int> wantBlue = Filtered(blue, d, taps.strength);
    // Green is filtered as a whole line and then chosen pixel by pixel, so a closed pixel still
    // feeds its neighbours' means.
    const std::vector<int> filteredGreen = Filtered(green, d, taps.strength);
    int gatedOff = 0;
    for (int x = 0; x < 40; ++x) {
      EXPECT_EQ(out.Row16(y)[3 * x], At(p, x, y, 0)) << x;  // red untouched
      EXPECT_EQ(out.Row16(y)[3 * x + 2], wantBlue[x]) << x;
      bool open = x >= 2 * d && x < 40 - 2 * d;
      if (open) {
        // The gate looks at the unfiltered samples one tap distance away.
        const int before = green[x - d], after = green[x + d];
        open = std::abs(before - after) <= 5000 && std::max({before, green[x], after}) <= 40000;
      }
      gatedOff += open ? 0 : 1;
      EXPECT_EQ(out.Row16(y)[3 * x + 1], open ? filteredGreen[x] : green[x]) << x;
    }
    // The two ends account for 4d = 8 closed pixels by themselves, so the count has to exceed
    // that.
    EXPECT_GT(gatedOff, 2 * 2 * d);  // the limits closed some pixels inside the line
  }
}

TEST(DeEchoTest, RefusedMemoryFailsThePass) {
  // Refuses a different allocation in each round, on a new board and stage so that the count
  // starts from the same state; init has to report 2 for all four.
  for (int nth = 1; nth <= 4; ++nth) {
    Board board;
    TdeEcho stage(&board.map);
    const Picture p = AtDpi(kTypeGray16, 20, 5, 1200, [](int x, int, int) { return x; });
    orv_test::ImageSource source(&board.map, p.map, p.rows);
    stage.connectInput(&source);
    {
      // Lives only around init: the picture and the source are made before it, and term runs after
      // it has gone.
      orv_test::RefusedAllocation refuse(nth);
      EXPECT_EQ(stage.init(), 2) << nth;
    }
    // Runs after a failed init, so term has to cope with a stage that is only partly set up.
    stage.term();
    stage.connectInput(nullptr);
  }
}

}  // namespace
