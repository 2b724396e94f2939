// The one-pass stage: the canvas size and the first frame's place, frames
// pasted at their offsets, the covered rectangle, clipping, cancel and
// buffers, and the depth facade.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/StitchOnePass.h"
#include "stitch/engine/StitchOnePasstpl.h"
#include "stitch/engine/WarpStitchTrans2.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

template <typename T>
class OnePass : public ::testing::Test {};
TYPED_TEST_SUITE(OnePass, SampleTypes);

template <typename T>
Image<T> SceneImage(int w, int h, std::uint32_t seed) {
  const test::Scene s = test::MakeScene(w, h, 3, seed, 3, false);
  Image<T> img{w, h, 3, {}};
  for (float v : s.samples) img.px.push_back(static_cast<T>(v * kMax<T> + 0.5f));
  return img;
}

template <typename T>
Image<T> Cut(const Image<T>& img, int x, int y, int w, int h) {
  Image<T> out{w, h, img.channels, {}};
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w * img.channels; ++c)
      out.px.push_back(
          img.px[(static_cast<std::size_t>(y + r) * img.width + x) * img.channels + c]);
  return out;
}

TYPED_TEST(OnePass, CanvasSizeAndFirstPlace) {
  using T = TypeParam;
  struct Row {
    int direction, w, h, canvasW, canvasH, x, y, coveredH;
  };
  // Five frames, overlap 0.25: 640 + 0.75 * 640 * 4 = 2560; direction 2
  // starts at 2560 - 640; 650 x 486 frames: 2600 cut to 2592, 486 to 480,
  // the bottom 6 rows dropped.
  for (Row r : {Row{1, 640, 480, 2560, 480, 0, 0, 480}, Row{2, 640, 480, 2560, 480, 1920, 0, 480},
                Row{1, 650, 486, 2592, 480, 0, 0, 480}, Row{3, 100, 60, 96, 240, 0, 0, 60},
                Row{4, 100, 60, 96, 240, 0, 180, 60}}) {
    SCOPED_TRACE(::testing::Message() << "direction " << r.direction << " " << r.w << "x" << r.h);
    const Image<T> frame = RandomImage<T>(r.w, r.h, 3, 3);
    CountingBuffer buffers;
    CStitchOnePasstpl<T> s(0, 4, r.direction, 0.25, 9, 5, &buffers, Bits(sizeof(T)));
    ASSERT_EQ(s.InitStitchImage(frame.px.data(), r.w, r.h), 0);
    ASSERT_EQ(s.canvasWidth(), r.canvasW);
    ASSERT_EQ(s.canvasHeight(), r.canvasH);
    const T* c = s.canvas();
    // The frame at (x, y), clipped; every other sample the maximum.
    for (int y = 0; y < r.canvasH; ++y)
      for (int x = 0; x < r.canvasW; ++x) {
        const bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        const std::size_t p = (static_cast<std::size_t>(y) * r.canvasW + x) * 3;
        const T expected =
            in ? frame.px[(static_cast<std::size_t>(y - r.y) * r.w + x - r.x) * 3] : T(kMax<T>);
        ASSERT_EQ(c[p], expected) << x << "," << y;
      }
    EXPECT_EQ(s.covered()[1], r.y);
    EXPECT_EQ(s.covered()[3], r.coveredH);
    const double* first = s.stitcher()->get_firstframe_transform();
    EXPECT_EQ(first[0], r.x);
    EXPECT_EQ(first[3], r.y);
  }
  // An unknown direction has no canvas.
  CountingBuffer buffers;
  CStitchOnePasstpl<T> s(0, 4, 0, 0.25, 9, 5, &buffers, Bits(sizeof(T)));
  const Image<T> frame = RandomImage<T>(32, 32, 3, 3);
  EXPECT_EQ(s.InitStitchImage(frame.px.data(), 32, 32), kStitchNoMemory);
  EXPECT_EQ(s.canvas(), nullptr);
}

