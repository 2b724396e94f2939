// The multi-band blender against the reference pyramid, its depths and
// cross-fades, the seam's bands, hole filling and its buffers.
#include "stitch/engine/Blend.h"
#include "stitch/engine/Blendtpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/References.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

template <typename T>
class Blend : public ::testing::Test {};
TYPED_TEST_SUITE(Blend, SampleTypes);

// The box {l, l + w - 1, t, t + h - 1} of img, packed.
template <typename T>
Image<T> Window(const Image<T>& img, int l, int t, int w, int h) {
  // Rows are read with the source's own stride and written packed. Nothing is clipped, so the box
  // must lie inside the image.
  Image<T> out{w, h, img.channels, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * img.channels; ++x)
      out.px.push_back(
          img.px[(static_cast<std::size_t>(t + y) * img.width + l) * img.channels + x]);
  return out;
}

template <typename T>
std::vector<T> FromPlane(const test::ref::Plane& p) {
  // Each value is converted to the sample type as it stands, with no rounding or clamping here.
  return std::vector<T>(p.v.begin(), p.v.end());
}

TYPED_TEST(Blend, MatchesTheReferencePyramid) {
  using T = TypeParam;
  CountingBuffer buffers;
  // Advanced for every random image and seam, so no two cases share data and a failing case is
  // repeatable.
  std::uint32_t seed = 300;
  std::vector<std::pair<int, int>> sizes = HarnessSizes();
  sizes.push_back({300, 301});
  for (auto [w, h] : sizes)
    for (int ch : {1, 3})
      for (int mode : {0, 1, 2, 3, 4, 5}) {
        // Limits the work on large sizes: one channel runs only mode 2, and three channels run
        // modes 1 to 4. Modes 0 and 5 are covered by the smaller sizes.
        if ((w > 100 || h > 100) && (mode == 0 || mode == 5 || ch == 1) && mode != 2) continue;
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " ch " << ch << " mode " << mode);
        // The first image a window of a larger one, the second packed.
        const Image<T> big = RandomImage<T>(w + 5, h + 4, ch, seed++);
        // An inclusive box with margins on all four sides of the larger image. The stride is w + 5
        // and not w, so a blender that took the first image as packed would read the wrong
        // samples.
        const int rect1[4] = {3, 3 + w - 1, 2, 2 + h - 1};
        const Image<T> a = Window(big, 3, 2, w, h);
        const Image<T> b = RandomImage<T>(w, h, ch, seed++);
        const std::vector<unsigned char> seam =
            RandomSamples<unsigned char>(static_cast<std::size_t>(w) * h, seed++, 0, 2);
        CBlendGaussian<T> blender(3, Bits(sizeof(T)), &buffers, 0);
        Image<T> work = big;
        std::vector<T> out(static_cast<std::size_t>(w) * h * ch, T(0));
        ASSERT_EQ(blender.BlendImage(work.data(), w + 5, h + 4, rect1, nullptr, b.data(), w, h,
                                     nullptr, w, h, seam.data(), out.data(), ch, mode),
                  0);
        // The reference gets no levels for modes 0 and 5, but the blender's depth field is
        // expected to follow the size in every mode.
        const int depth = (mode >= 1 && mode <= 4) ? test::ref::Depth(w, h) : 0;
        EXPECT_EQ(blender.depth, test::ref::Depth(w, h));
        const test::ref::Plane want =
            test::ref::Blend<T>(test::ref::ToPlane(a), test::ref::ToPlane(b), seam, mode, 0, depth);
        EXPECT_EQ(out, FromPlane<T>(want));
        EXPECT_EQ(work.px, big.px);  // no hole mask: the first image is not touched
        EXPECT_EQ(buffers.liveBlocks(), 0u);
      }
}

TEST(BlendDepth, ByTheSmallerSide) {
  CountingBuffer buffers;
  CBlendGaussian<unsigned char> b(3, 8, &buffers, 0);
  // Smaller sides of 8, 9, 16 and 17 give 0, 1, 1 and 2, which pins the steps just past 8 and 16.
  // Sides of 300 and 3000 both give 5, so the depth stops growing, and 300 x 1000 gives the same
  // as 300 x 300.
  struct Row {
    int w, h, depth;
  } rows[] = {{8, 500, 0},   {500, 8, 0},    {9, 9, 1},   {16, 40, 1},    {17, 17, 2},
              {300, 300, 5}, {300, 1000, 5}, {38, 38, 3}, {5000, 3000, 5}};
  for (const Row& r : rows) EXPECT_EQ(b.DepthOf(r.w, r.h), r.depth) << r.w << "x" << r.h;
  // Switching the bands off overrides the size, which gave 5 above.
  b.multiBand = 0;
  EXPECT_EQ(b.DepthOf(300, 300), 0);
}

