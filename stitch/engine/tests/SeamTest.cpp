// The seam stage: the seam box search, the seeding, the region growing and
// its coarse pass, the 64-bit strip cost and the depth facade, with the
// buffers checked after every call.
#include "stitch/engine/SetStitchLine2.h"
#include "stitch/engine/SetStitchLine2tpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

template <typename T>
class Seam : public ::testing::Test {};
TYPED_TEST_SUITE(Seam, SampleTypes);

using Box = std::array<int, 4>;

// Two images, the second placed at (dx, dy) on the first, that agree only
// on the first-image rectangle `same` (elsewhere independent noise).
template <typename T>
struct Pair {
  Image<T> first, second;
  int dx, dy;
};

template <typename T>
Pair<T> MakePair(int w1, int h1, int w2, int h2, int dx, int dy, const Box& same, int ch,
                 std::uint32_t seed) {
  Pair<T> p{RandomImage<T>(w1, h1, ch, seed), RandomImage<T>(w2, h2, ch, seed + 1), dx, dy};
  for (int y = same[kBoxTop]; y <= same[kBoxBottom]; ++y)
    for (int x = same[kBoxLeft]; x <= same[kBoxRight]; ++x)
      for (int c = 0; c < ch; ++c)
        p.second.px[(static_cast<std::size_t>(y - dy) * w2 + x - dx) * ch + c] =
            p.first.px[(static_cast<std::size_t>(y) * w1 + x) * ch + c];
  return p;
}

// Along the motion (columns for directions 1 and 2, rows for 3 and 4) a box
// spans lo..hi; across it the full other extent.
Box Along(int direction, int lo, int hi, int acrossLo, int acrossHi) {
  return direction <= kDirectionLeft ? Box{lo, hi, acrossLo, acrossHi}
                                     : Box{acrossLo, acrossHi, lo, hi};
}

TYPED_TEST(Seam, SeamBoxSearchFindsTheAgreeingBand) {
  using T = TypeParam;
  // A 640-long second image gives strips of 20; a 100-long overlap n = 2,
  // so k runs -1 .. 1 and the band is 40 long, where the images agree.
  // Across, the 30 rows of the overlap are cut to 28. The second image is
  // placed at (5, 2) so that the strips are read shifted.
  struct Row {
    int direction, k;
  };
  for (Row r : {Row{1, -1}, Row{1, 0}, Row{1, 1}, Row{2, 1}, Row{3, -1}, Row{4, 0}, Row{3, 1}}) {
    SCOPED_TRACE(::testing::Message() << "direction " << r.direction << " k " << r.k);
    const bool cols = r.direction <= kDirectionLeft;
    const int dx = 5, dy = 2;
    const int w1 = cols ? 650 : 34, h1 = cols ? 34 : 650;
    const int w2 = cols ? 640 : 30, h2 = cols ? 30 : 640;
    const Box overlap = cols ? Box{270, 369, 2, 31} : Box{5, 34 - 1, 270, 369};
    const int c = 320;  // round((270 + 369) / 2)
    const int lo = c + (r.k - 1) * 20, hi = c + (r.k + 1) * 20 - 1;
    const Box same = cols ? Box{lo, hi, 2, 31} : Box{5, 33, lo, hi};
    const Pair<T> p = MakePair<T>(w1, h1, w2, h2, dx, dy, same, 3, 40 + r.k);
    CountingBuffer buffers;
    CSetStitchLine2tpl<T> s(3, 2, r.direction, Bits(sizeof(T)), &buffers);
    Box seamBox{};
    EXPECT_EQ(s.SetStitchBox(p.first.px.data(), w1, h1, p.second.px.data(), w2, h2, dx, dy, nullptr,
                             overlap.data(), seamBox.data()),
              0);
    const Box across = cols ? Box{0, 0, 2, 29} : Box{5, 32, 0, 0};
    EXPECT_EQ(seamBox, Along(r.direction, lo, hi, cols ? across[kBoxTop] : across[kBoxLeft],
                             cols ? across[kBoxBottom] : across[kBoxRight]));
    EXPECT_EQ(buffers.requests(), 0);
  }
}

