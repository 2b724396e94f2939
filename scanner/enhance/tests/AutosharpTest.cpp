// Automatic sharpening: its choice of kernels, strength and mode from the
// level and the measured sharpness, its pixels against the kernels written
// out with plain box sums, its limits, its pass-throughs and its board.

#include "scanner/enhance/Tautosharp.h"
#include "scanner/enhance/TsharpMap.h"
#include "scanner/enhance/TsharpMeasure.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/Tbuffer.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using orv_enhance_test::At;
using orv_enhance_test::Bands;
using orv_enhance_test::Make;
using orv_enhance_test::Picture;
using orv_test::TableParticipant;

// A stage with a finished measurement of sharpness `s` at `level`.
struct Rig {
  // The measurement's result is set by hand, so a test can choose a sharpness without running an
  // image through TsharpMeasure. The members are declared in the order board, measure, stage
  // because each needs the earlier ones; destruction then runs the other way.
  explicit Rig(std::int32_t level, float s = 0.02f) : measure(&map), stage(&map, &measure) {
    measure.fResult = s;
    measure.fComplete = true;
    stage.CoPutValue(kIMsharpenLevel, level);
  }
  cCollabMap map;
  TsharpMeasure measure;
  Tautosharp stage;
};

TEST(AutosharpTest, KernelsStrengthModeAndKneeFollowLevelAndSharpness) {
  using K = Tautosharp::Kernels;
  // The rows sit on both sides of the class limits: 0.05 is class 0 and 0.0499 class 1, 0.001 is
  // class 3 and 0.00099 class 4. The written-out strengths are level * (0.2 / s) * 0.31428573. At
  // level 1 and 0.05 that is 1.257; at 0.03 it would be 2.095, and the row expects the level's
  // ceiling of 1.3. At level 2 and 0.9 it would be 0.14, and the row expects the floor of 0.5.
  const struct {
    std::int32_t level;
    float s;
    int sharpnessClass, mode, knee;
    K kernels;
    float strength;
  } cases[] = {
      {2, 0.06f, 0, 0, 8192, {5, 7, 0, 3}, 1.5f},  // very sharp: no extremes limit
      {1, 0.05f, 0, 1, 8192, {3, 5, 0, 3}, (0.2f / 0.05f) * 0.31428573f},
      {1, 0.0499f, 1, 1, 8192, {5, 7, 3, 5}, (0.2f / 0.0499f) * 0.31428573f},
      {1, 0.03f, 1, 1, 8192, {5, 7, 3, 5}, 1.3f},
      {2, 0.2f, 0, 0, 8192, {5, 7, 0, 3}, (2 * 0.2f / 0.2f) * 0.31428573f},
      {2, 0.9f, 0, 0, 8192, {5, 7, 0, 3}, 0.5f},
      {3, 0.4f, 0, 0, 8192, {7, 9, 3, 5}, 1.0f},
      {3, 0.007f, 2, 2, 4096, {17, 25, 7, 11}, 1.7f},
      {4, 0.007f, 2, 1, 4096, {25, 35, 9, 11}, 1.9f},
      {4, 0.2f, 0, 0, 8192, {9, 11, 5, 5}, 1.9f},  // above level 3 the highest strength
      {3, 0.001f, 3, 3, 4096, {17, 25, 9, 15}, 1.7f},
      {3, 0.00099f, 4, 3, 4096, {25, 35, 13, 19}, 1.7f},
      {4, 0.0001f, 4, 1, 4096, {25, 35, 13, 19}, 1.9f},
      {1, 0.003f, 3, 3, 4096, {13, 19, 7, 11}, 1.3f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << ", s " << c.s);
    Rig rig(c.level, c.s);
    rig.stage.fInputMap = orv_test::MakeMap(kTypeRGB16, kFormat16Bit, 60, 60);
    EXPECT_EQ(Tautosharp::SharpnessClass(c.s), c.sharpnessClass);
    ASSERT_EQ(rig.stage.Configure(), 0);
    EXPECT_EQ(rig.stage.fMode, c.mode);
    EXPECT_EQ(rig.stage.fKnee, c.knee);
    EXPECT_EQ(rig.stage.fKernels.k0, c.kernels.k0);
    EXPECT_EQ(rig.stage.fKernels.k1, c.kernels.k1);
    EXPECT_EQ(rig.stage.fKernels.k2, c.kernels.k2);
    EXPECT_EQ(rig.stage.fKernels.k3, c.kernels.k3);
    // The window follows the longest line kernel but does not fall below 5 rows, which is also the
    // size the noise estimator is given in Reference.
    EXPECT_EQ(rig.stage.fWindow, std::max(c.kernels.k1, 5));
    EXPECT_FLOAT_EQ(rig.stage.fStrength, c.strength);
    EXPECT_EQ(rig.stage.fT1Multiplier, 384);
    EXPECT_EQ(rig.stage.fT2Multiplier, 192);
    // The multipliers count in 256ths: 1001 * 384 / 256 = 1501.5 and 1001 * 192 / 256 = 750.75,
    // both cut to whole numbers. An odd noise value is used so that rounding instead of truncating
    // would fail.
    rig.stage.RobustConvolutionInitPixel(1001);
    EXPECT_EQ(rig.stage.fT1, 1501);  // 1.5 and 0.75 times the noise, truncated
    EXPECT_EQ(rig.stage.fT2, 750);
  }
}

