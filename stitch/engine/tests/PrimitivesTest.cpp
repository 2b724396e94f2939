// The pixel primitives against the reference loops, and their edge cases.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/Primitives.h"
#include "stitch/engine/RecordSort.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/References.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orv::stitch {
namespace {

using test::CountingBuffer;

// Runs each pixel primitive and the record sort on small inputs and compares the results with the
// loops in test::ref or with values worked out by hand. The typed tests repeat for each sample
// type in SampleTypes, while the RecordSort tests use the two record types, SRTUCHAR and
// SRTUSHORT. Primitives that need temporary storage get it from a CountingBuffer, which counts the
// blocks still live and can be told to refuse a request. Each test builds its own data and
// buffers, so no test depends on another having run.
template <typename T>
class Primitives : public ::testing::Test {};
TYPED_TEST_SUITE(Primitives, SampleTypes);

TYPED_TEST(Primitives, MatchTheReferences) {
  using T = TypeParam;
  CountingBuffer buffers;
  std::uint32_t seed = 1;
  for (auto [w, h] : HarnessSizes())
    for (int ch : {1, 3}) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << " ch " << ch);
      const std::size_t n = static_cast<std::size_t>(w) * h;
      const std::vector<T> img = RandomSamples<T>(n * ch, seed++);
      // Intensity takes three interleaved channels and the low pass a single plane, so each
      // channel count exercises one of the two.
      if (ch == 3) {
        std::vector<T> grey(n);
        getIntensityDataRGB(img.data(), grey.data(), n);
        EXPECT_EQ(grey, test::ref::Intensity(img));
      } else {
        std::vector<T> lp(n);
        ASSERT_EQ(LowPassFilter5tap(img.data(), w, h, lp.data(), &buffers), 0);
        EXPECT_EQ(lp, test::ref::LowPass(img, w, h));
      }
      std::vector<T> up(n * 4 * ch);
      UpSample2X(img.data(), w, h, up.data(), ch);
      EXPECT_EQ(up, test::ref::Up2(img, w, h, ch));
      // The 4x result has 16 samples for each input sample: 100 pixels of three channels already
      // give 4800. Larger images skip this check.
      if (n <= 100) {
        std::vector<T> up4(n * 16 * ch);
        ASSERT_EQ(UpSample4X(img.data(), w, h, up4.data(), ch, &buffers), 0);
        EXPECT_EQ(up4, test::ref::Up2(test::ref::Up2(img, w, h, ch), 2 * w, 2 * h, ch));
      }
      std::vector<T> down(static_cast<std::size_t>(w / 2) * (h / 2) * ch);
      DownSample2X(img.data(), w, h, down.data(), ch);
      EXPECT_EQ(down, test::ref::Down2(img, w, h, ch));
      // Two integer halvings give the same size as one division by 4, so the sizes agree for odd
      // sides too: 7 / 2 / 2 and 7 / 4 are both 1.
      std::vector<T> down4(static_cast<std::size_t>(w / 4) * (h / 4) * ch);
      ASSERT_EQ(DownSample4X(img.data(), w, h, down4.data(), ch, &buffers), 0);
      EXPECT_EQ(down4, test::ref::Down2(test::ref::Down2(img, w, h, ch), w / 2, h / 2, ch));
      // Checked inside the loop, so a temporary left behind is reported with the size and channel
      // count that caused it.
      EXPECT_EQ(buffers.liveBlocks(), 0u);
    }
}

