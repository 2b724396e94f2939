// Finding and opening a scanner through the simulated scanner's bundles:
// the active scanner first, USB definitions only, one session opened and
// locked once, failures that leave it for Close, the session shared by
// objects on one device, the all-in-one driver, the
// driver names that may load, the all-in-one finder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/cf/CFHolder.h"
#include "scanner/services/PlugInLoaders.h"
#include "scanner/services/ScannerAccess.h"
#include "scanner/services/tests/ServicesFixture.h"

namespace {

using services_test::Dict;
using services_test::Plist;

std::string Int(int value) { return "<integer>" + std::to_string(value) + "</integer>"; }

// Each test gets a private folder and an environment that points the simulator at two files in it:
// script.plist, which says what is connected and which calls fail, and journal, which the driver's
// calls are read back from. Tests write the first, run the code, then count lines in the second.
class ScannerAccessTest : public ::testing::Test {
 protected:
  ScannerAccessTest() {
    fEnvironment.Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_PREFS_ROOT", fFolder.PathOf("prefs"))
        .Set("PATH", fFolder.PathOf("bin") + ":/usr/bin:/bin")
        .Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"))
        .Set("ORV_SCANNER_SIM_SCRIPT", fFolder.PathOf("script.plist"));
    fFolder.MakeFolder("bin");
    // No mail helper: the e-mail tasks of the definitions resolve at once.
    orv_test::InstallRecordingScript(fFolder, "xdg-mime");
    // Writes a script with 0x0401 alone connected, so a test that never calls Script still has one
    // scanner to find.
    Script("");
  }
  // The simulator's script: the ids connected and more keys.
  void Script(const std::string& more, const std::vector<int>& connected = {0x0401}) {
    // The ids go out in decimal, so 0x0401 becomes <integer>1025</integer>. The text in more lands
    // after the closed array but inside the same dictionary, so it must be complete key and value
    // pairs.
    std::string ids = "<array>";
    for (int id : connected) ids += Int(id);
    fFolder.Write("script.plist",
                  Plist("<dict><key>connected</key>" + ids + "</array>" + more + "</dict>"));
  }
  // Writes the preference that names the preferred scanner. The tests pass 0 for no preference.
  void ActiveScanner(int id) {
    fFolder.Write("prefs/User/com.orv.scanner.prefs.plist",
                  Plist(Dict({{"activeScannerID", Int(id)}})));
  }
  // Returns the lines that start with the prefix, in file order. A journal that does not exist
  // gives an empty list, which is how a test sees that nothing was called.
  std::vector<std::string> Journal(const std::string& prefix) const {
    std::ifstream in(fFolder.PathOf("journal"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }
  // Searches the files mapped into this process, which shows whether a bundle's binary is really
  // loaded. It answers the needle itself, or an empty string, so a failed comparison prints the
  // path that was expected.
  static std::string Mapped(const std::string& needle) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(needle) != std::string::npos ? needle : "";
  }
  // Low byte first: 0x0411 gives out[0] = 0x11 and out[1] = 0x04. The array is cleared beforehand
  // because callers reuse one array for several ids.
  static void Identifier(std::uint16_t id, std::uint8_t (&out)[16]) {
    std::fill(std::begin(out), std::end(out), 0);
    out[0] = std::uint8_t(id);
    out[1] = std::uint8_t(id >> 8);
  }

  // Declared ahead of the environment, so it exists when the constructor builds paths from it and
  // is destroyed after the environment scope has ended.
  orv_test::TempFolder fFolder{"orv-access"};
  orv_test::EnvironmentScope fEnvironment;
};

TEST_F(ScannerAccessTest, TheActiveScannerWinsWhenItIsConnected) {
  struct Row {
    std::vector<int> connected;
    int active;
    std::uint16_t expected;
  };
  // With two scanners connected and no preference, 0x0401 is found; preferring 0x0411 turns that
  // round. A preferred scanner that is not connected is passed over for one that is, and with
  // nothing connected the preference alone finds nothing.
  const Row rows[] = {{{0x0401, 0x0411}, 0, 0x0401},
                      {{0x0401, 0x0411}, 0x0411, 0x0411},
                      {{0x0401}, 0x0411, 0x0401},
                      {{0x0502}, 0, 0x0502},
                      {{}, 0x0411, 0}};
  for (const Row& row : rows) {
    // Script and preferences are rewritten for every row within one process, so the search has to
    // follow the files as they are now and must not keep an answer from the row before.
    Script("", row.connected);
    ActiveScanner(row.active);
    PrefRec rec{};
    bool found = false;
    EXPECT_EQ(ScannerUtils::FindFirstScannerOnBus(&rec, &found), row.expected)
        << "active " << row.active;
    EXPECT_EQ(found, row.expected != 0);
    if (row.expected != 0) {
      EXPECT_EQ(rec.productID, row.expected);
      EXPECT_EQ(rec.connectionType, kConnectionUSB);
      // Of the ids in the table only 0x0502 reaches 0x0501, so that row expects the all-in-one
      // driver and the others the plain simulator.
      EXPECT_STREQ(rec.zorlaDriver, row.expected >= 0x0501 ? "OrvAiOScan" : "OrvScanSim");
    }
  }
  // Pins the size of the definition table, so a change in the number of definitions has to be
  // matched here.
  EXPECT_EQ(ScannerDef::Instance().GetScannerDefNum(), 33);
}

TEST_F(ScannerAccessTest, OnlyUSBDefinitionsAreEverPresent) {
  const std::uint16_t types[] = {kConnectionUSB, kConnectionSCSI, kConnectionFireWire, 3, 0};
  for (std::uint16_t type : types) {
    for (std::uint16_t id : {std::uint16_t(0x0401), std::uint16_t(0)}) {
      PrefRec rec{};
      rec.productID = id;
      rec.connectionType = type;
      bool found = false;
      // A USB record with id 0 still finds 0x0401, so a zero id does not rule a scanner out. The
      // other connection types answer 0 even with the id of the connected scanner.
      EXPECT_EQ(ScannerUtils::FindScannerOnBus(&rec, &found), type == kConnectionUSB ? 0x0401 : 0)
          << "type " << type << " id " << id;
      EXPECT_EQ(found, type == kConnectionUSB);
    }
  }
}

TEST_F(ScannerAccessTest, InitializeOpensAndLocksOnceAndCloseUndoesIt) {
  std::uint8_t id[16];
  Identifier(0x0401, id);
  {
    ScannerAccess access;
    ASSERT_EQ(access.Initialize(id, L"Scanvela"), 0);
    ASSERT_NE(access.GetTheTable(), nullptr);
    EXPECT_EQ(access.Initialize(id, L"Scanvela"), 0);
    // 1025 is 0x0401 in decimal. A single line after two calls shows that the second Initialize
    // reused the loaded driver; the open and lock counts below show the same for the session.
    EXPECT_EQ(Journal("SetProductID"), std::vector<std::string>{"SetProductID pid=1025"});
    EXPECT_EQ(Journal("scanner.open").size(), 1u);
    ASSERT_EQ(Journal("scanner.lock").size(), 1u);
    // 4294967295 is the largest unsigned 32-bit value.
    EXPECT_NE(Journal("scanner.lock")[0].find("wait=4294967295"), std::string::npos);
    // The record is reached through the class, not the object, so it is state shared by all
    // ScannerAccess objects. The first byte is the low byte of 0x0401.
    EXPECT_EQ(ScannerAccess::DeviceRecord().deviceIdentifier[0], 0x01);
    EXPECT_EQ(std::wstring(ScannerAccess::DeviceRecord().deviceFamily), L"Scanvela");
    EXPECT_EQ(Mapped("OrvScanSim.bundle/Contents/MacOS/OrvScanSim"),
              "OrvScanSim.bundle/Contents/MacOS/OrvScanSim");
    EXPECT_EQ(access.Close(), 0);
    EXPECT_EQ(access.GetTheTable(), nullptr);
    EXPECT_EQ(Journal("scanner.unlock").size(), 1u);
    EXPECT_EQ(Journal("scanner.close").size(), 1u);
    // Closed, the same id opens again.
    ASSERT_EQ(access.Initialize(id, L"Scanvela"), 0);
    // This session is still open when the block ends, so the second close line can only come from
    // the destructor.
    EXPECT_EQ(Journal("scanner.open").size(), 2u);
  }
  // The destructor closed it.
  EXPECT_EQ(Journal("scanner.close").size(), 2u);
  std::uint8_t none[16] = {};
  ScannerAccess access;
  // An all-zero identifier is refused, and so is 0x0999 below, which the script does not list as
  // connected.
  EXPECT_EQ(access.Initialize(none, L"Scanvela"), -1);
  Identifier(0x0999, id);
  EXPECT_EQ(access.Initialize(id, L"Scanvela"), -1);
}

TEST_F(ScannerAccessTest, AnAllInOneIdAsksForTheAllInOneDriver) {
  Script("", {0x0505});
  std::uint8_t id[16];
  Identifier(0x0505, id);
  ScannerAccess access;
  ASSERT_EQ(access.Initialize(id, L"usb://aio"), 0);
  EXPECT_EQ(Mapped("OrvAiOScan.bundle/Contents/MacOS/OrvAiOScan"),
            "OrvAiOScan.bundle/Contents/MacOS/OrvAiOScan");
  // Checks the two ends, 0x0501 and 0x050A, as both inside the all-in-one ids.
  EXPECT_TRUE(ScannerAccess::IsAllInOne(0x0501));
  EXPECT_TRUE(ScannerAccess::IsAllInOne(0x050A));
  EXPECT_FALSE(ScannerAccess::IsAllInOne(0x0401));
}

TEST_F(ScannerAccessTest, FailuresAfterTheOpenLeaveTheSessionForClose) {
  struct Row {
    const char* fault;
    bool opened;
    std::size_t unlocks;
  };
  // Each row fails one later step of Initialize. A failed open leaves no table and nothing to
  // undo. A failed lock leaves a session that Close must close but not unlock. A failed front
  // panel query comes after the lock, so Close has to do both.
  const Row rows[] = {
      {"scanner.open", false, 0}, {"scanner.lock", true, 0}, {"frontPanel.info", true, 1}};
  for (const Row& row : rows) {
    // The counts below are totals for the whole journal, so lines from the row before must be gone
    // first.
    std::filesystem::remove(fFolder.PathOf("journal"));
    // Products are keyed by decimal id, 1025 for 0x0401. The front panel entry is present in every
    // row, so that Initialize has a panel to query, and the fault names the operation's first
    // call.
    Script(
        "<key>products</key><dict><key>1025</key><dict>"
        "<key>entries</key><dict><key>frontPanel</key><dict/></dict>"
        "<key>faults</key><array>" +
        Dict({{"operation", row.fault}, {"call", Int(1)}, {"terr", Int(5)}}) +
        "</array></dict></dict>");
    std::uint8_t id[16];
    Identifier(0x0401, id);
    ScannerAccess access;
    // All three failures answer the same -1, so the result does not tell a caller whether a
    // session was left behind. Calling Close after a failure is right in each case and answers 0.
    EXPECT_EQ(access.Initialize(id, L"Scanvela"), -1) << row.fault;
    EXPECT_EQ(access.GetTheTable() != nullptr, row.opened) << row.fault;
    EXPECT_EQ(access.Close(), 0) << row.fault;
    EXPECT_EQ(Journal("scanner.unlock").size(), row.unlocks) << row.fault;
    EXPECT_EQ(Journal("scanner.close").size(), row.opened ? 1u : 0u) << row.fault;
    // One journal line shows that the query was really reached, so the -1 came from there and not
    // from an earlier step.
    if (std::string(row.fault) == "frontPanel.info") {
      ASSERT_EQ(Journal("frontPanel.info").size(), 1u);
    }
  }
}

// Driver objects on one device share its session: each object's close lets
// only its own hold go, the table and the bundle behind it stay while any
// holder is left, and the object that opened the session closes it.
TEST_F(ScannerAccessTest, ObjectsOnOneDeviceShareItsSessionUntilTheLastCloses) {
  // kClose keeps the object, so it can be initialized again, while kDestroy drops it without a
  // Close and so relies on the destructor to release its hold.
  enum Op { kInit, kInitOther, kClose, kUse, kDestroy };
  struct Step {
    int object;  // 0, 1, 2
    Op op;
    int result = 0;  // of kInit, kInitOther, kClose
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    // Once every object is gone: bundle loads, the sessions opened as the
    // device, their locks and unlocks.
    std::size_t loads, opens, locks, unlocks;
  };
  // In the first row object 0 opens and object 1 joins. When 0 closes, the session ends but the
  // table stays for 1, so object 2 needs a second open and lock but no second load: 1, 2, 2, 2. In
  // the last row nobody holds the driver when the other device is initialized, so loads rise to 2
  // as well.
  const Row rows[] = {
      {"the opener closes first; a third object opens the session again through the same table",
       {{0, kInit},
        {1, kInit},
        {0, kClose},
        {1, kUse},
        {2, kInit},
        {1, kUse},
        {2, kUse},
        {1, kClose},
        {2, kUse},
        {2, kClose}},
       1,
       2,
       2,
       2},
      {"the one that joined closes first",
       {{0, kInit}, {1, kInit}, {1, kClose}, {0, kUse}, {0, kClose}},
       1,
       1,
       1,
       1},
      {"closed twice, then the next Initialize opens afresh",
       {{0, kInit},
        {1, kInit},
        {1, kClose},
        {1, kClose},
        {0, kUse},
        {0, kClose},
        {0, kClose},
        {0, kInit},
        {0, kUse}},
       2,
       2,
       2,
       2},
      {"closed without an Initialize", {{0, kInit}, {2, kClose}, {0, kUse}}, 1, 1, 1, 1},
      {"a holder destroyed", {{0, kInit}, {1, kInit}, {0, kDestroy}, {1, kUse}}, 1, 1, 1, 1},
      {"another device while the session is held, then once it is not",
       {{0, kInit}, {1, kInitOther, -1}, {0, kUse}, {0, kClose}, {1, kInitOther}, {1, kUse}},
       2,
       2,
       2,
       2},
  };
  // Counts the lines that begin with prefix and contain part. The default empty part is found in
  // every line, so it filters nothing.
  auto count = [&](const std::string& prefix, const std::string& part = "") {
    std::size_t n = 0;
    for (const std::string& line : Journal(prefix)) n += line.find(part) != std::string::npos;
    return n;
  };
  std::uint8_t device[16], other[16];
  Identifier(0x0401, device);
  Identifier(0x0411, other);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(fFolder.PathOf("journal"));
    {
      // Each object made when it is first used, as a driver object makes
      // its own when it opens.
      std::unique_ptr<ScannerAccess> objects[3];
      for (std::size_t i = 0; i < row.steps.size(); ++i) {
        const Step& step = row.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        // A step may be an object's first, even a Close: object 2 in "closed without an
        // Initialize" is made here and closed at once, and must not release the hold of object 0.
        if (!objects[step.object]) objects[step.object] = std::make_unique<ScannerAccess>();
        ScannerAccess& object = *objects[step.object];
        switch (step.op) {
          case kInit:
            EXPECT_EQ(object.Initialize(device, L"Scanvela"), step.result);
            break;
          case kInitOther:
            EXPECT_EQ(object.Initialize(other, L"Scanvela"), step.result);
            break;
          case kClose:
            EXPECT_EQ(object.Close(), step.result);
            EXPECT_EQ(object.GetTheTable(), nullptr);
            break;
          case kUse: {
            // The driver through the object's table, on a session of its own.
            const OrvInterfaceTable* table = object.GetTheTable();
            // The break leaves only the switch, so the remaining steps still run and the objects
            // are still released in order.
            if (table == nullptr) {
              ADD_FAILURE() << "no table";
              break;
            }
            std::uint32_t session = 0, error = 0;
            // The name is an array of 32-bit characters ended by zero. Since it differs from
            // Scanvela, the count of device sessions below leaves these probes out.
            const std::uint32_t probe[] = {'p', 0};
            if (table->scanner->open(probe, 0, &session, &error) < 0) {
              ADD_FAILURE() << "the driver refused a session";
              break;
            }
            OrvDeviceInfo info{};
            EXPECT_GE(table->scanner->deviceInfo(session, &info, &error), 0);
            EXPECT_GE(table->scanner->close(session, &error), 0);
            break;
          }
          case kDestroy:
            objects[step.object].reset();
            break;
        }
      }
    }
    // No holder left: the record no longer names the device.
    EXPECT_EQ(ScannerAccess::DeviceRecord().deviceIdentifier[0], 0);
    // Read after the block has destroyed the objects, so a session still held at the last step, as
    // in the row that closes twice, counts as unlocked and closed too.
    EXPECT_EQ(count("SetProductID"), row.loads);
    EXPECT_EQ(count("scanner.open", "name=\"Scanvela\""), row.opens);
    EXPECT_EQ(count("scanner.lock"), row.locks);
    EXPECT_EQ(count("scanner.unlock"), row.unlocks);
    // Every session opened, the device's and the probes', was closed.
    EXPECT_EQ(count("scanner.close"), count("scanner.open"));
  }
}

// Uses the loader directly, without ScannerAccess. The missing entry point shows only as an absent
// journal line: the load, the connection and the interface table work as usual, until closing the
// connection makes GetInterfaces fail.
TEST_F(ScannerAccessTest, ADriverWithoutSetProductIDStillServes) {
  TScanMacZorla zorla;
  ASSERT_TRUE(zorla.InitZorla(0x0401, "OrvScanSimNoPid"));
  OrvInterfaceTable table{};
  ASSERT_TRUE(zorla.GetInterfaces(&table));
  EXPECT_NE(table.scanner, nullptr);
  EXPECT_TRUE(Journal("SetProductID").empty());
  EXPECT_EQ(Journal("OpenMacZorla").size(), 1u);
  zorla.CloseZorlaConnection();
  EXPECT_FALSE(zorla.GetInterfaces(&table));
  EXPECT_EQ(Journal("CloseMacZorla").size(), 1u);
}

TEST_F(ScannerAccessTest, OnlyPlainDriverNamesLoad) {
  struct Row {
    std::string name;
    const char* line;  // what InitZorla says
  };
  // The two messages mark two stages. Bad names are stopped before any lookup; well-formed names
  // with no bundle behind them get as far as the url. The length limit lies between 31 and 32
  // characters. Spaces, hyphens, underscores and inner dots pass, and a newline is printed as
  // \x0a, which keeps the message on one line.
  const Row rows[] = {
      {"", "driver bundle name \"\" NOT valid\n"},
      {".", "driver bundle name \".\" NOT valid\n"},
      {"..", "driver bundle name \"..\" NOT valid\n"},
      {"../LIB/OrvScanSim", "driver bundle name \"../LIB/OrvScanSim\" NOT valid\n"},
      {"/tmp/x", "driver bundle name \"/tmp/x\" NOT valid\n"},
      {std::string(32, 'a'), "driver bundle name \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\" NOT valid\n"},
      {"Orv\nScan", "driver bundle name \"Orv\\x0aScan\" NOT valid\n"},
      {"Orv$Scan", "driver bundle name \"Orv$Scan\" NOT valid\n"},
      {std::string(31, 'a'), "url NOT valid\n"},
      {"No Such-Driver_1.0", "url NOT valid\n"},
      {"OrvScanSim", ""},
  };
  for (const Row& row : rows) {
    TScanMacZorla zorla;
    // Capture covers InitZorla alone, so its output must match the row exactly. A successful load
    // prints nothing, which is why an empty line also stands for success below.
    testing::internal::CaptureStdout();
    const bool loaded = zorla.InitZorla(0x0401, row.name.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), row.line) << row.name;
    EXPECT_EQ(loaded, row.line[0] == '\0') << row.name;
  }
}

