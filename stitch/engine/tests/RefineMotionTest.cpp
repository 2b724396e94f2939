// The refiner: exact and one-off translations, the pyramid's depth in both
// modes, the angles of the coarsest and the finer rotation steps, the
// masked cost, rotation by 0, no valid candidate, the halvings and every
// refused buffer. The counting buffer is checked after every call.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/RefineMotion.h"
#include "stitch/engine/RefineMotiontpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

template <typename T>
class Refine : public ::testing::Test {};
TYPED_TEST_SUITE(Refine, SampleTypes);

constexpr double kPi = 3.14159265358;

template <typename T>
struct Pair {
  Image<T> first, second;
  std::vector<unsigned char> mask1;
  int region[4];
};

// The first image a crop of the scene at (0, 0), the second a crop at
// (dx, dy); the region the whole first image.
template <typename T>
Pair<T> MakePair(const test::Scene& scene, int w1, int h1, int w2, int h2, int dx, int dy) {
  Pair<T> p;
  p.first = test::Crop<T>(scene, 0, 0, w1, h1);
  p.second = test::Crop<T>(scene, dx, dy, w2, h2);
  p.mask1.assign(static_cast<std::size_t>(w1) * h1, 1);
  p.region[0] = 0;
  p.region[1] = w1 - 1;
  p.region[2] = 0;
  p.region[3] = h1 - 1;
  return p;
}

TYPED_TEST(Refine, TranslationModeKeepsAnExactMoveAndMendsAOneOff) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(260, 200, 3, 81, 4, false);
  struct Row {
    const char* name;
    double tx, ty;
  };
  const std::vector<Row> rows = {
      {"exact", 60, 40}, {"one right", 61, 40}, {"one up", 60, 39}, {"one off both ways", 59, 41}};
  // 88 x 70 is refined at full resolution alone; 120 x 100 on two levels.
  for (auto [w2, h2] : std::vector<std::pair<int, int>>{{88, 70}, {120, 100}}) {
    Pair<T> p = MakePair<T>(scene, 220, 170, w2, h2, 60, 40);
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << w2 << "x" << h2 << " " << r.name);
      CountingBuffer buffers;
      CRefineMotion refine(1, 0.1, 5.0, Bits(sizeof(T)), &buffers);
      const double initial[6] = {r.tx, 1, 0, r.ty, 0, 1};
      ASSERT_EQ(refine.RefineMotion(p.first.data(), 220, 170, p.mask1.data(), p.region,
                                    p.second.data(), w2, h2, nullptr, initial),
                0);
      EXPECT_EQ(buffers.liveBlocks(), 0u);
      const double* a = refine.get_affine();
      EXPECT_DOUBLE_EQ(a[0], 60.0);
      EXPECT_DOUBLE_EQ(a[3], 40.0);
      EXPECT_DOUBLE_EQ(a[1], 1.0);
      EXPECT_DOUBLE_EQ(a[2], 0.0);
    }
  }
}

TYPED_TEST(Refine, TheCoarsestLevelFollowsTheShorterSideAndTheMode) {
  using T = TypeParam;
  struct Row {
    int mode, w2, h2, level;
  };
  const std::vector<Row> rows = {{1, 2000, 1500, 2}, {2, 2000, 1500, 5}, {2, 800, 600, 3},
                                 {2, 90, 400, 0},    {2, 91, 400, 1},    {1, 150, 120, 1}};
  // A small first image keeps the work small; the level is the second's.
  const std::vector<T> first(static_cast<std::size_t>(64) * 48 * 3, T(50));
  const std::vector<unsigned char> mask1(static_cast<std::size_t>(64) * 48, 1);
  const int region[4] = {0, 63, 0, 47};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.mode << " " << r.w2 << "x" << r.h2);
    const std::vector<T> second(static_cast<std::size_t>(r.w2) * r.h2 * 3, T(50));
    CountingBuffer buffers;
    CRefineMotiontpl<T> refine(r.mode, 0.1, 5.0, Bits(sizeof(T)), &buffers);
    const double initial[6] = {0, 1, 0, 0, 0, 1};
    ASSERT_EQ(refine.RefineMotion(first.data(), 64, 48, mask1.data(), region, second.data(), r.w2,
                                  r.h2, nullptr, initial),
              0);
    EXPECT_EQ(refine.coarsestLevel(), r.level);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