TYPED_TEST(Primitives, BoundsCopyAndFill) {
  using T = TypeParam;
  const int w = 7, h = 5;
  for (int ch : {1, 3}) {
    const std::vector<T> img = RandomSamples<T>(static_cast<std::size_t>(w) * h * ch, 7);
    // Left, right, top, bottom, both ends included: columns 2 to 4 and rows 1 to 3, a 3 x 3 cut.
    const int rect[4] = {2, 4, 1, 3};
    std::vector<T> out(3 * 3 * ch);
    getBound(img.data(), out.data(), w, h, rect, ch);
    // x counts samples, not pixels. With three channels, out[0] must be img[(1 * 7 + 2) * 3],
    // which is img[27].
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3 * ch; ++x)
        EXPECT_EQ(out[y * 3 * ch + x], img[((y + 1) * w + 2) * ch + x]);
    if (ch == 3) {
      std::vector<T> grey(9);
      getIntensityDataRGBBound(img.data(), grey.data(), w, h, rect);
      EXPECT_EQ(grey, test::ref::Intensity(out));
    }
    std::vector<T> canvas(img);
    const T value[3] = {T(1), T(2), T(3)};
    // Here the rows come first, 1 to 2, then the columns, 3 to 5, both inclusive. This is the
    // reverse of the order in rect.
    FillBlankBlock(canvas.data(), w, ch, 1, 2, 3, 5, value);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < ch; ++c) {
          const bool in = y >= 1 && y <= 2 && x >= 3 && x <= 5;
          const std::size_t i = (static_cast<std::size_t>(y) * w + x) * ch + c;
          EXPECT_EQ(canvas[i], in ? value[c] : img[i]);
        }
  }
}

TYPED_TEST(Primitives, EdgeCases) {
  using T = TypeParam;
  // 1 x 1 up: four copies of the pixel.
  const T one[3] = {T(9), T(200), T(77)};
  T four[12] = {};
  UpSample2X(one, 1, 1, four, 3);
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(four[i * 3 + c], one[c]);
  // 5 x 3 down: 2 x 1, the odd last row and column dropped.
  const std::vector<T> src = {1, 2, 3, 4, 250, 5, 6, 7, 8, 250, 250, 250, 250, 250, 250};
  // One element more than the 2 x 1 result needs; the spare zero shows a write past the end.
  std::vector<T> two(3, T(0));
  DownSample2X(src.data(), 5, 3, two.data(), 1);
  // The 2 added before the division rounds to nearest: 16 / 4 is 4, where 14 / 4 would give 3. The
  // 250s sit only in the dropped column and row, so reading one would upset these sums.
  EXPECT_EQ(two[0], (1 + 2 + 5 + 6 + 2) / 4);
  EXPECT_EQ(two[1], (3 + 4 + 7 + 8 + 2) / 4);
  EXPECT_EQ(two[2], 0);  // nothing written past 2 x 1
  // The 5-tap filter copies a direction shorter than 4 samples.
  CountingBuffer buffers;
  const std::vector<T> line = {10, 50, 90};
  std::vector<T> lp(3);
  ASSERT_EQ(LowPassFilter5tap(line.data(), 3, 1, lp.data(), &buffers), 0);
  EXPECT_EQ(lp, line);
}

TYPED_TEST(Primitives, FixBmpDataPadsRowsInPlace) {
  using T = TypeParam;
  // padded is the row length in samples, not bytes, rounded up to a multiple of 4: 5 pixels of 3
  // channels are 15 samples, padded to 16.
  struct Row {
    int w, channels, padded;
  } rows[] = {{5, 1, 8}, {5, 3, 16}, {4, 1, 4}, {4, 3, 12}, {1, 3, 4}, {7, 1, 8}};
  for (const Row& r : rows) {
    const int h = 3;
    const int packed = r.w * r.channels;
    std::vector<T> buf(static_cast<std::size_t>(r.padded) * h, T(0));
    for (int i = 0; i < packed * h; ++i) buf[i] = static_cast<T>(i + 1);
    const std::vector<T> original(buf.begin(), buf.begin() + packed * h);
    // Direction 2 spreads the packed rows within the same buffer, which must already have room for
    // the padding. At 5 x 3 channels, row 1 moves from sample 15 to 16 and row 2 from 30 to 32.
    ASSERT_EQ(fixbmpdata(buf.data(), r.w, h, r.channels, 2), 0);
    for (int y = 0; y < h; ++y)
      for (int i = 0; i < packed; ++i)
        EXPECT_EQ(buf[y * r.padded + i], original[y * packed + i]) << r.w << "/" << r.channels;
    // Direction 1 closes the gaps again, so the round trip must restore the packed samples.
    ASSERT_EQ(fixbmpdata(buf.data(), r.w, h, r.channels, 1), 0);
    EXPECT_EQ(std::vector<T>(buf.begin(), buf.begin() + packed * h), original);
  }
  std::vector<T> buf = RandomSamples<T>(64, 3);
  const std::vector<T> before = buf;
  // Channel counts other than 1 and 3 are refused in both directions, and the buffer must stay as
  // it was.
  for (int ch : {0, 2, 4})
    for (int direction : {1, 2}) EXPECT_EQ(fixbmpdata(buf.data(), 5, 3, ch, direction), -106);
  EXPECT_EQ(buf, before);
}

