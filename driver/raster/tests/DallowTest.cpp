#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "driver/raster/TDallowFilter.h"

namespace {

typedef std::vector<unsigned char> Row;

// A 3-byte row of `width` pixels; R = r(x), G = 100, B = 101 (odd, so a
// merge shows by clearing its low bit).
template <class F>
Row MakeRow(unsigned width, F r) {
  Row row;
  row.reserve(std::size_t{width} * 3);
  for (unsigned x = 0; x < width; ++x) {
    row.push_back(static_cast<unsigned char>(r(x)));
    row.push_back(100);
    row.push_back(101);
  }
  return row;
}

std::vector<Row> Filter(std::vector<Row> rows, unsigned threshold, unsigned width,
                        unsigned char pixelTypes = 3, bool widePaths = true) {
  TDallowFilter filter(static_cast<int>(width), pixelTypes, threshold, widePaths);
  for (Row& row : rows) filter.submitRowToFilter(row.data());
  filter.writeBufferedRows();
  return rows;
}

TEST(Dallow, LevelsOfTwoIdenticalRows) {
  struct Case {
    unsigned threshold;
    std::vector<int> red;
    int blue;
  } cases[] = {
      {2, {100, 101, 102, 103}, 101},  // no merge at all
      {3, {100, 101, 102, 103}, 100},  // vertical merges only
      {5, {100, 101, 102, 103}, 100},
      {6, {100, 100, 103, 103}, 100},  // 2×2 blocks, rounding by bit 1
      {11, {100, 100, 103, 103}, 100},
      {12, {101, 101, 101, 101}, 100},  // one 4×2 block
  };
  for (const Case& c : cases) {
    Row row = MakeRow(8, [](unsigned x) { return 100 + x % 4; });
    std::vector<Row> out = Filter({row, row}, c.threshold, 8);
    for (int r = 0; r < 2; ++r)
      for (unsigned x = 0; x < 4; ++x) {
        EXPECT_EQ(out[r][x * 3], c.red[x]) << c.threshold << " " << x;
        EXPECT_EQ(out[r][x * 3 + 2], c.blue) << c.threshold << " " << x;
      }
  }
}

TEST(Dallow, WhiteIsLeftAlone) {
  Row white(8 * 3, 0xFF);
  for (unsigned x = 0; x < 8; ++x) white[x * 3 + 2] = x % 2 ? 0xFE : 0xFF;
  std::vector<Row> out = Filter({white, white, white, white}, 100, 8);
  for (const Row& row : out) EXPECT_EQ(row, white);
  // A white column (blue 0xFE) is not merged, so its grey neighbour does not
  // join it in a block.
  Row mixed = {0xFF, 0xFF, 0xFE, 250, 250, 250, 250, 250, 250, 250, 250, 250};
  std::vector<Row> two = Filter({mixed, mixed}, 100, 4);
  EXPECT_EQ(two[0][0], 0xFF);
  EXPECT_EQ(two[0][3], 250);
}

TEST(Dallow, GroupsShiftTheirStartAndLeaveEarlierColumns) {
  // Eight rows: the second group starts its pairs at column 5, so columns 0
  // to 4 of rows 4 to 7 only take part in the group pass over whole
  // columns, not in pairs.
  Row row = MakeRow(16, [](unsigned x) { return x % 2 ? 140 : 100; });
  Row odd = MakeRow(16, [](unsigned x) { return x % 2 ? 100 : 140; });
  std::vector<Row> out = Filter({row, odd, row, odd, row, odd, row, odd}, 200, 16);
  // Group 1: column 0 pairs with 1 horizontally in each row.
  EXPECT_EQ(out[0][0], out[0][3]);
  // Group 2: columns 0 and 1 are before the start offset: untouched.
  EXPECT_EQ(out[4][0], 100);
  EXPECT_EQ(out[4][3], 140);
  EXPECT_EQ(out[5][0], 140);
  // Column 5 and 6 are the group's first pair.
  EXPECT_EQ(out[4][15], out[4][18]);
}

TEST(Dallow, RowsComeBackWhenTheirGroupCompletesOrAtTheFlush) {
  Row row = MakeRow(8, [](unsigned) { return 50; });
  std::vector<Row> rows(6, row);
  TDallowFilter filter(8, 3, 10);
  for (int r = 0; r < 6; ++r) filter.submitRowToFilter(rows[r].data());
  EXPECT_EQ(rows[0][2], 100);  // written back: blue's low bit cleared
  EXPECT_EQ(rows[3][2], 100);
  EXPECT_EQ(rows[4][17], 101);  // still buffered (column 5: the group starts there)
  EXPECT_EQ(filter.GetBufferedRows(), 2);
  filter.writeBufferedRows();
  EXPECT_EQ(rows[4][17], 100);
  EXPECT_EQ(rows[4][2], 101);  // before the start offset
  EXPECT_EQ(filter.GetBufferedRows(), 0);
  // A lone row and a group of three are filtered at the flush too.
  for (int n : {1, 3}) {
    std::vector<Row> some(static_cast<std::size_t>(n),
                          MakeRow(8, [](unsigned x) { return 100 + x % 2; }));
    std::vector<Row> out = Filter(some, 10, 8);
    EXPECT_EQ(out.back()[0], out.back()[3]) << n;
  }
}

TEST(Dallow, FourBytePixelsKeepTheirFirstByte) {
  Row row;
  for (unsigned x = 0; x < 8; ++x)
    row.insert(row.end(), {static_cast<unsigned char>(x), 60, 60, 61});
  std::vector<Row> out = Filter({row, row, row, row}, 30, 8, 4);
  for (const Row& r : out)
    for (unsigned x = 0; x < 8; ++x) {
      EXPECT_EQ(r[x * 4], x);
      EXPECT_EQ(r[x * 4 + 3], 60);
    }
}

TEST(Dallow, NarrowRowsBeyondTheStartOffset) {
  // Width 5: the second group's start offset 5 leaves nothing to pair.
  Row row = MakeRow(5, [](unsigned x) { return 90 + x; });
  std::vector<Row> rows(12, row);
  std::vector<Row> out = Filter(rows, 50, 5);
  EXPECT_EQ(out[4], row);  // second group: nothing before column 5 pairs
  EXPECT_NE(out[0], row);
}

TEST(Dallow, BytesPastTheRowAreNeitherReadIntoPixelsNorWritten) {
  // Rows followed by sentinel bytes filter as the exact rows do and keep
  // the sentinels, for both pixel sizes and widths around the word copies.
  for (unsigned char size : {3, 4})
    for (unsigned width : {1u, 2u, 3u, 7u, 9u}) {
      std::vector<Row> exact, padded;
      for (unsigned r = 0; r < 4; ++r) {
        Row row;
        for (unsigned x = 0; x < width * size; ++x)
          row.push_back(static_cast<unsigned char>(100 + (x * 7 + r * 3) % 9));
        exact.push_back(row);
        row.insert(row.end(), {0xA5, 0x5A, 0xC3, 0x3C});
        padded.push_back(row);
      }
      exact = Filter(exact, 40, width, size);
      padded = Filter(padded, 40, width, size);
      for (unsigned r = 0; r < 4; ++r) {
        EXPECT_EQ(Row(padded[r].begin(), padded[r].end() - 4), exact[r]) << width;
        EXPECT_EQ(Row(padded[r].end() - 4, padded[r].end()), (Row{0xA5, 0x5A, 0xC3, 0x3C}))
            << unsigned{size} << " " << width;
      }
    }
}

// The filtered bytes of mixed rows (white, white with B = 0xFE, smooth,
// fine and coarse noise, random), for thresholds at both sides of every
// level's bound, widths with and without a last partial group of four, 1 to
// 32 rows (every flush) and both pixel sizes, hashed per threshold.  The
// values were recorded from a plain pixel-by-pixel implementation of the
// rules; the filter is tuned for speed and must keep every byte, on its
// widest vector path and on the 128-bit one.
std::uint64_t FilteredHash(unsigned threshold, unsigned width, unsigned rowCount,
                           unsigned char size, bool widePaths) {
  std::uint32_t seed = threshold * 7919u + width * 31u + rowCount * 7u + size;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<Row> rows(rowCount);
  for (unsigned r = 0; r < rowCount; ++r)
    for (unsigned x = 0; x < width; ++x) {
      const unsigned kind = (x / 13 + r / 3) % 6;
      for (unsigned n = 0; n < size; ++n) {
        int v = 120 + static_cast<int>((x * 3 + r * 5 + n * 40) % 90);
        if (kind == 0)
          v = 255;
        else if (kind == 1)
          v += static_cast<int>(next() % 3);
        else if (kind == 2)
          v += static_cast<int>(next() % 9) - 4;
        else if (kind == 3)
          v += static_cast<int>(next() % 40) - 20;
        else if (kind == 4)
          v = static_cast<int>(next() % 256);
        if (kind == 5) v = n == size - 1u ? 0xFE : 255;
        rows[r].push_back(static_cast<unsigned char>(std::clamp(v, 0, 255)));
      }
    }
  rows = Filter(rows, threshold, width, size, widePaths);
  std::uint64_t h = 1469598103934665603ull;
  for (const Row& row : rows)
    for (unsigned char b : row) h = (h ^ b) * 1099511628211ull;
  return h;
}

TEST(Dallow, OutputKeepsEveryByteOfThePixelRules) {
  const struct {
    unsigned threshold;
    std::uint64_t hash;
  } cases[] = {
      {2u, 0x5111f8ae2486a077ull},          {5u, 0x1e3484ea82d899f7ull},
      {6u, 0x80e71df304c1c1b9ull},          {11u, 0xe54e6fc463a8b22aull},
      {12u, 0x64a9bbcec7b46d50ull},         {23u, 0x111730af203e21c6ull},
      {24u, 0xca79f7b1514d1558ull},         {47u, 0xf970efc3861b5511ull},
      {48u, 0x4a08dce6288c939full},         {100u, 0xfc99f3a6f456bec6ull},
      {4000000000u, 0xc21fd5d40c269059ull},
  };
  for (bool widePaths : {true, false})
    for (const auto& c : cases) {
      std::uint64_t h = 0;
      for (unsigned width : {5u, 6u, 7u, 13u, 64u, 203u})
        for (unsigned rows : {1u, 3u, 4u, 6u, 11u, 32u})
          for (unsigned char size : {3, 4})
            h = h * 31 + FilteredHash(c.threshold, width, rows, size, widePaths);
      EXPECT_EQ(h, c.hash) << "threshold " << c.threshold << " wide " << widePaths;
    }
}

// Text-like rows: white with strokes of dark and grey pixels, near-white
// and B = 0xFE pixels beside white, whole white rows and white spans that
// follow content in the same columns a group earlier; for 4-byte pixels a
// byte 0 that varies under white too.  Hashed per pixel size over widths
// around the vector blocks, row counts for every flush and thresholds at
// every level, and recorded from the filter before it skipped white.
TEST(Dallow, TextLikeRowsKeepTheirBytes) {
  const struct {
    unsigned char size;
    std::uint64_t hash;
  } cases[] = {{3, 0x930b3bc4d8b9c2edull}, {4, 0x271435be482e98ffull}};
  for (const auto& c : cases) {
    std::uint64_t h = 1469598103934665603ull;
    std::mt19937 random(c.size);
    for (unsigned width : {7u, 8u, 16u, 23u, 64u, 203u, 333u})
      for (unsigned rowCount : {1u, 2u, 3u, 4u, 5u, 9u, 16u, 30u})
        for (unsigned threshold : {3u, 6u, 12u, 24u, 48u, 100u}) {
          std::vector<Row> rows(rowCount);
          for (unsigned r = 0; r < rowCount; ++r) {
            const bool blank = random() % 5 == 0;
            // Strokes: a few spans per row, moving from row to row.
            const unsigned from = (r * 11 + width / 3) % width, span = 1 + random() % 20;
            for (unsigned x = 0; x < width; ++x) {
              unsigned v = 255;
              const unsigned kind = random() % 64;
              if (!blank && x >= from && x < from + span) {
                v = kind < 32 ? random() % 40 : 90 + random() % 120;
              } else if (!blank && kind == 0) {
                v = 250 + random() % 5;
              }
              for (unsigned n = 0; n < c.size; ++n) {
                unsigned byte = v;
                if (c.size == 4 && n == 0) byte = random() % 256;
                if (v == 255 && n == c.size - 1u && kind == 1) byte = 0xFE;
                if (v < 255 && n == c.size - 1u) byte = (v + 7 * n) % 256;
                rows[r].push_back(static_cast<unsigned char>(byte));
              }
            }
          }
          for (bool widePaths : {true, false})
            for (const Row& row : Filter(rows, threshold, width, c.size, widePaths))
              for (unsigned char b : row) h = (h ^ b) * 1099511628211ull;
        }
    EXPECT_EQ(h, c.hash) << unsigned{c.size};
  }
}

// Groups of four columns in every pattern the pair pass tells apart: each
// column white in both rows or not, its two pixels similar or not, and
// each odd column's pair of averages similar or not, group after group
// (all 1024 patterns, then again shifted by one and by two columns), on
// both pixel sizes and at thresholds below and above the 2×2 and 4×2
// levels.  Hashed; the values were recorded from the column-by-column walk
// the pass had before it took whole groups from their patterns.
TEST(Dallow, EveryPatternOfAGroupKeepsItsBytes) {
  const struct {
    unsigned threshold;
    unsigned shift;
    std::uint64_t hash;
  } cases[] = {{6u, 0u, 0x36b9198df1a5e67eull},
               {12u, 0u, 0x94d2a7c99ec16de4ull},
               {48u, 0u, 0xbd0fbded96954741ull},
               {12u, 1u, 0x67bb2f9cdfdf954bull},
               {48u, 2u, 0xeb4686e857628d99ull}};
  for (const auto& c : cases) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char size : {3, 4}) {
      const unsigned width = 4 * 1024 + c.shift + 3;
      std::vector<Row> rows(4);
      std::mt19937 random(c.threshold + c.shift);
      auto pixel = [&](Row& row, unsigned v, unsigned g) {
        if (size == 4) row.push_back(static_cast<unsigned char>(random()));
        row.push_back(static_cast<unsigned char>(v));
        row.push_back(static_cast<unsigned char>(g));
        row.push_back(static_cast<unsigned char>(101 + random() % 3));
      };
      for (unsigned x = 0; x < width; ++x) {
        const unsigned at = x - std::min(x, c.shift);
        const unsigned pattern = (at / 4) % 1024, column = at % 4;
        const unsigned bits = column == 0   ? pattern & 3u
                              : column == 1 ? pattern >> 2 & 7u
                              : column == 2 ? pattern >> 5 & 3u
                                            : pattern >> 7 & 7u;
        // A pair's second column near its first when the pair is similar.
        const unsigned base = 40 + (at / 2 % 7) * 25;
        const unsigned v = (column & 1) && !(bits & 4u) ? base + 90 : base;
        for (unsigned r = 0; r < 4; ++r) {
          if (bits & 1u) {
            for (unsigned n = 0; n < size; ++n) rows[r].push_back(255);
            continue;
          }
          const unsigned step = (bits & 2u) ? r % 2 : 60 * (r % 2);
          pixel(rows[r], v + step, 90 + (r / 2) * 3 + random() % 2);
        }
      }
      for (const Row& row : Filter(rows, c.threshold, width, size))
        for (unsigned char b : row) h = (h ^ b) * 1099511628211ull;
    }
    EXPECT_EQ(h, c.hash) << "threshold " << c.threshold << " shift " << c.shift;
  }
}

