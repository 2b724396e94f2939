// The direct stitcher: a new image pasted beside the mosaic in each
// direction and blend mode, the narrow-overlap lowering, the blend masks,
// the missing new part, cancel, the blank colour and its buffers.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchDirect2.h"
#include "stitch/engine/WarpStitchDirect2tpl.h"
#include "stitch/engine/WarpStitchTrans2.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;
using Box = std::array<int, 4>;

template <typename T>
class Direct : public ::testing::Test {};
TYPED_TEST_SUITE(Direct, SampleTypes);

// A scene and the two views of it: the first already in the mosaic, the
// new one `shift` pixels further along the direction.
template <typename T>
struct Row {
  int direction, w, h, shift, mw, mh;
  Image<T> scene;
  std::vector<T> mosaic;
  std::vector<unsigned char> mask;
  Image<T> next;
  int ox, oy;
  Box bound, overlap;
};

template <typename T>
Row<T> MakeRow(int direction, int w, int h, int shift, std::uint32_t seed) {
  Row<T> r;
  r.direction = direction;
  r.w = w;
  r.h = h;
  r.shift = shift;
  const bool cols = direction <= kDirectionLeft;
  r.mw = cols ? w + shift : w;
  r.mh = cols ? h : h + shift;
  // A smooth scene: the seam search and the blend see the same content.
  const test::Scene s = test::MakeScene(r.mw, r.mh, 3, seed, 3, false);
  r.scene = Image<T>{r.mw, r.mh, 3, {}};
  for (float v : s.samples) r.scene.px.push_back(static_cast<T>(v * kMax<T> + 0.5f));
  // The first view at 0 for directions 1 and 3, at `shift` for 2 and 4.
  const bool firstAtZero = direction == kDirectionRight || direction == kDirectionBelow;
  const int fx = cols && !firstAtZero ? shift : 0, fy = !cols && !firstAtZero ? shift : 0;
  r.ox = cols ? (firstAtZero ? shift : 0) : 0;
  r.oy = !cols ? (firstAtZero ? shift : 0) : 0;
  r.mosaic.assign(r.scene.px.size(), T(kMax<T>));
  r.mask.assign(static_cast<std::size_t>(r.mw) * r.mh, 0);
  r.next = Image<T>{w, h, 3, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t m = static_cast<std::size_t>(y + fy) * r.mw + x + fx;
      r.mask[m] = 1;
      for (int c = 0; c < 3; ++c) r.mosaic[m * 3 + c] = r.scene.px[m * 3 + c];
      const std::size_t n = static_cast<std::size_t>(y + r.oy) * r.mw + x + r.ox;
      for (int c = 0; c < 3; ++c) r.next.px.push_back(r.scene.px[n * 3 + c]);
    }
  r.bound = {fx, fx + w - 1, fy, fy + h - 1};
  r.overlap = {std::max(fx, r.ox), std::min(fx, r.ox) + w - 1, std::max(fy, r.oy),
               std::min(fy, r.oy) + h - 1};
  return r;
}

template <typename T>
int Stitch(CWarpStitchDirect2tpl<T>& s, Row<T>& r, bool withMask = true) {
  return s.WarpStitchDirect(r.next.px.data(), r.w, r.h, r.mosaic.data(),
                            withMask ? r.mask.data() : nullptr, r.mw, r.mh, r.ox, r.oy,
                            r.bound.data(), r.overlap.data());
}