TYPED_TEST(OnePass, FramesPastedAtTheirOffsets) {
  using T = TypeParam;
  // Frames of 160 x 96 from one scene, about 120 apart along the motion,
  // a few rows across it; the covered rectangle holds the scene.
  struct Row {
    int direction;
    std::vector<int> across;  // the shift across the motion of each frame
  };
  for (const Row& r :
       {Row{1, {0, 2, 1, 3}}, Row{2, {3, 1, 2, 0}}, Row{3, {0, 1, 0, 2}}, Row{4, {2, 0, 1, 0}}}) {
    SCOPED_TRACE(::testing::Message() << "direction " << r.direction);
    const bool cols = r.direction <= kDirectionLeft;
    const int fw = cols ? 160 : 96, fh = cols ? 96 : 160, step = 120, n = 4;
    const int sw = cols ? fw + step * (n - 1) + 40 : fw + 4,
              sh = cols ? fh + 4 : fh + step * (n - 1) + 40;
    const Image<T> scene = SceneImage<T>(sw, sh, 11 + r.direction);
    const bool forward = r.direction == kDirectionRight || r.direction == kDirectionBelow;
    CountingBuffer buffers;
    // overlap 0.25: canvas 160 + 0.75 * 160 * 3 = 520, cut to 512.
    CStitchOnePasstpl<T> s(0, 4, r.direction, 0.25, 9, n, &buffers, Bits(sizeof(T)));
    int along0 = 0, prevX = 0, prevY = 0;
    for (int k = 0; k < n; ++k) {
      // The scene position of frame k.
      const int along = forward ? k * step : (n - 1 - k) * step + 8;
      const int x = cols ? along : r.across[k], y = cols ? r.across[k] : along;
      const Image<T> f = Cut(scene, x, y, fw, fh);
      if (k == 0) {
        along0 = along;
        ASSERT_EQ(s.InitStitchImage(f.px.data(), fw, fh), 0);
      } else {
        ASSERT_EQ(s.StitchImage(f.px.data(), fw, fh, x - prevX, y - prevY), 0) << "frame " << k;
      }
      prevX = x;
      prevY = y;
    }
    const int* c = s.covered();
    const double* first = s.stitcher()->get_firstframe_transform();
    // Canvas (cx, cy) shows scene (cx - first.x + x0, cy - first.y + y0).
    const int ox = cols ? along0 - static_cast<int>(first[0]) : r.across[0];
    const int oy = cols ? r.across[0] : along0 - static_cast<int>(first[3]);
    // Across the motion: inside the rows (columns) every frame covers, less
    // at most the seam boxes' rounding to 4.
    const int lo = *std::max_element(r.across.begin(), r.across.end()) - r.across[0];
    const int hi = *std::min_element(r.across.begin(), r.across.end()) - r.across[0] + 95;
    const int acrossLo = cols ? c[1] : c[0], acrossN = cols ? c[3] : c[2];
    EXPECT_GE(acrossLo, lo);
    EXPECT_LE(acrossLo + acrossN - 1, hi);
    EXPECT_GE(acrossN, hi - lo + 1 - 4);
    // Along it: from the first frame's outer edge to the last one's.
    EXPECT_EQ(cols ? c[2] : c[3], std::min(512, (cols ? fw : fh) + step * (n - 1)));
    int worst = 0;
    for (int y = c[1]; y < c[1] + c[3]; ++y)
      for (int x = c[0]; x < c[0] + c[2]; ++x)
        for (int ch = 0; ch < 3; ++ch)
          worst = std::max(
              worst,
              std::abs(
                  int(s.canvas()[(static_cast<std::size_t>(y) * s.canvasWidth() + x) * 3 + ch]) -
                  int(scene.px[(static_cast<std::size_t>(y + oy) * sw + x + ox) * 3 + ch])));
    EXPECT_LE(worst, 2 * (kMax<T> / 255));
    EXPECT_EQ(buffers.liveBlocks(), 1u);  // the canvas
  }
}

TYPED_TEST(OnePass, FrameBeyondTheFarEndIsClipped) {
  using T = TypeParam;
  // Canvas 160 + 0.75 * 160 = 280 cut to 272; the second frame lands at
  // 130, reaching column 289: clipped, the covered rectangle ends at 271.
  const Image<T> scene = SceneImage<T>(300, 64, 21);
  CountingBuffer buffers;
  CStitchOnePasstpl<T> s(0, 4, kDirectionRight, 0.25, 6, 2, &buffers, Bits(sizeof(T)));
  const Image<T> a = Cut(scene, 0, 0, 160, 64), b = Cut(scene, 130, 0, 160, 64);
  ASSERT_EQ(s.InitStitchImage(a.px.data(), 160, 64), 0);
  ASSERT_EQ(s.canvasWidth(), 272);
  ASSERT_EQ(s.StitchImage(b.px.data(), 160, 64, 130, 0), 0);
  EXPECT_EQ(s.covered()[0], 0);
  EXPECT_EQ(s.covered()[2], 272);
  EXPECT_EQ(s.canvas()[(static_cast<std::size_t>(10) * 272 + 271) * 3],
            scene.px[(static_cast<std::size_t>(10) * 300 + 271) * 3]);
}

