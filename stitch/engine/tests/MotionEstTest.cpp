// The pyramid translation estimator: its facade, the edge cases of its
// window and recursion, estimation on generator pairs, and its buffers.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/MotionEst.h"
#include "stitch/engine/MotionEsttpl.h"
#include "stitch/engine/Warp.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

template <typename T>
class MotionEst : public ::testing::Test {};
TYPED_TEST_SUITE(MotionEst, SampleTypes);

// Feeds a frame through the estimator's buffer and processes it.
template <typename T>
int Feed(CMotionEsttpl<T>& e, const Image<T>& img, int& dx, int& dy) {
  T* buf = e.allocBuffer(img.width, img.height, img.channels);
  if (buf == nullptr) return kStitchNoMemory;
  std::memcpy(buf, img.data(), img.px.size() * sizeof(T));
  return e.ProcNewFrame(dx, dy);
}

// The translation of `second` on `first` as the estimator finds it.
template <typename T>
int Estimate(CMotionEsttpl<T>& e, const Image<T>& first, const Image<T>& second, int& tx, int& ty) {
  int dx = 0, dy = 0;
  if (Feed(e, first, dx, dy) != 2) return -1;
  e.setRefFrame();
  const int r = Feed(e, second, dx, dy);
  tx = e.translationX;
  ty = e.translationY;
  return r;
}

TEST(MotionEstFacade, RoutesByDepth) {
  CountingBuffer buffers;
  for (int bits : {16, 8, 12, 0, 1}) {
    CMotionEst f(2, 1, 0.3, 1, 1, bits, &buffers);
    EXPECT_EQ(f.engine16() != nullptr, bits == 16) << bits;
    EXPECT_EQ(f.engine8() != nullptr, bits != 16) << bits;
    f.set_refinemotion(3);
    f.set_finalsamplelevel(4);
    f.set_endestimatelevel(2);
    f.setOverlapAdjust(2.0);
    auto check = [&](auto* e) {
      EXPECT_EQ(e->refineMotion, 3);
      EXPECT_EQ(e->coarsestLevel, 4);
      EXPECT_EQ(e->lastSearchedLevel, 2);
      EXPECT_EQ(e->overlapAdjust, 2.0);
      EXPECT_EQ(e->sampleMaximum, bits == 16 ? 65535 : 255);
      e->translationX = 5;
      e->translationY = -6;
    };
    if (bits == 16)
      check(f.engine16());
    else
      check(f.engine8());
    int x = 0, y = 0;
    f.getTranslation(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, -6);
    EXPECT_NE(f.allocBuffer(10, 8, 3, 99), nullptr);  // the margin is not used
    EXPECT_EQ(f.getRefFrame(), nullptr);
    f.setRefFrame();
    EXPECT_NE(f.getRefFrame(), nullptr);
    EXPECT_EQ(f.getRefW(), 10);
    EXPECT_EQ(f.getRefH(), 8);
  }
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(MotionEst, FirstFrameAndRefineSettings) {
  using T = TypeParam;
  CountingBuffer buffers;
  const test::Scene scene = test::MakeScene(200, 160, 3, 5);
  const Image<T> a = test::Crop<T>(scene, 10, 10, 120, 100);
  CMotionEsttpl<T> e(2, 1, 0.3, 1, 1, Bits(sizeof(T)), &buffers);
  int dx = 7, dy = 9;
  EXPECT_EQ(Feed(e, a, dx, dy), 2);  // no reference yet
  EXPECT_EQ(dx, 7);
  EXPECT_EQ(dy, 9);
  EXPECT_EQ(e.translationX, 0);
  e.setRefFrame();
  e.refineMotion = -1;  // the caller's translation is adopted
  dx = 13;
  dy = -4;
  EXPECT_EQ(Feed(e, a, dx, dy), 1);
  EXPECT_EQ(e.translationX, 13);
  EXPECT_EQ(e.translationY, -4);
  // A channel count other than the reference's gets no buffer.
  EXPECT_EQ(e.allocBuffer(120, 100, 1), nullptr);
}

TYPED_TEST(MotionEst, CoarsestLevelBySize) {
  using T = TypeParam;
  struct Row {
    int w, h, level;
  } rows[] = {{180, 120, 1}, {181, 181, 1}, {90, 400, 0},
              {91, 91, 1},   {400, 200, 2}, {3000, 4000, 6}};
  for (const Row& r : rows) {
    CountingBuffer buffers;
    CMotionEsttpl<T> e(2, 1, 0.3, 0, 1, Bits(sizeof(T)), &buffers);
    Image<T> img{r.w, r.h, 1, std::vector<T>(static_cast<std::size_t>(r.w) * r.h, T(9))};
    int tx = 0, ty = 0;
    ASSERT_EQ(Estimate(e, img, img, tx, ty), 1);
    EXPECT_EQ(e.coarsestLevel, r.level) << r.w << "x" << r.h;
    EXPECT_EQ(e.lastSearchedLevel, 0);
  }
}

// Mode 1: the first estimate searches +-4 around the prediction, later ones
// +-2; a frame that moved less than 1/8 stays on the reference (result 0).
TYPED_TEST(MotionEst, FrameSequenceWindows) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(200, 200, 1, 21);
  auto at = [&](int x) { return test::Crop<T>(scene, 40 + x, 40, 90, 90); };
  struct Row {
    int second, third;  // true x moves of the second and third frame
    int found2, found3;
  } rows[] = {
      {4, 8, 4, 8},    // +-4, then +-2 around the prediction 8
      {5, 8, 4, 8},    // 5 lies beyond the first window: its edge
      {3, 7, 3, 7},    // prediction 6: 7 is inside +-2
      {4, 11, 4, 10},  // prediction 8: 11 lies beyond +-2
  };
  for (const Row& r : rows) {
    CountingBuffer buffers;
    CMotionEsttpl<T> e(1, 0, 0.0, 0, 1, Bits(sizeof(T)), &buffers);
    int dx = 0, dy = 0;
    ASSERT_EQ(Feed(e, at(0), dx, dy), 2);
    e.setRefFrame();
    EXPECT_EQ(Feed(e, at(r.second), dx, dy), 0) << r.second;  // less than 1/8: stays
    EXPECT_EQ(e.translationX, r.found2) << r.second;
    EXPECT_EQ(e.translationY, 0);
    EXPECT_EQ(e.predictedX, 2 * r.found2);
    EXPECT_EQ(Feed(e, at(r.third), dx, dy), 0) << r.third;
    EXPECT_EQ(e.translationX, r.found3) << r.third;
    EXPECT_EQ(dx, r.found3 - r.found2);  // the move since the previous frame
  }
}

