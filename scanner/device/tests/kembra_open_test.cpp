// Opening and closing the driver object on the simulated scanner: which
// interfaces it keeps, the records and values it takes, what a failure at
// each step answers, and that the session always ends at lock depth 0.
#include <gtest/gtest.h>

#include "scanner/device/tests/TestKembra.h"

namespace {

using namespace orv_scandevice_test;

class KembraOpenTest : public DriverFixture {};

TEST_F(KembraOpenTest, TheBuiltInDeviceOpensAndClosesAtDepthZero) {
  ASSERT_EQ(Open(), 0);
  CKembraTestModel& driver = Driver();
  EXPECT_EQ(driver.fDriverOpen, 1);
  EXPECT_EQ(driver.fLoads, 1);
  ASSERT_TRUE(driver.fScanAttrib);
  EXPECT_EQ(std::string(driver.fDeviceInfo.model), "ScanSim");
  EXPECT_EQ(driver.fCurrentLamp, kLampFlatbed);
  EXPECT_TRUE(Called("scanner.finishOpen"));
  EXPECT_EQ(driver.closeDriver(), 0);
  EXPECT_EQ(driver.fDriverOpen, 0);
  EXPECT_EQ(FinalDepth(), 0);
}

}  // namespace