// The second image: the first turned by `degrees` about pixel (0, 0) as
// the rotation step turns it, with its mask.
template <typename T>
void Turned(const CRefineMotiontpl<T>& r, const Image<T>& img, double degrees, Image<T>& out,
            std::vector<unsigned char>& mask) {
  out = img;
  mask.assign(static_cast<std::size_t>(img.width) * img.height, 0);
  r.RotateImage(img.data(), img.width, img.height, out.data(), -degrees * kPi / 180.0, nullptr,
                mask.data(), 3);
}

TYPED_TEST(Refine, TheCoarsestRotationStepSpansTheRangeInLevelSteps) {
  using T = TypeParam;
  // A shorter side of 600: coarsest level 3, level step 0.8 degrees, 13
  // angles from -4.8 to 4.8. A turn inside the range is found on its
  // step; one beyond it stops at the last angle tried.
  const test::Scene scene = test::MakeScene(200, 160, 3, 83, 3, false);
  const Image<T> base = test::Crop<T>(scene, 20, 20, 150, 120);
  const std::vector<T> big(static_cast<std::size_t>(800) * 600 * 3, T(50));
  // No valid pixel: the run sets the levels and leaves the angle at 0.
  const std::vector<unsigned char> bigMask(static_cast<std::size_t>(800) * 600, 0);
  struct Row {
    double turn;  // degrees the second image is turned by
    double found;
  };
  const std::vector<Row> rows = {{0.0, 0.0}, {1.6, 1.6}, {-4.0, -4.0}, {4.8, 4.8}, {8.0, 4.8}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.turn);
    CountingBuffer buffers;
    CRefineMotiontpl<T> refine(2, 0.1, 5.0, Bits(sizeof(T)), &buffers);
    const int region[4] = {0, 799, 0, 599};
    const double initial[6] = {0, 1, 0, 0, 0, 1};
    ASSERT_EQ(refine.RefineMotion(big.data(), 800, 600, bigMask.data(), region, big.data(), 800,
                                  600, nullptr, initial),
              0);
    ASSERT_EQ(refine.coarsestLevel(), 3);
    Image<T> second;
    std::vector<unsigned char> mask2;
    Turned(refine, base, r.turn, second, mask2);
    const std::vector<unsigned char> mask1(static_cast<std::size_t>(150) * 120, 1);
    double placement[6] = {0, 1, 0, 0, 0, 1};
    double cost = 0;
    ASSERT_EQ(refine.RefineAffine(base.data(), 150, 120, mask1.data(), second.data(), 150, 120,
                                  mask2.data(), placement, 3, 3, cost),
              0);
    EXPECT_NEAR(refine.currentAngle() * 180.0 / kPi, r.found, 1e-6);
    EXPECT_NEAR(std::atan2(placement[2], placement[1]) * 180.0 / kPi, r.found, 1e-6);
    EXPECT_EQ(buffers.liveBlocks(), 0u);

    // A finer level tries the current angle and one level step either side
    // (its window centred on no move).
    const double still[6] = {0, 1, 0, 0, 0, 1};
    std::copy(still, still + 6, placement);
    Image<T> near;
    Turned(refine, base, r.found + 0.4, near, mask2);
    ASSERT_EQ(refine.RefineAffine(base.data(), 150, 120, mask1.data(), near.data(), 150, 120,
                                  mask2.data(), placement, 3, 2, cost),
              0);
    EXPECT_NEAR(refine.currentAngle() * 180.0 / kPi, r.found + 0.4, 1e-6);
  }
}

