// The zoning engine sets its maker at static initialisation and nothing
// refers to it: linked whole, its engine is there.

#include "scanner/zoning/Gridane.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ZoningRegistration, TheEnginesMakerSurvivesTheLink) {
  const std::unique_ptr<orv::zoning::GridaneAnalysis> engine = orv::zoning::MakeGridane();
  ASSERT_NE(engine, nullptr) << "the zoning engine was dropped by the linker";
  const std::uint8_t px[] = {255, 255, 255, 255};
  EXPECT_EQ(engine->GridaneInternalizeScannerData(8, 2, 2, 0, 0, px), 0);
  EXPECT_EQ(engine->GridanePerformAnalysis(), -3);
}
