// Map and polygon primitives: smearing, border strips, the outline tracer
// and blob counting (against a flood fill), winding numbers.

#include "scanner/zoning/GridaneAnalysis.h"
#include "tests/support/scan/AllocationSweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;
using Map = std::vector<std::uint8_t>;

// Rows of '#' (black) and '.' (white).
Map Parse(const std::vector<std::string>& rows) {
  // Pixels are stored row after row without padding. Callers take the width from the first row, so
  // rows of one map must be equally long.
  Map map;
  for (const std::string& row : rows) {
    for (char c : row) map.push_back(c == '#' ? 1 : 0);
  }
  return map;
}

// Traces in two passes, as the engine expects: the first counts the vertices, the second writes
// exactly that many. Both get the same start variable.
std::vector<std::pair<int, int>> Trace(const GridaneAnalysis& engine, const Map& map, int width,
                                       int height) {
  std::int32_t start = 0, n = 0;
  engine.GridaneCountVerticesInMap(start, map.data(), width, height, n);
  // One spare entry keeps the vectors from being empty when no vertex is counted.
  std::vector<std::int32_t> xs(std::size_t(n) + 1), ys(std::size_t(n) + 1);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns one.
  EXPECT_EQ(
      engine.GridaneMakeVerticesFromMap(start, map.data(), width, height, n, xs.data(), ys.data()),
      0);
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < n; ++i) out.emplace_back(xs[std::size_t(i)], ys[std::size_t(i)]);
  return out;
}

// Vertices are pixel corners, not pixel centres: pixel (0, 0) spans the corners 0 to 1 on both
// axes. The path starts at the top left corner of the first black pixel, first runs right, and
// ends by repeating its first vertex.
struct TraceCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<std::pair<int, int>> vertices;
};

TEST(GridaneMaps, OutlinesAreTracedVertexByVertex) {
  // Only turning points are listed, so the three-pixel column has four corners plus the closing
  // one. The ring gives the same five vertices as a full square would, since its hole is not
  // traced.
  const TraceCase cases[] = {
      {"single pixel", {"#.", ".."}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
      {"ring", {"###", "#.#", "###"}, {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}},
      {"U",
       {"###", "..#", "###"},
       {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 2}, {2, 2}, {2, 1}, {0, 1}, {0, 0}}},
      {"offset",
       {".##", "##."},
       {{1, 0}, {3, 0}, {3, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 1}, {1, 1}, {1, 0}}},
      {"column", {".#.", ".#.", ".#."}, {{1, 0}, {2, 0}, {2, 3}, {1, 3}, {1, 0}}},
      {"notch from below",
       {"###", "#.#"},
       {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}}},
  };
  GridaneAnalysis engine;
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int width = int(c.rows[0].size()), height = int(c.rows.size());
    // Compares order and starting point too, so an equal outline begun at another corner fails.
    EXPECT_EQ(Trace(engine, Parse(c.rows), width, height), c.vertices);
  }
}

// Rows above the blob's first pixel count as white: started below a
// column, the walk outlines the part from the start row down.
TEST(GridaneMaps, TracingFromAStartRowIgnoresTheRowsAbove) {
  GridaneAnalysis engine;
  const Map map = Parse({"#.", "#.", ".."});
  std::int32_t start = 1, n = 0;
  engine.GridaneCountVerticesInMap(start, map.data(), 2, 3, n);
  // Row 1 holds ink itself, so the start row stays where it was.
  EXPECT_EQ(start, 1);
  // Stops the test on any other count, since the arrays below have room for just five. The outline
  // is (0,1), (1,1), (1,2), (0,2), (0,1).
  ASSERT_EQ(n, 5);
  std::int32_t xs[5], ys[5];
  ASSERT_EQ(engine.GridaneMakeVerticesFromMap(1, map.data(), 2, 3, 5, xs, ys), 0);
  EXPECT_EQ(ys[0], 1);
  EXPECT_EQ(ys[2], 2);
}

TEST(GridaneMaps, MakingVerticesChecksTheExpectedCount) {
  GridaneAnalysis engine;
  const Map map = Parse({"#."});
  std::int32_t xs[8], ys[8];
  // A single pixel has five vertices, the closing one included. Expecting one fewer or one more is
  // refused alike, and the arrays of eight leave room for either.
  EXPECT_EQ(engine.GridaneMakeVerticesFromMap(0, map.data(), 2, 1, 5, xs, ys), 0);
  EXPECT_EQ(engine.GridaneMakeVerticesFromMap(0, map.data(), 2, 1, 4, xs, ys), -1);
  EXPECT_EQ(engine.GridaneMakeVerticesFromMap(0, map.data(), 2, 1, 6, xs, ys), -1);
  const Map empty = Parse({".."});
  // Without a black pixel there is nothing to trace, which is also answered with -1.
  EXPECT_EQ(engine.GridaneMakeVerticesFromMap(0, empty.data(), 2, 1, 5, xs, ys), -1);
}