TYPED_TEST(Blend, SmallBoxesCrossFadeOrCopy) {
  using T = TypeParam;
  CountingBuffer buffers;
  CBlendGaussian<T> blender(3, Bits(sizeof(T)), &buffers, 0);
  const int M = kMax<T>;
  // One pixel wide (mode 1, 2) or high (mode 3, 4): both weigh 0.5.
  const std::vector<T> a(8, T(M)), b(8, T(0));
  // The seam names the second image everywhere, yet a blend of both is expected: in these modes
  // the cross-fade's weights decide, not the seam.
  const std::vector<unsigned char> seam(8, 2);
  for (int mode : {1, 2, 3, 4}) {
    std::vector<T> out(8);
    const bool wide = mode <= 2;
    blender.BlendImage(const_cast<T*>(a.data()), wide ? 1 : 8, wide ? 8 : 1, nullptr, nullptr,
                       b.data(), wide ? 1 : 8, wide ? 8 : 1, nullptr, wide ? 1 : 8, wide ? 8 : 1,
                       seam.data(), out.data(), 1, mode);
    // For 8 bits this is 0.5 * 255 + 0.5 = 128, halfway between the first image's maximum and the
    // second's 0.
    for (T v : out) EXPECT_EQ(v, static_cast<T>(static_cast<int>(0.5f * M + 0.5f))) << mode;
  }
  // Depth 0 with a hard seam: the seam's owner at every pixel.
  const std::vector<unsigned char> mixed = {0, 1, 2, 2, 1, 0, 2, 255};
  // Only a 2 selects the second image; 0, 1 and 255 all select the first, so the expected output
  // is M, M, 0, 0, M, M, 0, M.
  std::vector<T> out(8);
  blender.BlendImage(const_cast<T*>(a.data()), 4, 2, nullptr, nullptr, b.data(), 4, 2, nullptr, 4,
                     2, mixed.data(), out.data(), 1, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], mixed[i] == 2 ? 0 : M) << i;
}

// Two identical smooth images come back within 1 down to depth 3 and within
// 2 at depths 4 and 5 (8-bit): every level's upsampling truncates, and the
// reference pyramid loses the same.
TYPED_TEST(Blend, IdenticalSmoothImagesComeBack) {
  using T = TypeParam;
  CountingBuffer buffers;
  const test::Scene smooth = test::MakeScene(320, 320, 3, 91, 2, false);
  for (int side : {9, 17, 33, 70, 150, 300})
    for (int mode : {1, 2, 3, 4}) {
      // The height is side + 3, so width and height mixed up in the code would show, while the
      // smaller side still sets the depth.
      const Image<T> img = test::Crop<T>(smooth, 7, 3, side, side + 3);
      std::vector<unsigned char> seam =
          RandomSamples<unsigned char>(img.px.size() / 3, side + mode, 1, 2);
      std::vector<T> out(img.px.size());
      CBlendGaussian<T> blender(3, Bits(sizeof(T)), &buffers, 0);
      Image<T> first = img;
      ASSERT_EQ(
          blender.BlendImage(first.data(), side, side + 3, nullptr, nullptr, img.data(), side,
                             side + 3, nullptr, side, side + 3, seam.data(), out.data(), 3, mode),
          0);
      // Read after the call, which sets depth for this size. The factor 257 is 65535 / 255, one
      // 8-bit step in 16-bit samples.
      const int tolerance = (blender.depth <= 3 ? 1 : 2) * (sizeof(T) == 2 ? 257 : 1);
      int worst = 0;
      for (std::size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(out[i]) - img.px[i]));
      EXPECT_LE(worst, tolerance) << "side " << side << " mode " << mode << " depth "
                                  << blender.depth;
    }
}

// A seam all 2 takes every finer band from the second image: a checker
// added to the first (which the first halving removes) does not come
// through, while a seam all 1 keeps it.
TYPED_TEST(Blend, SeamAllTwoTakesTheSecondImagesBands) {
  using T = TypeParam;
  CountingBuffer buffers;
  const int w = 64, h = 48, M = kMax<T>;
  const test::Scene smooth = test::MakeScene(w, h, 1, 92, 3, false);
  const Image<T> base = test::Quantise<T>(smooth);
  Image<T> checker = base;
  // For 8 bits this is 255 / 12 = 21. Every 2 x 2 block gets +21 twice and -21 twice, so its mean
  // equals the base's.
  const int amp = M / 12;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      checker.px[y * w + x] = static_cast<T>(base.px[y * w + x] + ((x + y) % 2 ? amp : -amp));
  // The coarse levels of the two images nearly agree, so the result hangs on whose fine bands the
  // seam selects.
  for (unsigned char owner : {2, 1}) {
    const std::vector<unsigned char> seam(static_cast<std::size_t>(w) * h, owner);
    std::vector<T> out(base.px.size());
    CBlendGaussian<T> blender(3, Bits(sizeof(T)), &buffers, 0);
    Image<T> first = checker;
    ASSERT_EQ(blender.BlendImage(first.data(), w, h, nullptr, nullptr, base.data(), w, h, nullptr,
                                 w, h, seam.data(), out.data(), 1, 1),
              0);
    const Image<T>& want = owner == 2 ? base : checker;
    int worst = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
      worst = std::max(worst, std::abs(static_cast<int>(out[i]) - want.px[i]));
    // Three 8-bit steps against an amplitude of 21: bands taken from the wrong image would miss
    // this bound by far.
    EXPECT_LE(worst, sizeof(T) == 2 ? 3 * 257 : 3) << int(owner);
  }
}