TEST(AutosharpTest, PairsKneesAndExtremes) {
  using D = Tautosharp::Differences;
  // Across an edge the pair's sum counts beyond T2; on a ridge each
  // difference beyond T1; without squares the sum doubles.
  EXPECT_EQ(Tautosharp::Pairs(D{{3000, -1000, 0, 0, 0, 0, 0, 0}, true}, 128, 64, 1000, 500), -750);
  EXPECT_EQ(Tautosharp::Pairs(D{{3000, 2000, 0, 0, 0, 0, 0, 0}, true}, 128, 64, 1000, 500), -3000);
  EXPECT_EQ(Tautosharp::Pairs(D{{3000, 2000, 0, 0, 0, 0, 0, 0}, false}, 128, 64, 1000, 500), -6000);
  // A difference equal to T1 contributes nothing, and a pair that cancels out has no sum to count.
  EXPECT_EQ(Tautosharp::Pairs(D{{1000, 400, -500, 500, 0, 0, 0, 0}, true}, 128, 64, 1000, 500), 0);
  // A zero partner puts the pair under T1, not T2: each -1001 exceeds 1000 by 1, and the two pairs
  // add up to 2.
  EXPECT_EQ(Tautosharp::Pairs(D{{-1001, 0, 0, 0, 0, 0, 0, -1001}, true}, 128, 64, 1000, 500), 2);
  // Beyond the knee m half of the excess remains: 9000 against 8192 keeps 404 of 808 and gives
  // 8596. A value exactly on the knee is unchanged, and both signs behave alike.
  const struct {
    std::int32_t v, m, out;
  } knees[] = {{20000, 8192, 9600},  {9000, 8192, 8596}, {100, 8192, 100},    {-20000, 4096, -9600},
               {-5096, 4096, -4596}, {8192, 8192, 8192}, {-4096, 4096, -4096}};
  for (const auto& k : knees) EXPECT_EQ(Tautosharp::Knee(k.v, k.m), k.out) << k.v << " " << k.m;
  // The sweep reaches the ceiling of 9600 for both knees, at 15104 for 4096 and at 11008 for 8192.
  // Equality on the largest magnitude shows that the ceiling is reached as well as not exceeded.
  for (std::int32_t m : {4096, 8192}) {
    std::int32_t most = 0;
    for (std::int32_t v = -70000; v <= 70000; v += 7) {
      most = std::max(most, std::abs(Tautosharp::Knee(v, m)));
    }
    EXPECT_EQ(most, 9600) << m;
  }
  // A value inside its bound stays, and one beyond it lands halfway: 4000 against 3000 gives 3500.
  // For far larger values the result is halfway from a fixed limit: 11600 lies between 18200 and
  // 5000, and -9100 between -16200 and -2000. A bound of the opposite sign gives 0.
  const struct {
    std::int32_t v, hi, lo, out;
  } extremes[] = {{30000, 5000, -1000, 11600},  {100, 5000, -1000, 100},  {6000, -10, -30000, 0},
                  {-25000, 3000, -2000, -9100}, {-100, 3000, 2000, -100}, {-25000, 30000, 2000, 0},
                  {5000, 5000, 0, 5000},        {4000, 3000, 0, 3500}};
  for (const auto& e : extremes) {
    EXPECT_EQ(Tautosharp::Extremes(e.v, e.hi, e.lo), e.out) << e.v << " " << e.hi << " " << e.lo;
  }
}