TYPED_TEST(Primitives, FillBlanksPaintsOnlyUncoveredCorners) {
  using T = TypeParam;
  const int w = 12, h = 10;
  const T value = T(kMax<T>);
  auto run = [&](const int* a, const int* b) {
    std::vector<T> img(static_cast<std::size_t>(w) * h, T(0));
    const int m[4] = {0, w - 1, 0, h - 1};
    FillBlanks(a, b, m, img.data(), w, h, 1, &value);
    return img;
  };
  auto inBox = [](const int* r, int x, int y) {
    return x >= r[0] && x <= r[1] && y >= r[2] && y <= r[3];
  };
  // Frames side by side, the second lower: the top-right and bottom-left
  // corners are covered by neither.
  const int a[4] = {0, 6, 0, 6}, b[4] = {4, 11, 3, 9};
  // The uncovered parts are columns 7 to 11 of rows 0 to 2 and columns 0 to 3 of rows 7 to 9, 27
  // pixels in all.
  std::vector<T> img = run(a, b);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool covered = inBox(a, x, y) || inBox(b, x, y);
      EXPECT_EQ(img[y * w + x] == value, !covered) << x << "," << y;
    }
  // Both frames covering the mosaic's corners: nothing filled.
  const int full[4] = {0, 11, 0, 9}, inner[4] = {2, 8, 2, 7};
  img = run(full, inner);
  EXPECT_TRUE(std::all_of(img.begin(), img.end(), [](T v) { return v == 0; }));
}

template <typename R>
void CheckSort(long n, bool stable) {
  std::vector<R> a(static_cast<std::size_t>(n));
  std::mt19937 rng(static_cast<std::uint32_t>(n));
  // Only five key values, so longer ranges are full of ties. index records the starting position,
  // which the checks below use to follow each record.
  for (long i = 0; i < n; ++i) a[i] = R{i, static_cast<decltype(R::value)>(rng() % 5)};
  std::vector<R> sorted = a;
  quickSort(sorted.data(), 0, n - 1);
  for (long i = 1; i < n; ++i) ASSERT_GE(sorted[i - 1].value, sorted[i].value) << n;
  if (stable) {  // a range of 13 or fewer is the insertion sort's: equal keys keep order
    for (long i = 1; i < n; ++i) {
      if (sorted[i - 1].value == sorted[i].value) {
        EXPECT_LT(sorted[i - 1].index, sorted[i].index);
      }
    }
  }
  // Descending order alone would also hold if one record were lost and another doubled, so the
  // indices must come back as 0 to n - 1, once each.
  std::vector<long> idx;
  for (const R& r : sorted) idx.push_back(r.index);
  std::sort(idx.begin(), idx.end());
  for (long i = 0; i < n; ++i) EXPECT_EQ(idx[i], i);  // a permutation
}

TEST(RecordSort, DescendingOnEveryRangeSize) {
  for (long n : {1L, 2L, 12L, 13L, 14L, 40L, 1000L}) {
    CheckSort<SRTUCHAR>(n, n <= 13);
    CheckSort<SRTUSHORT>(n, n <= 13);
  }
}