TYPED_TEST(MotionEst, FrameSequenceMoveOfAnEighthAsksForANewReference) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(300, 200, 1, 22);
  CountingBuffer buffers;
  CMotionEsttpl<T> e(1, 0, 0.0, 0, 1, Bits(sizeof(T)), &buffers);
  e.refineMotion = 3;  // search +-3 around the caller's translation
  int dx = 0, dy = 0;
  ASSERT_EQ(Feed(e, test::Crop<T>(scene, 40, 40, 88, 88), dx, dy), 2);
  e.setRefFrame();
  dx = 12;
  dy = 0;
  EXPECT_EQ(Feed(e, test::Crop<T>(scene, 51, 40, 88, 88), dx, dy), 1);  // 11 >= 88 / 8
  EXPECT_EQ(e.translationX, 11);
  EXPECT_EQ(e.predictedX, 11);
  EXPECT_EQ(e.previousX, 0);
}

// Mode 1 with a coarsest level of 3: the levels below 2 are searched only
// for a move of 1/8 of the frame or more, else the coarse result doubled.
TYPED_TEST(MotionEst, FrameSequenceSearchesFineLevelsOnlyForLargeMoves) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(700, 500, 1, 23);
  struct Row {
    int move, found;
  } rows[] = {{61, 61}, {5, 4}};
  for (const Row& r : rows) {
    CountingBuffer buffers;
    CMotionEsttpl<T> e(1, 0, 0.0, 0, 1, Bits(sizeof(T)), &buffers);
    e.refineMotion = 3;
    int dx = 0, dy = 0;
    ASSERT_EQ(Feed(e, test::Crop<T>(scene, 20, 20, 400, 400), dx, dy), 2);
    e.setRefFrame();
    dx = r.move;
    dy = 0;
    Feed(e, test::Crop<T>(scene, 20 + r.move, 20, 400, 400), dx, dy);
    EXPECT_EQ(e.coarsestLevel, 3);
    EXPECT_EQ(e.lastSearchedLevel, 2);
    EXPECT_EQ(e.translationX, r.found) << r.move;
  }
}

