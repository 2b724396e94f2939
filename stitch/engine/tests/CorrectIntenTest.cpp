// Exposure compensation: the overlap means against the reference, the
// exponent search and its clamps, the refused codes, gains measured on
// generator tiles and means moved by AdjustGain.
#include "stitch/engine/CorrectInten.h"
#include "stitch/engine/CorrectIntentpl.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/References.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

// The fixture holds no state. Each test builds its own counting buffer and engine, and gtest
// repeats it for each type in SampleTypes, so an expected value has to be derived from the type's
// maximum or spelled out for both widths.
template <typename T>
class CorrectInten : public ::testing::Test {};
TYPED_TEST_SUITE(CorrectInten, SampleTypes);

TYPED_TEST(CorrectInten, OverlapMeansMatchTheReference) {
  using T = TypeParam;
  CountingBuffer buffers;
  std::uint32_t seed = 100;
  for (auto [w, h] : HarnessSizes())
    for (int ch : {1, 3}) {
      const Image<T> a = RandomImage<T>(w, h, ch, seed++), b = RandomImage<T>(w, h, ch, seed++);
      for (auto [dx, dy] : {std::pair{0, 0}, {w / 3, h / 2}, {-w / 2, h / 4}, {w / 4, -h / 3}}) {
        SCOPED_TRACE(::testing::Message()
                     << w << "x" << h << " ch " << ch << " at " << dx << "," << dy);
        CCorrectIntentpl<T> c(Bits(sizeof(T)), &buffers);
        ASSERT_EQ(c.Corinten(a.data(), w, h, b.data(), w, h, dx, dy, ch == 1 ? 2 : 13, false), 0);
        // (dx, dy) is the second image's top-left corner in the first image's coordinates. The
        // shared box therefore starts at max(dx, 0) in the first image and at max(-dx, 0) in the
        // second. With w = 30 and dx = -15 it is 15 columns wide, from column 0 of the first and
        // column 15 of the second.
        const int W = dx >= 0 ? std::min(w, w - dx) : std::min(w, w + dx);
        const int H = dy >= 0 ? std::min(h, h - dy) : std::min(h, h + dy);
        const double m1 = test::ref::BoxMean(a, std::max(dx, 0), std::max(dy, 0), W, H);
        const double m2 = test::ref::BoxMean(b, std::max(-dx, 0), std::max(-dy, 0), W, H);
        const double* g = c.getRGBGain();
        // A zero mean leaves no usable ratio to compare. An all-black second image is checked on
        // its own in the next test.
        if (m1 == 0 || m2 == 0) continue;
        for (int k = 0; k < 3; ++k) {
          // Entries 0 to 2 hold ratios and entries 3 to 5 differences. A grey image fills just the
          // first of each group, so the other channels must keep ratio 1 and difference 0.
          const bool measured = k < ch;
          EXPECT_NEAR(g[k], measured ? m1 / m2 : 1.0, 1e-9) << k;
          EXPECT_NEAR(g[3 + k], measured ? m1 - m2 : 0.0, 1e-6) << k;
        }
      }
    }
}

