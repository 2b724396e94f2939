// The scanner source over the real driver object on the simulated scanner:
// a pass from the board's geometry to the lines read, the gamma tables the
// tone stage publishes sent to the device, and the puts and messages that
// reach the device (lamp time-out, front-panel text, network state,
// cancellation mode, feeder stack abort, end of session, the feeder's page
// length). The attribute ids over the real driver: attrib_sim_test.cpp.
#include <gtest/gtest.h>

#include "scanner/device/stages/MacKembra.h"
#include "scanner/device/stages/TScannerModelKembra.h"
#include "scanner/device/stages/tests/SimEnvironment.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tbuffer.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/SourcePass.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using orv_scanner_sim::ScriptText;

class SourceSimTest : public ::testing::Test {
 protected:
  SourceSimTest() { orv_stages_test::UseSimulator(fEnvironment, fFolder); }
  ~SourceSimTest() override { fStage.reset(); }

  // Opens the source on the scanner 0x0401 (its class needs the
  // convolution entry) with more entries and more keys of the product.
  void Open(const std::string& entries = "", const std::string& more = "") {
    OpenProduct(0x0401, "<key>convolution</key><dict/>" + entries, more);
  }
  // Opens the first scanner found with the product `productId` alone on the
  // bus, its entries and more keys, and more keys of the script.
  void OpenProduct(std::uint16_t productId, const std::string& entries, const std::string& more,
                   const std::string& top = "") {
    const std::string product = "<key>entries</key><dict>" + entries + "</dict>" + more;
    fFolder.Write("script.plist",
                  ScriptText(product, productId,
                             "<key>connected</key><array><integer>" + std::to_string(productId) +
                                 "</integer></array>" + top));
    Zorla::_SCAN_DEV_INFO device{};
    ASSERT_EQ(MacKembra::FindFirstScanner(device), 0);
    fStage = std::make_unique<TScannerModelKembra>(&fBoard, device);
    ASSERT_EQ(fStage->initDriver(), 0);
  }
  // The journal's lines starting with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : orv_scanner_sim::JournalLines(fFolder.PathOf("journal")))
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  void Area(const TrectBase& area, std::int32_t resolution) { fEngine.Area(area, resolution); }
  // Every line of a pass, pulled in bands of `band` lines.
  std::int16_t Pass(std::vector<std::uint8_t>* bytes, std::int32_t band = 16) {
    if (const std::int16_t r = fStage->init(); r != 0) return r;
    Tbuffer buffer(&fStage->fOutputMap);
    buffer.resize(band);
    for (;;) {
      std::int32_t count = band;
      if (const std::int16_t r = fStage->getImage(&count, &buffer); r != 0) return r;
      if (count == 0) break;
      const auto* data = static_cast<const std::uint8_t*>(buffer.data());
      if (bytes != nullptr)
        bytes->insert(bytes->end(), data, data + count * fStage->fOutputMap.fBytesPerRow);
    }
    return fStage->term();
  }

  orv_test::TempFolder fFolder{"orv-source-sim"};
  orv_test::EnvironmentScope fEnvironment;
  cCollabMap fBoard;
  orv_test::SourcePass fEngine{&fBoard, {}, 300};
  std::unique_ptr<TScannerModelKembra> fStage;
};

