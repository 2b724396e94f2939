// The final stitch: the mosaic's size from the frames' offsets, the first
// strip's place and clipping, the predicted placement, refused buffers and
// singular transforms, and a second strip rolled against the first closed
// by the refined turn. The counting buffer is checked after every call.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/StitchFinal.h"
#include "stitch/engine/StitchFinaltpl.h"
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
class Final : public ::testing::Test {};
TYPED_TEST_SUITE(Final, SampleTypes);

constexpr double kPi = 3.14159265358979;

TYPED_TEST(Final, TheMosaicIsSizedFromTheOffsetsInMultiplesOfSixteen) {
  using T = TypeParam;
  struct Row {
    const char* name;
    std::vector<int> dxs, dys, widths, heights;
    double scaleW, scaleH;
    int mw, mh;
    double c0, c3;  // the current transform's translation
  };
  const std::vector<Row> rows = {
      {"two rows at (0, 250)", {0, 0}, {0, 250}, {1000, 1000}, {300, 300}, 1, 1, 992, 544, 0, 0},
      {"second row at (-40, 250)",
       {0, -40},
       {0, 250},
       {1000, 1000},
       {300, 300},
       1,
       1,
       1040,
       544,
       40,
       0},
      {"one row scaled", {0}, {0}, {1000}, {300}, 1.5, 1.5, 1488, 448, 0, 0},
      {"three rows up and left",
       {0, -10, -10},
       {0, -100, -100},
       {200, 200, 200},
       {150, 150, 150},
       1,
       1,
       208,
       336,
       20,
       200},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CountingBuffer buffers;
    CStitchFinaltpl<T> f(4, 3, static_cast<int>(r.dxs.size()), r.dxs.data(), r.dys.data(),
                         r.widths.data(), r.heights.data(), r.scaleW, r.scaleH, &buffers,
                         Bits(sizeof(T)), 9);
    EXPECT_EQ(f.mosaicWidth(), r.mw);
    EXPECT_EQ(f.mosaicHeight(), r.mh);
    EXPECT_DOUBLE_EQ(f.currentTransform()[0], r.c0);
    EXPECT_DOUBLE_EQ(f.currentTransform()[3], r.c3);
    int w = -1, h = -1;
    EXPECT_EQ(f.GetMosaicImage(w, h), nullptr);  // before the first strip
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Final, TheFirstStripIsPlacedAndClippedWhiteAround) {
  using T = TypeParam;
  struct Row {
    const char* name;
    int dx;         // the second row's column offset (moves the origin)
    double a0, a3;  // the strip's first frame in the strip
    int x0, y0;     // where the strip lands
    bool withMask;
  };
  const std::vector<Row> rows = {
      {"identity", 0, 0, 0, 0, 0, false},
      {"origin moved by a row to the left", -40, 0, 0, 40, 0, false},
      {"first frame inside the strip: clipped", 0, 10, 6, -10, -6, true},
  };
  const int w = 120, h = 64;
  Image<T> strip{w, h, 3, {}};
  for (int i = 0; i < w * h * 3; ++i) strip.px.push_back(static_cast<T>(i % 200 + 1));
  std::vector<unsigned char> stripMask(w * h);
  for (int i = 0; i < w * h; ++i) stripMask[i] = static_cast<unsigned char>(1 + i % 2);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const int dxs[2] = {0, r.dx}, dys[2] = {0, 40}, ws[2] = {w, w}, hs[2] = {h, h};
    CountingBuffer buffers;
    {
      CStitchFinaltpl<T> f(4, 3, 2, dxs, dys, ws, hs, 1, 1, &buffers, Bits(sizeof(T)), 9);
      const double A[6] = {r.a0, 1, 0, r.a3, 0, 1};
      const double B[6] = {50, 1, 0, 2, 0, 1};
      ASSERT_EQ(
          f.RunStitchFinal(strip.data(), r.withMask ? stripMask.data() : nullptr, w, h, A, B, 0, 0),
          0);
      EXPECT_EQ(buffers.liveBlocks(), 2u);  // the mosaic and its mask
      int mw = 0, mh = 0;
      const T* m = f.GetMosaicImage(mw, mh);
      const unsigned char* mask = f.GetMosaicMask();
      ASSERT_NE(m, nullptr);
      for (int y = 0; y < mh; ++y)
        for (int x = 0; x < mw; ++x) {
          const int sx = x - r.x0, sy = y - r.y0;
          const bool in = sx >= 0 && sx < w && sy >= 0 && sy < h;
          const std::size_t at = static_cast<std::size_t>(y) * mw + x;
          ASSERT_EQ(m[at * 3],
                    in ? strip.px[(static_cast<std::size_t>(sy) * w + sx) * 3] : T(kMax<T>))
              << x << "," << y;
          const unsigned char want = !in          ? 0
                                     : r.withMask ? stripMask[static_cast<std::size_t>(sy) * w + sx]
                                                  : 1;
          ASSERT_EQ(mask[at], want) << x << "," << y;
        }
      // The current transform is the strip's last frame in the mosaic.
      EXPECT_DOUBLE_EQ(f.currentTransform()[0], 50 + r.x0);
      EXPECT_DOUBLE_EQ(f.currentTransform()[3], 2 + r.y0);
      const int* b = f.contentBound();
      EXPECT_EQ(b[kBoxLeft], std::max(r.x0, 0));
      EXPECT_EQ(b[kBoxRight], std::min(r.x0 + w - 1, mw - 1));
      EXPECT_EQ(b[kBoxTop], std::max(r.y0, 0));
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Final, ThePredictionGoesBackThroughTheFirstFrameAndAlongTheOffset) {
  // out = T after shift(p, q) after A^-1, checked on points.
  const double A[6] = {12, std::cos(0.1), -std::sin(0.1), 30, std::sin(0.1), std::cos(0.1)};
  const double Tc[6] = {100, 0.98, 0.05, 40, -0.05, 0.98};
  double out[6];
  ASSERT_EQ(CStitchFinaltpl<TypeParam>::EstimateNewWarp(A, Tc, 7, 250, out), 0);
  for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {300, 10}, {-20, 150}}) {
    // The strip point (x, y) is first-frame point A^-1 (x, y).
    const double det = A[1] * A[5] - A[2] * A[4];
    const double u = (A[5] * (x - A[0]) - A[2] * (y - A[3])) / det;
    const double v = (-A[4] * (x - A[0]) + A[1] * (y - A[3])) / det;
    const double px = u + 7, py = v + 250;
    EXPECT_NEAR(out[0] + out[1] * x + out[2] * y, Tc[0] + Tc[1] * px + Tc[2] * py, 1e-9);
    EXPECT_NEAR(out[3] + out[4] * x + out[5] * y, Tc[3] + Tc[4] * px + Tc[5] * py, 1e-9);
  }
  const double flat[6] = {0, 1, 2, 0, 0.5, 1};
  double kept[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(CStitchFinaltpl<TypeParam>::EstimateNewWarp(flat, Tc, 0, 0, kept),
            kStitchSingularTransform);
  EXPECT_EQ(kept[0], 9);
}

TYPED_TEST(Final, RefusalsAndSingularTransformsLeaveTheMosaic) {
  using T = TypeParam;
  const int w = 96, h = 64;
  const test::Scene scene = test::MakeScene(w + 8, 2 * h, 3, 91, 3, false);
  const Image<T> s1 = test::Crop<T>(scene, 0, 0, w, h), s2 = test::Crop<T>(scene, 0, 40, w, h);
  const int dxs[2] = {0, 0}, dys[2] = {0, 40}, ws[2] = {w, w}, hs[2] = {h, h};
  const double I[6] = {0, 1, 0, 0, 0, 1};
  const double flat[6] = {0, 1, 2, 0, 0.5, 1};
  // The first strip: its mosaic or its mask refused places nothing.
  for (long refuse : {1, 2}) {
    SCOPED_TRACE(refuse);
    CountingBuffer buffers;
    CStitchFinal f(4, 3, 2, dxs, dys, ws, hs, 1, 1, &buffers, Bits(sizeof(T)), 9);
    buffers.RefuseRequest(refuse);
    EXPECT_EQ(f.RunStitchFinal(s1.data(), nullptr, w, h, I, I, 0, 0), kStitchNoMemory);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    int mw = 0, mh = 0;
    EXPECT_EQ(f.GetMosaicImage(mw, mh), nullptr);
    // The next strip starts the mosaic.
    EXPECT_EQ(f.RunStitchFinal(s1.data(), nullptr, w, h, I, I, 0, 0), 0);
    EXPECT_EQ(buffers.liveBlocks(), 2u);
  }
  // The second strip: every request of its run refused in turn, and a
  // singular first-frame transform, leave the mosaic as it was.
  long requests = 0;
  {
    CountingBuffer buffers;
    CStitchFinal f(4, 3, 2, dxs, dys, ws, hs, 1, 1, &buffers, Bits(sizeof(T)), 9);
    ASSERT_EQ(f.RunStitchFinal(s1.data(), nullptr, w, h, I, I, 0, 0), 0);
    buffers.ResetCounts();
    ASSERT_EQ(f.RunStitchFinal(s2.data(), nullptr, w, h, I, I, 0, 40), 0);
    requests = buffers.requests();
  }
  ASSERT_GT(requests, 6);
  for (long n = 0; n <= requests; ++n) {
    SCOPED_TRACE(testing::Message() << "request " << n);
    CountingBuffer buffers;
    {
      CStitchFinal f(4, 3, 2, dxs, dys, ws, hs, 1, 1, &buffers, Bits(sizeof(T)), 9);
      ASSERT_EQ(f.RunStitchFinal(s1.data(), nullptr, w, h, I, I, 0, 0), 0);
      int mw = 0, mh = 0;
      const T* m = static_cast<const T*>(f.GetMosaicImage(mw, mh));
      const std::vector<T> before(m, m + static_cast<std::size_t>(mw) * mh * 3);
      const double* A = n == 0 ? flat : I;
      buffers.RefuseRequest(n);
      EXPECT_EQ(f.RunStitchFinal(s2.data(), nullptr, w, h, A, I, 0, 40),
                n == 0 ? kStitchSingularTransform : kStitchNoMemory);
      EXPECT_EQ(buffers.liveBlocks(), 2u);
      // The seam step may have marked the mask; the image is untouched.
      EXPECT_TRUE(std::vector<T>(m, m + before.size()) == before);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Final, ARolledSecondStripIsClosedByItsTurn) {
  using T = TypeParam;
  const int W = 320, H = 240, x1 = 60, y1 = 40, dy = 168;
  const test::Scene scene = test::MakeScene(W + 2 * x1, H + dy + 2 * y1, 3, 93);
  const Image<T> first = test::Crop<T>(scene, x1, y1, W, H);
  const double uc = (W - 1) / 2.0, vc = (H - 1) / 2.0;
  const int dxs[2] = {0, 0}, dys[2] = {0, dy}, ws[2] = {W, W}, hs[2] = {H, H};
  const double I[6] = {0, 1, 0, 0, 0, 1};
  for (double roll : {0.0, 1.0, -1.0, 3.0, -3.0}) {
    SCOPED_TRACE(roll);
    // The second strip turned about its top-left pixel, which shows scene
    // point (x1, y1 + dy): the refiner's model, a turn about the strip's
    // origin and a whole-pixel move.
    const double a = roll * kPi / 180, ca = std::cos(a), sa = std::sin(a);
    const double cx = x1 + uc * ca - vc * sa, cy = y1 + dy + uc * sa + vc * ca;
    const Image<T> second = test::RolledView<T>(scene, cx, cy, W, H, roll);
    CountingBuffer buffers;
    {
      CStitchFinaltpl<T> f(4, 3, 2, dxs, dys, ws, hs, 1, 1, &buffers, Bits(sizeof(T)), 9);
      ASSERT_EQ(f.RunStitchFinal(first.data(), nullptr, W, H, I, I, 0, 0), 0);
      ASSERT_EQ(f.RunStitchFinal(second.data(), nullptr, W, H, I, I, 0, dy), 0);
      EXPECT_EQ(buffers.liveBlocks(), 2u);
      // Second-strip pixel (u, v) shows scene point (cx + (u - uc) cos r -
      // (v - vc) sin r, cy + (u - uc) sin r + (v - vc) cos r); the mosaic's
      // origin is scene (x1, y1).
      const double* c = f.currentTransform();
      EXPECT_NEAR(std::atan2(c[4], c[1]) * 180 / kPi, roll, 0.15);
      EXPECT_NEAR(c[0], cx - uc * ca + vc * sa - x1, 1.5);
      EXPECT_NEAR(c[3], cy - uc * sa - vc * ca - y1, 1.5);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

}  // namespace
}  // namespace orv::stitch