TEST(AutosharpTest, TheModeDecidesWhichLimitsApply) {
  using D = Tautosharp::Differences;
  // With both limits at 0 and a gain of 128 the differences count in full, so eight of 20000 make
  // the -160000 of mode 0. That is far outside the sample range; the sum with the pixel is clipped
  // later.
  const D large{{20000, 20000, 20000, 20000, 20000, 20000, 20000, 20000}, true};
  const D small{{3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}, true};
  const struct {
    int mode;
    std::int32_t correction;
  } cases[] = {{0, -160000}, {1, -24000}, {2, -16200}, {3, -16200}};
  for (const auto& c : cases) {
    Rig rig(1);
    rig.stage.fMode = c.mode;
    rig.stage.fKernels = {3, 7, 3, 3};  // no knees
    // Correction reads these fields directly, so the test sets them by hand in place of Configure
    // and RobustConvolutionInitPixel.
    rig.stage.fLargeGains[0] = rig.stage.fSmallGains[0] = 128;
    rig.stage.fT1 = rig.stage.fT2 = 0;
    EXPECT_EQ(rig.stage.Correction(large, small), c.correction) << c.mode;
  }
  // Mode 2 takes a quarter off a large correction that the small
  // kernel's bound opposes, mode 3 half.
  const D bright{{3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}, true};
  const D above{{200, 200, 200, 200, 200, 200, 200, 200}, true};
  // Modes 2 and 3 start from the limited value of mode 1: three quarters of -19000 is -14250, and
  // half of it is -9500.
  for (const auto& [mode, want] :
       {std::pair{0, -24000}, std::pair{1, -19000}, std::pair{2, -14250}, std::pair{3, -9500}}) {
    Rig rig(1);
    rig.stage.fMode = mode;
    rig.stage.fKernels = {3, 7, 3, 3};
    rig.stage.fLargeGains[0] = rig.stage.fSmallGains[0] = 128;
    rig.stage.fT1 = rig.stage.fT2 = 0;
    EXPECT_EQ(rig.stage.Correction(bright, above), want) << mode;
  }
  // A bound of the same sign: mode 2 leaves the limited value.
  const D mixed{{200, 200, 200, 200, 200, 200, 200, -50}, true};
  Rig rig(1);
  rig.stage.fMode = 2;
  rig.stage.fKernels = {3, 7, 3, 3};
  rig.stage.fLargeGains[0] = rig.stage.fSmallGains[0] = 128;
  rig.stage.fT1 = rig.stage.fT2 = 0;
  EXPECT_EQ(rig.stage.Correction(bright, mixed), -9525);
}

