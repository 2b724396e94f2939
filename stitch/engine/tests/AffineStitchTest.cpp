// The affine stitcher: the patch's size and place, the patch mask with and
// without a source mask, the 4x detour's samples, the refused singular
// transform, the work image cleared whatever the memory held, and every
// refused buffer. The counting buffer is checked after every call.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/WarpStitchAffine2.h"
#include "stitch/engine/WarpStitchAffine2tpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;

template <typename T>
class Affine : public ::testing::Test {};
TYPED_TEST_SUITE(Affine, SampleTypes);

// A counting buffer whose new blocks hold a given byte, as reused memory
// would.
class DirtyBuffer : public CountingBuffer {
 public:
  explicit DirtyBuffer(unsigned char fill) : fill_(fill) {}
  // The fill comes after the base class has counted the block, and a refused request stays null.
  void* mosaic_new(unsigned long bytes) override {
    void* b = CountingBuffer::mosaic_new(bytes);
    if (b != nullptr) std::memset(b, fill_, bytes);
    return b;
  }

 private:
  unsigned char fill_;
};

constexpr double kPi = 3.14159265358979;

TYPED_TEST(Affine, ThePatchIsSizedAndPlacedFromTheCorners) {
  using T = TypeParam;
  struct Row {
    const char* name;
    // A point maps to x' = m[0] + m[1] * x + m[2] * y and y' = m[3] + m[4] * x + m[5] * y.
    double m[6];
    int w, h;
    int pw, ph, x0, y0;
  };
  // The quarter turn maps (x, y) to (-y, x), so a 4 x 2 source covers columns -1 to 0 and rows 0
  // to 3. In the last row the columns run from -2.5 to 1.5; halves round upwards, to -2 and 2,
  // which makes 5 columns starting at -2. Its rows, 2.5 to 4.5, become 3 to 5.
  const std::vector<Row> rows = {
      {"identity at (3.4, 7.6)", {3.4, 1, 0, 7.6, 0, 1}, 20, 10, 20, 10, 3, 8},
      {"90 degrees on 4 x 2", {0, 0, -1, 0, 1, 0}, 4, 2, 2, 4, -1, 0},
      {"halves", {-2.5, 0.5, 0, 2.5, 0, 0.5}, 9, 5, 5, 3, -2, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CountingBuffer buffers;
    CWarpStitchAffine2tpl<T> a(0, 3, 9, 0, Bits(sizeof(T)), &buffers);
    ASSERT_EQ(a.PrepWarpAffine(0, 0, r.w, r.h, r.m), 0);
    EXPECT_EQ(a.patchWidth(), r.pw);
    EXPECT_EQ(a.patchHeight(), r.ph);
    EXPECT_EQ(a.originX(), r.x0);
    EXPECT_EQ(a.originY(), r.y0);
    // The first two arguments have no effect.
    CWarpStitchAffine2tpl<T> b(0, 3, 9, 0, Bits(sizeof(T)), &buffers);
    ASSERT_EQ(b.PrepWarpAffine(999, -5, r.w, r.h, r.m), 0);
    EXPECT_EQ(b.patchWidth(), r.pw);
    EXPECT_EQ(b.originX(), r.x0);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Affine, TheIdentityPatchIsTheSourceCoveredEverywhere) {
  using T = TypeParam;
  const int w = 20, h = 12;
  // A smooth ramp: the 4x detour gives it back but for rounding.
  std::vector<T> src(static_cast<std::size_t>(w) * h * 3);
  // The largest value before scaling is 40 + 95 + 33 + 2 = 170, so the ramp fits 8 bits without
  // clipping.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c)
        src[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
            static_cast<T>((40 + 5 * x + 3 * y + c) * (kMax<T> / 255));
  CountingBuffer buffers;
  CWarpStitchAffine2tpl<T> a(0, 3, 9, 0, Bits(sizeof(T)), &buffers);
  const double m[6] = {3.4, 1, 0, 7.6, 0, 1};
  ASSERT_EQ(a.PrepWarpAffine(0, 0, w, h, m), 0);
  std::vector<T> patch(static_cast<std::size_t>(w) * h * 3);
  // Prefilled with 9, a value the warp should not produce here, so an entry it failed to write
  // shows up.
  std::vector<unsigned char> mask(static_cast<std::size_t>(w) * h, 9);
  ASSERT_EQ(a.WarpAffine(src.data(), nullptr, w, h, patch.data(), mask.data(), w, h,
                         a.get_lastframe_transform()),
            0);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
  for (unsigned char b : mask) ASSERT_EQ(b, 1);
  int worst = 0;
  // The last row and column are left out of the sample comparison, though the mask check above
  // covers them. The allowed error is four 8-bit steps, scaled up for wider samples.
  for (int y = 0; y < h - 1; ++y)
    for (int x = 0; x < w - 1; ++x)
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 3 + c;
        worst = std::max(worst, std::abs(int(patch[i]) - int(src[i])));
      }
  EXPECT_LE(worst, 4 * (kMax<T> / 255));
}

TYPED_TEST(Affine, ThePatchMaskFollowsTheInverseMappingAndTheSourceMask) {
  using T = TypeParam;
  const int w = 16, h = 12;
  std::vector<T> src(static_cast<std::size_t>(w) * h * 3, T(100));
  std::vector<unsigned char> srcMask(static_cast<std::size_t>(w) * h);
  // Values 0 to 4 show whether the mask byte itself is carried over: an implementation that only
  // wrote 0 or 1 would fail on 2, 3 and 4.
  for (int i = 0; i < w * h; ++i) srcMask[i] = static_cast<unsigned char>(i % 5);
  const double a30 = 30 * kPi / 180;
  const double m[6] = {0, std::cos(a30), -std::sin(a30), 0, std::sin(a30), std::cos(a30)};
  for (bool withMask : {false, true}) {
    SCOPED_TRACE(withMask ? "source mask" : "no source mask");
    CountingBuffer buffers;
    CWarpStitchAffine2tpl<T> a(0, 3, 9, 0, Bits(sizeof(T)), &buffers);
    ASSERT_EQ(a.PrepWarpAffine(0, 0, w, h, m), 0);
    const int pw = a.patchWidth(), ph = a.patchHeight();
    std::vector<T> patch(static_cast<std::size_t>(pw) * ph * 3, T(7));
    std::vector<unsigned char> mask(static_cast<std::size_t>(pw) * ph, 9);
    // PrepWarpAffine fills this transform, from source to patch, so it is read only after that
    // call; the warp and the expectation below share it.
    const double* L = a.get_lastframe_transform();
    ASSERT_EQ(a.WarpAffine(src.data(), withMask ? srcMask.data() : nullptr, w, h, patch.data(),
                           mask.data(), pw, ph, L),
              0);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    // Determinant of the 2 x 2 part, used to invert it; for a pure rotation it is 1 but for
    // rounding.
    const double det = L[1] * L[5] - L[2] * L[4];
    int inside = 0, outside = 0;
    for (int Y = 0; Y < ph; ++Y)
      for (int X = 0; X < pw; ++X) {
        // The offset is rounded to a whole pixel before the inverse is applied, and the result is
        // rounded again. With X - L[0] = 3.6 the inverse sees 4; rounding only once at the end
        // could pick a neighbouring source pixel.
        const double dx = std::floor(X - L[0] + 0.5), dy = std::floor(Y - L[3] + 0.5);
        const int xs = static_cast<int>(std::floor(L[5] / det * dx - L[2] / det * dy + 0.5));
        const int ys = static_cast<int>(std::floor(-L[4] / det * dx + L[1] / det * dy + 0.5));
        const bool in = xs >= 0 && xs < w && ys >= 0 && ys < h;
        // Outside the source the mask is 0. Inside, it is the source mask's own byte, which may
        // also be 0, or 1 when no mask is given.
        const unsigned char want = !in ? 0 : withMask ? srcMask[ys * w + xs] : 1;
        ASSERT_EQ(mask[static_cast<std::size_t>(Y) * pw + X], want) << X << "," << Y;
        (in ? inside : outside)++;
      }
    // Guards the loop above: both kinds of pixel must have occurred, or one branch of the
    // expectation would have gone untested.
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);  // the turned corners
  }
}

TYPED_TEST(Affine, TheWorkImageIsClearedWhateverTheMemoryHeld) {
  using T = TypeParam;
  const int w = 16, h = 12;
  std::vector<T> src(static_cast<std::size_t>(w) * h * 3, T(kMax<T> / 3));
  const double a20 = 20 * kPi / 180;
  const double m[6] = {0, std::cos(a20), -std::sin(a20), 0, std::sin(a20), std::cos(a20)};
  std::vector<std::vector<T>> patches;
  // Each fill gets its own buffer and stitcher, and the patch starts at zero every time, so the
  // contents of the fresh blocks are the only thing that differs between runs. A warp that read a
  // work sample before writing it would give different patches.
  for (unsigned char fill : {0x00, 0x5a, 0xff}) {
    DirtyBuffer buffers(fill);
    CWarpStitchAffine2tpl<T> a(0, 3, 9, 0, Bits(sizeof(T)), &buffers);
    ASSERT_EQ(a.PrepWarpAffine(0, 0, w, h, m), 0);
    std::vector<T> patch(static_cast<std::size_t>(a.patchWidth()) * a.patchHeight() * 3);
    std::vector<unsigned char> mask(static_cast<std::size_t>(a.patchWidth()) * a.patchHeight());
    ASSERT_EQ(a.WarpAffine(src.data(), nullptr, w, h, patch.data(), mask.data(), a.patchWidth(),
                           a.patchHeight(), a.get_lastframe_transform()),
              0);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    patches.push_back(patch);
  }
  // The zero fill serves as the reference for the other two.
  EXPECT_TRUE(patches[0] == patches[1]);
  EXPECT_TRUE(patches[0] == patches[2]);
}

TYPED_TEST(Affine, ASingularTransformIsRefusedAndEveryRefusedBufferLeavesTheMosaic) {
  using T = TypeParam;
  const int w = 12, h = 8, mw = 48, mh = 32;
  std::vector<T> src(static_cast<std::size_t>(w) * h * 3, T(90));
  struct Row {
    const char* name;
    double m[6];
    long refuse;  // 0: none
    int result;
  };
  // The first transform has determinant 1 * 1 - 2 * 0.5 = 0; the second misses it by about 1e-12,
  // so an exact comparison with zero would let it through. The numbers 1 to 7 name the request to
  // refuse, in the order the stitcher makes them: adding, dropping or reordering an allocation
  // shifts these rows.
  const std::vector<Row> rows = {
      {"rank one", {5, 1, 2, 4, 0.5, 1}, 0, kStitchSingularTransform},
      {"almost rank one", {5, 1, 2, 4, 0.5, 1 + 1e-12}, 0, kStitchSingularTransform},
      {"patch", {5.2, 1, 0, 4, 0, 1}, 1, kStitchNoMemory},
      {"patch mask", {5.2, 1, 0, 4, 0, 1}, 2, kStitchNoMemory},
      {"up-sampled copy", {5.2, 1, 0, 4, 0, 1}, 3, kStitchNoMemory},
      {"up-sampling's own", {5.2, 1, 0, 4, 0, 1}, 4, kStitchNoMemory},
      {"4x work image", {5.2, 1, 0, 4, 0, 1}, 5, kStitchNoMemory},
      {"down-sampling's own", {5.2, 1, 0, 4, 0, 1}, 6, kStitchNoMemory},
      {"seam mask", {5.2, 1, 0, 4, 0, 1}, 7, kStitchNoMemory},
      {"none", {5.2, 1, 0, 4, 0, 1}, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Half the mosaic holds content, so the patch overlaps it.
    std::vector<T> mosaic(static_cast<std::size_t>(mw) * mh * 3, T(20));
    std::vector<unsigned char> mosaicMask(static_cast<std::size_t>(mw) * mh, 0);
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < 10; ++x) mosaicMask[static_cast<std::size_t>(y) * mw + x] = 1;
    const std::vector<T> before = mosaic;
    CountingBuffer buffers;
    CWarpStitchAffine2 a(0, 3, 9, 0, Bits(sizeof(T)), &buffers);
    // The content occupies columns 0 to 9 and the frame lands on columns 5 to 16, so they share
    // columns 5 to 9. That overlap brings the seam mask's request into play, which the seventh
    // refusal needs.
    const int previous[4] = {0, 9, 0, mh - 1};
    std::memcpy(a.get_newpatch(), previous, sizeof previous);
    // Preparation answers 0 even for the singular rows; the error is expected from
    // WarpStitchAffine.
    ASSERT_EQ(a.PrepWarpAffine(mw, mh, w, h, r.m), 0);
    // Armed after the preparation, so the refusal can only strike inside WarpStitchAffine.
    buffers.RefuseRequest(r.refuse);
    int W = mw, H = mh;
    EXPECT_EQ(a.WarpStitchAffine(src.data(), nullptr, w, h, mosaic.data(), mosaicMask.data(), W, H),
              r.result);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    // Shows that the numbered request was really made; a count that was too high would otherwise
    // go unnoticed in the live-block check.
    EXPECT_EQ(buffers.refused(), r.refuse != 0);
    if (r.result < 0) {
      EXPECT_TRUE(mosaic == before);
    } else {
      // Placed at column 5, row 4; the last-frame transform maps the source
      // into the mosaic.
      EXPECT_EQ(mosaic[(static_cast<std::size_t>(6) * mw + 14) * 3], T(90));
      // The offset 5.2 has become 5, and 12 columns from there end at 16. The sample tested above,
      // at column 14, lies beyond the old content, so its 90 can only come from the source.
      const double* L = a.get_lastframe_transform();
      EXPECT_DOUBLE_EQ(L[0], 5.0);
      EXPECT_DOUBLE_EQ(L[3], 4.0);
      const int* p = a.get_newpatch();
      EXPECT_EQ(p[kBoxLeft], 5);
      EXPECT_EQ(p[kBoxRight], 16);
    }
  }
  // Construction has to work without a buffer service too.
  CWarpStitchAffine2 none(0, 3, 9, 0, Bits(sizeof(T)), nullptr);
  EXPECT_NE(none.base(), nullptr);
}

}  // namespace
}  // namespace orv::stitch