TYPED_TEST(Blend, HolesFillFromBelowFirstAndBackgroundNeedsAHoleMask) {
  using T = TypeParam;
  CountingBuffer buffers;
  // A third of the maximum, 85 for 8 bits, differs from the 10 and 20 used for the images below,
  // so a background pixel cannot be mistaken for a blended one.
  const T blank = T(kMax<T> / 3);
  buffers.SetBlank(&blank, sizeof blank);
  const int w = 3, h = 3;
  // The hole at the centre has valid pixels below (value 7) and left (5).
  std::vector<T> img = {1, 2, 3, 5, 0, 0, 6, 7, 8};
  // 255 marks a filled pixel and is as good a source as 1. The centre could therefore take 5 from
  // its left, which makes the expected 7 a check of the order of directions.
  std::vector<unsigned char> hole = {1, 1, 1, 255, 0, 0, 1, 1, 1};
  CBlendGaussian<T> blender(3, Bits(sizeof(T)), &buffers, 0);
  ASSERT_EQ(blender.Remove0mask(img.data(), w, h, nullptr, w, h, 1, hole.data()), 0);
  EXPECT_EQ(img[4], 7);  // from below, not from the left
  EXPECT_EQ(img[5], 8);  // from below too
  EXPECT_EQ(hole[4], 255);
  EXPECT_EQ(hole[5], 255);
  // A hole no valid pixel reaches stays: the sweeps end.
  std::vector<T> island = {0, 0, 9, 0};
  std::vector<unsigned char> walled = {0, 0, 3, 0};  // 3: neither hole nor source
  ASSERT_EQ(blender.Remove0mask(island.data(), 2, 2, nullptr, 2, 2, 1, walled.data()), 0);
  EXPECT_EQ(walled, (std::vector<unsigned char>{0, 0, 3, 0}));

  // The background: seam-mask 0 pixels get it only when a hole mask is given.
  const int s = 20;
  const std::vector<T> a(s * s, T(10)), b(s * s, T(20));
  std::vector<unsigned char> seam(s * s, 1);
  // Two single background pixels at opposite corners; their neighbour at index 1 must stay
  // blended.
  seam[0] = 0;
  seam[s * s - 1] = 0;
  for (bool withHoles : {false, true}) {
    // The hole mask holds no hole, so its mere presence switches the background on.
    std::vector<unsigned char> holes(s * s, 1);
    std::vector<T> first = a, out(s * s);
    ASSERT_EQ(blender.BlendImage(first.data(), s, s, nullptr, withHoles ? holes.data() : nullptr,
                                 b.data(), s, s, nullptr, s, s, seam.data(), out.data(), 1, 1),
              0);
    EXPECT_EQ(out[0] == blank, withHoles);
    EXPECT_EQ(out[s * s - 1] == blank, withHoles);
    EXPECT_NE(out[1], blank);
  }
}