TYPED_TEST(Seam, SeamBoxEdgeCases) {
  using T = TypeParam;
  // 80 x 30 images on each other (dx = dy = 0), agreeing on columns 44..47.
  const Pair<T> p = MakePair<T>(80, 30, 80, 30, 0, 0, Box{44, 47, 0, 29}, 1, 7);
  struct Row {
    const char* name;
    int w2, search;
    Box overlap;
    int result;
    Box expected;
  };
  const Row rows[] = {
      // 640 wide: strips of 20; 30 columns give n = 0, the whole box.
      {"n = 0", 640, 2, {10, 39, 0, 29}, 1, {10, 39, 0, 29}},
      // 40 wide: 40 / 32 = 1, still strips of 2; 20 columns give n = 5,
      // k -2 .. 2; c = 40, the agreeing pair k = 3 is out of reach, k = 2
      // (42 .. 45 with the right strip 44 .. 45 agreeing) wins.
      {"strips of 2", 40, 2, {30, 49, 0, 29}, 0, {42, 45, 0, 27}},
      // Search off: the centred band c - s .. c + s - 1, 30 rows kept.
      {"search 0", 640, 0, {0, 79, 0, 29}, 0, {20, 59, 0, 29}},
      {"search 1", 640, 1, {0, 79, 0, 29}, 0, {20, 59, 0, 29}},
      // n = 1 (60 / 20 / 2): the centred band without a search either.
      {"n = 1", 640, 2, {10, 69, 0, 29}, 0, {20, 59, 0, 29}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CountingBuffer buffers;
    CSetStitchLine2tpl<T> s(1, r.search, kDirectionRight, Bits(sizeof(T)), &buffers);
    Box seamBox{};
    // Only the second width is taken from w2; the samples are the 80-wide
    // image's.
    EXPECT_EQ(s.SetStitchBox(p.first.px.data(), 80, 30, p.second.px.data(), r.w2, 30, 0, 0, nullptr,
                             r.overlap.data(), seamBox.data()),
              r.result);
    EXPECT_EQ(seamBox, r.expected);
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(Seam, SeamBoxWithoutCountedPixelsIsTheCentredBand) {
  using T = TypeParam;
  const Pair<T> p = MakePair<T>(640, 30, 640, 30, 0, 0, Box{300, 339, 0, 29}, 1, 9);
  const std::vector<unsigned char> none(640 * 30, 0);
  CountingBuffer buffers;
  CSetStitchLine2tpl<T> s(1, 2, kDirectionRight, Bits(sizeof(T)), &buffers);
  const Box overlap{270, 369, 0, 29};
  Box seamBox{};
  EXPECT_EQ(s.SetStitchBox(p.first.px.data(), 640, 30, p.second.px.data(), 640, 30, 0, 0,
                           none.data(), overlap.data(), seamBox.data()),
            0);
  EXPECT_EQ(seamBox, (Box{300, 339, 0, 29}));
}

TEST(SeamCost, StripSumsDoNotWrap) {
  // 2400 x 2400 x 3 = 17.28 M samples differing by 255: the total passes
  // 2^32, the mean stays 255.
  const int w = 2400, h = 2400;
  const std::vector<unsigned char> a(static_cast<std::size_t>(w) * h * 3, 255);
  const std::vector<unsigned char> b(a.size(), 0);
  CountingBuffer buffers;
  CSetStitchLine2tpl<unsigned char> s(3, 2, kDirectionRight, 8, &buffers);
  int count = 0;
  EXPECT_DOUBLE_EQ(s.CalDiffMask(a.data(), 0, 0, w, nullptr, b.data(), 0, 0, w, h, w, 3, count),
                   255.0);
  EXPECT_EQ(count, w * h);
  // Counted pixels only: a cover mask with one covered pixel in four.
  std::vector<unsigned char> cover(static_cast<std::size_t>(w) * h, 0);
  for (std::size_t i = 0; i < cover.size(); i += 4) cover[i] = 1;
  EXPECT_DOUBLE_EQ(
      s.CalDiffMask(a.data(), 0, 0, w, cover.data(), b.data(), 0, 0, w, h, w, 3, count), 255.0);
  EXPECT_EQ(count, w * h / 4);
}

// The boundary of a labelled box: per row (direction 1/2) the first column
// whose label differs from column 0's.
std::vector<int> Boundaries(const std::vector<unsigned char>& seam, int bw, int bh) {
  std::vector<int> at;
  for (int y = 0; y < bh; ++y) {
    int x = 0;
    while (x < bw &&
           seam[static_cast<std::size_t>(y) * bw + x] == seam[static_cast<std::size_t>(y) * bw])
      ++x;
    at.push_back(x);
  }
  return at;
}

TYPED_TEST(Seam, LabelsMeetInTheLowDifferenceValley) {
  using T = TypeParam;
  // The images agree on a band of columns; the labels meet inside it, the
  // near side 1 for direction 1 and 2 for direction 2. Box sizes 40 (coarse
  // pass), 22 (coarse pass, sides not multiples of 4: the last columns and
  // rows take the last coarse ones; the coarse grid samples every fourth
  // pixel and so never sees the far border, whose label then holds only
  // its own columns) and 19 (full size).
  struct Row {
    int direction, bw, bh, valleyLo, valleyHi;
  };
  for (Row r : {Row{1, 40, 40, 18, 23}, Row{2, 40, 40, 10, 15}, Row{1, 22, 22, 18, 18},
                Row{1, 19, 40, 8, 11}, Row{2, 40, 19, 20, 24}}) {
    SCOPED_TRACE(::testing::Message() << "direction " << r.direction << " " << r.bw << "x" << r.bh);
    const int w1 = r.bw + 10, h1 = r.bh + 6, dx = 3, dy = 2;
    const Box box{4, 4 + r.bw - 1, 3, 3 + r.bh - 1};
    const Pair<T> p = MakePair<T>(w1, h1, w1, h1, dx, dy,
                                  Box{4 + r.valleyLo, 4 + r.valleyHi, 3, 3 + r.bh - 1}, 3, 11);
    CountingBuffer buffers;
    CSetStitchLine2tpl<T> s(3, 2, r.direction, Bits(sizeof(T)), &buffers);
    std::vector<unsigned char> seam(static_cast<std::size_t>(r.bw) * r.bh, 0xEE);
    ASSERT_EQ(s.getStitchline(p.first.px.data(), w1, h1, p.second.px.data(), w1, h1, seam.data(),
                              dx, dy, nullptr, box.data()),
              0);
    const unsigned char nearLabel = r.direction == kDirectionRight ? 1 : 2;
    for (int y = 0; y < r.bh; ++y) {
      EXPECT_EQ(seam[static_cast<std::size_t>(y) * r.bw], nearLabel) << "row " << y;
      EXPECT_EQ(seam[static_cast<std::size_t>(y) * r.bw + r.bw - 1], 3 - nearLabel) << "row " << y;
    }
    for (unsigned char v : seam) ASSERT_TRUE(v == 1 || v == 2) << int(v);
    for (int at : Boundaries(seam, r.bw, r.bh)) {
      EXPECT_GE(at, r.valleyLo);
      EXPECT_LE(at, r.valleyHi + 1);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    // The coarse pass takes three more blocks (two arrays and the
    // downsampler's temporary) and sorts twice.
    const bool coarse = r.bw >= 20 && r.bh >= 20;
    EXPECT_EQ(buffers.requests(), coarse ? 10 : 5);
  }
}

TYPED_TEST(Seam, UncoveredMosaicPixelsStayWithTheSecondImage) {
  using T = TypeParam;
  // A 24 x 24 box; the mosaic covers nothing in columns 14 .. 23 of rows
  // 0 .. 11: they are 2 after seeding and after the growing.
  const int w = 30, h = 30;
  const Box box{2, 25, 2, 25};
  const Pair<T> p = MakePair<T>(w, h, w, h, 0, 0, Box{2, 25, 2, 25}, 1, 13);
  std::vector<unsigned char> cover(static_cast<std::size_t>(w) * h, 1);
  for (int y = 2; y < 14; ++y)
    for (int x = 16; x < 26; ++x) cover[static_cast<std::size_t>(y) * w + x] = 0;
  CountingBuffer buffers;
  CSetStitchLine2tpl<T> s(1, 2, kDirectionLeft, Bits(sizeof(T)), &buffers);
  std::vector<unsigned char> seam(24 * 24);
  s.InitMask(seam.data(), cover.data(), w, h, box.data(), 4);
  auto at = [&](int x, int y) { return seam[static_cast<std::size_t>(y) * 24 + x]; };
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const bool uncovered = y < 12 && x >= 14;
      // Direction 2: near side (first 4 columns) 2, far side 1.
      const int expected = uncovered ? 2 : x < 4 ? 2 : x >= 20 ? 1 : 10;
      ASSERT_EQ(at(x, y), expected) << x << "," << y;
    }
  ASSERT_EQ(s.getStitchline(p.first.px.data(), w, h, p.second.px.data(), w, h, seam.data(), 0, 0,
                            cover.data(), box.data()),
            0);
  for (int y = 0; y < 12; ++y)
    for (int x = 14; x < 24; ++x) EXPECT_EQ(at(x, y), 2) << x << "," << y;
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Seam, GrowingPrefersTheFirstImageAndLeavesUnreachedRegions) {
  using T = TypeParam;
  CountingBuffer buffers;
  const std::vector<T> diff(5, T(7));
  struct Row {
    std::vector<unsigned char> in, out;
  };
  const Row rows[] = {
      {{1, 10, 2}, {1, 1, 2}},
      {{2, 10, 1}, {2, 1, 1}},
      {{2, 10, 10, 2}, {2, 2, 2, 2}},
      // Behind a 0 nothing reaches the undecided pixels: they stay 3.
      {{1, 0, 10, 10, 0}, {1, 0, 3, 3, 0}},
  };
  for (const Row& r : rows) {
    std::vector<unsigned char> mask = r.in;
    EXPECT_EQ(CStitchLineBase<T>::SortStitchMask(static_cast<int>(mask.size()), 1, diff.data(),
                                                 mask.data(), &buffers),
              0);
    EXPECT_EQ(mask, r.out);
  }
  // A column grid (w = 1): above and below are the neighbours.
  std::vector<unsigned char> column = {2, 10, 1};
  EXPECT_EQ(CStitchLineBase<T>::SortStitchMask(1, 3, diff.data(), column.data(), &buffers), 0);
  EXPECT_EQ(column, (std::vector<unsigned char>{2, 1, 1}));
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TYPED_TEST(Seam, GrowingFollowsTheSortOrder) {
  using T = TypeParam;
  // 1, 10, 10, 2 with differences 5 and 9: the larger (the pixel beside the
  // 2) is settled first and joins 2; the other then touches 1 first.
  CountingBuffer buffers;
  std::vector<unsigned char> mask = {1, 10, 10, 2};
  const std::vector<T> diff = {0, 5, 9, 0};
  EXPECT_EQ(CStitchLineBase<T>::SortStitchMask(4, 1, diff.data(), mask.data(), &buffers), 0);
  EXPECT_EQ(mask, (std::vector<unsigned char>{1, 1, 2, 2}));
  mask = {1, 10, 10, 2};
  const std::vector<T> other = {0, 9, 5, 0};
  EXPECT_EQ(CStitchLineBase<T>::SortStitchMask(4, 1, other.data(), mask.data(), &buffers), 0);
  EXPECT_EQ(mask, (std::vector<unsigned char>{1, 1, 1, 2}));
}

TYPED_TEST(Seam, EveryRefusedRequestAnswersNoMemoryAndGivesAllBack) {
  using T = TypeParam;
  const int w = 50, h = 44;
  const Box box{4, 43, 2, 41};
  const Pair<T> p = MakePair<T>(w, h, w, h, 1, 1, Box{20, 24, 2, 41}, 3, 17);
  for (long n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    CountingBuffer buffers;
    CSetStitchLine2tpl<T> s(3, 2, kDirectionRight, Bits(sizeof(T)), &buffers);
    std::vector<unsigned char> seam(40 * 40);
    buffers.RefuseRequest(n);
    EXPECT_EQ(s.getStitchline(p.first.px.data(), w, h, p.second.px.data(), w, h, seam.data(), 1, 1,
                              nullptr, box.data()),
              kStitchNoMemory);
    EXPECT_TRUE(buffers.refused());
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TEST(SeamFacade, RoutesByDepth) {
  CountingBuffer buffers;
  for (int depth : {8, 16, 12, 0}) {
    SCOPED_TRACE(depth);
    CSetStitchLine2 f(3, 2, kDirectionBelow, depth, &buffers);
    EXPECT_EQ(f.engine16() != nullptr, depth == 16);
    EXPECT_EQ(f.engine8() != nullptr, depth != 16);
    if (depth == 16) {
      EXPECT_EQ(f.engine16()->sampleMaximum(), 65535);
      EXPECT_EQ(f.engine16()->direction(), kDirectionBelow);
    } else {
      EXPECT_EQ(f.engine8()->sampleMaximum(), 255);
      EXPECT_EQ(f.engine8()->search(), 2);
    }
  }
  // Through the facade: the same box as the engine's own.
  const Pair<unsigned short> p =
      MakePair<unsigned short>(80, 30, 80, 30, 0, 0, Box{44, 47, 0, 29}, 1, 7);
  CSetStitchLine2 f(1, 2, kDirectionRight, 16, &buffers);
  const Box overlap{30, 49, 0, 29};
  Box seamBox{};
  EXPECT_EQ(f.SetStitchBox(p.first.px.data(), 80, 30, p.second.px.data(), 40, 30, 0, 0, nullptr,
                           overlap.data(), seamBox.data()),
            0);
  EXPECT_EQ(seamBox, (Box{42, 45, 0, 27}));
  std::vector<unsigned char> seam(4 * 28);
  EXPECT_EQ(f.getStitchline(p.first.px.data(), 80, 30, p.second.px.data(), 80, 30, seam.data(), 0,
                            0, nullptr, seamBox.data()),
            0);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

}  // namespace
}  // namespace orv::stitch
