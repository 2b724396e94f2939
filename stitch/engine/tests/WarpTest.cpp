// The cylinder projection against its reference, and the translation
// stitcher's geometry.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Warp.h"
#include "stitch/engine/WarpStitchTrans2.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/References.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orv::stitch {
namespace {

// Each test of this suite is compiled once per type in SampleTypes. The fixture is empty because
// each test builds its own buffers.
template <typename T>
class Cylinder : public ::testing::Test {};
TYPED_TEST_SUITE(Cylinder, SampleTypes);

TYPED_TEST(Cylinder, MatchesTheReference) {
  using T = TypeParam;
  // The seed starts at a fixed value and goes up by one per size and channel count, so each case
  // has its own seed and a failing one can be run again.
  std::uint32_t seed = 11;
  for (auto [w, h] : HarnessSizes())
    for (int ch : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << " ch " << ch);
      const std::vector<T> src = RandomSamples<T>(static_cast<std::size_t>(w) * h * ch, seed++);
      int rw = 0, rh = 0;
      const std::vector<T> want = test::ref::Cylinder(src, w, h, ch, rw, rh);
      // The projected size is known only after the call, so the buffer gets the full input size.
      std::vector<T> dst(static_cast<std::size_t>(w) * h * ch, T(1));
      // The size arguments work both ways: they carry the frame's size in and the projection's
      // size out. Copies keep w and h for the bounds checks below.
      int ow = w, oh = h;
      CWarp().cylinderwarp(src.data(), ow, oh, dst.data(), ch);
      ASSERT_EQ(ow, rw);
      ASSERT_EQ(oh, rh);
      ASSERT_LE(ow, w);
      ASSERT_LE(oh, h);
      // Samples past the projected image are left over from the larger allocation and must go
      // before the vectors are compared.
      dst.resize(want.size());
      EXPECT_EQ(dst, want);
    }
}

TYPED_TEST(Cylinder, VgaFrameShrinksToItsProjection) {
  using T = TypeParam;
  const int w = 640, h = 480;
  std::vector<T> src(static_cast<std::size_t>(w) * h, T(0));  // black frame
  std::vector<T> dst(src.size());
  int ow = w, oh = h;
  CWarp().cylinderwarp(src.data(), ow, oh, dst.data(), 1);
  EXPECT_EQ(ow, 592);
  EXPECT_EQ(oh, 428);
  // Every projected pixel's source lies inside the frame (the output is
  // sized so), so no sample of a black frame turns white.
  dst.resize(static_cast<std::size_t>(ow) * oh);
  // All 592 * 428 = 253376 remaining samples must be 0, out of the 307200 allocated.
  EXPECT_EQ(std::count(dst.begin(), dst.end(), T(0)), static_cast<long>(dst.size()));
  int pw = 0, ph = 0;
  // The size worked out ahead must agree with what the warp itself reports.
  CWarp::ProjectedSize(w, h, pw, ph);
  EXPECT_EQ(pw, 592);
  EXPECT_EQ(ph, 428);
}

TEST(WarpStitchTrans2, StartsAtIdentityWithNoPatch) {
  test::CountingBuffer buffers;
  CWarpStitchTrans2 t(3, 3, 1, 1, 16, &buffers);
  EXPECT_EQ(t.get_mosaicw(), 0);
  EXPECT_EQ(t.get_mosaich(), 0);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(t.get_firstframe_transform()[i], kIdentityTransform[i]);
    EXPECT_EQ(t.get_lastframe_transform()[i], kIdentityTransform[i]);
  }
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.get_newpatch()[i], -1);
  EXPECT_EQ(t.sampleMaximum(), 65535);
  EXPECT_EQ(CWarpStitchTrans2(3, 3, 1, 1, 8, &buffers).sampleMaximum(), 255);
  EXPECT_EQ(t.getBlendBound(), nullptr);
  // Neither constructor above may ask for a buffer.
  EXPECT_EQ(buffers.requests(), 0);
}