TYPED_TEST(MotionEst, MinimumOverlapRules) {
  using T = TypeParam;
  CountingBuffer buffers;
  const std::vector<T> img(100 * 100, T(50));
  struct Row {
    int mode;
    double overlap;
    int dx;
    int result;
  } rows[] = {
      {1, 0.0, 87, 0},     {1, 0.0, 88, -1005},  // 1/8: 13 x 100 >= 1250 > 12 x 100
      {2, 0.0, 88, -1005},                       // mode 2 with the overlap unknown: 1/8
      {2, 0.3, 88, 0},     {2, 0.3, 95, 0},      {2, 0.3, 96, -1005},  // 1/20: 500
      {2, 0.3, -95, 0},    {2, 0.3, -96, -1005},
  };
  for (const Row& r : rows) {
    CMotionEsttpl<T> e(r.mode, 1, r.overlap, 0, 1, Bits(sizeof(T)), &buffers);
    int bx = -77, by = -77;
    std::uint64_t best = ~0ull;
    EXPECT_EQ(e.EstimateTranslateLoop(img.data(), 100, 100, img.data(), 100, 100, 0, r.dx, bx, by,
                                      1, 0, best),
              r.result)
        << r.mode << " " << r.overlap << " " << r.dx;
    EXPECT_EQ(bx, r.result == 0 ? r.dx : -77);
  }
  // Refine settings count as a known overlap in mode 2.
  CMotionEsttpl<T> e(2, 1, 0.0, 0, 1, Bits(sizeof(T)), &buffers);
  e.refineMotion = 2;
  int bx = 0, by = 0;
  std::uint64_t best = ~0ull;
  EXPECT_EQ(e.EstimateTranslateLoop(img.data(), 100, 100, img.data(), 100, 100, 0, 95, bx, by, 1, 0,
                                    best),
            0);
}

