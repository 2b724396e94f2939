/*
 * Checks the hook through which a zoning engine is supplied: a maker function is installed, asked
 * for an engine and taken out again, with a do-nothing engine standing in for a real one. A
 * separate test checks that a region's vertex count follows its coordinate lists.
 */
#include "scanner/zoning/Gridane.h"

#include <gtest/gtest.h>

namespace {

using orv::zoning::GridaneAnalysis;

class Engine final : public GridaneAnalysis {
 public:
  std::int32_t GridaneInternalizeScannerData(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             std::int32_t, const std::uint8_t*) override {
    return 0;
  }
  std::int32_t GridanePerformAnalysis() override { return 0; }
  std::int32_t GridaneCropToRectangle(double&, std::int32_t, std::int32_t) override { return 0; }
  std::int32_t GridaneFindSlides() override { return 0; }
  std::int32_t GridaneFindNegatives() override { return 0; }
  std::int32_t GridaneAnalyzePositiveStrips() override { return 0; }
  std::int32_t NumberOfFullRegions() const override { return 0; }
  // Returns a reference, so it needs an object that outlives the call; every index gives the same
  // member.
  orv::zoning::RegionFull& FullRegion(std::int32_t) override { return fRegion; }
  double Skew() const override { return 0.0; }
  void RemoveFullRegion(std::int32_t) override {}
  std::int32_t GridaneRectangularizePolygonRegionFromBBox(std::int32_t, std::int32_t, std::int32_t,
                                                          std::int32_t, std::int32_t) override {
    return 0;
  }

  orv::zoning::RegionFull fRegion;
};

std::unique_ptr<GridaneAnalysis> MakeEngine() { return std::make_unique<Engine>(); }

TEST(GridaneHookTest, WithoutAMakerThereIsNoEngineLoggedOnceThenTheMakersEngine) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(orv::zoning::MakeGridane(), nullptr);
  EXPECT_EQ(orv::zoning::MakeGridane(), nullptr);
  // Two failed calls must leave exactly one line, so a repeated message fails here too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Gridane is not available: zoning fails\n");
  EXPECT_EQ(orv::zoning::SetGridaneMaker(&MakeEngine), nullptr);
  const std::unique_ptr<GridaneAnalysis> engine = orv::zoning::MakeGridane();
  // The cast of a null pointer is null, so this also fails when no engine was made.
  EXPECT_NE(dynamic_cast<Engine*>(engine.get()), nullptr);
  // Setting a maker returns the previous one; passing null also leaves none installed for later
  // tests.
  EXPECT_EQ(orv::zoning::SetGridaneMaker(nullptr), &MakeEngine);
}

TEST(GridaneHookTest, ARegionCountsItsVertices) {
  orv::zoning::RegionFull region;
  region.Xvertices = {1, 2, 3, 4};
  region.Yvertices = {5, 6, 7, 8};
  EXPECT_EQ(region.Nvertices(), 4);
}

}  // namespace