// The stage's output against the kernels evaluated with plain box sums
// over the mirrored picture and a noise estimator fed the same rows.
std::vector<std::uint16_t> Reference(Tautosharp& stage, const Picture& p) {
  const int n = p.map.fSamplesPerPixel;
  const int width = p.map.fWidth;
  const int height = p.map.fHeight;
  const int half = stage.fWindow / 2;
  // The two ends differ: above the image row -1 is row 1, while below a 40-line image row 40 is
  // row 39, so the last line repeats and the first does not. The comparison is exact, so this
  // difference must be kept.
  auto mirrored = [&](int a) { return a < 0 ? -a : a >= height ? 2 * height - a - 1 : a; };
  auto sample = [&](int x, int row, int c) { return At(p, x, mirrored(row), c); };
  NoiseEst noise;
  EXPECT_EQ(noise.init(width, height, n, 5, 5, half, 2), 0);
  std::vector<std::uint16_t> line(std::size_t(width) * n);
  auto feed = [&](int row) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < n; ++c) line[x * n + c] = sample(x, row, c);
    }
    noise.PutImageLine(line.data());
  };
  // Primes the estimator with the rows before the first window is complete. The loop below then
  // feeds row y + half before asking for the noise, so the estimate belongs to a window centred on
  // y.
  for (int row = -half; row < half; ++row) feed(row);
  const Tautosharp::Kernels k = stage.fKernels;
  const int d = std::max(k.k1 / 2, 1);
  std::vector<std::uint16_t> out;
  for (int y = 0; y < height; ++y) {
    feed(y + half);
    const std::uint16_t* level = noise.GetNoise();
    for (int x = 0; x < width; ++x) {
      // Sets the limits that Correction uses, so it must come before the channel loop. The
      // channels of a pixel share one noise value.
      if (x >= d && x < width - d) stage.RobustConvolutionInitPixel(level[x]);
      for (int c = 0; c < n; ++c) {
        const int w = sample(x, y, c);
        if (x < d || x >= width - d) {
          out.push_back(static_cast<std::uint16_t>(w));
          continue;
        }
        auto mean = [&](int y0, int y1, int x0, int x1) {
          double sum = 0;
          for (int yy = y0; yy <= y1; ++yy) {
            for (int xx = x0; xx <= x1; ++xx) sum += sample(xx, yy, c);
          }
          // The centre is subtracted before the cast, so the difference is cut toward zero.
          // Rounding the mean first would give other values.
          return static_cast<std::int32_t>(sum / (double(y1 - y0 + 1) * double(x1 - x0 + 1)) - w);
        };
        auto kernel = [&](int lineLength, int squareSize) {
          const int l = std::max(lineLength / 2, 1);
          // Opposite neighbours stand next to each other, above and below, then left and right,
          // because Pairs takes the differences two by two. A length of 35 averages 17 samples on
          // each side and leaves out the centre.
          Tautosharp::Differences diff{
              {mean(y - l, y - 1, x, x), mean(y + 1, y + l, x, x), mean(y, y, x - l, x - 1),
               mean(y, y, x + 1, x + l), 0, 0, 0, 0},
              squareSize > 0};
          // The squares lie in the four diagonal quadrants, again stored as opposite pairs.
          // Without them the entries stay 0 and the flag is false, which makes Pairs double the
          // sum of the lines.
          if (squareSize > 0) {
            const int q = std::max(squareSize / 2, 1);
            diff.d[4] = mean(y - q, y - 1, x + 1, x + q);
            diff.d[5] = mean(y + 1, y + q, x - q, x - 1);
            diff.d[6] = mean(y - q, y - 1, x - q, x - 1);
            diff.d[7] = mean(y + 1, y + q, x + 1, x + q);
          }
          return diff;
        };
        // The first argument is the large kernel, lines k1 and squares k0, and the second the
        // small one, lines k3 and squares k2. Each pair holds the square size before the line
        // length, so they are easy to swap.
        const std::int32_t v = w + stage.Correction(kernel(k.k1, k.k0), kernel(k.k3, k.k2));
        out.push_back(static_cast<std::uint16_t>(std::clamp(v, 0, 65535)));
      }
    }
  }
  return out;
}