TYPED_TEST(MotionEst, BrightnessOffsetsClampAtBothEnds) {
  using T = TypeParam;
  const int M = kMax<T>;
  CountingBuffer buffers;
  CMotionEsttpl<T> e(2, 1, 0.3, 1, 1, Bits(sizeof(T)), &buffers);
  struct Row {
    int first, second, offset;
    std::uint64_t cost;
  } rows[] = {
      {0, 10, 0, 1000000},  // no offset: the plain cost, mean 10
      {0, 10, 20, 0},       // 10 - 20 clamps to 0
      {M, M - 10, -20, 0},  // M - 10 + 20 clamps to M
      {5, 10, 3, 200000},   // 10 - 3 = 7 against 5
  };
  for (const Row& r : rows) {
    const std::vector<T> a(64, static_cast<T>(r.first)), b(64, static_cast<T>(r.second));
    int bx = 0, by = 0;
    std::uint64_t best = ~0ull;
    ASSERT_EQ(
        e.EstimateTranslateLoop(a.data(), 8, 8, b.data(), 8, 8, 0, 0, bx, by, 1, r.offset, best),
        0);
    EXPECT_EQ(best, r.cost) << r.first << " " << r.second << " " << r.offset;
  }
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(MotionEst, WindowPredictionsAndTies) {
  using T = TypeParam;
  CountingBuffer buffers;
  // Equal costs everywhere: the first candidate in scan order wins, the
  // lowest dy, then the lowest dx of the window.
  const std::vector<T> img(120 * 90, T(40));
  struct Row {
    int direction;
    double overlap, adjust;
    int dx, dy;
  } rows[] = {
      {2, 1.0, 1.0, -10, -7},   // 1.0 is known: prediction 0, +-120/12, +-90/12
      {2, 0.5, 1.0, -70, -7},   // -(1 - 0.5) 120 - 10
      {2, 0.0, 1.0, -94, -18},  // unknown: -60 - 34, -90/5
      {2, 1.5, 1.0, -94, -18}, {2, -0.2, 1.0, -94, -18},
      {4, 0.5, 1.0, -10, -55},  // above: dy -(1 - 0.5) 90 - 120/12
      {3, 0.0, 1.0, -24, 19},   // below, unknown: dy 45 - 26, dx -120/5
      {1, 0.5, 2.0, 0, -7},     // adjust 2: prediction 0, radius 20
  };
  for (const Row& r : rows) {
    CMotionEsttpl<T> e(2, r.direction, r.overlap, 0, 1, Bits(sizeof(T)), &buffers);
    e.overlapAdjust = r.adjust;
    e.coarsestLevel = 0;
    double dx = 0, dy = 0;
    ASSERT_EQ(e.EstimateTranslate(img.data(), 120, 90, img.data(), 120, 90, dx, dy, 0, 1), 0);
    EXPECT_EQ(dx, r.adjust == 2.0 ? -20 : r.dx) << r.direction << " " << r.overlap;
    EXPECT_EQ(dy, r.dy) << r.direction << " " << r.overlap;
  }
  CMotionEsttpl<T> none(2, 0, 0.3, 0, 1, Bits(sizeof(T)), &buffers);
  double dx = 0, dy = 0;
  EXPECT_EQ(none.EstimateTranslate(img.data(), 120, 90, img.data(), 120, 90, dx, dy, 0, 1), -108);
}

TYPED_TEST(MotionEst, DirectionConstraintHoldsOnlyAtAdjustOne) {
  using T = TypeParam;
  CountingBuffer buffers;
  const test::Scene scene = test::MakeScene(160, 120, 1, 31);
  const Image<T> a = test::Crop<T>(scene, 20, 10, 100, 80);
  const Image<T> b = test::Crop<T>(scene, 19, 10, 100, 80);  // one pixel to the left
  for (double adjust : {1.0, 2.0}) {
    CMotionEsttpl<T> e(2, 1, 0.3, 0, 1, Bits(sizeof(T)), &buffers);
    e.overlapAdjust = adjust;
    e.coarsestLevel = 3;  // level 0 is not the coarsest: +-1 around the caller's
    double dx = 0, dy = 0;
    ASSERT_EQ(e.EstimateTranslate(a.data(), 100, 80, b.data(), 100, 80, dx, dy, 0, 1), 0);
    EXPECT_EQ(dx, adjust == 1.0 ? 0.0 : -1.0) << adjust;
    EXPECT_EQ(dy, 0.0);
  }
}

TYPED_TEST(MotionEst, SkippedCandidatesLeaveTheClampedPrediction) {
  using T = TypeParam;
  CountingBuffer buffers;
  // A 40 x 8 second image against a 100 x 100 first: every candidate
  // overlaps less than 1/8 of the first and of... the second only when
  // placed past the first's right edge.
  const std::vector<T> a(100 * 100, T(1)), b(12 * 12, T(1));
  CMotionEsttpl<T> e(1, 0, 0.0, 0, 1, Bits(sizeof(T)), &buffers);
  e.refineMotion = 2;
  e.coarsestLevel = 0;
  double dx = 150.4, dy = -30.6;  // clamped: 99 and -11
  ASSERT_EQ(e.EstimateTranslate(a.data(), 100, 100, b.data(), 12, 12, dx, dy, 0, 1), 0);
  EXPECT_EQ(dx, 99);
  EXPECT_EQ(dy, -11);
}

TYPED_TEST(MotionEst, WideRowsAndTallColumnsSumIn64Bits) {
  using T = TypeParam;
  CountingBuffer buffers;
  CMotionEsttpl<T> e(2, 1, 0.3, 1, 1, Bits(sizeof(T)), &buffers);
  // A row of 21 846 RGB pixels at full difference: 4.29e9 for 16-bit
  // samples, past 32 bits.
  const int w = 21846;
  const std::vector<T> zero(static_cast<std::size_t>(w) * 3, T(0)),
      full(static_cast<std::size_t>(w) * 3, T(kMax<T>));
  EXPECT_EQ(e.CalcDiff(zero.data(), 0, 0, w, full.data(), 0, 0, w, 1, w, 3),
            static_cast<std::uint64_t>(kMax<T>) * 100000);
  // Column sums of 40 000 rows: 2.6e9 for 16-bit samples.
  const int h = 40000;
  const std::vector<T> dark(h, T(0)), bright(h, T(kMax<T>));
  int g = 0;
  ASSERT_EQ(e.CalGainAdjust(dark.data(), h, 1, bright.data(), h, 1, 0, 0, 0, 0, 1, &g), 0);
  EXPECT_EQ(g, kMax<T>);
}

struct PairCase {
  int direction;
  double overlap;  // the true overlap
  double given;    // what the estimator is told (0: unknown)
  double gain;     // the second frame's
  int channels;
  int colourMatching;
};

// Integer crops of one scene, the second placed by direction and overlap
// with a jitter across: the estimator finds the exact offset, and the
// 16-bit estimator the same on the samples x 257.
TEST(MotionEstPairs, IntegerCropsAreFoundExactly) {
  const PairCase cases[] = {
      {1, 0.3, 0.3, 1.0, 3, 1},   {1, 0.2, 0.2, 1.25, 1, 1},   {1, 0.6, 0.6, 0.8, 3, 0},
      {2, 0.3, 0.3, 0.9, 3, 1},   {2, 0.5, 0.0, 1.1, 1, 1},    {3, 0.4, 0.4, 1.2, 3, 0},
      {3, 0.35, 0.0, 0.85, 3, 1}, {4, 0.25, 0.25, 1.15, 1, 1}, {4, 0.6, 0.0, 0.8, 3, 1},
      {1, 0.45, 0.0, 1.25, 3, 0},
  };
  const int w = 240, h = 180;
  const test::Scene scene = test::MakeScene(2 * w + 40, 2 * h + 40, 3, 41);
  const test::Scene grey = test::MakeScene(2 * w + 40, 2 * h + 40, 1, 42);
  int seed = 0;
  for (const PairCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " overlap " << c.overlap
                                      << " given " << c.given << " gain " << c.gain);
    const test::Scene& s = c.channels == 3 ? scene : grey;
    int dx = 0, dy = 0;
    const int jitter = (seed++ % 5) - 2;
    switch (c.direction) {
      case 1:
        dx = static_cast<int>(w * (1 - c.overlap));
        dy = jitter;
        break;
      case 2:
        dx = -static_cast<int>(w * (1 - c.overlap));
        dy = jitter;
        break;
      case 3:
        dy = static_cast<int>(h * (1 - c.overlap));
        dx = jitter;
        break;
      default:
        dy = -static_cast<int>(h * (1 - c.overlap));
        dx = jitter;
        break;
    }
    const int x0 = dx < 0 ? -dx + 10 : 10, y0 = dy < 0 ? -dy + 10 : 10;
    const Image<unsigned char> a = test::Crop<unsigned char>(s, x0, y0, w, h);
    const Image<unsigned char> b = test::Crop<unsigned char>(s, x0 + dx, y0 + dy, w, h, c.gain);
    CountingBuffer buffers;
    CMotionEsttpl<unsigned char> e8(2, c.direction, c.given, 1, c.colourMatching, 8, &buffers);
    int tx = 0, ty = 0;
    ASSERT_EQ(Estimate(e8, a, b, tx, ty), 1);
    EXPECT_EQ(tx, dx);
    EXPECT_EQ(ty, dy);
    CMotionEsttpl<unsigned short> e16(2, c.direction, c.given, 1, c.colourMatching, 16, &buffers);
    int ux = 0, uy = 0;
    ASSERT_EQ(Estimate(e16, test::Widen(a), test::Widen(b), ux, uy), 1);
    EXPECT_EQ(ux, tx);
    EXPECT_EQ(uy, ty);
  }
}