TYPED_TEST(CorrectInten, EmptyOverlapsAndRefusedCodesMeasureNothing) {
  using T = TypeParam;
  CountingBuffer buffers;
  const Image<T> a = RandomImage<T>(20, 10, 3, 1), black{20, 10, 3, std::vector<T>(600, T(0))};
  CCorrectIntentpl<T> c(Bits(sizeof(T)), &buffers);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(c.getRGBGain()[i], kIdentityGain[i]);
  // The value 7 differs from every identity entry, so a later check can tell a gain array that was
  // reset from one that was never touched.
  auto dirty = [&] {
    for (int i = 0; i < 6; ++i) c.getRGBGain()[i] = 7.0;
  };
  auto identity = [&] {
    for (int i = 0; i < 6; ++i)
      if (c.getRGBGain()[i] != kIdentityGain[i]) return false;
    return true;
  };
  // On a 20 x 10 image each offset leaves no shared pixel: dx = 20 gives 20 - 20 = 0 columns, and
  // dx = 25 would give -5. This counts as success with identity gains, not as an error.
  for (auto [dx, dy] : {std::pair{20, 0}, {-20, 0}, {0, 10}, {0, -10}, {25, 3}}) {
    dirty();
    EXPECT_EQ(c.Corinten(a.data(), 20, 10, a.data(), 20, 10, dx, dy, 3, false), 0);
    EXPECT_TRUE(identity()) << dx << "," << dy;
  }
  dirty();
  EXPECT_EQ(c.Corinten(a.data(), 20, 10, black.data(), 20, 10, 0, 0, 3, false), 0);
  EXPECT_TRUE(identity());
  for (int type : {0, 5, 6, 7, 8, 9, 10, 12, 14, 99, -1}) {
    dirty();
    EXPECT_EQ(c.Corinten(a.data(), 20, 10, a.data(), 20, 10, 0, 0, type, false), -100) << type;
    // Unlike an empty overlap, a refused code returns before the gains are reset, so the old 7
    // survives. AdjustGain likewise has to leave the samples alone.
    EXPECT_EQ(c.getRGBGain()[0], 7.0);
    Image<T> img = a;
    const double k = 1.2;
    EXPECT_EQ(c.AdjustGain(img.data(), 20, 10, type, &k), -100) << type;
    EXPECT_EQ(img.px, a.px);
  }
  // Neither measuring overlaps nor refusing a code may request a block, so the count stays at zero
  // over the whole test.
  EXPECT_EQ(buffers.requests(), 0);
}

TYPED_TEST(CorrectInten, FacadeRoutesByDepth) {
  CountingBuffer buffers;
  // A depth of 10 goes to the 8-bit engine: of these depths just 16 selects the 16-bit one, and
  // exactly one engine exists at a time.
  for (int bits : {16, 8, 10}) {
    ::orv::stitch::CCorrectInten f(bits, &buffers);
    EXPECT_EQ(f.engine16() != nullptr, bits == 16);
    EXPECT_EQ(f.engine8() != nullptr, bits != 16);
    ASSERT_NE(f.getRGBGain(), nullptr);
    EXPECT_EQ(f.getRGBGain()[0], 1.0);
  }
}

// A reference of the exponent search and the curve: the sums of the
// histogram written out, the same single-precision steps.
template <typename T>
std::vector<int> ReferenceTable(const std::vector<double>& hist, double k, int channels, float& r) {
  const int M = kMax<T>;
  // For M = 255 this is 255 + 15360 / 256 = 315. Being larger than M, it keeps every base i /
  // nSearch below 1, so even the brightest sample responds to the exponent.
  const int nSearch = M + (60 * M + 60) / 256;
  auto E = [&](float e) {
    double s = 0;
    for (int i = 0; i <= M; ++i)
      s += hist[i] * std::pow(static_cast<double>(static_cast<float>(i) / nSearch), e);
    return s;
  };
  const double target = k * E(1.0f);
  r = 1.0f;
  // As the bases are below 1, E falls when the exponent grows. Darkening thus needs an exponent in
  // 1 .. 10 and brightening one in 0.1 .. 1. A target outside what the bracket's far end reaches
  // takes that end without a search.
  if (k < 1 && target < E(10.0f)) {
    r = 10.0f;
  } else if (k >= 1 && target > E(0.1f)) {
    r = 0.1f;
  } else {
    float lo = k < 1 ? 1.0f : 0.1f, hi = k < 1 ? 10.0f : 1.0f;
    double e = E(1.0f);
    // The loop tests before it bisects, so k = 1 leaves r at exactly 1. The cap of 64 ends the
    // search when float midpoints can no longer get within the tolerance.
    for (int n = 0; n < 64 && std::fabs(e - target) > 0.00001; ++n) {
      const float mid = (lo + hi) * 0.5f;
      r = mid;
      e = E(mid);
      (target >= e ? hi : lo) = mid;
    }
  }
  const int nCurve = k > 1.0 ? M + (20 * M + 20) / 256 : M;
  std::vector<int> table(static_cast<std::size_t>(M) + 1);
  for (int i = 0; i <= M; ++i) {
    const int v = static_cast<int>(
        nCurve * std::pow(static_cast<double>(static_cast<float>(i) / nCurve), double(r)) + 0.5);
    // The cap matters when brightening: with M = 255 and r = 0.1, sample 255 maps to 273 and is
    // cut to 255. Grey tables hold the new value, while colour tables hold its offset from i, here
    // 0.
    table[i] = std::min(v, M) - (channels == 3 ? i : 0);
  }
  return table;
}