TEST(RecordSort, FourteenRecordsArePartitioned) {
  // 14 records (last - first = 13) go through the partition: a pivot in the
  // middle with larger keys left of it and smaller ones right.
  SRTUCHAR a[14];
  for (int i = 0; i < 14; ++i) a[i] = SRTUCHAR{i, static_cast<unsigned char>((i * 7) % 14)};
  // Read before the call, because partition reorders the array.
  const unsigned char pivot = a[6].value;
  // Both bounds are inclusive and the result is the pivot's final position. Keys equal to the
  // pivot may lie on either side, hence the non-strict comparisons.
  const long p = partition(a, 0, 13);
  EXPECT_EQ(a[p].value, pivot);
  for (long i = 0; i < p; ++i) EXPECT_GE(a[i].value, pivot);
  for (long i = p + 1; i < 14; ++i) EXPECT_LE(a[i].value, pivot);
  // quickSort of the 14 is that partition with each side insertion-sorted.
  SRTUCHAR c[14], d[14];
  for (int i = 0; i < 14; ++i) c[i] = d[i] = SRTUCHAR{i, static_cast<unsigned char>(i % 3)};
  quickSort(c, 0, 13);
  const long q = partition(d, 0, 13);
  // The record at q is already in place, so both sides leave it out. Comparing indices rather than
  // keys also pins the order of ties.
  insertSort(d, 0, q - 1);
  insertSort(d, q + 1, 13);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(c[i].index, d[i].index) << i;
  // Thirteen records equal but for their order: the insertion sort keeps it.
  SRTUSHORT b[13];
  for (int i = 0; i < 13; ++i) b[i] = SRTUSHORT{i, static_cast<unsigned short>(i % 2)};
  quickSort(b, 0, 12);
  // Key 1 belongs to the odd indices, so 1, 3 .. 11 come first, followed by the seven even ones, 0
  // to 12.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i].index, 2 * i + 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(b[6 + i].index, 2 * i);
}

// The order of equal keys is the partition's: pinned on 30 records of five
// keys, worked through by hand from the partition's steps.
TEST(RecordSort, EqualKeysFollowThePartition) {
  SRTUSHORT a[30], b[30];
  for (int i = 0; i < 30; ++i) a[i] = b[i] = SRTUSHORT{i, static_cast<unsigned short>((i * 7) % 5)};
  const long sorted[30] = {12, 2, 27, 22, 7,  17, 29, 24, 19, 14, 9,  4,  16, 1, 26,
                           21, 6, 11, 8,  18, 23, 13, 3,  28, 10, 20, 15, 5,  0, 25};
  quickSort(a, 0, 29);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(a[i].index, sorted[i]) << i;
  const long split[30] = {12, 29, 2, 27, 24, 22, 19, 7, 17, 14, 10, 11, 9, 13, 0,
                          15, 16, 8, 18, 6,  20, 21, 5, 23, 4,  25, 26, 3, 28, 1};
  // The pivot is record 14, with key 98 % 5 = 3. It ends at position 9, behind nine records with
  // keys 3 or 4.
  EXPECT_EQ(partition(b, 0, 29), 9);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(b[i].index, split[i]) << i;
}

TYPED_TEST(Primitives, RefusedTemporaryLeavesDestinationUntouched) {
  using T = TypeParam;
  CountingBuffer buffers;
  const int w = 9, h = 8;
  const std::vector<T> img = RandomSamples<T>(static_cast<std::size_t>(w) * h * 3, 5);
  // Sized for the largest result, the 4x enlargement of three channels, and filled with 7 so that
  // a stray write shows.
  std::vector<T> dst(static_cast<std::size_t>(w) * h * 16 * 3, T(7));
  const std::vector<T> before = dst;
  // Armed again before each call, so that each filter has its own request refused.
  buffers.RefuseRequest(1);
  EXPECT_EQ(LowPassFilter5tap(img.data(), w, h, dst.data(), &buffers), -12);
  buffers.RefuseRequest(1);
  EXPECT_EQ(UpSample4X(img.data(), w, h, dst.data(), 3, &buffers), -12);
  buffers.RefuseRequest(1);
  EXPECT_EQ(DownSample4X(img.data(), w, h, dst.data(), 3, &buffers), -12);
  EXPECT_EQ(dst, before);
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

}  // namespace
}  // namespace orv::stitch
