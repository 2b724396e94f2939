// Region records: the type from the probabilities, their normalisation,
// list removal, histograms and the scan-line segments of outlines.

#include "scanner/zoning/GridaneScanLines.h"
#include "scanner/zoning/RegionFull.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace orv::zoning::engine;

struct TypeCase {
  double junk, text, photo, drawing, table;
  std::int32_t type;
};

TEST(RegionFull, TypeIsTheLargestProbabilityTiesToTheEarlier) {
  // All zeros give TEXT, although junk wins its tie with text at 0.3, so a region without any
  // evidence is not typed as junk.
  const TypeCase cases[] = {
      {0.3, 0.3, 0.1, 0, 0, JUNK},    {0, 0, 0, 0, 0, TEXT},     {0.1, 0.2, 0.3, 0.3, 0, PHOTO},
      {0, 0.1, 0, 0.2, 0.1, DRAWING}, {0, 0, 0, 0, 0.01, TABLE}, {0.5, 0.6, 0, 0, 0, TEXT},
  };
  for (const TypeCase& c : cases) {
    RegionFull r;
    r.Junkprobability = c.junk;
    r.Textprobability = c.text;
    r.Photoprobability = c.photo;
    r.Drawingprobability = c.drawing;
    r.Tableprobability = c.table;
    r.setRegiontype();
    EXPECT_EQ(r.Regiontype, c.type) << c.junk << " " << c.text << " " << c.photo;
  }
}

TEST(RegionPolygon, ProbabilitiesAreNormalised) {
  RegionPolygon r;
  // With no probability set there is no sum to divide by, and each of the five types gets 1 / 5.
  r.EnsureUnityPValueAssigned();
  EXPECT_DOUBLE_EQ(r.Junkprobability, 0.2);
  EXPECT_DOUBLE_EQ(r.Tableprobability, 0.2);
  RegionPolygon s;
  s.Textprobability = 3.0;
  s.Photoprobability = 1.0;
  // Small enough to be dropped before the sum is taken: the others divide by exactly 4, giving 3 /
  // 4 and 1 / 4. Left in the sum, it would push the text result off 0.75 by more than
  // EXPECT_DOUBLE_EQ allows.
  s.Junkprobability = 5e-7;
  s.EnsureUnityPValueAssigned();
  EXPECT_DOUBLE_EQ(s.Textprobability, 0.75);
  EXPECT_DOUBLE_EQ(s.Photoprobability, 0.25);
  EXPECT_DOUBLE_EQ(s.Junkprobability, 0.0);
}

TEST(RegionPolygon, RemoveKeepsTheOrder) {
  std::unique_ptr<RegionPolygon> list[3];
  for (int i = 0; i < 3; ++i) {
    list[i] = std::make_unique<RegionPolygon>();
    // The size serves as a tag that tells the records apart after the move.
    list[i]->Sizeinpixels = 10 + i;
  }
  std::int32_t count = 3;
  EXPECT_EQ(RegionPolygon::Remove(list, 0, count), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list[0]->Sizeinpixels, 11);
  EXPECT_EQ(list[1]->Sizeinpixels, 12);
  EXPECT_EQ(list[2], nullptr);
  // An index past the count changes nothing, so the count stays 2.
  RegionPolygon::Remove(list, 5, count);
  EXPECT_EQ(count, 2);
}

// Fills a record's outline and scan lines from a vertex list.
void Outline(RegionFull& r, const std::vector<std::int32_t>& xs,
             const std::vector<std::int32_t>& ys, std::int32_t rows) {
  r.Nvertices = std::int32_t(xs.size());
  r.Xvertices = std::make_unique<std::int32_t[]>(xs.size());
  r.Yvertices = std::make_unique<std::int32_t[]>(ys.size());
  std::copy(xs.begin(), xs.end(), r.Xvertices.get());
  std::copy(ys.begin(), ys.end(), r.Yvertices.get());
  ScanLines lines;
  // A failed ASSERT returns from this helper, not from the test that called it, and leaves the
  // record with vertices but without scan lines.
  ASSERT_EQ(BuildScanLines(r.Xvertices.get(), r.Yvertices.get(), r.Nvertices, rows, lines), 0);
  r.Pyrange = std::move(lines.pyrange);
  r.Xcoordinates = std::move(lines.xcoordinates);
  r.Nxcoordinates = lines.nxcoordinates;
}

TEST(ScanLines, ASinglePixelHasOneRunOfOnePixel) {
  RegionFull r;
  Outline(r, {0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}, 3);
  ASSERT_EQ(r.Nxcoordinates, 2);
  // Pyrange holds the running end of each row's crossings, so the empty rows 1 and 2 repeat the 2
  // of row 0.
  EXPECT_EQ(r.Pyrange[0], 2);
  EXPECT_EQ(r.Pyrange[2], 2);
  EXPECT_EQ(r.Xcoordinates[0], 0);
  // The end of a run is exclusive: 0 to 1 covers pixel 0 alone.
  EXPECT_EQ(r.Xcoordinates[1], 1);
}