// The 35-line case is as high as its largest window, so the rows mirrored at the top and bottom
// matter throughout. At 44 pixels wide, 17 on each side are left alone and 10 columns are
// sharpened.
TEST(AutosharpTest, PixelsFollowTheKernelsWrittenOut) {
  const struct {
    const char* name;
    IMAGE_TYPE type;
    std::int32_t level;
    float s;
    int width, height;
  } cases[] = {
      {"colour, level 2, sharp", kTypeRGB16, 2, 0.06f, 41, 37},
      {"gray, level 3, soft: knees and squares", kTypeGray16, 3, 0.007f, 60, 40},
      {"colour, level 4, very soft: the largest window", kTypeRGB16, 4, 0.0005f, 44, 35},
      {"gray, level 1, mode 1", kTypeGray16, 1, 0.03f, 36, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.level, c.s);
    std::mt19937 random(11);
    // Blocks of two levels give edges in both directions, the random part gives the estimator
    // noise, and the single raised pixel is an isolated peak. The highest possible sample is
    // 56499, so nothing wraps in 16 bits.
    const Picture p = Make(c.type, c.width, c.height, [&](int x, int y, int ch) {
      const int edge = (x / 7 + y / 9) % 2 != 0 ? 42000 : 15000;
      return edge + 1500 * ch + int(random() % 2500) + (x == 20 && y == 17 ? 9000 : 0);
    });
    const orv_test::Pulled out = Bands(rig.stage, &rig.map, p);
    ASSERT_EQ(orv_test::FirstFailure(out), 0);
    ASSERT_EQ(out.lines, c.height);
    // Without this check, a stage that passed the lines through could match a reference with no
    // corrections.
    EXPECT_NE(out.rows, p.rows);
    const std::vector<std::uint16_t> want = Reference(rig.stage, p);
    const std::vector<std::uint16_t> got(
        reinterpret_cast<const std::uint16_t*>(out.rows.data()),
        reinterpret_cast<const std::uint16_t*>(out.rows.data() + out.rows.size()));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << "sample " << i << " of line "
                                 << i / (std::size_t(c.width) * p.map.fSamplesPerPixel);
    }
  }
}

TEST(AutosharpTest, FlatsAndLineEndsStay) {
  // A flat area has no differences, whatever the level.
  for (std::int32_t level : {1, 4}) {
    Rig rig(level, 0.0001f);
    // The channels have different levels, so a kernel that mixed channels would find differences
    // and change the picture.
    const Picture flat = Make(kTypeRGB16, 50, 40, [](int, int, int c) { return 21000 + 999 * c; });
    EXPECT_EQ(Bands(rig.stage, &rig.map, flat).rows, flat.rows);
  }
  // The first and last d pixels of every line come through as they were.
  Rig rig(4, 0.0001f);
  std::mt19937 random(5);
  const Picture p = Make(kTypeGray16, 60, 40, [&](int, int, int) { return int(random() % 65536); });
  const orv_test::Pulled out = Bands(rig.stage, &rig.map, p);
  const int d = rig.stage.fKernels.k1 / 2;
  // Pins the kernel choice: level 4 at this sharpness uses lines of 35, so 17 pixels at each end
  // stay and 26 of 60 are sharpened.
  ASSERT_EQ(d, 17);
  bool changed = false;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (x < d || x >= 60 - d) {
        ASSERT_EQ(out.Row16(y)[x], At(p, x, y, 0)) << x << "," << y;
      } else {
        changed = changed || out.Row16(y)[x] != At(p, x, y, 0);
      }
    }
  }
  // Full-range noise must change somewhere in the middle; otherwise the checks on the line ends
  // would also hold for a stage that does nothing.
  EXPECT_TRUE(changed);
}

TEST(AutosharpTest, WhatIsNotSharpenedPassesThrough) {
  const struct {
    const char* name;
    std::function<void(Rig&, TableParticipant&)> setUp;
    IMAGE_TYPE type;
    int width, height;
  } cases[] = {
      {"level 0", [](Rig& r, TableParticipant&) { r.stage.CoPutValue(kIMsharpenLevel, 0); },
       kTypeRGB16, 40, 40},
      {"copy scan", [](Rig&, TableParticipant& t) { t.Set(kIMcopyScanEnabled, 1); }, kTypeRGB16, 40,
       40},
      {"feeder", [](Rig&, TableParticipant& t) { t.Set(kIMadfEnabled, 1); }, kTypeRGB16, 40, 40},
      {"image type 4", [](Rig&, TableParticipant& t) { t.Set(kIMimageType, 4); }, kTypeRGB16, 40,
       40},
      {"two channels", [](Rig&, TableParticipant&) {}, kTypeGrayI16, 40, 40},
      {"34 wide", [](Rig&, TableParticipant&) {}, kTypeGray16, 34, 40},
      {"34 high", [](Rig&, TableParticipant&) {}, kTypeGray16, 40, 34},
      {"no finished measurement", [](Rig& r, TableParticipant&) { r.measure.fComplete = false; },
       kTypeRGB16, 40, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Level 3 with a sharpness of 0.001 would be sharpened strongly, so an unchanged picture has
    // to come from the one condition the case sets up. The sizes of 34 are one below the smallest
    // that is measured.
    Rig rig(3, 0.001f);
    TableParticipant values(&rig.map, {});
    c.setUp(rig, values);
    std::mt19937 random(6);
    const Picture p =
        Make(c.type, c.width, c.height, [&](int, int, int) { return int(random() % 65536); });
    const orv_test::Pulled out = Bands(rig.stage, &rig.map, p);
    EXPECT_EQ(orv_test::FirstFailure(out), 0);
    EXPECT_EQ(out.rows, p.rows);
  }
}

TEST(AutosharpTest, RefusedMemoryPassesTheLinesThrough) {
  std::mt19937 random(9);
  const Picture p = Make(kTypeRGB16, 40, 36, [&](int, int, int) { return int(random() % 65536); });
  orv_test::ForEachRefusedAllocation([&] {
    // The stage is built inside the body so that each run starts from a fresh one. The status goes
    // back to the helper, and a run that reports success must still deliver the 36 lines.
    Rig rig(3, 0.001f);
    orv_test::ImageSource source(&rig.map, p.map, p.rows);
    rig.stage.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&rig.stage, 5);
    // The source is destroyed before the rig, so the stage must let go of it first. The same holds
    // for the chain test below.
    rig.stage.connectInput(nullptr);
    if (orv_test::FirstFailure(out) == 0) {
      EXPECT_EQ(out.lines, 36);
    }
    return std::int32_t(orv_test::FirstFailure(out));
  });
}