struct CountCase {
  const char* name;
  std::vector<std::string> rows;
  std::int32_t result, count;
};

// Pixels touching only at a corner are separate blobs. A blob lying in another's hole is not
// counted, so the pixel in the hole leaves the count at 1. A map without blobs answers -2 with a
// count of 0.
TEST(GridaneMaps, BlobsAreCountedOutsideOtherBlobsHoles) {
  const CountCase cases[] = {
      {"corner-touching", {"#.", ".#"}, 0, 2},
      {"ring", {"###", "#.#", "###"}, 0, 1},
      {"pixel in a hole", {"#####", "#...#", "#.#.#", "#...#", "#####"}, 0, 1},
      {"no blob", {"...", "..."}, -2, 0},
      {"three", {"#.#.#"}, 0, 3},
  };
  GridaneAnalysis engine;
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no case expects, so the 0 of the empty map must have been written by the
    // call.
    std::int32_t count = -1;
    const Map map = Parse(c.rows);
    EXPECT_EQ(
        engine.GridaneCountMapRegions(map.data(), int(c.rows[0].size()), int(c.rows.size()), count),
        c.result);
    EXPECT_EQ(count, c.count);
  }
}

// The reference: 4-connected blobs that touch the background reached from
// outside the map through 8-connected white pixels (a blob inside another
// blob's hole does not).
int ReferenceBlobs(const Map& map, int w, int h) {
  // The flood map has a frame one pixel wide around the image, so (x, y) lies at (y + 1) * pw + x
  // + 1 and the seed (-1, -1) at index 0.
  const int pw = w + 2, ph = h + 2;
  // Coordinates outside the map read as white, which lets the flood run around the frame.
  auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0 : map[y * w + x]; };
  std::vector<char> outside(std::size_t(pw * ph), 0);
  std::vector<std::pair<int, int>> stack = {{-1, -1}};
  outside[0] = 1;
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        // Bounds run from -1 to w and h inclusive, so the frame is flooded but nothing past it.
        // Black pixels stop the flood, though it slips diagonally between two that touch at a
        // corner.
        if (nx < -1 || ny < -1 || nx > w || ny > h || at(nx, ny) != 0) continue;
        char& seen = outside[std::size_t((ny + 1) * pw + nx + 1)];
        if (seen) continue;
        // Marked when pushed, not when popped, so no pixel enters the stack twice.
        seen = 1;
        stack.emplace_back(nx, ny);
      }
    }
  }
  std::vector<char> done(map.size(), 0);
  int count = 0;
  for (int y0 = 0; y0 < h; ++y0) {
    for (int x0 = 0; x0 < w; ++x0) {
      if (!map[std::size_t(y0 * w + x0)] || done[std::size_t(y0 * w + x0)]) continue;
      bool touches = false;
      std::vector<std::pair<int, int>> blob = {{x0, y0}};
      done[std::size_t(y0 * w + x0)] = 1;
      while (!blob.empty()) {
        auto [x, y] = blob.back();
        blob.pop_back();
        // Blobs grow through their four sides only. With the background spreading through eight
        // neighbours, a diagonal contact separates two blobs and joins the white on either side of
        // it.
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : d) {
          const int nx = x + step[0], ny = y + step[1];
          // This test must come before the lookup in done: a neighbour in the frame reads as white
          // and has no valid place in that array. Its place in outside is valid, thanks to the
          // frame.
          if (at(nx, ny) == 0) {
            if (outside[std::size_t((ny + 1) * pw + nx + 1)]) touches = true;
            continue;
          }
          if (done[std::size_t(ny * w + nx)]) continue;
          done[std::size_t(ny * w + nx)] = 1;
          blob.emplace_back(nx, ny);
        }
      }
      // Counted once for the whole blob, however many of its pixels meet the outer background.
      if (touches) ++count;
    }
  }
  return count;
}