// Remove0mask against removals one by one from the list (the order the
// fills happen in): the same image and mask.
TYPED_TEST(Blend, HoleFillingMatchesOneByOneRemoval) {
  using T = TypeParam;
  CountingBuffer buffers;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    // Sizes run from 18 x 13 to 23 x 23, so the width is not always larger than the height.
    const int w = 17 + seed, h = 11 + 2 * seed;
    std::vector<T> img = RandomSamples<T>(static_cast<std::size_t>(w) * h, seed);
    std::vector<unsigned char> mask = RandomSamples<unsigned char>(img.size(), seed + 50, 0, 3);
    // Of the four random values, 0 and 2 become holes, 1 stays an original pixel and 3 becomes one
    // already filled, so both kinds of source occur.
    for (auto& m : mask) m = m == 3 ? 255 : (m == 2 ? 0 : m);  // mostly holes
    std::vector<T> want = img;
    std::vector<unsigned char> wantMask = mask;
    std::vector<int> list;
    for (int i = 0; i < w * h; ++i)
      if (wantMask[i] == 0) list.push_back(i);
    // The directions in order of preference: below, above, right, left.
    const int ddx[4] = {0, 0, 1, -1}, ddy[4] = {1, -1, 0, 0};
    // Stops after a round of all four directions that fills nothing, so holes without any source
    // do not loop forever.
    for (bool filled = true; !list.empty() && filled;) {
      filled = false;
      // A fill is visible at once to later holes in the same pass. The list is in row order, so
      // with the source above, a column of holes fills downwards in one pass; with the source
      // below, the hole further down is visited later, and only one row of the column fills per
      // pass. Changing the order of the list would change the result.
      for (int d = 0; d < 4; ++d)
        for (std::size_t k = 0; k < list.size();) {
          const int x = list[k] % w + ddx[d], y = list[k] / w + ddy[d];
          const int n = y * w + x;
          if (x >= 0 && x < w && y >= 0 && y < h && (wantMask[n] == 1 || wantMask[n] == 255)) {
            wantMask[list[k]] = 255;
            want[list[k]] = want[n];
            // The next hole slides into position k, so k is not advanced here.
            list.erase(list.begin() + static_cast<long>(k));
            filled = true;
          } else {
            ++k;
          }
        }
    }
    CBlendGaussian<T> blender(3, Bits(sizeof(T)), &buffers, 0);
    ASSERT_EQ(blender.Remove0mask(img.data(), w, h, nullptr, w, h, 1, mask.data()), 0);
    EXPECT_EQ(img, want) << seed;
    EXPECT_EQ(mask, wantMask) << seed;
  }
}

TYPED_TEST(Blend, EveryRefusedRequestAnswersNoMemory) {
  using T = TypeParam;
  const int w = 40, h = 36, ch = 3;
  const Image<T> a = RandomImage<T>(w, h, ch, 1), b = RandomImage<T>(w, h, ch, 2);
  std::vector<unsigned char> seam = RandomSamples<unsigned char>(w * h, 3, 0, 2);
  std::vector<unsigned char> holes(w * h, 1);
  // One hole gives the filling work to do, so that its path is part of the run being counted.
  holes[5] = 0;
  CountingBuffer counting;
  long calls = 0;
  {
    CBlendGaussian<T> blender(3, Bits(sizeof(T)), &counting, 0);
    Image<T> first = a;
    std::vector<unsigned char> hm = holes;
    std::vector<T> out(a.px.size());
    ASSERT_EQ(blender.BlendImage(first.data(), w, h, nullptr, hm.data(), b.data(), w, h, nullptr, w,
                                 h, seam.data(), out.data(), ch, 2),
              0);
    EXPECT_EQ(blender.depth, 3);
    // A full successful run tells how many requests there are, and the loop below refuses each of
    // them in turn; new allocations are covered without changing the test.
    calls = counting.requests();
    EXPECT_EQ(counting.liveBlocks(), 0u);
  }
  // Keeps the loop from passing with few or no iterations.
  ASSERT_GT(calls, 10);
  for (long n = 1; n <= calls; ++n) {
    CountingBuffer buffers;
    CBlendGaussian<T> blender(3, Bits(sizeof(T)), &buffers, 0);
    buffers.RefuseRequest(n);
    // Fresh copies each time, as a call with a hole mask may fill holes in both the image and the
    // mask.
    Image<T> first = a;
    std::vector<unsigned char> hm = holes;
    std::vector<T> out(a.px.size());
    EXPECT_EQ(blender.BlendImage(first.data(), w, h, nullptr, hm.data(), b.data(), w, h, nullptr, w,
                                 h, seam.data(), out.data(), ch, 2),
              -12)
        << n;
    // Whatever was obtained before the refused request must have been given back.
    EXPECT_EQ(buffers.liveBlocks(), 0u) << n;
  }
}

TEST(BlendFacade, RoutesByDepth) {
  CountingBuffer buffers;
  // Only 16 selects the 16-bit engine; any other depth tried here, 0 included, gets the 8-bit one.
  for (int bits : {16, 8, 0}) {
    CBlend f(3, bits, &buffers, 0);
    EXPECT_EQ(f.engine16() != nullptr, bits == 16);
    EXPECT_EQ(f.engine8() != nullptr, bits != 16);
  }
  CBlend f(3, 16, &buffers, 0);
  // The value 3000 does not fit in 8 bits, so it survives only through the 16-bit engine. With the
  // seam all 2 and mode 0 the second image is expected unchanged.
  std::vector<unsigned short> a(100, 1000), b(100, 3000), out(100);
  std::vector<unsigned char> seam(100, 2);
  ASSERT_EQ(f.BlendImage(a.data(), 10, 10, nullptr, nullptr, b.data(), 10, 10, nullptr, 10, 10,
                         seam.data(), out.data(), 1, 0),
            0);
  EXPECT_EQ(out[0], 3000);
}

}  // namespace
}  // namespace orv::stitch
