// Photo discrimination of the solids.

#include "scanner/zoning/tests/ZoningFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace zoning_test;

// The expected values fit a straight line, 0.5 + spread / 400, held between 0 and 1: -100 gives
// 0.5 - 0.25 = 0.25, and 200 already reaches 1, so 200.5 gives no more.
TEST(GridanePhoto, TheLikelihoodOfASpread) {
  const std::pair<double, double> cases[] = {{0.0, 0.5},    {200.0, 1.0},   {200.5, 1.0},
                                             {-200.5, 0.0}, {-100.0, 0.25}, {-748.45, 0.0}};
  for (const auto& [spread, p] : cases) {
    EXPECT_DOUBLE_EQ(GridaneAnalysis::GridanePhotoLikelihood(spread), p) << spread;
  }
}

// A colour page of 120 x 80 pixels; the region covers [20, 100) x [10, 70).
struct PhotoCase {
  const char* what;
  int bits;
  bool flat;  // one colour, else three colours each spread wide by noise
  // The Photoprobability expected; the expected Drawingprobability is derived from it as 1.2 -
  // photo.
  double photo;
};

// (The generated page's photo is a PHOTO zone: GroundTruthTest.)
TEST(GridanePhoto, FlatOrScatteredColourIsADrawing) {
  const PhotoCase cases[] = {
      {"one flat colour", 24, true, 0.1},
      // Scattered colours fill no histogram peak: nothing to spread around.
      {"noisy patches of three colours", 24, false, 0.1},
      {"a flat grey on an 8-bit page", 8, true, 0.1},
  };
  for (const PhotoCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int32_t w = 120, h = 80;
    std::mt19937 random(3);
    std::vector<std::uint8_t> px(std::size_t(w) * h * (c.bits / 8), 255);
    for (std::int32_t y = 10; y < 70; ++y) {
      for (std::int32_t x = 20; x < 100; ++x) {
        const std::size_t at = (std::size_t(y) * w + x) * std::size_t(c.bits / 8);
        if (c.bits == 8) {
          px[at] = 90;
          continue;
        }
        static const int base[3][3] = {{200, 60, 40}, {60, 160, 200}, {220, 200, 90}};
        // The patches follow the page's 20-pixel grid, not the region's corner: pixel (20, 10)
        // gives 1 + 0 = 1 and takes the second colour, and the top row of patches is 10 pixels
        // high.
        const int* b = base[c.flat ? 0 : ((x / 20 + y / 20) % 3)];
        for (int k = 0; k < 3; ++k) {
          const int noise = c.flat ? 0 : int(random() % 81) - 40;
          // Without the clamp the noise could wrap round in the byte: 220 + 40 = 260 would be
          // stored as 4.
          px[at + std::size_t(k)] = std::uint8_t(std::clamp(b[k] + noise, 0, 255));
        }
      }
    }
    GridaneAnalysis engine;
    ASSERT_EQ(engine.GridaneInternalizeScannerData(c.bits, w, h, 75, 75, px.data()), 0);
    engine.m_resolution = 75;
    std::vector<std::unique_ptr<RegionPolygon>> regions;
    regions.push_back(Rectangle(20, 10, 100, 70, w, h));
    regions.back()->Solidflag = true;
    // It starts at x = 130, past the page's width of 120.
    regions.push_back(Rectangle(130, 0, 140, 10, w, h));  // no box inside: skipped
    regions.back()->Solidflag = true;
    // A marker value: finding it unchanged after GridaneFindPhoto shows that the skipped region's
    // text probability was not rewritten.
    regions.back()->Textprobability = 0.7;
    SetPolygons(engine, std::move(regions));
    ASSERT_EQ(engine.GridaneFindPhoto(), 0);
    const RegionPolygon& r = *engine.m_polygon_regions[0];
    EXPECT_NEAR(r.Photoprobability, c.photo, 1e-9);
    // The scores are not normalised at this stage: photo 0.1, drawing 1.1 and junk 0.1 add up to
    // 1.3.
    EXPECT_NEAR(r.Drawingprobability, 1.2 - c.photo, 1e-9);
    EXPECT_DOUBLE_EQ(r.Junkprobability, 0.1);
    EXPECT_DOUBLE_EQ(engine.m_polygon_regions[1]->Textprobability, 0.7);
  }
}

}  // namespace
