// The random-seam stitcher: the overlap box's trim, the marks of the
// mosaic mask (empty pixels, the new image's mask, the four edge flags),
// the rings that seed the seam, the bounds and the blank colour, and the
// refused seam mask. The counting buffer is checked after every call.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchRandom.h"
#include "stitch/engine/WarpStitchRandomtpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using Box = std::array<int, 4>;

template <typename T>
class RandomSeam : public ::testing::Test {};
TYPED_TEST_SUITE(RandomSeam, SampleTypes);

// A mw x mh mosaic of samples `old` and a w x h new image of samples
// `fresh`, all three channels alike.
template <typename T>
struct Scene {
  int mw, mh, w, h;
  std::vector<T> mosaic, img;
  std::vector<unsigned char> mask;
  Scene(int mw_, int mh_, int w_, int h_, unsigned char cover)
      : mw(mw_),
        mh(mh_),
        w(w_),
        h(h_),
        mosaic(static_cast<std::size_t>(mw_) * mh_ * 3, T(10)),
        img(static_cast<std::size_t>(w_) * h_ * 3, T(200)),
        mask(static_cast<std::size_t>(mw_) * mh_, cover) {}
  T At(int x, int y) const { return mosaic[(static_cast<std::size_t>(y) * mw + x) * 3]; }
  unsigned char MaskAt(int x, int y) const { return mask[static_cast<std::size_t>(y) * mw + x]; }
};

TYPED_TEST(RandomSeam, TheOverlapBoxIsTrimmedToMultiplesOfFour) {
  using T = TypeParam;
  struct Row {
    Box in, out;
  };
  const std::vector<Row> rows = {
      {{2, 11, 1, 7}, {2, 9, 1, 4}},  // 10 x 7 -> 8 x 4
      {{0, 7, 0, 3}, {0, 7, 0, 3}},   // 8 x 4 stays
      {{3, 5, 2, 4}, {3, 2, 2, 1}},   // 3 x 3: nothing left to decide
  };
  for (const Row& r : rows) {
    Scene<T> s(16, 12, 16, 12, 1);
    CountingBuffer buffers;
    CWarpStitchRandomtpl<T> st(0, 3, Bits(sizeof(T)), &buffers);
    Box o = r.in;
    const int edges[4] = {1, 1, 1, 1};
    ASSERT_EQ(st.SetMask(s.img.data(), nullptr, s.w, s.h, s.mosaic.data(), s.mask.data(), s.mw,
                         s.mh, 0, 0, o.data(), edges),
              0);
    EXPECT_EQ(o, r.out);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(RandomSeam, EmptyMosaicPixelsAreCopiedAndMarkedOne) {
  using T = TypeParam;
  struct Row {
    const char* name;
    int ox, oy;
  };
  // Inside, and reaching past each side of the mosaic (clipped).
  const std::vector<Row> rows = {
      {"inside", 4, 3}, {"past left and top", -3, -2}, {"past right and bottom", 12, 9}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Scene<T> s(20, 14, 10, 8, 0);
    CountingBuffer buffers;
    CWarpStitchRandomtpl<T> st(0, 3, Bits(sizeof(T)), &buffers);
    int bound[4] = {0, 0, 0, 0};
    int o[4] = {0, -1, 0, -1};
    const int edges[4] = {2, 2, 2, 2};
    ASSERT_EQ(st.WarpStitchRandom(s.img.data(), nullptr, s.w, s.h, s.mosaic.data(), s.mask.data(),
                                  s.mw, s.mh, r.ox, r.oy, bound, o, edges),
              0);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    for (int y = 0; y < s.mh; ++y)
      for (int x = 0; x < s.mw; ++x) {
        const bool in = x >= r.ox && x < r.ox + s.w && y >= r.oy && y < r.oy + s.h;
        ASSERT_EQ(s.At(x, y), in ? T(200) : T(10)) << x << "," << y;
        ASSERT_EQ(s.MaskAt(x, y), in ? 1 : 0) << x << "," << y;
      }
    const Box clipped = {std::max(r.ox, 0), std::min(s.mw - 1, r.ox + s.w - 1), std::max(r.oy, 0),
                         std::min(s.mh - 1, r.oy + s.h - 1)};
    EXPECT_EQ((Box{bound[0], bound[1], bound[2], bound[3]}), clipped);
  }
}

TYPED_TEST(RandomSeam, PixelsTheNewMaskLeavesOutNeverChange) {
  using T = TypeParam;
  Scene<T> s(16, 12, 8, 6, 0);
  std::vector<unsigned char> newMask(static_cast<std::size_t>(s.w) * s.h, 1);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x)
      if ((x + y) % 3 == 0) newMask[static_cast<std::size_t>(y) * s.w + x] = 0;
  CountingBuffer buffers;
  CWarpStitchRandomtpl<T> st(0, 3, Bits(sizeof(T)), &buffers);
  int bound[4] = {0, 0, 0, 0};
  int o[4] = {0, -1, 0, -1};
  const int edges[4] = {2, 2, 2, 2};
  ASSERT_EQ(st.WarpStitchRandom(s.img.data(), newMask.data(), s.w, s.h, s.mosaic.data(),
                                s.mask.data(), s.mw, s.mh, 2, 3, bound, o, edges),
            0);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const bool taken = newMask[static_cast<std::size_t>(y) * s.w + x] != 0;
      EXPECT_EQ(s.At(x + 2, y + 3), taken ? T(200) : T(10)) << x << "," << y;
      EXPECT_EQ(s.MaskAt(x + 2, y + 3), taken ? 1 : 0) << x << "," << y;
    }
}