TEST_F(ScannerAccessTest, TheAllInOneFinderFillsTheDeviceRecord) {
  {
    // The default script has no all-in-one key, so the count is 0.
    CAiOZorlaDevice finder;
    DeviceID device{};
    EXPECT_EQ(finder.GetAiOZorlaDevice(&device), 0);
  }
  Script("<key>all-in-one</key>" + Dict({{"uri", "usb://Orv/AiO?serial=7"}, {"model", "AiO 7"}}));
  CAiOZorlaDevice finder;
  EXPECT_TRUE(finder.LoadAiODiscoveryModule());
  DeviceID device{};
  ASSERT_EQ(finder.GetAiOZorlaDevice(&device), 1);
  EXPECT_STREQ(device.deviceURI, "usb://Orv/AiO?serial=7");
  EXPECT_STREQ(device.modelName, "AiO 7");
  // Without the plug-in there is no device.
  orv_test::EnvironmentScope root("ORV_ROOT", fFolder.Path());
  CAiOZorlaDevice none;
  EXPECT_FALSE(none.LoadAiODiscoveryModule());
  // The device still holds the values filled in above, so only the count says whether a device was
  // found.
  EXPECT_EQ(none.GetAiOZorlaDevice(&device), 0);
}

TEST_F(ScannerAccessTest, WithoutTheConverterEveryCallAnswersNoConverter) {
  COrvImageConversion converter(0x54494646);  // 'TIFF'
  EXPECT_FALSE(converter.Loaded());
  const std::string target = fFolder.PathOf("out.tif");
  orv::cf::CFHolder<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
      nullptr, reinterpret_cast<const UInt8*>(target.c_str()), CFIndex(target.size()), false));
  // The same url serves as source and target, which is harmless because no conversion starts. The
  // next call passes a null source and gets the same code.
  EXPECT_EQ(converter.ConvertFileToFile(url.get(), url.get()), kNoConverterErr);
  EXPECT_EQ(converter.ConvertFileToSinglePDF(nullptr, url.get()), kNoConverterErr);
  EXPECT_EQ(converter.SetCompression(80), kNoConverterErr);
  // Neither call may leave an output file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
