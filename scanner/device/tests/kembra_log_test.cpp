// The driver log of one opening and one scan at "LogLevel" 0x90000052 on
// the simulated scanner, against its golden text (traces, records, the
// resolution lookup's lines). ORV_UPDATE_GOLDEN=1 writes the golden log
// instead of comparing it.
#include <gtest/gtest.h>

#include "scanner/device/tests/TestKembra.h"

#include <cstdlib>
#include <fstream>

namespace {

using namespace orv_scandevice_test;

class KembraLogTest : public DriverFixture {};

TEST_F(KembraLogTest, OneOpeningAndOneScanWriteTheGoldenLog) {
  Settings(1, 0x90000052, 1);
  // A flatbed with its resolution list: 100 to 1200 dpi doubling.
  Product(
      "<key>entries</key><dict><key>resolution</key><dict><key>lists</key><dict><key>0</key>"
      "<dict><key>discrete</key><array><dict><key>xStart</key><integer>100</integer>"
      "<key>xEnd</key><integer>1200</integer><key>yStart</key><integer>100</integer>"
      "<key>yEnd</key><integer>1200</integer><key>multiplier</key><integer>2</integer>"
      "<key>modeMask</key><integer>3</integer><key>depths</key><array><integer>8</integer>"
      "</array></dict></array></dict></dict></dict></dict>");
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Prepare(_SCAN_PROPS_4{}, {kColorChannelRGB, 8, 0}, 150), 0);
  EXPECT_EQ(Driver().fGeom.resX, 200);
  const std::uint32_t bytesPerLine = fBytesPerLine, lines = fLines;
  ASSERT_EQ(Driver().finalScanInit(), 0);
  std::vector<std::uint8_t> data(std::size_t(bytesPerLine) * lines);
  std::uint32_t read = std::uint32_t(data.size());
  ASSERT_EQ(Driver().scan2(2, data.data(), read, &read, bytesPerLine, 2000), 0);
  ASSERT_EQ(Driver().scanTerm(), 0);
  ASSERT_EQ(Driver().closeDriver(), 0);
  const std::string log = Read(DefaultLog());
  const std::string golden = std::string(ORV_DEVICE_GOLDEN) + "/kembra_driver.log";
  if (std::getenv("ORV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << log;
    GTEST_SKIP() << "wrote " << golden;
  }
  EXPECT_EQ(log, Read(golden));
}

}  // namespace
