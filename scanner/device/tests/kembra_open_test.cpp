// Opening and closing the driver object on the simulated scanner: which
// interfaces it keeps, the records and values it takes, what a failure at
// each step answers, and that the session always ends at lock depth 0.
// ORV_UPDATE_GOLDEN=1 writes the golden journal instead of comparing it.
#include <gtest/gtest.h>

#include "scanner/device/tests/TestKembra.h"

#include <cstdlib>
#include <fstream>
#include <set>

namespace {

using namespace orv_scandevice_test;

// Every optional entry, three templates, a scan count of 42.
const std::string kFullProduct =
    "<key>entries</key><dict>"
    "<key>feeder</key><dict/><key>adapter</key><dict/><key>adapterLamp</key><dict/>"
    "<key>nvramWrapper</key><dict><key>values</key><dict><key>1</key><integer>42</integer>"
    "</dict></dict>"
    "<key>frontPanel</key><dict/><key>lampTimeout</key><dict/><key>colorMatrix</key><dict/>"
    "<key>properties</key><dict/><key>compression</key><dict/><key>duplex</key><dict/>"
    "<key>feederDetail</key><dict/><key>network</key><dict/>"
    "<key>deviceProfile</key><dict><key>text</key><string>[VERSION]</string></dict>"
    "<key>templates</key><dict><key>templates</key><array>"
    "<dict><key>rotation</key><integer>90</integer></dict>"
    "<dict><key>rotation</key><integer>180</integer></dict>"
    "<dict><key>rotation</key><integer>270</integer></dict></array></dict>"
    "<key>resCCD</key><dict/><key>eventNotify</key><dict/><key>templateSelect</key><dict/>"
    "<key>resolution</key><dict/>"
    "</dict>";

// The interfaces the driver kept, by their table names.
std::string Kept(const CKembraTestModel& d) {
  // The names come out in the order of the calls below, not in the order the driver obtained the
  // interfaces. The expected strings in the tests must follow this order.
  std::string kept;
  // Puts a space before each name but the first, so a driver that kept nothing gives an empty
  // string.
  auto add = [&](const void* p, const char* name) {
    if (p != nullptr) kept += std::string(kept.empty() ? "" : " ") + name;
  };
  add(d.fFeeder, "feeder");
  add(d.fDuplex, "duplex");
  add(d.fFeederDetail, "feederDetail");
  add(d.fAdapter, "adapter");
  add(d.fTemplates, "templates");
  add(d.fColorMatrix, "colorMatrix");
  add(d.fDeviceProfile, "deviceProfile");
  add(d.fResCCDInterface, "resCCD");
  add(d.fResolutionInterface, "resolution");
  add(d.fEventNotify, "eventNotify");
  return kept;
}

class KembraOpenTest : public DriverFixture {};

// Each row describes a device, opens a new driver on it and checks both what the driver holds and
// what it asked the device. The operations a row lists as never called matter as much as the
// others: they show which steps an earlier answer rules out.
TEST_F(KembraOpenTest, OpeningKeepsWhatTheDeviceHas) {
  struct Row {
    const char* what;
    std::string product;
    std::string kept;
    CURRENT_LAMP lamp;
    std::int32_t scanCount;
    std::vector<std::string> called;     // operations the driver's session made
    std::vector<std::string> notCalled;  // and those it never made
  };
  // The legacy flag sits in list 0 of the resolution entry; it makes the driver keep resCCD in
  // place of resolution.
  const std::string legacy =
      "<key>resCCD</key><dict/><key>resolution</key><dict><key>lists</key><dict><key>0</key>"
      "<dict><key>legacy</key><integer>1</integer></dict></dict></dict>";
  // An interface can exist and still not be kept: with present at 0 its info is read and the
  // pointer dropped, and an absent adapter also means the templates are never counted. Where both
  // resolution interfaces exist, only one is kept. A stored scan count of 4294967295 is -1 in 32
  // signed bits and is taken as 0. A CurrentLampOn of 2 selects the adapter's lamp, so the lamp
  // call goes to the adapter and not to the scanner.
  const Row rows[] = {
      {"entry 0 alone", "", "", kLampFlatbed, 0, {"scanner.lampOn"}, {"feeder.info"}},
      {"every entry",
       kFullProduct,
       "feeder duplex feederDetail adapter templates colorMatrix deviceProfile resolution "
       "eventNotify",
       kLampFlatbed,
       42,
       {"resolution.list", "templates.templateInfo"},
       {"resCCD.list"}},
      {"adapter present byte 0",
       Entries("<key>adapter</key><dict><key>info</key><dict><key>present</key><integer>0"
               "</integer></dict></dict><key>templates</key><dict/>"),
       "",
       kLampFlatbed,
       0,
       {"adapter.info"},
       {"templates.count"}},
      {"IResolution with the legacy flag",
       Entries(legacy),
       "resCCD",
       kLampFlatbed,
       0,
       {"resolution.list", "resCCD.list"},
       {}},
      {"IResolution without it",
       Entries("<key>resCCD</key><dict/><key>resolution</key><dict/>"),
       "resolution",
       kLampFlatbed,
       0,
       {"resolution.list"},
       {"resCCD.list"}},
      {"feeder, duplex and detail absent",
       Entries("<key>feeder</key><dict><key>info</key><dict><key>present</key><integer>0"
               "</integer></dict></dict><key>duplex</key><dict><key>info</key><dict><key>"
               "present</key><integer>0</integer></dict></dict><key>feederDetail</key><dict>"
               "<key>info</key><dict><key>present</key><integer>0</integer></dict></dict>"),
       "",
       kLampFlatbed,
       0,
       {"feeder.info", "duplex.info", "feederDetail.info"},
       {}},
      {"scan count -1",
       Entries("<key>nvramWrapper</key><dict><key>values</key><dict><key>1</key><integer>"
               "4294967295</integer></dict></dict>"),
       "",
       kLampFlatbed,
       0,
       {"nvramWrapper.readValue"},
       {}},
      {"no device memory", "", "", kLampFlatbed, 0, {}, {"nvramWrapper.info"}},
      {"the adapter lamp lit",
       Entries("<key>adapter</key><dict/><key>properties</key><dict><key>number</key><dict>"
               "<key>CurrentLampOn</key><integer>2</integer></dict></dict>"),
       "adapter",
       kLampXPA,
       0,
       {"properties.number", "adapter.lampOn"},
       {"scanner.lampOn"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(row.product);
    // A new driver for each row, so that pointers, the lamp and fLoads owe nothing to the row
    // before.
    fDriver.reset();
    // The calls examined below must be this row's alone: an earlier row makes calls that a later
    // one forbids. Marking after the reset also keeps the old driver's closing out.
    Mark();
    ASSERT_EQ(Open(), 0);
    CKembraTestModel& d = Driver();
    EXPECT_EQ(Kept(d), row.kept);
    EXPECT_EQ(d.fCurrentLamp, row.lamp);
    EXPECT_EQ(d.fScanCount, row.scanCount);
    EXPECT_EQ(d.fLoads, 1);
    for (const auto& op : row.called) EXPECT_FALSE(Calls(op).empty()) << op;
    for (const auto& op : row.notCalled) EXPECT_TRUE(Calls(op).empty()) << op;
    // No call of the driver's session may reach the device without the lock being held.
    for (const auto& line : DriverCalls())
      EXPECT_EQ(line.find(" unlocked"), std::string::npos) << line;
    // The opening gives back each lock it took, so the depth is 0 while the driver is still open,
    // and again after closing.
    EXPECT_EQ(DepthNow(), 0);
    EXPECT_EQ(d.closeDriver(), 0);
    EXPECT_EQ(FinalDepth(), 0);
  }
}

// The three rotations differ, so a template stored in the wrong slot would show.
TEST_F(KembraOpenTest, TemplatesAreReadFromTheLastDown) {
  Product(kFullProduct);
  ASSERT_EQ(Open(), 0);
  const auto reads = Calls("templates.templateInfo");
  ASSERT_EQ(reads.size(), 3u);
  // The calls run through index 2, 1 and 0.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(reads[std::size_t(i)].find("index=" + std::to_string(2 - i)), std::string::npos)
        << reads[std::size_t(i)];
  ASSERT_EQ(Driver().fTemplateCount.count, 3);
  // Reading backwards does not reverse the table: the third template, 270, is still at index 2.
  EXPECT_EQ(Driver().fTemplateInfo[2].rotation, 270);
}

TEST_F(KembraOpenTest, OpeningOnTheFullDeviceMakesTheGoldenCalls) {
  Product(kFullProduct);
  ASSERT_EQ(Open(), 0);
  // Closed before the journal is read, so the golden text covers the closing as well.
  ASSERT_EQ(Driver().closeDriver(), 0);
  // From the bundle's loading on (a test before may have left one to close).
  std::string journal;
  bool loaded = false;
  // Once the first SetProductID line is met, loaded stays true, and everything from there on is
  // kept.
  for (const std::string& line : Journal()) {
    loaded = loaded || line.rfind("SetProductID", 0) == 0;
    if (loaded) journal += line + "\n";
  }
  const std::string golden = std::string(ORV_DEVICE_GOLDEN) + "/kembra_open.journal";
  if (std::getenv("ORV_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << journal;
    // Skipping ends the test here, so a run that writes the golden text does not count as a passed
    // comparison.
    GTEST_SKIP() << "wrote " << golden;
  }
  EXPECT_EQ(journal, Read(golden));
}

// Records a clean opening first and uses it to find the number of the call to fail; then opens a
// new driver per row with that one fault planted. Each row expects the mapped error, a driver that
// is not open, and nothing but unlocks after the failure.
TEST_F(KembraOpenTest, AFailureAtEachStepAnswersItsMappedErrorAndStillUnlocks) {
  struct Row {
    const char* operation;
    std::uint32_t terr;
    std::int32_t result;
    bool last = false;  // the operation's last call of the opening, not its first
  };
  // The answer depends on the step as well as on the device's error: 12 mostly becomes 0x80040007,
  // but from nvramWrapper.writeValue it becomes 0x8004000D. resolution.list stands here twice, to
  // fail both its first and its last call.
  const Row rows[] = {
      {"scanner.lock", TERR_SCANNER_LOCK_FAILED, std::int32_t(0x80040006)},
      {"scanner.deviceInfo", 12, std::int32_t(0x80040007)},
      {"adapterLamp.lampState", 12, std::int32_t(0x80040007)},
      {"scanner.lampState", 3, std::int32_t(0x80040003)},
      {"scanner.lampOn", 17, std::int32_t(0x8004000B)},
      {"feeder.info", 12, std::int32_t(0x80040007)},
      {"duplex.info", 12, std::int32_t(0x80040007)},
      {"feederDetail.info", 12, std::int32_t(0x80040007)},
      {"adapter.info", 12, std::int32_t(0x80040007)},
      {"templates.count", 12, std::int32_t(0x80040007)},
      {"templates.templateInfo", 12, std::int32_t(0x80040007)},
      {"frontPanel.info", 12, std::int32_t(0x80040007)},
      {"colorMatrix.info", 12, std::int32_t(0x80040007)},
      {"nvramWrapper.info", 12, std::int32_t(0x80040007)},
      {"nvramWrapper.writeValue", 12, std::int32_t(0x8004000D)},
      {"nvramWrapper.readValue", 12, std::int32_t(0x80040007), true},  // the scan count
      {"compression.info", 8, std::int32_t(0x80000002)},
      {"resolution.list", 12, std::int32_t(0x80040007)},
      {"resolution.list", 12, std::int32_t(0x80040007), true},
      {"deviceProfile.profileLength", 12, std::int32_t(0x80040007)},
      {"eventNotify.info", 12, std::int32_t(0x80040007)},
      {"scanner.finishOpen", 11, std::int32_t(0x80040004)},
      {"scanner.unlock", 12, std::int32_t(0x80040007), true},
  };
  // The clean opening's calls, over both sessions.
  Product(kFullProduct);
  ASSERT_EQ(Open(), 0);
  std::vector<std::string> clean;
  // Each SetProductID starts the list afresh, so that it begins with the loading. It stops at the
  // unlock that brings the driver's session, number 2, back to depth 0.
  for (const std::string& line : Journal()) {
    if (line.rfind("SetProductID", 0) == 0) clean.clear();
    clean.push_back(line);
    if (line.rfind("scanner.unlock s=2 lock=0", 0) == 0) break;
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.operation) + (row.last ? " (last)" : ""));
    // Which call of the operation (counted over all sessions) to fail.
    int call = 0, target = 0;
    for (const std::string& line : clean) {
      if (line.rfind(std::string(row.operation) + " ", 0) != 0) continue;
      // Counts the calls of other sessions too, because the planted fault does. If an operation's
      // lines belong to sessions 1, 2 and 2, the target is 2, or 3 for a row marked last.
      ++call;
      if (line.find(" s=2 ") != std::string::npos && (target == 0 || row.last)) target = call;
    }
    // A target of 0 means the clean opening never made this call in the driver's session, and the
    // row would test nothing.
    ASSERT_NE(target, 0);
    Product(kFullProduct + "<key>faults</key><array>" +
            FaultItem(row.operation, target, int(row.terr)) + "</array>");
    fDriver.reset();
    Mark();
    EXPECT_EQ(Open(), row.result);
    EXPECT_EQ(Driver().fDriverOpen, 0);
    // The bundle is loaded once even when the opening fails.
    EXPECT_EQ(Driver().fLoads, 1);
    // After the failed call only unlocks.
    const auto calls = DriverCalls();
    // The first line that answers -1 must be the planted fault itself; an earlier failure
    // elsewhere would be caught by the name check below.
    const auto failed = std::find_if(calls.begin(), calls.end(), [&](const std::string& line) {
      return line.find(" -> -1 ") != std::string::npos;
    });
    // Must hold before the loop, which starts one past this position.
    ASSERT_NE(failed, calls.end());
    EXPECT_EQ(failed->rfind(std::string(row.operation) + " ", 0), 0u) << *failed;
    for (auto it = failed + 1; it != calls.end(); ++it)
      EXPECT_EQ(it->rfind("scanner.unlock ", 0), 0u) << *it;
    // When the unlock is the call that fails, the depth is not expected to be back at 0.
    if (std::string(row.operation) != "scanner.unlock") {
      EXPECT_EQ(DepthNow(), 0);
    }
    Driver().closeDriver();
  }
}

// Here the lock fails because another session has it, not through a planted fault, yet the answer
// is the same 0x80040006. Closing needs the lock too and gives the same answer, but still leaves
// no lock behind.
TEST_F(KembraOpenTest, ALockHeldByTheOtherSessionAnswersScannerInUse) {
  // The scanner-access holder's session keeps its lock.
  Product("<key>exclusive-sessions</key><true/><key>lock-wait-limit</key><integer>1</integer>");
  EXPECT_EQ(Open(), std::int32_t(0x80040006));
  EXPECT_EQ(Driver().fDriverOpen, 0);
  EXPECT_EQ(Driver().fLoads, 1);
  EXPECT_EQ(Driver().closeDriver(), std::int32_t(0x80040006));
  EXPECT_EQ(FinalDepth(), 0);
}

// Unlike the other openings, a network one leaves the depth at 1 while the driver is open, along
// with the reservation. Closing has to undo both, and releases the reservation exactly once.
TEST_F(KembraOpenTest, ClosingANetworkScannerReleasesItsReservation) {
  Product(Entries("<key>network</key><dict/>"));
  ASSERT_EQ(Open(CKembra::kConnectionNetwork), 0);
  NETWORK_STATES state = kNetworkUnknown;
  ASSERT_EQ(Driver().getNetworkState(&state), 0);
  EXPECT_EQ(state, kNetworkOurs);
  EXPECT_EQ(Driver().fNetworkReserved, 1);
  EXPECT_EQ(DepthNow(), 1);
  EXPECT_EQ(Driver().closeDriver(), 0);
  EXPECT_EQ(Calls("network.release").size(), 1u);
  EXPECT_EQ(Driver().fNetworkReserved, 0);
  EXPECT_EQ(FinalDepth(), 0);
}

// The second Open runs on the same driver, with no reset or close between them, so it must close
// the first session itself.
TEST_F(KembraOpenTest, OpeningAgainEndsTheSessionBefore) {
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Open(), 0);
  std::vector<std::string> closed;
  for (const std::string& line : Journal())
    if (line.rfind("scanner.close s=2 ", 0) == 0) closed.push_back(line);
  // Counted before closeDriver, so that the one close found can only come from the second Open.
  EXPECT_EQ(closed.size(), 1u);
  EXPECT_EQ(Driver().closeDriver(), 0);
}

}  // namespace
