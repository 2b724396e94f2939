// The engine's intake, the pipeline's answers and the entry points not
// built yet.

#include "scanner/zoning/GridaneAnalysis.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using orv::zoning::engine::GridaneAnalysis;

// One three-byte colour pixel and the gray value expected of it. The mean is rounded, not cut off:
// 255, 255, 254 sum to 764, a mean of 254.67, so 255; 10, 20, 31 sum to 61, a mean of 20.33, so
// 20.
struct PixelCase {
  std::uint8_t r, g, b, gray;
};

TEST(GridaneIntake, ColourPixelsGiveTheRoundedMeanAsGray) {
  const PixelCase cases[] = {
      {255, 255, 254, 255}, {0, 0, 1, 0}, {1, 1, 0, 1}, {10, 20, 31, 20}, {0, 0, 0, 0}};
  for (const PixelCase& c : cases) {
    // Packs the three channels into one number to name the failing case: 10, 20, 31 becomes
    // 660511, which is 0x0A141F.
    SCOPED_TRACE(int(c.r) * 65536 + int(c.g) * 256 + c.b);
    GridaneAnalysis engine;
    const std::uint8_t px[] = {c.r, c.g, c.b};
    ASSERT_EQ(engine.GridaneInternalizeScannerData(24, 1, 1, 75, 75, px), 0);
    EXPECT_EQ(engine.m_gray[0], c.gray);
    EXPECT_EQ(engine.m_red[0], c.r);
    EXPECT_EQ(engine.m_green[0], c.g);
    EXPECT_EQ(engine.m_blue[0], c.b);
    EXPECT_TRUE(engine.m_is_color);
    EXPECT_EQ(engine.m_bytes_per_row, 3);
    // After intake the engine keeps no pointer to the caller's buffer; px lives for a single turn
    // of the loop.
    EXPECT_EQ(engine.m_scanner_data, nullptr);
  }
}

TEST(GridaneIntake, GrayRowsAreCopiedRowByRow) {
  GridaneAnalysis engine;
  const std::vector<std::uint8_t> px = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(engine.GridaneInternalizeScannerData(8, 3, 2, 75, 75, px.data()), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(engine.m_gray.get(), engine.m_gray.get() + 6), px);
  EXPECT_FALSE(engine.m_is_color);
  // A gray page gets no colour planes, so code reading m_red must check m_is_color or the pointer
  // first.
  EXPECT_EQ(engine.m_red, nullptr);
  EXPECT_EQ(engine.m_number_of_pixels, 6);
}

// The working resolution is the rounded mean of both axes: 2 and 3 give 2.5, so 3, and 1 and 0
// give 0.5, so 1. A depth of 16 bits leaves it at 0, and analysis answers -3 for a resolution of
// 0.
struct ResolutionCase {
  std::int32_t bits, xres, yres, resolution, analysis;
};

TEST(GridaneIntake, WorkingResolutionAndThePipelinesAnswer) {
  const ResolutionCase cases[] = {
      {8, 75, 75, 75, 0}, {8, 1, 0, 1, 0}, {8, 0, 0, 0, -3}, {16, 75, 75, 0, -3}, {24, 2, 3, 3, 0}};
  for (const ResolutionCase& c : cases) {
    SCOPED_TRACE(c.bits * 1000 + c.xres * 10 + c.yres);
    GridaneAnalysis engine;
    // A white page: nothing below the threshold, so no region.
    const std::vector<std::uint8_t> px(3 * 16, 255);
    // Intake answers 0 even for the cases analysis refuses later. The 48 bytes are enough for 4 x
    // 4 pixels at the deepest case, 24 bits.
    ASSERT_EQ(engine.GridaneInternalizeScannerData(c.bits, 4, 4, c.xres, c.yres, px.data()), 0);
    EXPECT_EQ(engine.GridanePerformAnalysis(), c.analysis);
    EXPECT_EQ(engine.m_resolution, c.resolution);
    EXPECT_EQ(engine.NumberOfFullRegions(), 0);
  }
}

TEST(GridaneIntake, NullBufferIsRefused) {
  GridaneAnalysis engine;
  EXPECT_EQ(engine.GridaneInternalizeScannerData(8, 4, 4, 75, 75, nullptr), -1);
}

TEST(GridaneIntake, ASecondIntakeStartsFromTheConstructedState) {
  GridaneAnalysis engine;
  const std::vector<std::uint8_t> colour(3 * 4, 90);
  ASSERT_EQ(engine.GridaneInternalizeScannerData(24, 2, 2, 75, 75, colour.data()), 0);
  ASSERT_EQ(engine.GridanePerformAnalysis(), 0);
  // Proves that the first run made a histogram; without it the null check after the second intake
  // would show nothing.
  ASSERT_NE(engine.m_histogram, nullptr);
  const std::vector<std::uint8_t> gray(4, 30);
  ASSERT_EQ(engine.GridaneInternalizeScannerData(8, 2, 2, 75, 75, gray.data()), 0);
  EXPECT_EQ(engine.m_histogram, nullptr);
  EXPECT_EQ(engine.m_red, nullptr);
  EXPECT_FALSE(engine.m_is_color);
  EXPECT_EQ(engine.m_threshold, 0);
  EXPECT_EQ(engine.m_full_region_capacity, 0);
  // The one field checked here whose constructed value is 1 rather than zero, null or false.
  EXPECT_EQ(engine.m_number_of_skews_used, 1);
}

TEST(GridaneIntake, EachRefusedAllocationAnswersMinusOne) {
  const std::vector<std::uint8_t> colour(3 * 64, 120);
  orv_test::ForEachRefusedAllocation(
      [&] {
        // The engine is built inside the callback, so each run starts from a fresh one and
        // destroys it before returning.
        GridaneAnalysis engine;
        std::int32_t r = engine.GridaneInternalizeScannerData(24, 8, 8, 75, 75, colour.data());
        // Analysis runs only after a successful intake, so the first failure is the answer the
        // sweep sees.
        if (r == 0) r = engine.GridanePerformAnalysis();
        return r;
      },
      {-1});
}

TEST(GridaneEntryPoints, AnEditOfARegionThatIsNoneAnswersMinusOne) {
  GridaneAnalysis engine;
  const std::vector<std::uint8_t> px(16, 200);
  ASSERT_EQ(engine.GridaneInternalizeScannerData(8, 4, 4, 75, 75, px.data()), 0);
  // Intake alone creates no regions, so index 0 already names none.
  EXPECT_EQ(engine.GridaneRectangularizePolygonRegionFromBBox(0, 0, 1, 0, 1), -1);
}

TEST(GridaneEntryPoints, TheMakerIsSetAtStaticInitialisation) {
  EXPECT_NE(orv::zoning::MakeGridane(), nullptr);
}

}  // namespace