TYPED_TEST(CorrectInten, AdjustGainFollowsTheCurve) {
  using T = TypeParam;
  const int M = kMax<T>;
  CountingBuffer buffers;
  const test::Scene scene = test::MakeScene(64, 48, 3, 7);
  const test::Scene grey = test::MakeScene(64, 48, 1, 8);
  for (int ch : {1, 3})
    for (double k : {0.8, 0.95, 1.0, 1.1, 1.25, 1e-6, 100.0}) {
      SCOPED_TRACE(::testing::Message() << "ch " << ch << " k " << k);
      const Image<T> img = test::Quantise<T>(ch == 3 ? scene : grey);
      std::vector<double> hist(static_cast<std::size_t>(M) + 1, 0.0);
      const long n = static_cast<long>(img.width) * img.height;
      for (long i = 0; i < n; ++i) {
        const T* p = img.data() + i * ch;
        // Colour is binned by a rounded weighted mean: samples 10, 20, 30 give (10 + 40 + 30 + 2)
        // >> 2 = 20. Each pixel adds 1 / n, so the bins sum to 1 and E(1) is the mean level
        // divided by the normaliser.
        hist[ch == 1 ? p[0] : (p[0] + 2 * p[1] + p[2] + 2) >> 2] += 1.0 / n;
      }
      float r = 0;
      const std::vector<int> table = ReferenceTable<T>(hist, k, ch, r);
      if (k == 1e-6) {
        EXPECT_EQ(r, 10.0f);
      }  // darkening beyond the bracket
      if (k == 100.0) {
        EXPECT_EQ(r, 0.1f);
      }  // brightening beyond it
      if (k == 1.0) {
        EXPECT_EQ(r, 1.0f);
      }
      CCorrectIntentpl<T> c(Bits(sizeof(T)), &buffers);
      Image<T> out = img;
      ASSERT_EQ(c.AdjustGain(out.data(), img.width, img.height, ch == 1 ? 1 : 3, &k), 0);
      // AdjustGain leaves the curve's normaliser behind, not the search's. Exactly 1.0 counts as
      // not brightening and keeps M.
      EXPECT_EQ(c.normaliser, k > 1.0 ? (M == 255 ? 275 : 70655) : M);
      for (long i = 0; i < n; ++i) {
        const T* p = img.data() + i * ch;
        const T* q = out.data() + i * ch;
        if (ch == 1) {
          ASSERT_EQ(q[0], table[p[0]]) << i;
        } else {
          // One offset, looked up by the pixel's weighted mean, is added to all three channels.
          // Each channel is then clamped separately, since a bright or dark one can leave the
          // range even when the mean does not.
          const int d = table[(p[0] + 2 * p[1] + p[2] + 2) >> 2];
          for (int c3 = 0; c3 < 3; ++c3) ASSERT_EQ(q[c3], std::clamp(p[c3] + d, 0, M)) << i;
        }
      }
      if (k == 1.0) {
        EXPECT_EQ(out.px, img.px);
      }  // identity (grey) or zero offsets (colour)
      EXPECT_EQ(buffers.liveBlocks(), 0u);
    }
}

TYPED_TEST(CorrectInten, TheSearchNormaliserAndBlackImages) {
  using T = TypeParam;
  const int M = kMax<T>;
  CountingBuffer buffers;
  CCorrectIntentpl<T> c(Bits(sizeof(T)), &buffers);
  // The search runs with N = 315 (80 895): a histogram all at the maximum
  // has E(r) = (M / N)^r; k = 0.9 is met at r = log(0.9 M / N) / log(M / N).
  std::vector<double> hist(static_cast<std::size_t>(M) + 1, 0.0);
  hist[M] = 1.0;
  // FindOptimalR works with whatever normaliser is set, so a direct call needs the search value
  // stored first.
  c.normaliser = M + (60 * M + 60) / 256;
  EXPECT_EQ(c.normaliser, M == 255 ? 315 : 80895);
  float r = 0;
  c.FindOptimalR(hist.data(), 0.9, r);
  const double q = static_cast<float>(M) / static_cast<float>(c.normaliser);
  // For M = 255, q is 255 / 315 = 0.81 and r comes out near 1.5. The margin is twice the reference
  // search's stopping tolerance.
  EXPECT_NEAR(std::pow(q, double(r)), 0.9 * q, 0.00002);
  // All black: E(1) = 0 meets any target at once.
  const std::vector<T> black(100, T(0));
  std::vector<T> img = black;
  for (double k : {0.8, 1.25}) {
    ASSERT_EQ(c.AdjustGain(img.data(), 10, 10, 2, &k), 0);
    EXPECT_EQ(img, black);
  }
}