// Photo-like rows (smooth areas, noise, white patches, flat runs) at random
// widths and thresholds: the widest vector path gives the 128-bit path's
// bytes.
TEST(Dallow, WidePathKeepsTheNarrowPathsBytes) {
  std::mt19937 random(110);
  const unsigned thresholds[] = {3, 6, 12, 24, 48, 100};
  for (int round = 0; round < 300; ++round) {
    const unsigned width = 5 + random() % 300, rowCount = 1 + random() % 12;
    const unsigned char size = random() % 2 ? 3 : 4;
    std::vector<Row> rows(rowCount);
    for (unsigned r = 0; r < rowCount; ++r)
      for (unsigned x = 0; x < width; ++x) {
        const unsigned kind = (x / 9 + r / 2 + round) % 4;
        for (unsigned n = 0; n < size; ++n) {
          unsigned v = 100 + (x + r * 3 + n * 50) % 60;
          if (kind == 0)
            v = 255;
          else if (kind == 1)
            v += random() % 4;
          else if (kind == 2)
            v = random() % 256;
          rows[r].push_back(static_cast<unsigned char>(v));
        }
      }
    const unsigned threshold = thresholds[random() % 6];
    ASSERT_EQ(Filter(rows, threshold, width, size, true),
              Filter(rows, threshold, width, size, false))
        << "width " << width << " rows " << rowCount << " threshold " << threshold;
  }
}