// Row 0 rounds its crossing, later rows truncate at the row's centre.
TEST(ScanLines, SlopedEdgesCrossAtTheRowCentres) {
  RegionFull r;
  Outline(r, {0, 3, 0, 0}, {0, 2, 2, 0}, 2);
  ASSERT_EQ(r.Nxcoordinates, 4);
  // The slope runs from (0, 0) to (3, 2), 1.5 pixels a row. At row 0's centre it is at 0.5 * 1.5 =
  // 0.75, rounded to 1; at row 1's centre it is at 2.25, truncated to 2.
  const std::int32_t want[] = {0, 1, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Xcoordinates[i], want[i]) << i;
}

TEST(ScanLines, FewerThanTwoCrossingsFail) {
  const std::int32_t xs[] = {0, 4, 0};
  // All the vertices lie on one horizontal line, so the outline crosses no row's centre.
  const std::int32_t ys[] = {2, 2, 2};
  ScanLines lines;
  EXPECT_EQ(BuildScanLines(xs, ys, 3, 4, lines), -1);
}

// Random rectilinear outlines (union of a staircase) rendered by their
// runs cover exactly the pixels they enclose, by a point-in-polygon count.
TEST(ScanLines, RunsCoverExactlyThePolygonsPixels) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    // A staircase: columns of random heights from the top row.
    const int w = 2 + int(random() % 6);
    std::vector<std::int32_t> heights(w);
    for (int& h : heights) h = 1 + int(random() % 6);
    std::vector<std::int32_t> xs = {0}, ys = {0};
    xs.push_back(w);
    ys.push_back(0);
    // Goes back from right to left along the feet of the columns. Heights {2, 3} give (2, 3), (1,
    // 3), (1, 2), (0, 2); neighbours of equal height repeat a vertex, so edges of zero length are
    // covered too.
    for (int x = w - 1; x >= 0; --x) {
      xs.push_back(x + 1);
      ys.push_back(heights[x]);
      xs.push_back(x);
      ys.push_back(heights[x]);
    }
    xs.push_back(0);
    ys.push_back(0);
    RegionFull r;
    // Heights reach 6 at most, so at least the last two of the 8 rows are empty and must yield no
    // run.
    Outline(r, xs, ys, 8);
    for (int y = 0; y < 8; ++y) {
      std::vector<bool> inside(8, false);
      // Crossings are taken in pairs, start and exclusive end, from RowStart up to this row's
      // Pyrange.
      for (int i = RowStart(r.Pyrange.get(), y); i + 1 < r.Pyrange[y]; i += 2) {
        for (int x = r.Xcoordinates[i]; x < r.Xcoordinates[i + 1]; ++x) inside[x] = true;
      }
      for (int x = 0; x < 8; ++x) {
        // The truth comes from the column heights, independent of the outline; testing x < w first
        // keeps heights[x] in range.
        const bool truth = x < w && y < heights[x];
        EXPECT_EQ(inside[x], truth) << "round " << round << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(RegionFull, HistogramsCountTheInsidePixels) {
  const std::uint8_t gray[] = {5, 6, 7, 8, 9, 10};
  RegionFull r;
  Outline(r, {1, 3, 3, 1, 1}, {0, 0, 2, 2, 0}, 2);
  // A wrong size on purpose: GenerateHistograms must replace it with the 4 pixels it counts, the
  // values 6, 7, 9 and 10 in columns 1 and 2 of both rows.
  r.Sizeinpixels = 99;
  ASSERT_EQ(r.GenerateHistograms(gray, nullptr, nullptr, nullptr, 3, 2, 8), 0);
  EXPECT_EQ(r.Nbins, 256);
  EXPECT_EQ(r.Sizeinpixels, 4);
  EXPECT_EQ(r.Grayhistogram[6], 1);
  EXPECT_EQ(r.Grayhistogram[5], 0);
  EXPECT_EQ(r.Grayhistogram[10], 1);

  RegionFull open;  // four vertices: an unclosed quadrilateral
  Outline(open, {1, 3, 3, 1}, {0, 0, 2, 2}, 2);
  // The answer is 0 here as well, so success alone does not mean that there is a histogram; Nbins
  // of 0 and the null pointer tell.
  EXPECT_EQ(open.GenerateHistograms(gray, nullptr, nullptr, nullptr, 3, 2, 8), 0);
  EXPECT_EQ(open.Nbins, 0);
  EXPECT_EQ(open.Grayhistogram, nullptr);
}

}  // namespace