// Generator tiles: a neighbour of gain g measures 1/g. AdjustGain's search
// moves the mean of the histogram mapped through (i / N)^r by the factor
// asked; the curve it then applies, renormalised to N = maximum when
// darkening and to 275 (70 655) when brightening, moves the frame's mean
// toward the factor by up to 4 % less at the ends of 0.8 .. 1.25.
TYPED_TEST(CorrectInten, GeneratorTilesMeasureAndMoveTheirGains) {
  using T = TypeParam;
  const int M = kMax<T>;
  CountingBuffer buffers;
  const test::Scene scene = test::MakeScene(400, 200, 3, 81);
  const test::Scene grey = test::MakeScene(200, 150, 1, 82);
  const Image<T> a = test::Crop<T>(scene, 10, 10, 200, 150);
  for (double g : {0.8, 0.9, 1.1, 1.25}) {
    // The crop origins (10, 10) and (150, 14) differ by (140, 4), the offset passed to Corinten.
    // The frames share 60 columns and 146 rows of the same scene, so the ratio of means depends on
    // g and not on content.
    const Image<T> b = test::Crop<T>(scene, 150, 14, 200, 150, g);
    CCorrectIntentpl<T> c(Bits(sizeof(T)), &buffers);
    ASSERT_EQ(c.Corinten(a.data(), 200, 150, b.data(), 200, 150, 140, 4, 3, true), 0);
    EXPECT_NEAR(c.getRGBGain()[0], 1.0 / g, 0.01 / g) << g;
    for (int ch : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << "ch " << ch << " k " << g);
      const Image<T> img = test::Crop<T>(ch == 3 ? scene : grey, 0, 0, 200, 150);
      std::vector<double> hist(static_cast<std::size_t>(M) + 1);
      ASSERT_EQ(c.CalHist(img.data(), 200, 150, hist.data(), ch), 0);
      // This has to be set again on each pass, because the AdjustGain call below replaces it with
      // the curve's value and both FindOptimalR and CalcE depend on it.
      c.normaliser = M + (60 * M + 60) / 256;
      float r = 0;
      c.FindOptimalR(hist.data(), g, r);
      EXPECT_NEAR(c.CalcE(hist.data(), r) / c.CalcE(hist.data(), 1.0f), g, 0.02 * g);
      Image<T> out = img;
      ASSERT_EQ(c.AdjustGain(out.data(), 200, 150, ch == 1 ? 11 : 4, &g), 0);
      const double moved =
          test::ref::BoxMean(out, 0, 0, 200, 150) / test::ref::BoxMean(img, 0, 0, 200, 150);
      EXPECT_NEAR(moved, g, 0.05 * g);
      EXPECT_GT((moved - 1.0) * (g - 1.0), 0.0);  // toward the factor
    }
  }
}

TYPED_TEST(CorrectInten, EveryRefusedRequestLeavesTheImage) {
  using T = TypeParam;
  const Image<T> img = RandomImage<T>(30, 20, 3, 9);
  // A fresh buffer for each n makes the refusal hit the first, second or third request of a single
  // call. An unchanged image even for n = 3 shows that samples are written after the last block is
  // obtained, and zero live blocks that the earlier ones are given back.
  for (long n = 1; n <= 3; ++n) {  // the histogram, its counts, the curve
    CountingBuffer buffers;
    CCorrectIntentpl<T> c(Bits(sizeof(T)), &buffers);
    buffers.RefuseRequest(n);
    Image<T> out = img;
    const double k = 1.2;
    EXPECT_EQ(c.AdjustGain(out.data(), 30, 20, 3, &k), -12) << n;
    EXPECT_EQ(out.px, img.px);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

}  // namespace
}  // namespace orv::stitch