// Pinhole views of a cylinder a few degrees apart: after the engine's warp
// the estimator finds the cylinder offset f x (angle difference) within a
// pixel.
TYPED_TEST(MotionEst, CylinderViewsAfterTheWarp) {
  using T = TypeParam;
  const int w = 240, h = 180;
  const test::Scene scene = test::MakeScene(3 * w, 2 * h, 3, 51);
  for (double step : {100.0, 120.5, 150.0}) {
    SCOPED_TRACE(step);
    const Image<T> a = test::CylinderView<T>(scene, w * 0.6, h, w, h);
    const Image<T> b = test::CylinderView<T>(scene, w * 0.6 + step, h, w, h);
    Image<T> wa = a, wb = b;
    CWarp().cylinderwarp(a.data(), wa.width, wa.height, wa.data(), 3);
    CWarp().cylinderwarp(b.data(), wb.width, wb.height, wb.data(), 3);
    wa.px.resize(static_cast<std::size_t>(wa.width) * wa.height * 3);
    wb.px.resize(wa.px.size());
    CountingBuffer buffers;
    CMotionEsttpl<T> e(2, 1, 0.0, 1, 1, Bits(sizeof(T)), &buffers);
    int tx = 0, ty = 0;
    ASSERT_EQ(Estimate(e, wa, wb, tx, ty), 1);
    EXPECT_NEAR(tx, step, 1.0);
    EXPECT_NEAR(ty, 0, 1.0);
  }
}