TEST_F(SourceSimTest, APassReadsTheAreaAtTheResolution) {
  Open("", "<key>apply-gamma</key><false/>");
  Area({300, 600, 330, 660}, 300);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(Pass(&bytes), 0);
  ASSERT_EQ(fStage->fOutputMap.fWidth, 60);
  ASSERT_EQ(fStage->fOutputMap.fHeight, 30);
  ASSERT_EQ(bytes.size(), 60u * 30u * 3u);
  // The ramp: red the bed's x, green its y, blue 255 - x (mod 256).
  int wrong = 0;
  for (int r = 0; r < 30; ++r) {
    for (int c = 0; c < 60; ++c) {
      const std::uint8_t* p = &bytes[(r * 60 + c) * 3];
      const int x = 600 + c, y = 300 + r;
      wrong += p[0] != x % 256 || p[1] != y % 256 || p[2] != 255 - x % 256;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Calls("scanner.setParameters").size(), 1u);
  EXPECT_FALSE(Calls("scanner.read").empty());
}

// The tables the tone stage publishes reach the device at the size its
// gamma format asks, entries times bytes per entry; a format the tone stage
// cannot sample leaves no tables, and the pass is refused (2) without any.
TEST_F(SourceSimTest, TheToneStagesTablesAreSentInTheDevicesFormat) {
  struct Row {
    int entries, maxValue, bytesPerEntry;
    std::int16_t result;
  } rows[] = {{256, 255, 1, 0}, {1024, 1023, 2, 0}, {4096, 65535, 2, 0}, {300, 255, 1, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entries);
    fStage.reset();
    std::filesystem::remove(fFolder.PathOf("journal"));
    Open("", "<key>device-info</key><dict><key>gammaEntries</key><integer>" +
                 std::to_string(row.entries) + "</integer><key>gammaMaxValue</key><integer>" +
                 std::to_string(row.maxValue) + "</integer><key>gammaBytesPerEntry</key><integer>" +
                 std::to_string(row.bytesPerEntry) + "</integer></dict>");
    Area({0, 0, 30, 30}, 300);
    ASSERT_EQ(Pass(nullptr), row.result);
    const auto gamma = Calls("scanner.gamma");
    if (row.result != 0) {
      EXPECT_TRUE(gamma.empty());
      fStage->term();
      continue;
    }
    ASSERT_EQ(gamma.size(), 1u);
    EXPECT_NE(gamma[0].find("bytes=" + std::to_string(row.entries * row.bytesPerEntry) + " -> 0"),
              std::string::npos)
        << gamma[0];
  }
}

TEST_F(SourceSimTest, PutsReachTheDevice) {
  Open(
      "<key>lampTimeout</key><dict/><key>frontPanel</key><dict/>"
      "<key>network</key><dict><key>state</key><integer>3</integer></dict>");
  // The lamp time-out: sent when it changes, answered from the stage.
  fEngine.CoPutValue(kIMlampTimeout, 2);
  fEngine.CoPutValue(kIMlampTimeout, 2);
  EXPECT_EQ(fEngine.CoGetValue(kIMlampTimeout), 2);
  const auto lamp = Calls("lampTimeout.set");
  ASSERT_EQ(lamp.size(), 2u);  // initDriver's, then the change
  EXPECT_NE(lamp[1].find("60"), std::string::npos) << lamp[1];
  // The front-panel text: shown at the next final pass only.
  const std::wstring text = L"PAGE 1";
  fEngine.CoPutValue(kIMhwLCDString, CollabAddress(text.c_str()));
  EXPECT_STREQ(reinterpret_cast<const wchar_t*>(fEngine.CoGetValue(kIMhwLCDString)), L"PAGE 1");
  Area({0, 0, 30, 30}, 300);
  fEngine.Set(kIMisPreview, 1);
  ASSERT_EQ(Pass(nullptr), 0);
  EXPECT_TRUE(Calls("frontPanel.showText").empty());
  fEngine.Set(kIMisPreview, 0);
  ASSERT_EQ(Pass(nullptr), 0);
  ASSERT_EQ(Calls("frontPanel.showText").size(), 1u);
  ASSERT_EQ(Pass(nullptr), 0);
  EXPECT_EQ(Calls("frontPanel.showText").size(), 1u);
  // The network state: a read reserves the device and answers its state,
  // taken releases the reservation.
  const std::size_t reserved = Calls("network.reserve").size();
  const std::size_t released = Calls("network.release").size();
  EXPECT_EQ(fEngine.CoGetValue(kIMnetworkDeviceStatus), kNetworkFree);
  EXPECT_EQ(Calls("network.reserve").size(), reserved + 1);
  fEngine.CoPutValue(kIMnetworkDeviceStatus, kNetworkTaken);
  EXPECT_EQ(Calls("network.release").size(), released + 1);
}

TEST_F(SourceSimTest, MessagesReachTheDevice) {
  // The feeder stack's abort: only with a feeder.
  for (bool feeder : {false, true}) {
    SCOPED_TRACE(feeder);
    fStage.reset();
    std::filesystem::remove(fFolder.PathOf("journal"));
    Open(feeder ? "<key>feeder</key><dict><key>pages</key><integer>3</integer></dict>" : "");
    fEngine.CoPutValue(kIMadfEnabled, 1);
    EXPECT_EQ(fEngine.CoGetValue(kIMadfEnabled), feeder ? 1 : 0);
    Area({0, 0, 30, 30}, 300);
    ASSERT_EQ(Pass(nullptr), 0);
    fEngine.CoPostMessage(kIMadfAbortStack);
    EXPECT_EQ(Calls("feeder.abortStack").size(), feeder ? 1u : 0u);
  }
  // The end of the session ends a busy scan and closes the device; an idle
  // one keeps it open.
  for (COLLAB_VALUE busy : {0, 1}) {
    SCOPED_TRACE(busy);
    fStage.reset();
    std::filesystem::remove(fFolder.PathOf("journal"));
    Open();
    fEngine.Set(kIMisBusy, busy);
    fEngine.CoPostMessage(kIMendSession);
    EXPECT_EQ(Calls("scanner.close s=2").size(), busy != 0 ? 1u : 0u);
  }
}

// A feeder page shorter than the feeder's longest: the board hears that
// the Y extent changed when the scan rectangle reaches below the page.
TEST_F(SourceSimTest, AShorterFeederPageChangesTheYExtent) {
  struct Row {
    std::int32_t bottom;
    std::size_t posts;
  } rows[] = {{3000, 0}, {3300, 0}, {3301, 1}};
  fEngine.Subscribe({kIMyExtent});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bottom);
    fStage.reset();
    Open("<key>feeder</key><dict><key>page-length</key><integer>110</integer></dict>");
    fEngine.CoPutValue(kIMadfEnabled, 1);
    const COLLAB_VALUE before = fEngine.CoGetValue(kIMyExtentPixel);
    fEngine.fHeard.clear();
    Area({0, 0, 30, 30}, 300);
    fEngine.fScanRect = {0, 0, row.bottom, 30};
    ASSERT_EQ(fStage->init(), 0);
    EXPECT_EQ(std::count(fEngine.fHeard.begin(), fEngine.fHeard.end(), kIMyExtent),
              std::ptrdiff_t(row.posts));
    EXPECT_EQ(fEngine.CoGetValue(kIMyExtentPixel), 3300);
    EXPECT_NE(before, 3300);
    fStage->term();
  }
}

}  // namespace