// The mosaic is the box around both frames, with the first at the origin and the second at (dx,
// dy). A negative offset moves the first frame instead: for (-5, -30) the width is 100 + 5 = 105,
// the height 80 + 30 = 110, and the first frame lands at (5, 30).
TEST(WarpStitchTrans2, EstSizeTransGrowsTowardNegativeOffsets) {
  struct Row {
    int w1, h1, w2, h2, dx, dy, mw, mh;
    double tx, ty;
  } rows[] = {
      {100, 80, 100, 80, 70, 0, 170, 80, 0, 0},      // right
      {100, 80, 100, 80, -70, 0, 170, 80, 70, 0},    // left: the first frame moves right
      {100, 80, 60, 40, 10, 20, 100, 80, 0, 0},      // inside
      {100, 80, 100, 80, -5, -30, 105, 110, 5, 30},  // up and left
      {100, 80, 100, 80, 0, 75, 100, 155, 0, 0},     // below
  };
  test::CountingBuffer buffers;
  for (const Row& r : rows) {
    CWarpStitchTrans2 t(3, 3, 1, 1, 8, &buffers);
    t.EstSizeTrans(r.w1, r.h1, r.w2, r.h2, r.dx, r.dy);
    EXPECT_EQ(t.get_mosaicw(), r.mw) << r.dx;
    EXPECT_EQ(t.get_mosaich(), r.mh) << r.dy;
    // Elements 0 and 3 of the transform hold the x and y translation.
    EXPECT_EQ(t.get_firstframe_transform()[0], r.tx);
    EXPECT_EQ(t.get_firstframe_transform()[3], r.ty);
  }
}

// Offsets round as floor(v + 0.5), so 10.5 gives 11 but -10.5 gives -10. Boxes are left, right,
// top, bottom with inclusive ends: a frame at 11 covers 11 to 110, which meets the patch in 11 to
// 99. An edge code is 1 where the overlap ends at the new frame's side, 2 where it ends at the
// patch's side, and 10 where both coincide.
TEST(WarpStitchTrans2, PrepWarpTransRoundsAndCodesTheEdges) {
  test::CountingBuffer buffers;
  struct Row {
    double x, y;
    int x0, y0;
    int overlap[4];
    int edges[4];
  } rows[] = {
      // The patch is {0, 99, 0, 79}; a 100 x 80 frame.
      {10.5, 0.0, 11, 0, {11, 99, 0, 79}, {1, 2, 10, 10}},
      {-10.5, 0.0, -10, 0, {0, 89, 0, 79}, {2, 1, 10, 10}},
      {0.0, -3.2, 0, -3, {0, 99, 0, 76}, {10, 10, 2, 1}},
      {0.49, 4.5, 0, 5, {0, 99, 5, 79}, {10, 10, 1, 2}},
  };
  for (const Row& r : rows) {
    CWarpStitchTrans2 t(3, 3, 1, 0, 8, &buffers);  // mode 0: random seam, edge codes
    // The pointer leads to the stitcher's own patch, so these writes set the state that
    // PrepWarpTrans reads.
    int* patch = t.get_newpatch();
    patch[0] = 0;
    patch[1] = 99;
    patch[2] = 0;
    patch[3] = 79;
    // A value that is not the identity's, so that the reset checked below can be seen.
    t.get_lastframe_transform()[0] = 42;
    EXPECT_EQ(t.PrepWarpTrans(100, 80, r.x, r.y), 0);
    EXPECT_EQ(t.originX(), r.x0) << r.x;
    EXPECT_EQ(t.originY(), r.y0) << r.y;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(t.overlapBox()[i], r.overlap[i]) << r.x << " box " << i;
      EXPECT_EQ(t.edgeCodes()[i], r.edges[i]) << r.x << " edge " << i;
    }
    EXPECT_EQ(t.get_lastframe_transform()[0], 0.0);  // reset to the identity
  }
  // Direct mode works out no edge codes.
  CWarpStitchTrans2 direct(3, 3, 1, 1, 8, &buffers);
  direct.PrepWarpTrans(100, 80, 10.5, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(direct.edgeCodes()[i], 0);
}

}  // namespace
}  // namespace orv::stitch