// After each call nothing is live but the frames the estimator keeps; a
// refused request at any point answers -12, leaves the translation and
// leaks nothing.
TYPED_TEST(MotionEst, EveryRefusedRequestAnswersNoMemory) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(400, 200, 3, 61);
  const Image<T> a = test::Crop<T>(scene, 10, 10, 200, 150);
  const Image<T> b = test::Crop<T>(scene, 150, 14, 200, 150, 1.1);
  for (int cm : {0, 1}) {
    CountingBuffer buffers;
    long calls = 0;
    {
      CMotionEsttpl<T> e(2, 1, 0.3, 1, cm, Bits(sizeof(T)), &buffers);
      int tx = 0, ty = 0;
      ASSERT_EQ(Estimate(e, a, b, tx, ty), 1);
      EXPECT_EQ(tx, 140);
      EXPECT_EQ(ty, 4);
      // Kept: the reference and current frames, with their intensities.
      EXPECT_EQ(buffers.liveBlocks(), cm == 0 ? 4u : 2u);
      calls = buffers.requests();
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    for (long n = 1; n <= calls; ++n) {
      CountingBuffer refusing;
      {
        CMotionEsttpl<T> e(2, 1, 0.3, 1, cm, Bits(sizeof(T)), &refusing);
        refusing.RefuseRequest(n);
        int dx = 0, dy = 0;
        T* first = e.allocBuffer(a.width, a.height, 3);
        if (first == nullptr) continue;  // the refusal fell on a frame buffer
        std::memcpy(first, a.data(), a.px.size() * sizeof(T));
        int r = e.ProcNewFrame(dx, dy);
        if (r == kStitchNoMemory) continue;
        ASSERT_EQ(r, 2);
        e.setRefFrame();
        T* second = e.allocBuffer(b.width, b.height, 3);
        if (second == nullptr) continue;
        std::memcpy(second, b.data(), b.px.size() * sizeof(T));
        e.translationX = 1234;
        r = e.ProcNewFrame(dx, dy);
        EXPECT_EQ(r, kStitchNoMemory) << "request " << n;
        EXPECT_EQ(e.translationX, 1234) << "request " << n;
      }
      EXPECT_TRUE(refusing.refused()) << n;
      EXPECT_EQ(refusing.liveBlocks(), 0u) << "request " << n;
    }
  }
}

TYPED_TEST(MotionEst, CancelStopsBetweenLevels) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(400, 200, 1, 71);
  CountingBuffer buffers;
  CMotionEst f(2, 1, 0.3, 1, 1, Bits(sizeof(T)), &buffers);
  auto feed = [&](const Image<T>& img) {
    void* buf = f.allocBuffer(img.width, img.height, 1);
    std::memcpy(buf, img.data(), img.px.size() * sizeof(T));
    int dx = 0, dy = 0;
    return f.ProcNewFrame(dx, dy);
  };
  ASSERT_EQ(feed(test::Crop<T>(scene, 0, 0, 200, 150)), 2);
  f.setRefFrame();
  std::thread canceller([&] { f.Cancel(); });
  canceller.join();
  void* buf = f.allocBuffer(200, 150, 1);
  const Image<T> b = test::Crop<T>(scene, 140, 0, 200, 150);
  std::memcpy(buf, b.data(), b.px.size() * sizeof(T));
  const long requests = buffers.requests();
  int dx = 0, dy = 0;
  EXPECT_EQ(f.ProcNewFrame(dx, dy), kStitchCancelled);
  EXPECT_EQ(buffers.requests(), requests);  // stopped before the first halving
  EXPECT_EQ(buffers.liveBlocks(), 2u);      // the two frames
}

}  // namespace
}  // namespace orv::stitch