// Rows built to sit on the edges of the similarity tests: extreme
// components, differences near each threshold's limits (vertically and
// between the columns of a pair), near-white pixels, odd blue and any byte
// 0, at thresholds from none to beyond 16 bits.  The widest vector path
// gives the 128-bit path's bytes.
TEST(Dallow, WidePathKeepsTheNarrowPathsBytesOnAdversarialRows) {
  std::mt19937 random(61);
  const unsigned thresholds[] = {0,   1,   2,    3,    5,      6,       11,         12,  13,
                                 31,  63,  64,   127,  128,    129,     200,        255, 256,
                                 511, 512, 1000, 4096, 0xFFFF, 0x10000, 0xFFFFFFFFu};
  const int extremes[] = {0, 1, 2, 127, 128, 253, 254, 255};
  auto component = [&](int v) { return static_cast<unsigned char>(std::clamp(v, 0, 255)); };
  for (int round = 0; round < 400; ++round) {
    const unsigned threshold = thresholds[round % std::size(thresholds)];
    const unsigned width = 16 + random() % 70, rowCount = 2 + random() % 11;
    const unsigned char size = random() % 2 ? 3 : 4;
    // Each group of four columns takes steps of one scale, from none to a
    // little past the widest limit at this threshold, so that its columns,
    // pairs and blocks land on both sides of their limits; some groups
    // start afresh from an extreme colour.
    const int most = static_cast<int>(std::min(threshold, 300u));
    std::vector<Row> rows(rowCount);
    std::vector<int> base(3, 128);
    int step = 0;
    for (unsigned x = 0; x < width; ++x) {
      if (x % 4 == 0) {
        step = std::max(1, most * (1 << random() % 6) / 8);
        if (random() % 3 == 0)
          for (int& b : base)
            b = random() % 3 ? extremes[random() % std::size(extremes)]
                             : static_cast<int>(random() % 256);
      }
      auto near = [&](int v) { return v + static_cast<int>(random() % (2 * step + 1)) - step; };
      for (int& b : base) b = std::clamp(near(b), 0, 255);
      const bool white = random() % 8 == 0;
      for (unsigned r = 0; r < rowCount; ++r) {
        if (size == 4) rows[r].push_back(static_cast<unsigned char>(random()));
        for (int c = 0; c < 3; ++c) {
          int v = r % 2 ? near(base[c]) : base[c];
          if (white) v = c == 2 ? 254 + static_cast<int>(random() % 2) : 255;
          rows[r].push_back(component(v));
        }
      }
    }
    ASSERT_EQ(Filter(rows, threshold, width, size, true),
              Filter(rows, threshold, width, size, false))
        << "round " << round << " width " << width << " rows " << rowCount << " threshold "
        << threshold;
  }
}

}  // namespace
