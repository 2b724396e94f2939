// The class factory on the simulated scanner's bundles: which device it
// makes the scanner source for (none, the USB scanner, the all-in-one
// device, or the user's choice when there are both), the device used it
// puts on the board, the records of both kinds of device.
#include <gtest/gtest.h>

#include "scanner/device/CZorlaClassFactory.h"
#include "scanner/device/stages/MacKembra.h"
#include "scanner/device/stages/TScannerModelKembra.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LaunchRecord.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/TableParticipant.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

class FactoryTest : public ::testing::Test {
 protected:
  FactoryTest() {
    fEnvironment.Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("PATH", fFolder.PathOf("bin") + ":/usr/bin:/bin")
        .Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"))
        .Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"));
    // No mail helper: the definitions' e-mail tasks resolve at once.
    orv_test::InstallRecordingScript(fFolder, "xdg-mime");
  }
  // The simulator with the USB scanner 0x0401 connected or not, and an
  // all-in-one device at `uri` (none when empty).
  void Devices(bool usb, const std::string& uri) {
    std::string script = "<key>connected</key><array>";
    if (usb) script += "<integer>1025</integer>";
    script += "</array>";
    if (!uri.empty())
      script += "<key>all-in-one</key><dict><key>uri</key><string>" + uri +
                "</string><key>model</key><string>AiO 7</string></dict>";
    fFolder.Write("script.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
                      script + "</dict></plist>\n");
  }
  static std::uint32_t ProductId(const Zorla::_SCAN_DEV_INFO& device) {
    std::uint32_t id = 0;
    std::memcpy(&id, device.deviceIdentifier, sizeof id);
    return id;
  }

  orv_test::TempFolder fFolder{"orv-factory"};
  orv_test::EnvironmentScope fEnvironment;
};

TEST_F(FactoryTest, TheDeviceFoundOrChosenGetsTheSource) {
  const std::string uri = "usb://Orv/AiO?serial=7";
  enum Made { kNone, kUsb, kAllInOne };
  struct Row {
    bool usb;
    bool allInOne;
    COLLAB_VALUE choice;
    Made made;
  };
  const Row rows[] = {
      {false, false, 1, kNone}, {true, false, 2, kUsb},  {false, true, 1, kAllInOne},
      {true, true, 0, kNone},   {true, true, 1, kUsb},   {true, true, 2, kAllInOne},
      {true, true, 3, kNone},   {true, true, -1, kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "usb " << row.usb << " all-in-one " << row.allInOne
                                    << " choice " << row.choice);
    Devices(row.usb, row.allInOne ? uri : "");
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMchooseDevice, row.choice}, {kIMdeviceUsed, 0}});
    char name[256] = {};
    std::unique_ptr<Tsource> made(CZorlaClassFactory().GetKembraScanModel(&board, name));
    ASSERT_EQ(made != nullptr, row.made != kNone);
    if (row.made == kNone) {
      EXPECT_TRUE(engine.fPuts.empty());
      continue;
    }
    EXPECT_EQ(engine.fPuts, (std::vector<std::pair<COLLAB_MSG, COLLAB_VALUE>>{
                                {kIMdeviceUsed, row.made == kUsb ? 1 : 2}}));
    auto* source = dynamic_cast<TScannerModelKembra*>(made.get());
    ASSERT_NE(source, nullptr);
    const Zorla::_SCAN_DEV_INFO& device = source->device();
    EXPECT_EQ(device.deviceKind, 6);
    EXPECT_STREQ(device.deviceName, L"");
    if (row.made == kUsb) {
      EXPECT_EQ(ProductId(device), 0x0401u);
      EXPECT_STREQ(device.deviceDescription, L"Orv Scanvela Sim 0401");
      EXPECT_STREQ(device.deviceFamily, L"Scanvela");
      EXPECT_STREQ(device.model, L"Sim 0401");
      EXPECT_STREQ(ClassNameOf(source->driver()), "CKembraPradel");
    } else {
      EXPECT_EQ(ProductId(device), 0x0501u);
      EXPECT_STREQ(device.deviceDescription, L"AiO 7");
      EXPECT_STREQ(device.deviceFamily, L"usb://Orv/AiO?serial=7");
      EXPECT_STREQ(device.model, L"AiODevice");
      EXPECT_STREQ(ClassNameOf(source->driver()), "CKembraAio");
    }
  }
}

TEST_F(FactoryTest, DeviceRecordsKeepTheirTextsWithinTheirFields) {
  // No USB scanner: FindFirstScanner leaves the record alone.
  Devices(false, "");
  Zorla::_SCAN_DEV_INFO device{};
  device.deviceKind = 9;
  EXPECT_EQ(MacKembra::FindFirstScanner(device), -1);
  EXPECT_EQ(device.deviceKind, 9);
  Devices(true, "");
  EXPECT_EQ(MacKembra::FindFirstScanner(device), 0);
  EXPECT_EQ(ProductId(device), 0x0401u);
  // An all-in-one device's URI longer than the family text keeps what fits.
  const std::string uri = "usb://Orv/AiO?serial=" + std::string(400, '7');
  Devices(false, uri);
  cCollabMap board;
  std::unique_ptr<Tsource> made(CZorlaClassFactory().GetKembraScanModel(&board, nullptr));
  auto* source = dynamic_cast<TScannerModelKembra*>(made.get());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(std::wstring(source->device().deviceFamily),
            std::wstring(uri.begin(), uri.begin() + 255));
}

}  // namespace