TYPED_TEST(Refine, MaskedCostRotationByZeroAndNoValidCandidate) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(120, 100, 3, 85, 3, false);
  const Image<T> a = test::Crop<T>(scene, 0, 0, 100, 80);
  const Image<T> b = test::Crop<T>(scene, 5, 3, 100, 80);
  CountingBuffer buffers;
  CRefineMotiontpl<T> refine(2, 0.1, 5.0, Bits(sizeof(T)), &buffers);
  std::vector<unsigned char> none(100 * 80, 0), all(100 * 80, 1);
  // Outside the first mask everywhere: the sample maximum.
  EXPECT_DOUBLE_EQ(refine.CalcDiffMask(a.data(), 0, 0, 100, none.data(), b.data(), 0, 0, 100,
                                       nullptr, 80, 100, 3),
                   kMax<T>);
  EXPECT_DOUBLE_EQ(refine.CalcDiffMask(a.data(), 0, 0, 100, all.data(), a.data(), 0, 0, 100,
                                       all.data(), 80, 100, 3),
                   0.0);
  // Rotation by 0 copies the image; the mask is 1, or the source mask.
  for (bool withMask : {false, true}) {
    std::vector<T> out(a.px.size(), T(0));
    std::vector<unsigned char> srcMask(100 * 80), outMask(100 * 80, 9);
    for (int i = 0; i < 100 * 80; ++i) srcMask[i] = static_cast<unsigned char>(i % 3);
    refine.RotateImage(a.data(), 100, 80, out.data(), 0.0, withMask ? srcMask.data() : nullptr,
                       outMask.data(), 3);
    EXPECT_TRUE(out == a.px);
    EXPECT_TRUE(outMask == (withMask ? srcMask : all));
  }
  // No valid pixel in the first mask: every candidate costs the maximum
  // and the placement is the identity.
  const int region[4] = {0, 99, 0, 79};
  const double initial[6] = {5, 1, 0, 3, 0, 1};
  ASSERT_EQ(refine.RefineMotion(a.data(), 100, 80, none.data(), region, b.data(), 100, 80, nullptr,
                                initial),
            0);
  const double* p = refine.get_affine();
  for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(p[k], kIdentityTransform[k]) << k;
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Refine, HalvingDropsTheOddRowAndColumnAndRounds) {
  using T = TypeParam;
  CountingBuffer buffers;
  CRefineMotiontpl<T> refine(1, 0.1, 5.0, Bits(sizeof(T)), &buffers);
  // 5 x 3, one channel: rows {1 2 3 4 5}, {6 7 8 9 10}, {11 ...}.
  std::vector<T> img(15);
  for (int i = 0; i < 15; ++i) img[i] = static_cast<T>(i + 1);
  int hw = 0, hh = 0;
  T* half = refine.DownSampling(img.data(), 5, 3, hw, hh, 1);
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(hw, 2);
  EXPECT_EQ(hh, 1);
  EXPECT_EQ(half[0], T((1 + 2 + 6 + 7 + 2) >> 2));
  EXPECT_EQ(half[1], T((3 + 4 + 8 + 9 + 2) >> 2));
  buffers.mosaic_delete(half);
  // Masks of 0 and 1: valid when two of the four are.
  const unsigned char m[8] = {1, 1, 0, 1, 0, 0, 0, 0};
  unsigned char* hm = refine.DownSamplingUchar(m, 4, 2, hw, hh, 1);
  ASSERT_NE(hm, nullptr);
  EXPECT_EQ(hm[0], 1);
  EXPECT_EQ(hm[1], 0);
  buffers.mosaic_delete(hm);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Refine, EveryRefusedBufferIsMinusTwelveWithNothingLeft) {
  using T = TypeParam;
  const test::Scene scene = test::MakeScene(260, 220, 3, 87, 3, false);
  Pair<T> p = MakePair<T>(scene, 240, 200, 200, 180, 20, 10);
  const double initial[6] = {20, 1, 0, 10, 0, 1};
  for (int mode : {1, 2}) {
    // Count the requests of a whole run, then refuse each in turn.
    CountingBuffer counting;
    CRefineMotiontpl<T> probe(mode, 0.1, 5.0, Bits(sizeof(T)), &counting);
    ASSERT_EQ(probe.RefineMotion(p.first.data(), 240, 200, p.mask1.data(), p.region,
                                 p.second.data(), 200, 180, nullptr, initial),
              0);
    const long requests = counting.requests();
    ASSERT_GT(requests, 4);
    for (long n = 1; n <= requests; ++n) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " request " << n);
      CountingBuffer buffers;
      CRefineMotiontpl<T> refine(mode, 0.1, 5.0, Bits(sizeof(T)), &buffers);
      buffers.RefuseRequest(n);
      EXPECT_EQ(refine.RefineMotion(p.first.data(), 240, 200, p.mask1.data(), p.region,
                                    p.second.data(), 200, 180, nullptr, initial),
                kStitchNoMemory);
      EXPECT_EQ(buffers.liveBlocks(), 0u);
    }
  }
}

}  // namespace
}  // namespace orv::stitch