// A spool: takes the whole image on the first request, then hands it out.
class WholeImage : public TransformSW {
 public:
  explicit WholeImage(cCollabMap* board) : TransformSW(board), fLines(&fOutputMap) {}
  std::int16_t getImage(std::int32_t* count, Tbuffer* out) override {
    // A count of zero marks the first request. Pulling the whole image at once sends the last line
    // through the measurement before the sharpening stage receives its first one.
    if (fTaken == 0) {
      if (!fLines.resize(fOutputMap.fHeight)) return 2;
      // The count goes in as the wish and comes back as the lines delivered, so fTaken holds what
      // arrived and not the image height.
      std::int32_t all = fOutputMap.fHeight;
      const std::int16_t result = fUpstream->getImage(&all, &fLines);
      if (result != 0) return result;
      fTaken = all;
    }
    *count = std::min(*count, fTaken - fGiven);
    std::memcpy(out->data(), fLines.buf8(0, fGiven), std::size_t(*count) * fOutputMap.fBytesPerRow);
    fGiven += *count;
    return 0;
  }
  std::int16_t postInit() override {
    // Without this reset a second pass would hand out the lines of the first, or none.
    fTaken = fGiven = 0;
    return 0;
  }
  Tbuffer fLines;
  std::int32_t fTaken = 0;
  std::int32_t fGiven = 0;
};

TEST(AutosharpTest, TheChainMeasuresThenSharpens) {
  for (std::int32_t level : {1, 2, 3, 4}) {
    SCOPED_TRACE(level);
    cCollabMap map;
    TableParticipant values(&map, {});
    TsharpMeasure measure(&map);
    WholeImage spool(&map);
    Tautosharp stage(&map, &measure);
    stage.CoPutValue(kIMsharpenLevel, level);
    // Left half 20 %, right half 80 %, a little texture in the dark half.
    const Picture p = Make(kTypeGray16, 80, 60, [](int x, int y, int) {
      return x < 40 ? 13107 + ((x + y) % 3) * 40 : 52428;
    });
    orv_test::ImageSource source(&map, p.map, p.rows);
    measure.connectInput(&source);
    spool.connectInput(&measure);
    stage.connectInput(&spool);
    const orv_test::Pulled out = orv_test::PullAll(&stage, 8);
    ASSERT_EQ(orv_test::FirstFailure(out), 0);
    ASSERT_EQ(out.lines, 60);
    // A result above the smallest value shows that a filter measured the picture and the last
    // fallback was not used.
    EXPECT_GT(stage.fSharpness, TsharpMeasure::kLeast);
    // The bright side next to the edge overshoots; far from it nothing moves.
    EXPECT_GT(out.Row16(30)[40], 52428);
    EXPECT_LT(out.Row16(30)[39], At(p, 39, 30, 0));
    // Column 75 is 35 pixels from the edge, farther than the 17 that the longest kernel reaches,
    // so its neighbours are flat.
    EXPECT_EQ(out.Row16(30)[75 - 0 * level], 52428);
    stage.connectInput(nullptr);
    spool.connectInput(nullptr);
    measure.connectInput(nullptr);
  }
}