TEST(GridaneMaps, BlobCountsEqualAFloodFillsOnRandomMaps) {
  // The fixed seed gives the same 300 maps on each run, so the round number in a failure is enough
  // to find its map again.
  std::mt19937 random(5);
  GridaneAnalysis engine;
  for (int round = 0; round < 300; ++round) {
    // Sides run from 3 to 14 pixels and the share of black from 30 to 69 percent, which yields
    // both scattered blobs and large ones with holes.
    const int w = 3 + int(random() % 12), h = 3 + int(random() % 12);
    const unsigned density = 30 + random() % 40;
    Map map(std::size_t(w * h));
    for (auto& v : map) v = (random() % 100) < density ? 1 : 0;
    std::int32_t count = 0;
    const std::int32_t result = engine.GridaneCountMapRegions(map.data(), w, h, count);
    const int want = ReferenceBlobs(map, w, h);
    ASSERT_EQ(result, want == 0 ? -2 : 0) << "round " << round;
    ASSERT_EQ(count, want) << "round " << round;
    // The tracer writes exactly the vertices the counting walk counts.
    std::int32_t start = 0, n = 0;
    engine.GridaneCountVerticesInMap(start, map.data(), w, h, n);
    // Skips maps without an outline; front and back below need at least one vertex.
    if (n == 0) continue;
    std::vector<std::int32_t> xs(static_cast<std::size_t>(n)), ys(static_cast<std::size_t>(n));
    ASSERT_EQ(engine.GridaneMakeVerticesFromMap(start, map.data(), w, h, n, xs.data(), ys.data()),
              0);
    // The walk must return to its starting corner, so the first and last vertices agree.
    EXPECT_EQ(xs.front(), xs.back());
    EXPECT_EQ(ys.front(), ys.back());
  }
}

struct SmearCase {
  const char* row;
  int gap;
  bool within;
  const char* want;
};

// A gap is filled whole or not at all: three white pixels stay untouched at a gap of 2. White
// before the first ink is never filled. White running to the row's end is filled by the plain
// smear but left by the one within, which needs ink on both sides.
TEST(GridaneMaps, SmearingFillsShortGapsAfterInk) {
  const SmearCase cases[] = {
      {"#..#", 2, false, "####"},   {"#..#", 1, false, "#..#"}, {"#..", 2, false, "###"},
      {"#..", 2, true, "#.."},      {"..#", 5, false, "..#"},   {"#..#", 2, true, "####"},
      {"#...#", 2, false, "#...#"},
  };
  GridaneAnalysis engine;
  for (const SmearCase& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " gap " + std::to_string(c.gap) +
                 (c.within ? " within" : ""));
    Map map = Parse({c.row});
    const int w = int(map.size());
    if (c.within) {
      engine.GridaneSmearWithinMap(map.data(), w, 1, c.gap, 0, 1);
    } else {
      engine.GridaneSmearMap(map.data(), w, 1, c.gap, 0, 1);
    }
    EXPECT_EQ(map, Parse({c.want}));
  }
  // The vertical pass runs on the horizontal pass's result.
  Map map = Parse({"#.#", "...", "#.#"});
  // The horizontal pass fills rows 0 and 2 to "###" and leaves the white row alone; the vertical
  // pass then closes the one-pixel gap in all three columns.
  engine.GridaneSmearMap(map.data(), 3, 3, 1, 1, 1);
  EXPECT_EQ(map, Parse({"###", "###", "###"}));
}

// A black block in the map's top left corner, rows tall and length wide, and whether it survives.
struct BorderCase {
  const char* name;
  int rows, length;
  bool kept;
};

// At 75 dpi on a 1000 x 1000 map the border depth is 15 and the shortest
// kept run 5.
TEST(GridaneMaps, BorderStripsAreRemovedByDepthAndLength) {
  // The cases sit on both sides of each limit. Heights from 15 to 75 rows (five depths of 15) are
  // kept, 14 and 76 are not; a length of 5 is kept, 4 is not.
  const BorderCase cases[] = {
      {"14 rows of 10: shorter than the depth", 14, 10, false},
      {"15 rows of 10", 15, 10, true},
      {"20 rows of 4: below the shortest run", 20, 4, false},
      {"20 rows of 5", 20, 5, true},
      {"20 rows of 15: as deep as the border", 20, 15, true},
      {"76 rows of 10: longer than five depths", 76, 10, false},
      {"75 rows of 10", 75, 10, true},
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    GridaneAnalysis engine;
    // Set by hand because no intake runs here, and the border limits depend on it.
    engine.m_resolution = 75;
    const int n = 1000;
    Map map(std::size_t(n * n), 0);
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < c.length; ++x) map[std::size_t(y * n + x)] = 1;
    }
    ASSERT_EQ(engine.GridaneRemoveNarrowRegionsAlongEdgeOfScratchpad(map.data(), n, n), 0);
    // The top border sees the same runs; look at a row past them.
    EXPECT_EQ(map[std::size_t(c.rows / 2 * n + c.length - 1)], c.kept ? 1 : 0);
  }
}

// A point on an edge or corner has winding 0 and a false flag; a point outside also has winding 0
// but a true flag, so only the two together tell them apart.
struct WindingCase {
  double x, y;
  std::int32_t winding;
  bool not_on_boundary;
};