TYPED_TEST(RandomSeam, AnEdgeFlagOfTwoTakesTheNewImageOnThatSideAlone) {
  using T = TypeParam;
  // Mosaic content everywhere; the new image at (8, 4), 12 x 8 (columns 8
  // .. 19, rows 4 .. 11); the overlap box {12, 15, 6, 9}. One probe on each
  // side of the box, inside the new image.
  struct Probe {
    int x, y;
  };
  const Probe left{9, 7}, right{18, 7}, top{13, 4}, bottom{13, 11};
  struct Row {
    const char* name;
    std::array<int, 4> edges;
    std::array<bool, 4> taken;  // left, right, top, bottom
  };
  const std::vector<Row> rows = {
      {"none", {1, 1, 1, 1}, {false, false, false, false}},
      {"left", {2, 1, 1, 1}, {true, false, false, false}},
      {"right", {1, 2, 10, 1}, {false, true, false, false}},
      {"top", {10, 1, 2, 1}, {false, false, true, false}},
      {"bottom", {1, 1, 1, 2}, {false, false, false, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Scene<T> s(24, 16, 12, 8, 1);
    CountingBuffer buffers;
    CWarpStitchRandomtpl<T> st(0, 3, Bits(sizeof(T)), &buffers);
    int bound[4] = {0, 23, 0, 15};
    int o[4] = {12, 15, 6, 9};
    ASSERT_EQ(st.WarpStitchRandom(s.img.data(), nullptr, s.w, s.h, s.mosaic.data(), s.mask.data(),
                                  s.mw, s.mh, 8, 4, bound, o, r.edges.data()),
              0);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    const Probe probes[4] = {left, right, top, bottom};
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(s.At(probes[k].x, probes[k].y), r.taken[k] ? T(200) : T(10)) << k;
    // Outside the new image nothing changes.
    EXPECT_EQ(s.At(3, 2), T(10));
  }
}

TYPED_TEST(RandomSeam, RingsResolveFromTheOutsideInAndSkipTheMosaicEdge) {
  using T = TypeParam;
  // A 6 x 5 mask: column 0 holds 5, column 5 holds 6, row 4 holds 7, the
  // rest 10. The ring {1, 4, 0, 3} lies on the top row: no upward pass.
  const int mw = 6, mh = 5;
  std::vector<unsigned char> mask(mw * mh, 10);
  for (int y = 0; y < mh; ++y) {
    mask[y * mw] = 5;
    mask[y * mw + 5] = 6;
  }
  for (int x = 0; x < mw; ++x) mask[4 * mw + x] = 7;
  CountingBuffer buffers;
  CWarpStitchRandomtpl<T> st(0, 3, Bits(sizeof(T)), &buffers);
  const int ring[4] = {1, 4, 0, 3};
  st.SetInitMask(mask.data(), mw, mh, ring);
  const std::vector<unsigned char> want = {
      5, 5, 10, 10, 6, 6,  //
      5, 5, 10, 10, 6, 6,  //
      5, 5, 10, 10, 6, 6,  //
      5, 7, 7,  7,  7, 6,  //
      7, 7, 7,  7,  7, 7,
  };
  EXPECT_EQ(mask, want);
  EXPECT_EQ(buffers.liveBlocks(), 0u);

  // The same ring one row lower takes the byte above on its top row.
  std::vector<unsigned char> lower(mw * mh, 10);
  for (int x = 0; x < mw; ++x) lower[x] = 3;
  const int ring2[4] = {1, 4, 1, 3};
  st.SetInitMask(lower.data(), mw, mh, ring2);
  for (int x = 1; x <= 4; ++x) EXPECT_EQ(lower[mw + x], 3) << x;
}

TYPED_TEST(RandomSeam, BoundsAreKeptWithOrWithoutABlankColour) {
  using T = TypeParam;
  for (bool blank : {false, true}) {
    SCOPED_TRACE(blank ? "blank colour" : "no blank colour");
    Scene<T> s(24, 16, 8, 6, 0);
    CountingBuffer buffers;
    const T white[3] = {T(77), T(77), T(77)};
    if (blank) buffers.SetBlank(white, sizeof white);
    CWarpStitchRandomtpl<T> st(0, 3, Bits(sizeof(T)), &buffers);
    EXPECT_EQ(st.blank() != nullptr, blank);
    const int edges[4] = {2, 2, 2, 2};
    int bound[4] = {0, 7, 0, 5};  // the previous image's
    int o[4] = {0, -1, 0, -1};
    ASSERT_EQ(st.WarpStitchRandom(s.img.data(), nullptr, s.w, s.h, s.mosaic.data(), s.mask.data(),
                                  s.mw, s.mh, 12, 8, bound, o, edges),
              0);
    EXPECT_EQ((Box{bound[0], bound[1], bound[2], bound[3]}), (Box{12, 19, 8, 13}));
    const int* acc = st.accumulatedBound();
    EXPECT_EQ((Box{acc[0], acc[1], acc[2], acc[3]}), (Box{0, 19, 0, 13}));
    // The union's corners neither image covers are painted only with a
    // blank colour.
    EXPECT_EQ(s.At(2, 10), blank ? T(77) : T(10));
    EXPECT_EQ(s.At(15, 2), blank ? T(77) : T(10));
    EXPECT_EQ(s.At(22, 15), T(10));  // outside the union
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(RandomSeam, ARefusedSeamMaskLeavesTheMosaicAndTheMarks) {
  using T = TypeParam;
  Scene<T> s(24, 16, 12, 8, 1);
  CountingBuffer buffers;
  CWarpStitchRandom facade(0, 3, Bits(sizeof(T)), &buffers);
  const std::vector<T> before = s.mosaic;
  int bound[4] = {0, 23, 0, 15};
  int o[4] = {12, 15, 6, 9};
  const int edges[4] = {2, 1, 1, 1};
  buffers.RefuseRequest(1);
  EXPECT_EQ(facade.WarpStitchRandom(s.img.data(), nullptr, s.w, s.h, s.mosaic.data(), s.mask.data(),
                                    s.mw, s.mh, 8, 4, bound, o, edges),
            kStitchNoMemory);
  EXPECT_TRUE(buffers.refused());
  EXPECT_EQ(buffers.liveBlocks(), 0u);
  EXPECT_EQ(s.mosaic, before);
  EXPECT_EQ(s.MaskAt(9, 7), 2);    // left of the box, left flag 2
  EXPECT_EQ(s.MaskAt(13, 7), 10);  // inside the box
  EXPECT_EQ(s.MaskAt(18, 7), 1);   // right, flag 1
  // No mosaic mask: refused before anything is written.
  EXPECT_EQ(facade.WarpStitchRandom(s.img.data(), nullptr, s.w, s.h, s.mosaic.data(), nullptr, s.mw,
                                    s.mh, 8, 4, bound, o, edges),
            kStitchNoMemory);
  EXPECT_EQ(s.mosaic, before);
}

}  // namespace
}  // namespace orv::stitch