TEST(AutosharpTest, BoardRowsAndTheLastPublisher) {
  cCollabMap map;
  TableParticipant watcher(&map, {});
  // The order of construction matters: the automatic stage must be made last to answer the ids
  // both stages publish.
  TsharpMap mapStage(&map);
  TsharpMeasure measure(&map);
  Tautosharp stage(&map, &measure);
  // Made after the map stage, the automatic one answers the shared ids.
  watcher.CoPutValue(kIMsharpenLevel, 3);
  EXPECT_EQ(stage.fLevel, 3);
  EXPECT_EQ(mapStage.fLevel, 3);  // the map stage follows 20494
  // Unlike the level, the media setting reaches just the stage that answers for it, so the map
  // stage keeps its 1.
  watcher.CoPutValue(kIMsharpenMedia, 2);
  EXPECT_EQ(stage.fMedia, 2);
  EXPECT_EQ(mapStage.fMedia, 1);
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMsharpenMedia)), 2);
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMautoSharpenPresent)), 1);
  // 20496 put to 0 still moves the level to 2; posted, the map stage follows.
  watcher.CoPutValue(kIMautoSharpenEnabled, 0);
  EXPECT_EQ(stage.fLevel, 2);
  EXPECT_EQ(stage.fPrevLevel, 3);
  EXPECT_EQ(mapStage.fLevel, 2);
  watcher.CoPutValue(kIMautoSharpenEnabled, 1);
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMautoSharpenEnabled)), 1);
  // Choosing a level by hand switches the automatic choice off, which the next two checks confirm.
  watcher.CoPutValue(kIMsharpenLevel, 4);
  EXPECT_EQ(stage.fAuto, 0);
  EXPECT_EQ(stage.fLevel, 4);
  EXPECT_EQ(mapStage.fLevel, 4);
  // With automatic sharpening on, a new resolution brings level 2 back.
  watcher.CoPutValue(kIMautoSharpenEnabled, 1);
  EXPECT_EQ(stage.fLevel, 2);
  // Written straight into the field, because putting the level through the board would switch the
  // automatic choice off and the new resolution would then have nothing to bring back.
  stage.fLevel = 4;
  watcher.CoPostMessage(kIMfinalResolution);
  EXPECT_EQ(stage.fLevel, 2);
}

TEST(AutosharpTest, TheLevelIsKeptPerPhoto) {
  cCollabMap map;
  TableParticipant photo(&map, {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 2}});
  // Subscribing lets the participant hear level messages, which are counted further down.
  photo.Subscribe({kIMsharpenLevel});
  TsharpMeasure measure(&map);
  Tautosharp stage(&map, &measure);
  stage.CoPutValue(kIMsharpenLevel, 3);
  stage.CoPutValue(kIMsharpenMedia, 3);
  photo.CoPostMessage(kIMsavePhotoState);
  stage.CoPutValue(kIMsharpenLevel, 1);
  photo.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fLevel, 3);
  EXPECT_EQ(stage.fMedia, 3);
  EXPECT_EQ(stage.fPrevLevel, 3);
  // Photo 4 was never saved, so restoring it gives the defaults, level 0 and media 1, and not the
  // values of the photo before.
  photo.Set(kIMcurrentPhoto, 4);
  photo.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fLevel, 0);
  EXPECT_EQ(stage.fMedia, 1);
  // A new preview forgets every photo and posts the level.
  photo.Set(kIMcurrentPhoto, 2);
  photo.fHeard.clear();
  photo.CoPostMessage(kIMresetPageInfo);
  EXPECT_EQ(std::count(photo.fHeard.begin(), photo.fHeard.end(), kIMsharpenLevel), 1);
  photo.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fLevel, 0);
  EXPECT_EQ(stage.fMedia, 1);
}

}  // namespace