TEST(GridaneMaps, WindingNumbersAboutASquare) {
  const std::int32_t xs[] = {0, 2, 2, 0, 0}, ys[] = {0, 0, 2, 2, 0};
  const WindingCase cases[] = {
      {2, 1, 0, false}, {1, 1, 1, true}, {5, 5, 0, true}, {1, 0, 0, false}, {-1, 1, 0, true}};
  for (const WindingCase& c : cases) {
    // Starts as the opposite of the expected value, so a call that leaves the flag alone fails.
    bool flag = !c.not_on_boundary;
    EXPECT_EQ(GridaneAnalysis::GridaneWindingNumber(c.x, c.y, xs, ys, 5, flag), c.winding)
        << c.x << "," << c.y;
    EXPECT_EQ(flag, c.not_on_boundary) << c.x << "," << c.y;
  }
  // The small square spans 1 to 2 and the large one 0 to 4. Moved by (1, 1) it spans 2 to 3 and is
  // still inside; moved by (5, 0) it spans 6 to 7 in x and is outside.
  const std::int32_t ix[] = {1, 2, 2, 1, 1}, iy[] = {1, 1, 2, 2, 1};
  const std::int32_t ox[] = {0, 4, 4, 0, 0}, oy[] = {0, 0, 4, 4, 0};
  EXPECT_TRUE(GridaneAnalysis::GridanePolygonIsInsidePolygon(ix, iy, 5, ox, oy, 5));
  EXPECT_FALSE(GridaneAnalysis::GridanePolygonIsInsidePolygon(ox, oy, 5, ix, iy, 5));
  EXPECT_TRUE(GridaneAnalysis::GridaneOffsetPolygonIsInsidePolygon(ix, iy, 5, ox, oy, 5, 1, 1));
  EXPECT_FALSE(GridaneAnalysis::GridaneOffsetPolygonIsInsidePolygon(ix, iy, 5, ox, oy, 5, 5, 0));
  // A square whose corners lie in the arms of a U but which covers the
  // U's inner corners is not inside it, moved there or drawn there.
  const std::int32_t ux[] = {0, 9, 9, 6, 6, 3, 3, 0, 0}, uy[] = {0, 0, 9, 9, 6, 6, 9, 9, 0};
  // Moved by (1, 2) the square spans x 1 to 8 and y 5 to 8. Its corners fall in the U's arms, x 0
  // to 3 and 6 to 9, but it covers the inner corners (3, 6) and (6, 6), so testing its corners
  // alone would wrongly accept it.
  const std::int32_t sx[] = {0, 7, 7, 0, 0}, sy[] = {3, 3, 6, 6, 3};
  EXPECT_FALSE(GridaneAnalysis::GridaneOffsetPolygonIsInsidePolygon(sx, sy, 5, ux, uy, 9, 1, 2));
}

TEST(GridaneMaps, BackProjectionExtents) {
  double w = 0, h = 0, e = 0;
  // Extents are plain differences, but an empty one counts as 1: 3 to 3 gives a width of 1, which
  // keeps the ratio 4 / 1 finite.
  GridaneAnalysis::GridaneComputeBackProjectionStatistics(3, 3, 0, 4, w, h, e);
  EXPECT_DOUBLE_EQ(w, 1.0);
  EXPECT_DOUBLE_EQ(h, 4.0);
  EXPECT_DOUBLE_EQ(e, 4.0);
  GridaneAnalysis::GridaneComputeBackProjectionStatistics(0, 6, 0, 2, w, h, e);
  // The ratio is the longer side over the shorter, here 6 / 2.
  EXPECT_DOUBLE_EQ(e, 3.0);
}

// Each allocation of the blob count and the border strips refused in turn:
// -1, nothing leaked.
TEST(GridaneMaps, RefusedAllocationsAnswerMinusOne) {
  const Map map = Parse({"#.#..", ".....", "##.##", "....."});
  orv_test::ForEachRefusedAllocation(
      [&] {
        GridaneAnalysis engine;
        engine.m_resolution = 75;
        std::int32_t count = 0;
        std::int32_t r = engine.GridaneCountMapRegions(map.data(), 5, 4, count);
        // Two blobs in row 0 and two in row 2 make four. The 99 is not among the accepted answers,
        // so a wrong count reported as success fails the sweep.
        if (r == 0 && count != 4) return std::int32_t(99);
        // Removing the strips changes the map in place, and map is shared by all runs.
        Map copy = map;
        if (r == 0) r = engine.GridaneRemoveNarrowRegionsAlongEdgeOfScratchpad(copy.data(), 5, 4);
        return r;
      },
      {-1});
}

}  // namespace