TYPED_TEST(OnePass, FrameShiftedDownNarrowsTheCoveredRows) {
  using T = TypeParam;
  // The second frame 5 rows lower: the overlap rows 5 .. 95 (91) give a
  // stitch box, and so a blend bound, of 88 rows from row 5; the covered
  // rectangle takes them.
  const Image<T> scene = SceneImage<T>(300, 110, 51);
  CountingBuffer buffers;
  CStitchOnePasstpl<T> s(0, 4, kDirectionRight, 0.25, 9, 2, &buffers, Bits(sizeof(T)));
  const Image<T> a = Cut(scene, 0, 0, 160, 96), b = Cut(scene, 110, 5, 160, 96);
  ASSERT_EQ(s.InitStitchImage(a.px.data(), 160, 96), 0);
  ASSERT_EQ(s.StitchImage(b.px.data(), 160, 96, 110, 5), 0);
  const int* B = s.stitcher()->getBlendBound();
  EXPECT_EQ(B[kBoxTop], 5);
  EXPECT_EQ(B[kBoxBottom], 92);
  EXPECT_EQ((std::array<int, 4>{s.covered()[0], s.covered()[1], s.covered()[2], s.covered()[3]}),
            (std::array<int, 4>{0, 5, 270, 88}));
}

TYPED_TEST(OnePass, CancelStopsTheNextFrame) {
  using T = TypeParam;
  const Image<T> scene = SceneImage<T>(300, 64, 31);
  CountingBuffer buffers;
  CStitchOnePass f(0, 4, kDirectionRight, 0.25, 9, 3, &buffers, Bits(sizeof(T)));
  int w = -1, h = -1, spp = -1;
  EXPECT_EQ(f.GetMosaicImage(w, h, spp), nullptr);
  f.CancelMakeFinalImage();  // before any frame: only the word
  const Image<T> a = Cut(scene, 0, 0, 160, 64), b = Cut(scene, 100, 0, 160, 64);
  ASSERT_EQ(f.InitStitchImage(a.px.data(), 160, 64), 0);
  void* canvas = f.GetMosaicImage(w, h, spp);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(w, 400 / 16 * 16);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(spp, 3);
  const std::vector<T> before(static_cast<T*>(canvas), static_cast<T*>(canvas) + w * h * 3);
  int x = -1, y = -1, cw = -1, ch = -1;
  f.GetActualSize(x, y, cw, ch);
  EXPECT_EQ(f.StitchImage(b.px.data(), 160, 64, 100, 0), kStitchCancelled);
  EXPECT_EQ(std::vector<T>(static_cast<T*>(canvas), static_cast<T*>(canvas) + w * h * 3), before);
  int x2 = -1, y2 = -1, cw2 = -1, ch2 = -1;
  f.GetActualSize(x2, y2, cw2, ch2);
  EXPECT_EQ((std::array<int, 4>{x2, y2, cw2, ch2}), (std::array<int, 4>{0, 0, 160, 64}));
  EXPECT_EQ((std::array<int, 4>{x, y, cw, ch}), (std::array<int, 4>{0, 0, 160, 64}));
}

TYPED_TEST(OnePass, EveryRefusedRequestAnswersNoMemory) {
  using T = TypeParam;
  const Image<T> scene = SceneImage<T>(300, 64, 41);
  const Image<T> a = Cut(scene, 0, 0, 160, 64), b = Cut(scene, 100, 2, 160, 62);
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    CountingBuffer buffers;
    {
      CStitchOnePasstpl<T> s(0, 4, kDirectionRight, 0.4, 9, 2, &buffers, Bits(sizeof(T)));
      buffers.RefuseRequest(n);
      int r = s.InitStitchImage(a.px.data(), 160, 64);
      if (r == 0) r = s.StitchImage(b.px.data(), 160, 62, 100, 2);
      if (!buffers.refused()) {
        EXPECT_EQ(r, 0);
        EXPECT_GT(n, 5);
        break;
      }
      EXPECT_EQ(r, kStitchNoMemory);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TEST(OnePassFacade, RoutesByDepthAndPlanesByFormat) {
  CountingBuffer buffers;
  for (int depth : {8, 16, 12}) {
    CStitchOnePass f(0, 11, 1, 0.3, 9, 3, &buffers, depth);
    EXPECT_EQ(f.engine16() != nullptr, depth == 16);
    EXPECT_EQ(f.engine8() != nullptr, depth != 16);
  }
  struct Row {
    int format, planes;
  };
  for (Row r : {Row{1, 1}, Row{2, 1}, Row{11, 1}, Row{3, 3}, Row{4, 3}, Row{7, 3}, Row{13, 3}}) {
    CStitchOnePass f(0, r.format, 1, 0.3, 9, 3, &buffers, 16);
    EXPECT_EQ(f.engine16()->samplesPerPixel(), r.planes) << r.format;
    EXPECT_EQ(f.engine16()->sampleMaximum(), 65535);
  }
}

}  // namespace
}  // namespace orv::stitch