TYPED_TEST(Direct, PastesTheNewImageOverTheScene) {
  using T = TypeParam;
  // Two views of one scene: every mode leaves the scene in the mosaic
  // (the pyramid within 2 of 8 bits), every pixel marked as content, and
  // the bounds of the new image and of both.
  struct Case {
    int direction, mode;
  };
  for (Case c : {Case{1, 0}, Case{1, 2}, Case{1, 4}, Case{1, 6}, Case{1, 8}, Case{2, 8}, Case{3, 6},
                 Case{4, 4}, Case{2, 0}, Case{3, 8}}) {
    SCOPED_TRACE(::testing::Message() << "direction " << c.direction << " mode " << c.mode);
    Row<T> r = MakeRow<T>(c.direction, 96, 72, 60, 5 + c.mode);
    CountingBuffer buffers;
    CWarpStitchDirect2tpl<T> s(3, 3, c.mode, c.direction, Bits(sizeof(T)), &buffers);
    ASSERT_EQ(Stitch(s, r), 0);
    const int tol = (c.mode >= 7 ? 2 : 1) * (kMax<T> / 255);
    int worst = 0;
    for (std::size_t i = 0; i < r.mosaic.size(); ++i)
      worst = std::max(worst, std::abs(int(r.mosaic[i]) - int(r.scene.px[i])));
    EXPECT_LE(worst, tol);
    for (unsigned char m : r.mask) ASSERT_EQ(m, 1);
    EXPECT_EQ(r.bound, (Box{r.ox, r.ox + r.w - 1, r.oy, r.oy + r.h - 1}));
    const int* all = s.accumulatedBound();
    EXPECT_EQ((Box{all[0], all[1], all[2], all[3]}), (Box{0, r.mw - 1, 0, r.mh - 1}));
    // The blend region lies in the overlap and holds the stitch box.
    const int* b = s.getBlendBound();
    const int* sb = s.stitchBox();
    EXPECT_GE(b[kBoxLeft], r.overlap[kBoxLeft]);
    EXPECT_LE(b[kBoxRight], r.overlap[kBoxRight]);
    EXPECT_GE(b[kBoxTop], r.overlap[kBoxTop]);
    EXPECT_LE(b[kBoxBottom], r.overlap[kBoxBottom]);
    EXPECT_LE(b[kBoxLeft], sb[kBoxLeft]);
    EXPECT_GE(b[kBoxRight], sb[kBoxRight]);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Direct, NarrowOverlapLowersTheModeForGood) {
  using T = TypeParam;
  // Mode 6 with a 2-pixel overlap: mode 0, the stitch box as blend bound,
  // cut in the middle without blending: column 0 of the overlap keeps the
  // mosaic, column 1 takes the new image.
  Row<T> r = MakeRow<T>(kDirectionRight, 40, 24, 38, 21);
  // Make the new image differ so that the cut shows.
  for (T& v : r.next.px) v = static_cast<T>(v / 2);
  CountingBuffer buffers;
  CWarpStitchDirect2tpl<T> s(3, 3, 6, kDirectionRight, Bits(sizeof(T)), &buffers);
  ASSERT_EQ(Stitch(s, r), 0);
  EXPECT_EQ(s.blendMode(), 0);
  const int* b = s.getBlendBound();
  EXPECT_EQ((Box{b[0], b[1], b[2], b[3]}), (Box{38, 39, 0, 23}));
  for (int y = 0; y < 24; ++y)
    for (int c = 0; c < 3; ++c) {
      const std::size_t m = (static_cast<std::size_t>(y) * r.mw + 38) * 3 + c;
      EXPECT_EQ(r.mosaic[m], r.scene.px[m]);
      EXPECT_EQ(r.mosaic[m + 3], r.next.px[(static_cast<std::size_t>(y) * 40 + 1) * 3 + c]);
    }
  // Beyond the blend region the new image is copied.
  for (int y = 0; y < 24; ++y)
    for (int x = 40; x < r.mw; ++x)
      ASSERT_EQ(r.mosaic[(static_cast<std::size_t>(y) * r.mw + x) * 3],
                r.next.px[(static_cast<std::size_t>(y) * 40 + x - 38) * 3])
          << x << "," << y;
  // The next image, with a wide overlap, stays at mode 0.
  Row<T> wide = MakeRow<T>(kDirectionRight, 96, 24, 40, 22);
  ASSERT_EQ(Stitch(s, wide), 0);
  EXPECT_EQ(s.blendMode(), 0);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Direct, NothingBeyondTheBlendRegionIsNoNewPart) {
  using T = TypeParam;
  // Direction 1, but the 640-wide new image ends where the content ends:
  // the 20-column overlap is narrower than two strips, so it is the stitch
  // box and (mode 2) the blend region, and nothing of the new image lies
  // beyond it: -105, the blended region written, no bound changed.
  const int mw = 660, mh = 20, w = 640;
  const Image<T> first = RandomImage<T>(mw, mh, 3, 71);
  const Image<T> next = RandomImage<T>(w, mh, 3, 72);
  std::vector<T> mosaic = first.px;
  std::vector<unsigned char> mask(static_cast<std::size_t>(mw) * mh, 0);
  for (int y = 0; y < mh; ++y)
    for (int x = 620; x < mw; ++x) mask[static_cast<std::size_t>(y) * mw + x] = 1;
  CountingBuffer buffers;
  CWarpStitchDirect2tpl<T> s(3, 3, 2, kDirectionRight, Bits(sizeof(T)), &buffers);
  Box bound{620, 659, 0, mh - 1};
  const Box before = bound, overlap{620, 639, 0, mh - 1};
  ASSERT_EQ(s.WarpStitchDirect(next.px.data(), w, mh, mosaic.data(), mask.data(), mw, mh, 0, 0,
                               bound.data(), overlap.data()),
            kStitchNoNewPart);
  const int* b = s.getBlendBound();
  EXPECT_EQ((Box{b[0], b[1], b[2], b[3]}), overlap);
  EXPECT_EQ(bound, before);
  const int* all = s.accumulatedBound();
  EXPECT_EQ((Box{all[0], all[1], all[2], all[3]}), (Box{0, 0, 0, 0}));
  // The blend region was written, nothing left of it.
  for (int y = 0; y < mh; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * mw * 3;
    for (int x = 0; x < 620 * 3; ++x) ASSERT_EQ(mosaic[row + x], first.px[row + x]);
    EXPECT_NE(mosaic[row + 639 * 3], first.px[row + 639 * 3]);
  }
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Direct, BlendMasks) {
  using T = TypeParam;
  CountingBuffer buffers;
  struct Case {
    int direction;
    Box bound;
    std::vector<unsigned char> expected;
  };
  // Without a mosaic mask the mosaic side is 1.
  const Case cases[] = {
      {kDirectionRight, {0, 4, 0, 0}, {1, 1, 2, 2, 2}},
      {kDirectionLeft, {0, 4, 0, 0}, {2, 2, 1, 1, 1}},
      {kDirectionAbove, {0, 0, 0, 5}, {2, 2, 2, 1, 1, 1}},
      {kDirectionBelow, {0, 0, 0, 4}, {1, 1, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    CWarpStitchDirect2tpl<T> s(3, 3, 0, c.direction, Bits(sizeof(T)), &buffers);
    s.setBlendBound(c.bound.data());
    std::vector<unsigned char> mask(c.expected.size(), 0xEE);
    s.splitblendmask(nullptr, 8, 8, mask.data());
    EXPECT_EQ(mask, c.expected);
  }
  // With a mosaic mask its bytes are the mosaic side, at the blend bound's
  // place; the seam fills the stitch box, 2 beyond it for direction 1.
  CWarpStitchDirect2tpl<T> s(3, 3, 6, kDirectionRight, Bits(sizeof(T)), &buffers);
  const Box blend{1, 6, 2, 2}, box{3, 4, 2, 2};
  s.setBlendBound(blend.data());
  s.setStitchBox(box.data());
  const Box blendUp{0, 0, 0, 4}, boxUp{0, 0, 2, 2};
  const unsigned char one[1] = {1};
  std::vector<unsigned char> mosaicMask(8 * 4, 1);
  mosaicMask[2 * 8 + 1] = 0;
  const unsigned char seam[2] = {1, 2};
  std::vector<unsigned char> mask(6, 0xEE);
  s.extendblendmask(mosaicMask.data(), 8, 4, seam, mask.data());
  EXPECT_EQ(mask, (std::vector<unsigned char>{0, 1, 1, 2, 2, 2}));
  s.extendblendmask(nullptr, 8, 4, seam, mask.data());
  EXPECT_EQ(mask, (std::vector<unsigned char>{1, 1, 1, 2, 2, 2}));
  CWarpStitchDirect2tpl<T> down(3, 3, 6, kDirectionBelow, Bits(sizeof(T)), &buffers);
  down.setBlendBound(blendUp.data());
  down.setStitchBox(boxUp.data());
  std::vector<unsigned char> downColumn(5, 0xEE);
  down.extendblendmask(nullptr, 1, 5, one, downColumn.data());
  EXPECT_EQ(downColumn, (std::vector<unsigned char>{1, 1, 1, 2, 2}));
  CWarpStitchDirect2tpl<T> up(3, 3, 6, kDirectionAbove, Bits(sizeof(T)), &buffers);
  up.setBlendBound(blendUp.data());
  up.setStitchBox(boxUp.data());
  std::vector<unsigned char> column(5, 0xEE);
  up.extendblendmask(nullptr, 1, 5, one, column.data());
  EXPECT_EQ(column, (std::vector<unsigned char>{2, 2, 1, 1, 1}));
}

TYPED_TEST(Direct, UncoveredMosaicPixelsInTheBlendRegionStayUncovered) {
  using T = TypeParam;
  // Rows 0 and 1 of the overlap hold no mosaic content: before the stitch
  // box the blend mask copies their 0 and the mosaic mask keeps it; from
  // the box on they take the new image and become content.
  Row<T> r = MakeRow<T>(kDirectionRight, 96, 40, 60, 81);
  for (int y = 0; y < 2; ++y)
    for (int x = 60; x < 96; ++x) r.mask[static_cast<std::size_t>(y) * r.mw + x] = 0;
  CountingBuffer buffers;
  CWarpStitchDirect2tpl<T> s(3, 3, 6, kDirectionRight, Bits(sizeof(T)), &buffers);
  ASSERT_EQ(Stitch(s, r), 0);
  const int* b = s.getBlendBound();
  const int* box = s.stitchBox();
  ASSERT_LT(b[kBoxLeft], box[kBoxLeft]);
  for (int y = 0; y < 2; ++y)
    for (int x = b[kBoxLeft]; x < r.mw; ++x)
      EXPECT_EQ(r.mask[static_cast<std::size_t>(y) * r.mw + x], x < box[kBoxLeft] ? 0 : 1)
          << x << "," << y;
}

TYPED_TEST(Direct, CancelledStitcherLeavesTheMosaic) {
  using T = TypeParam;
  for (bool facade : {false, true}) {
    Row<T> r = MakeRow<T>(kDirectionBelow, 64, 48, 30, 41);
    CountingBuffer buffers;
    const std::vector<T> before = r.mosaic;
    const std::vector<unsigned char> maskBefore = r.mask;
    const Box boundBefore = r.bound;
    int result = 0;
    if (facade) {
      CWarpStitchDirect2 f(3, 3, 8, kDirectionBelow, Bits(sizeof(T)), &buffers);
      f.Cancel();
      result = f.WarpStitchDirect(r.next.px.data(), r.w, r.h, r.mosaic.data(), r.mask.data(), r.mw,
                                  r.mh, r.ox, r.oy, r.bound.data(), r.overlap.data());
      EXPECT_NE(f.getBlendBound(), nullptr);
    } else {
      CWarpStitchDirect2tpl<T> s(3, 3, 8, kDirectionBelow, Bits(sizeof(T)), &buffers);
      s.Cancel();
      result = Stitch(s, r);
      EXPECT_EQ(Stitch(s, r), kStitchCancelled);  // never reset
    }
    EXPECT_EQ(result, kStitchCancelled);
    EXPECT_EQ(r.mosaic, before);
    EXPECT_EQ(r.mask, maskBefore);
    EXPECT_EQ(r.bound, boundBefore);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Direct, BlankColourFillsOnlyWhenThereIsOne) {
  using T = TypeParam;
  // The new image lies 6 rows lower than the first: beside the blend
  // region, below the first image's content, the blank colour is painted
  // when the buffer service has one.
  for (bool blank : {false, true}) {
    SCOPED_TRACE(blank);
    Row<T> r = MakeRow<T>(kDirectionRight, 64, 40, 30, 51);
    // Extend the mosaic by 6 rows below; the new image moves down by 6.
    const int extra = 6;
    std::vector<T> mosaic(static_cast<std::size_t>(r.mw) * (r.mh + extra) * 3, T(7));
    std::vector<unsigned char> mask(static_cast<std::size_t>(r.mw) * (r.mh + extra), 0);
    std::copy(r.mosaic.begin(), r.mosaic.end(), mosaic.begin());
    std::copy(r.mask.begin(), r.mask.end(), mask.begin());
    for (std::size_t i = static_cast<std::size_t>(r.mw) * r.mh; i < mask.size(); ++i) mask[i] = 0;
    for (std::size_t i = r.mosaic.size(); i < mosaic.size(); ++i) mosaic[i] = T(7);
    CountingBuffer buffers;
    const T colour[3] = {T(1), T(2), T(3)};
    if (blank) buffers.SetBlank(colour, sizeof colour);
    CWarpStitchDirect2tpl<T> s(3, 3, 6, kDirectionRight, Bits(sizeof(T)), &buffers);
    EXPECT_EQ(s.blankColour() != nullptr, blank);
    Box bound = r.bound;
    const Box overlap{30, 63, extra, 39};
    ASSERT_EQ(s.WarpStitchDirect(r.next.px.data(), 64, 40, mosaic.data(), mask.data(), r.mw,
                                 r.mh + extra, 30, extra, bound.data(), overlap.data()),
              0);
    EXPECT_EQ(bound, (Box{30, 93, extra, 39 + extra}));
    const int* all = s.accumulatedBound();
    EXPECT_EQ((Box{all[0], all[1], all[2], all[3]}), (Box{0, 93, 0, 39 + extra}));
    // Row 42, column 31: below the first image, left of the blend region's
    // right edge: blank when there is a colour, else untouched (7).
    const int* b = s.getBlendBound();
    ASSERT_GT(b[kBoxRight], 31);
    const std::size_t p = (static_cast<std::size_t>(42) * r.mw + 31) * 3;
    EXPECT_EQ(mosaic[p], blank ? T(1) : T(7));
    EXPECT_EQ(mosaic[p + 2], blank ? T(3) : T(7));
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Direct, EveryRefusedRequestAnswersNoMemory) {
  using T = TypeParam;
  for (int mode : {0, 4, 8}) {
    for (long n = 1;; ++n) {
      SCOPED_TRACE(::testing::Message() << "mode " << mode << " request " << n);
      Row<T> r = MakeRow<T>(kDirectionLeft, 64, 48, 30, 61);
      const std::vector<T> before = r.mosaic;
      CountingBuffer buffers;
      CWarpStitchDirect2tpl<T> s(3, 3, mode, kDirectionLeft, Bits(sizeof(T)), &buffers);
      buffers.RefuseRequest(n);
      const int result = Stitch(s, r);
      if (!buffers.refused()) {
        EXPECT_EQ(result, 0);
        EXPECT_GT(n, 2);
        break;
      }
      EXPECT_EQ(result, kStitchNoMemory);
      EXPECT_EQ(r.mosaic, before);
      EXPECT_EQ(buffers.liveBlocks(), 0u);
    }
  }
}

TYPED_TEST(Direct, TranslationStitcherPastesThroughTheDirectStitcher) {
  using T = TypeParam;
  Row<T> r = MakeRow<T>(kDirectionRight, 96, 40, 60, 91);
  CountingBuffer buffers;
  // Direction 0 pastes through the random-seam stitcher: what lies beyond
  // the previous bound comes from the new frame, and there is no blend
  // bound.
  {
    Row<T> q = MakeRow<T>(kDirectionRight, 96, 40, 60, 91);
    CWarpStitchTrans2 random(3, 3, 8, 0, Bits(sizeof(T)), &buffers);
    const int first[4] = {0, 95, 0, 39};
    std::copy(first, first + 4, random.get_newpatch());
    ASSERT_EQ(random.PrepWarpTrans(q.w, q.h, 60.0, 0.0), 0);
    ASSERT_EQ(random.WarpStitchTrans(q.next.px.data(), nullptr, q.w, q.h, q.mosaic.data(),
                                     q.mask.data(), q.mw, q.mh),
              0);
    EXPECT_EQ(random.getBlendBound(), nullptr);
    EXPECT_DOUBLE_EQ(random.get_lastframe_transform()[0], 60.0);
    for (int y = 0; y < q.h; ++y)
      for (int x = 96; x < 60 + q.w; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(q.mosaic[(static_cast<std::size_t>(y) * q.mw + x) * 3 + c],
                    q.next.px[(static_cast<std::size_t>(y) * q.w + x - 60) * 3 + c])
              << x << "," << y;
    random.Cancel();  // nothing to forward to
  }
  CWarpStitchTrans2 t(3, 3, 8, kDirectionRight, Bits(sizeof(T)), &buffers);
  EXPECT_EQ(t.getBlendBound(), nullptr);
  int* patch = t.get_newpatch();
  const int first[4] = {0, 95, 0, 39};
  std::copy(first, first + 4, patch);
  ASSERT_EQ(t.PrepWarpTrans(r.w, r.h, 59.6, 0.2), 0);
  ASSERT_EQ(t.WarpStitchTrans(r.next.px.data(), nullptr, r.w, r.h, r.mosaic.data(), r.mask.data(),
                              r.mw, r.mh),
            0);
  EXPECT_EQ((Box{patch[0], patch[1], patch[2], patch[3]}), (Box{60, 155, 0, 39}));
  EXPECT_DOUBLE_EQ(t.get_lastframe_transform()[0], 60.0);
  EXPECT_DOUBLE_EQ(t.get_lastframe_transform()[3], 0.0);
  ASSERT_NE(t.getBlendBound(), nullptr);
  EXPECT_GE(t.getBlendBound()[kBoxLeft], 60);
  int worst = 0;
  for (std::size_t i = 0; i < r.mosaic.size(); ++i)
    worst = std::max(worst, std::abs(int(r.mosaic[i]) - int(r.scene.px[i])));
  EXPECT_LE(worst, 2 * (kMax<T> / 255));
  // Cancel reaches the direct stitcher.
  t.Cancel();
  EXPECT_EQ(t.WarpStitchTrans(r.next.px.data(), nullptr, r.w, r.h, r.mosaic.data(), r.mask.data(),
                              r.mw, r.mh),
            kStitchCancelled);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TEST(DirectFacade, RoutesByDepth) {
  CountingBuffer buffers;
  for (int depth : {8, 16, 10}) {
    CWarpStitchDirect2 f(3, 3, 6, kDirectionRight, depth, &buffers);
    EXPECT_EQ(f.engine16() != nullptr, depth == 16);
    EXPECT_EQ(f.engine8() != nullptr, depth != 16);
    EXPECT_EQ(f.getBlendBound(),
              depth == 16 ? f.engine16()->getBlendBound() : f.engine8()->getBlendBound());
  }
}

}  // namespace
}  // namespace orv::stitch
