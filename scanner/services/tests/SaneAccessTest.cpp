// The build root's scanner definition: the scanner SANE drives, found
// through the SANE scanner-access bundle and opened and locked through its
// driver bundle (SANE's test backend).
#include <gtest/gtest.h>

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/services/ScannerAccess.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/SaneTestConfig.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(SaneDefinitionTest, TheSaneScannerIsFoundOpenedAndLocked) {
  orv_sane_test::SaneConfig sane;
  orv_test::TempFolder folder("orv-access-sane");
  orv_test::EnvironmentScope environment;
  environment.Set("ORV_ROOT", ORV_BUILD_ROOT)
      .Set("ORV_PREFS_ROOT", folder.PathOf("prefs"))
      .Set("PATH", folder.PathOf("bin") + ":/usr/bin:/bin");
  folder.MakeFolder("bin");
  // The test's own bin folder comes first in PATH, so a lookup of xdg-mime meets this recording
  // script before any copy in /usr/bin.
  orv_test::InstallRecordingScript(folder, "xdg-mime");
  PrefRec rec{};
  bool found = false;
  ASSERT_EQ(ScannerUtils::FindFirstScannerOnBus(&rec, &found), ORV_SANE_PRODUCT_ID);
  EXPECT_TRUE(found);
  EXPECT_STREQ(rec.zorlaDriver, ORV_SANE_DRIVER_BUNDLE);
  // The identifier holds the product id low byte first: 0x0401 would give 0x01, then 0x04. The
  // fourteen bytes not listed are zero.
  std::uint8_t id[16] = {std::uint8_t(ORV_SANE_PRODUCT_ID & 0xFF),
                         std::uint8_t(ORV_SANE_PRODUCT_ID >> 8)};
  ScannerAccess access;
  ASSERT_EQ(access.Initialize(id, L"Scanvela"), 0);
  const OrvInterfaceTable* table = access.GetTheTable();
  ASSERT_NE(table, nullptr);
  OrvDeviceInfo info{};
  std::uint32_t error = 0;
  // The call runs on the session that Initialize opened, so it has to stay ahead of Close. The
  // driver's calls report success as zero or more, hence the comparison with 0 instead of an
  // equality.
  EXPECT_GE(table->scanner->deviceInfo(ScannerAccess::SessionId(), &info, &error), 0);
  EXPECT_EQ(access.Close(), 0);
}

}  // namespace
