// The simulated scanner: scripts and calls against the answers, device
// errors and journal lines they give; the access bundle and the all-in-one
// finder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/scanner-sim/SimBundle.h"
#include "tests/scanner-sim/SimImage.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace orv_scanner_sim {
namespace {

// Drives the simulated scanner through its bundles' entry points and checks three things for a
// call: its result, its device error and the journal line it leaves. A test writes a script, opens
// the interface table, opens a session and locks it, and then makes its calls; the script is
// written first because opening reads it. The driver bundle is shared by the tests, so an open
// table has to be closed before the next test begins. Single calls are kept in a table of cases,
// and behaviour that spans several calls, such as feeder pages, nested locks, events and image
// data, has tests of its own. The access bundle and the all-in-one finder are loaded separately at
// the end.
constexpr std::uint16_t kProduct = 1025;
const std::string kLib = std::string(ORV_SIM_SUPPORT) + "/Scanwise/LIB/";

DriverBundle& Driver() {
  // Loaded at the first call and kept for the whole run. The first call comes from a running test,
  // so kLib has been initialised by then.
  static DriverBundle driver(kLib + "OrvScanSim.bundle");
  return driver;
}

// The two parts are independent: a read can succeed with result 0 and still carry a device error,
// as at the end of a page.
struct Answer {
  std::int32_t result;
  std::uint32_t terr;
};

class ScannerSimTest : public ::testing::Test {
 public:
  ScannerSimTest() {
    fEnv.Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal"));
    // A script path left in the environment would otherwise reach a test that opens before it
    // writes a script of its own.
    fEnv.Unset("ORV_SCANNER_SIM_SCRIPT");
  }
  ~ScannerSimTest() override {
    // Covers tests that end early or do not close the table themselves. The members are still
    // alive in this body, so the journal's folder exists while the driver closes.
    if (fOpen) Driver().closeMacZorla();
  }

  // The text in top lands outside the product's dictionary, where keys such as connected and
  // all-in-one belong. Each call writes the same file again, and the next open picks it up.
  void Script(const std::string& product, const std::string& top = "") {
    fEnv.Set("ORV_SCANNER_SIM_SCRIPT",
             fFolder.Write("script.plist", ScriptText(product, kProduct, top)));
  }
  // OpenMacZorla on a fresh table for kProduct.
  std::int32_t OpenTable() {
    Driver().setProductID(kProduct);
    // Emptied first, so that no pointer from an earlier open can pass for an entry of this one.
    // Version and entry count are inputs and have to be set before the call.
    fTable = OrvInterfaceTable{};
    fTable.version = ORV_SCANNER_ABI_VERSION;
    fTable.entryCount = ORV_INTERFACE_ENTRY_COUNT;
    std::int32_t result = Driver().openMacZorla(&fTable);
    // Set on success alone, so a refused open is not followed by a close.
    fOpen = result == 0;
    return result;
  }
  void CloseTable() {
    Driver().closeMacZorla();
    // Keeps the destructor from closing a second time. The pointers in fTable stay as they were
    // and must not be used until the next OpenTable.
    fOpen = false;
  }
  // Needs an open table. Sessions are numbered from 1 in the order they are opened, which the
  // expected journal lines rely on.
  std::uint32_t Session() {
    std::vector<std::uint32_t> name = Wide("Scanvela");
    std::uint32_t session = 0, error = 0;
    EXPECT_EQ(fTable.scanner->open(name.data(), 0, &session, &error), 0);
    return session;
  }
  // The default wait appears in the journal as wait=30000, so changing it changes the expected
  // lines.
  Answer Lock(std::uint32_t session, std::uint32_t waitMs = 30000) {
    Answer a{};
    a.result = fTable.scanner->lock(session, 0, waitMs, &a.terr);
    return a;
  }
  Answer Unlock(std::uint32_t session) {
    Answer a{};
    a.result = fTable.scanner->unlock(session, &a.terr);
    return a;
  }
  // Reads the file anew at each call, so it shows the lines written up to that moment.
  std::vector<std::string> Journal() const { return JournalLines(fFolder.PathOf("journal")); }
  bool Journaled(const std::string& line) const {
    std::vector<std::string> lines = Journal();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::string JournalText() const {
    std::string text;
    for (const std::string& line : Journal()) text += line + "\n";
    return text;
  }

  // Declared ahead of fEnv, so the folder is destroyed after the scope that holds the variables
  // pointing into it.
  orv_test::TempFolder fFolder{"scanner-sim"};
  orv_test::EnvironmentScope fEnv;
  OrvInterfaceTable fTable{};
  bool fOpen = false;
};

// One call after a script: its answer and the journal line it leaves.
struct CallCase {
  const char* name;
  const char* product;  // inside of the product's <dict>
  // Makes the calls; answers the last one.
  std::function<Answer(ScannerSimTest&, const OrvInterfaceTable&, std::uint32_t session)> call;
  std::int32_t result;
  std::uint32_t terr;
  const char* line;  // the journal line of the last call
};

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.name; }

class ScannerSimCall : public ScannerSimTest, public ::testing::WithParamInterface<CallCase> {};

Answer DeviceInfo(const OrvInterfaceTable& t, std::uint32_t s) {
  Answer a{};
  OrvDeviceInfo info{};
  a.result = t.scanner->deviceInfo(s, &info, &a.terr);
  return a;
}

Answer LampState(const OrvInterfaceTable& t, std::uint32_t s) {
  Answer a{};
  std::uint32_t lit = 0;
  a.result = t.scanner->lampState(s, &lit, &a.terr);
  return a;
}

// The table must come from a script that lists the feeder; otherwise t.feeder is null.
Answer PaperPresent(const OrvInterfaceTable& t, std::uint32_t s, std::uint32_t* present) {
  Answer a{};
  a.result = t.feeder->paperPresent(s, present, &a.terr);
  return a;
}

Answer Read(const OrvInterfaceTable& t, std::uint32_t s, std::uint32_t wanted,
            std::uint32_t* delivered) {
  // The bytes are dropped on return. This helper serves tests that look at counts and errors, not
  // at the image.
  std::vector<std::uint8_t> buffer(wanted);
  Answer a{};
  a.result = t.scanner->read(s, buffer.data(), wanted, delivered, &a.terr);
  return a;
}

// A started flatbed scan of 30 x 3 lines at 300 dpi (30 x 3 pixels, 90
// bytes a line, 270 bytes).
void StartSmallScan(const OrvInterfaceTable& t, std::uint32_t s, std::uint16_t method = 0) {
  SCANNER_PARAMETERS p = ColorScan(30, 3, 300);
  p.ScanMethod = method;
  std::uint32_t error = 0;
  // An ASSERT that fails here leaves this helper, not the test that called it.
  ASSERT_EQ(t.scanner->lampOn(s, &error), 0);
  ASSERT_EQ(t.scanner->startScan(s, &p, &error), 0) << error;
  ASSERT_EQ(t.scanner->startTransfer(s, &error), 0);
}

// The lines are written out in full with literal numbers, so they pin both the journal's format
// and the values of the error constants named beside them.
const CallCase kCallCases[] = {
    {"LockedOperation", "",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) { return DeviceInfo(t, s); },
     0, 0, "scanner.deviceInfo s=1 lock=1 -> 0 terr=0"},
    {"UnlockedOperationIsJournaled", "",
     [](ScannerSimTest& f, const OrvInterfaceTable& t, std::uint32_t s) {
       // Giving up the lock does not stop the operation in the default script; the journal records
       // it with lock=0 and the word unlocked at the end.
       f.Unlock(s);
       return DeviceInfo(t, s);
     },
     0, 0, "scanner.deviceInfo s=1 lock=0 -> 0 terr=0 unlocked"},
    {"StrictLocksRefuseAnUnlockedOperation", "<key>strict-locks</key><true/>",
     [](ScannerSimTest& f, const OrvInterfaceTable& t, std::uint32_t s) {
       // The same calls as in the case before, with strict-locks turned on: the operation now
       // fails with error 4, and the line still ends in unlocked.
       f.Unlock(s);
       return DeviceInfo(t, s);
     },
     -1, TERR_SCANNER_NOT_LOCKED, "scanner.deviceInfo s=1 lock=0 -> -1 terr=4 unlocked"},
    {"CancelRunsWithoutALock", "<key>entries</key><dict><key>eventNotify</key><dict/></dict>",
     [](ScannerSimTest& f, const OrvInterfaceTable& t, std::uint32_t s) {
       // The line for cancel has lock=0 but no unlocked mark, which sets it apart from operations
       // that are expected to hold a lock.
       f.Unlock(s);
       Answer a{};
       a.result = t.eventNotify->cancel(s, 1, &a.terr);
       return a;
     },
     0, 0, "eventNotify.cancel s=1 lock=0 mode=1 -> 0 terr=0"},
    {"UnlockWithoutALock", "",
     [](ScannerSimTest& f, const OrvInterfaceTable&, std::uint32_t s) {
       // The first call gives back the lock taken by the test body, so the second finds none.
       f.Unlock(s);
       return f.Unlock(s);
     },
     -1, TERR_SCANNER_NOT_LOCKED, "scanner.unlock s=1 lock=0 -> -1 terr=4"},
    {"UnknownSession", "",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t) { return DeviceInfo(t, 7); },
     -1, TERR_INVALID_SESSION, "scanner.deviceInfo s=7 lock=0 -> -1 terr=1"},
    {"FaultAtTheSecondCall",
     "<key>faults</key><array><dict><key>operation</key><string>scanner.lampState</string>"
     "<key>call</key><integer>2</integer><key>terr</key><integer>12</integer></dict></array>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // Faults count the calls of one operation from 1, so this first call has to succeed before
       // the second one can fail.
       Answer first = LampState(t, s);
       EXPECT_EQ(first.result, 0);
       return LampState(t, s);
     },
     -1, TERR_SCANNER_COMMUNICATION_FAILED, "scanner.lampState s=1 lock=1 -> -1 terr=12"},
    {"FaultInAnOptionalEntry",
     "<key>entries</key><dict><key>properties</key><dict/></dict>"
     "<key>faults</key><array><dict><key>operation</key><string>properties.number</string>"
     "<key>call</key><integer>1</integer><key>terr</key><integer>9</integer></dict></array>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // The properties dictionary is empty, yet the answer is the fault's error 9 and not the 14
       // that an unknown text property gets below.
       std::vector<std::uint32_t> name = Wide(PROPSTR_ACTIVELAMP);
       Answer a{};
       std::int32_t value = 0;
       a.result = t.properties->number(s, name.data(), &value, &a.terr);
       return a;
     },
     -1, TERR_UNKNOWN, "properties.number s=1 lock=1 name=\"CurrentLampOn\" -> -1 terr=9"},
    {"FaultOnARead",
     "<key>faults</key><array><dict><key>operation</key><string>scanner.read</string>"
     "<key>call</key><integer>2</integer><key>terr</key><integer>100</integer></dict></array>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // The first read takes 90 of the 270 bytes. The second fails with nothing delivered,
       // although 180 bytes are left, and its line has no delivered field.
       StartSmallScan(t, s);
       std::uint32_t delivered = 0;
       Read(t, s, 90, &delivered);
       Answer a = Read(t, s, 90, &delivered);
       EXPECT_EQ(delivered, 0u);
       return a;
     },
     -1, TERR_ADF_JAMMED, "scanner.read s=1 lock=1 wanted=90 -> -1 terr=100"},
    {"ParametersAnswerTheScansShape", "",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // A partial pixel counts as a whole one: 301 * 100 / 300 is 100.33 and becomes 101, so a
       // line takes 101 * 3 * 2 = 606 bytes. The length divides evenly into 50 lines, and the left
       // offset of 3 changes neither figure.
       SCANNER_PARAMETERS p = ColorScan(301, 150, 100, 16);
       p.PixelLeft = 3;
       OrvScanInfo info{};
       Answer a{};
       a.result = t.scanner->setParameters(s, &p, &info, &a.terr);
       EXPECT_EQ(info.bytesPerLine, 6u * 101);  // 301/300 inch at 100 dpi: 101 pixels
       EXPECT_EQ(info.lines, 50u);
       return a;
     },
     0, 0,
     "scanner.setParameters s=1 lock=1 left=3 top=0 width=301 length=150 mode=1 options=0 "
     "bits=16 xres=100 yres=100 grey=0 method=0 -> 0 terr=0 bpl=606 lines=50"},
    {"ParametersOutsideTheBed", "",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // The left edge is 0, so the width alone takes the scan past the bed. 2551 units of 1/300
       // inch are one more than 8.5 inches.
       SCANNER_PARAMETERS p = ColorScan(2551, 150, 100);
       OrvScanInfo info{};
       Answer a{};
       a.result = t.scanner->setParameters(s, &p, &info, &a.terr);
       return a;
     },
     -1, TERR_INVALID_PARAMETER,
     "scanner.setParameters s=1 lock=1 left=0 top=0 width=2551 length=150 mode=1 options=0 "
     "bits=8 xres=100 yres=100 grey=0 method=0 -> -1 terr=2"},
    {"CalibrationNeedsALamp", "",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // No lampOn comes before this, and that is the condition under test.
       Answer a{};
       a.result = t.scanner->calibrate(s, &a.terr);
       return a;
     },
     -1, TERR_SCANNER_LAMP_OFF, "scanner.calibrate s=1 lock=1 -> -1 terr=6"},
    {"EndOfPageAfterTwoLines", "<key>end-of-page-after</key><integer>2</integer>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // The page stops after 2 of the 3 lines, at 180 bytes. The first read takes 150, and the
       // second gets the remaining 30 together with the end of the page, with a result of 0.
       StartSmallScan(t, s);
       std::uint32_t delivered = 0;
       Read(t, s, 150, &delivered);
       EXPECT_EQ(delivered, 150u);
       Answer a = Read(t, s, 150, &delivered);
       EXPECT_EQ(delivered, 30u);
       return a;
     },
     0, TERR_SCANNER_END_OF_PAGE, "scanner.read s=1 lock=1 wanted=150 -> 0 terr=15 delivered=30"},
    {"ReadEndingAtTheLastByte", "",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // Asking for exactly the 270 bytes of the page brings no end-of-page error. A reader that
       // needs to see the end has to ask for more than is left.
       StartSmallScan(t, s);
       std::uint32_t delivered = 0;
       return Read(t, s, 270, &delivered);
     },
     0, 0, "scanner.read s=1 lock=1 wanted=270 -> 0 terr=0 delivered=270"},
    {"ShortRead",
     "<key>short-reads</key><array><dict><key>call</key><integer>1</integer>"
     "<key>bytes</key><integer>7</integer></dict></array>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // A read may succeed with fewer bytes than wanted in the middle of a page, here 7 of 90, so
       // a caller has to go by delivered.
       StartSmallScan(t, s);
       std::uint32_t delivered = 0;
       return Read(t, s, 90, &delivered);
     },
     0, 0, "scanner.read s=1 lock=1 wanted=90 -> 0 terr=0 delivered=7"},
    {"TextPropertyAndItsCapacity",
     "<key>entries</key><dict><key>properties</key><dict><key>text</key><dict>"
     "<key>CCD Type</key><string>Sony</string></dict></dict></dict>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // The capacity counts 32-bit characters and includes the closing zero: "Sony" needs 5. With
       // 4 the call is refused and the buffer's first character is still 0, so no cut-off text is
       // handed out.
       std::vector<std::uint32_t> name = Wide(PROPSTR_CCDTYPE);
       std::uint32_t buffer[8] = {};
       Answer small{};
       small.result = t.properties->text(s, name.data(), buffer, 4, &small.terr);
       EXPECT_EQ(small.terr, static_cast<std::uint32_t>(TERR_INVALID_PARAMETER));
       EXPECT_EQ(buffer[0], 0u);
       Answer a{};
       a.result = t.properties->text(s, name.data(), buffer, 5, &a.terr);
       EXPECT_EQ(buffer[0], 'S');
       EXPECT_EQ(buffer[4], 0u);
       return a;
     },
     0, 0, "properties.text s=1 lock=1 name=\"CCD Type\" capacity=5 -> 0 terr=0 text=\"Sony\""},
    {"UnknownProperty", "<key>entries</key><dict><key>properties</key><dict/></dict>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       std::vector<std::uint32_t> name = Wide(PROPSTR_CCDTYPE);
       std::uint32_t buffer[8] = {};
       Answer a{};
       a.result = t.properties->text(s, name.data(), buffer, 8, &a.terr);
       return a;
     },
     -1, TERR_INVALID_PROPERTY,
     "properties.text s=1 lock=1 name=\"CCD Type\" capacity=8 -> -1 terr=14"},
    {"DeviceMemoryReadsWhatWasWritten",
     "<key>entries</key><dict><key>nvramWrapper</key><dict/></dict>",
     [](ScannerSimTest&, const OrvInterfaceTable& t, std::uint32_t s) {
       // A value that has not been written reads as all ones. The journal prints values in
       // decimal, so 0x07D80A03 appears as 131598851.
       std::uint32_t error = 0, value = 0;
       EXPECT_EQ(t.nvramWrapper->readValue(s, T_NVRAM_SCAN_COUNT, &value, &error), 0);
       EXPECT_EQ(value, 0xFFFFFFFFu);
       EXPECT_EQ(t.nvramWrapper->writeValue(s, T_NVRAM_BORN_ON_DATE, 0x07D80A03, &error), 0);
       Answer a{};
       a.result = t.nvramWrapper->readValue(s, T_NVRAM_BORN_ON_DATE, &value, &a.terr);
       return a;
     },
     0, 0, "nvramWrapper.readValue s=1 lock=1 id=8 -> 0 terr=0 value=131598851"},
};

TEST_P(ScannerSimCall, AnswersAndJournals) {
  const CallCase& c = GetParam();
  // Must come before OpenTable, since the entries, faults and lock rules take effect through the
  // script read there.
  Script(c.product);
  ASSERT_EQ(OpenTable(), 0);
  const std::uint32_t session = Session();
  ASSERT_EQ(Lock(session).result, 0);
  Answer a = c.call(*this, fTable, session);
  EXPECT_EQ(a.result, c.result);
  EXPECT_EQ(a.terr, c.terr);
  // Checked while the table is still open; the fixture's destructor closes it afterwards.
  EXPECT_TRUE(Journaled(c.line)) << "expected: " << c.line << "\njournal:\n" << JournalText();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScannerSimCall, ::testing::ValuesIn(kCallCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The optional entries of a table, by their field names.
std::vector<std::pair<const char*, const void*>> Slots(const OrvInterfaceTable& t) {
  // The names serve as script keys in the test below as well, so they must match the keys the
  // script accepts. The pointers are turned into const void* because each entry has a type of its
  // own. The scanner entry is left out, as it is there even with an empty script.
  return {
      {"feeder", t.feeder},
      {"adapter", t.adapter},
      {"adapterLamp", t.adapterLamp},
      {"nvramBlock", t.nvramBlock},
      {"nvramWrapper", t.nvramWrapper},
      {"frontPanel", t.frontPanel},
      {"lampTimeout", t.lampTimeout},
      {"colorMatrix", t.colorMatrix},
      {"properties", t.properties},
      {"convolution", t.convolution},
      {"dither", t.dither},
      {"compression", t.compression},
      {"duplex", t.duplex},
      {"feederDetail", t.feederDetail},
      {"network", t.network},
      {"deviceProfile", t.deviceProfile},
      {"templates", t.templates},
      {"resCCD", t.resCCD},
      {"eventNotify", t.eventNotify},
      {"templateSelect", t.templateSelect},
      {"resolution", t.resolution},
  };
}

// Keeps the order of Slots, so two results can be compared as they are.
std::vector<std::string> PresentEntries(const OrvInterfaceTable& t) {
  std::vector<std::string> present;
  for (const auto& [name, slot] : Slots(t)) {
    if (slot != nullptr) present.push_back(name);
  }
  return present;
}

// Each optional entry is in the table exactly when the script lists it.
TEST_F(ScannerSimTest, AnOptionalEntryIsPresentExactlyWhenListed) {
  Script("");
  ASSERT_EQ(OpenTable(), 0);
  EXPECT_NE(fTable.scanner, nullptr);
  EXPECT_TRUE(PresentEntries(fTable).empty());
  CloseTable();
  // The empty table is there for its names alone; its null pointers are not used. The table is
  // closed in each round so that the next script gets a fresh open.
  for (const auto& [entry, slot] : Slots(OrvInterfaceTable{})) {
    Script(std::string("<key>entries</key><dict><key>") + entry + "</key><dict/></dict>");
    ASSERT_EQ(OpenTable(), 0) << entry;
    EXPECT_EQ(PresentEntries(fTable), std::vector<std::string>{entry});
    CloseTable();
  }
}

TEST_F(ScannerSimTest, AnotherMajorVersionGetsNoEntries) {
  Script("<key>entries</key><dict><key>feeder</key><dict/></dict>");
  // OpenTable would fill in the right version, so the call is made by hand. The open is meant to
  // fail, and fOpen stays false.
  Driver().setProductID(kProduct);
  OrvInterfaceTable table{};
  std::memset(&table, 0xAB, sizeof table);  // the bundle must clear every entry
  // The major version sits in the upper 16 bits. The journal line below shows 0x00020000, the
  // number after major version 1.
  table.version = (ORV_SCANNER_ABI_MAJOR + 1) << 16;
  table.entryCount = ORV_INTERFACE_ENTRY_COUNT;
  EXPECT_LT(Driver().openMacZorla(&table), 0);
  EXPECT_EQ(table.scanner, nullptr);
  EXPECT_EQ(table.feeder, nullptr);
  // A slot in the reserved array, to show that clearing goes beyond the named entries.
  EXPECT_EQ(table.reserved34[25], nullptr);
  EXPECT_TRUE(Journaled("OpenMacZorla version=0x00020000 entries=60 -> -2"));
}

TEST_F(ScannerSimTest, AnUnknownScriptKeyFailsTheOpen) {
  Script(
      "<key>entries</key><dict><key>feeder</key><dict><key>sheets</key><integer>3</integer>"
      "</dict></dict>");
  ::testing::internal::CaptureStderr();
  // The interface answers with a number alone, so the reason is looked for on standard error,
  // which has to be captured before the open.
  EXPECT_LT(OpenTable(), 0);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("unknown key \"sheets\" in products/1025/entries/feeder"),
            std::string::npos)
      << message;
  EXPECT_EQ(fTable.scanner, nullptr);
}

TEST_F(ScannerSimTest, FeederPagesRunOutThenTheFeederIsEmpty) {
  Script(
      "<key>entries</key><dict><key>feeder</key><dict><key>pages</key><integer>2</integer>"
      "</dict></dict><key>end-of-page-after</key><integer>2</integer>");
  ASSERT_EQ(OpenTable(), 0);
  const std::uint32_t s = Session();
  ASSERT_EQ(Lock(s).result, 0);
  // paperPresent does not use up a page: it still answers 1 before the second scan, and what
  // empties the feeder is the two scans.
  for (int page = 0; page < 2; ++page) {
    std::uint32_t present = 0, delivered = 0;
    EXPECT_EQ(PaperPresent(fTable, s, &present).result, 0);
    EXPECT_EQ(present, 1u) << page;
    StartSmallScan(fTable, s, T_METHOD_ADF);
    // 270 bytes are asked for and the page ends after two lines, so 180 arrive. A feeder scan ends
    // with the feeder's own end-of-page error, not the one a flatbed scan gives.
    Answer end = Read(fTable, s, 270, &delivered);
    EXPECT_EQ(end.result, 0);
    EXPECT_EQ(end.terr, static_cast<std::uint32_t>(TERR_ADF_END_OF_PAGE));
    EXPECT_EQ(delivered, 180u);
    std::uint32_t error = 0;
    EXPECT_EQ(fTable.scanner->endScan(s, &error), 0);
  }
  // Starts at 1 so that a call which writes nothing cannot pass for an empty feeder.
  std::uint32_t present = 1;
  EXPECT_EQ(PaperPresent(fTable, s, &present).result, 0);
  EXPECT_EQ(present, 0u);
  SCANNER_PARAMETERS p = ColorScan(30, 3, 300);
  p.ScanMethod = T_METHOD_ADF;
  std::uint32_t error = 0;
  // With both pages taken, the scan is refused at its start and not at the first read.
  EXPECT_EQ(fTable.scanner->startScan(s, &p, &error), -1);
  EXPECT_EQ(error, static_cast<std::uint32_t>(TERR_ADF_EMPTY));
  EXPECT_TRUE(Journaled("feeder.paperPresent s=1 lock=1 -> 0 terr=0 present=0"));
}

// An empty feeder with a reload file: nothing present until the file is
// written; then its number of pages, the file gone, and empty again once
// they are taken.
TEST_F(ScannerSimTest, AReloadFileLoadsTheEmptyFeeder) {
  const std::string reload = fFolder.PathOf("reload");
  Script(
      "<key>entries</key><dict><key>feeder</key><dict><key>pages</key><integer>0</integer>"
      "<key>reload</key><string>" +
      reload + "</string></dict></dict><key>end-of-page-after</key><integer>2</integer>");
  ASSERT_EQ(OpenTable(), 0);
  const std::uint32_t s = Session();
  ASSERT_EQ(Lock(s).result, 0);
  std::uint32_t present = 1;
  EXPECT_EQ(PaperPresent(fTable, s, &present).result, 0);
  EXPECT_EQ(present, 0u);
  // Written after the table was opened and found empty once, so the feeder has to look for the
  // file while it is in use.
  fFolder.Write("reload", "2\n");
  for (int page = 0; page < 2; ++page) {
    std::uint32_t delivered = 0;
    EXPECT_EQ(PaperPresent(fTable, s, &present).result, 0);
    EXPECT_EQ(present, 1u) << page;
    // The file is gone after the first question about paper, so its two pages are loaded once and
    // not again for the second page.
    EXPECT_FALSE(std::filesystem::exists(reload)) << page;
    StartSmallScan(fTable, s, T_METHOD_ADF);
    EXPECT_EQ(Read(fTable, s, 270, &delivered).terr,
              static_cast<std::uint32_t>(TERR_ADF_END_OF_PAGE));
    std::uint32_t error = 0;
    EXPECT_EQ(fTable.scanner->endScan(s, &error), 0);
  }
  EXPECT_EQ(PaperPresent(fTable, s, &present).result, 0);
  EXPECT_EQ(present, 0u);
}

TEST_F(ScannerSimTest, TwoSessionsHoldNestedLocks) {
  Script("");
  ASSERT_EQ(OpenTable(), 0);
  // The two are opened in this order, which gives them the numbers 1 and 2 used in the lines
  // below.
  const std::uint32_t first = Session(), second = Session();
  EXPECT_EQ(Lock(first).result, 0);
  EXPECT_EQ(Lock(first).result, 0);
  // Succeeds although the first session holds two locks, because sessions are not exclusive by
  // default. The wait is journaled as the unsigned number 4294967295.
  EXPECT_EQ(Lock(second, 0xFFFFFFFF).result, 0);
  EXPECT_EQ(Unlock(first).result, 0);
  std::uint32_t error = 0;
  // Closing is accepted with the lock still held, and the final line then reports the session with
  // lock=1 and closed. The first session ends at 2 - 1 = 1.
  EXPECT_EQ(fTable.scanner->close(second, &error), 0);
  CloseTable();
  const std::vector<std::string> expected = {
      "scanner.open s=1 lock=0 name=\"Scanvela\" kind=0 -> 0 terr=0",
      "scanner.open s=2 lock=0 name=\"Scanvela\" kind=0 -> 0 terr=0",
      "scanner.lock s=1 lock=1 flags=0 wait=30000 -> 0 terr=0",
      "scanner.lock s=1 lock=2 flags=0 wait=30000 -> 0 terr=0",
      "scanner.lock s=2 lock=1 flags=0 wait=4294967295 -> 0 terr=0",
      "scanner.unlock s=1 lock=1 -> 0 terr=0",
      "scanner.close s=2 lock=1 -> 0 terr=0",
      "CloseMacZorla -> 0",
      "final s=1 lock=1",
      "final s=2 lock=1 closed",
  };
  std::vector<std::string> lines = Journal();
  ASSERT_GE(lines.size(), 2u);
  // The two lines ahead of the first scanner.open are not compared. The size check before this
  // keeps begin() + 2 inside the vector.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), expected) << JournalText();
}

TEST_F(ScannerSimTest, ExclusiveSessionsMakeASecondLockFail) {
  Script("<key>exclusive-sessions</key><true/>");
  ASSERT_EQ(OpenTable(), 0);
  const std::uint32_t first = Session(), second = Session();
  EXPECT_EQ(Lock(first).result, 0);
  // The short wait of 20 ms lets the refusal come quickly. Once the first session unlocks, the
  // same request succeeds, so a refused lock leaves nothing behind.
  Answer refused = Lock(second, 20);
  EXPECT_EQ(refused.result, -1);
  EXPECT_EQ(refused.terr, static_cast<std::uint32_t>(TERR_SCANNER_LOCK_FAILED));
  EXPECT_EQ(Unlock(first).result, 0);
  EXPECT_EQ(Lock(second, 20).result, 0);
}

// Events fired during a read reach the subscribed sink, and none after the
// sink is unsubscribed.
TEST_F(ScannerSimTest, EventsFireDuringReadsUntilUnsubscribed) {
  Script(
      "<key>entries</key><dict><key>eventNotify</key><dict/></dict>"
      "<key>events</key><array>"
      "<dict><key>read</key><integer>1</integer><key>event</key><integer>2</integer>"
      "<key>value</key><integer>40</integer></dict>"
      "<dict><key>read</key><integer>2</integer><key>event</key><integer>8</integer></dict>"
      "</array>");
  ASSERT_EQ(OpenTable(), 0);
  const std::uint32_t s = Session();
  ASSERT_EQ(Lock(s).result, 0);
  std::vector<std::vector<std::uint32_t>> seen;
  // A lambda without captures is needed to become a plain function pointer, so the vector travels
  // through the context pointer. Both the vector and the sink have to live as long as the
  // subscription.
  OrvEventSink sink{&seen,
                    [](void* context, std::uint32_t session, std::uint32_t event,
                       std::uint32_t value, std::uint32_t) -> std::int32_t {
                      static_cast<decltype(seen)*>(context)->push_back({session, event, value});
                      return 0;
                    }};
  std::uint32_t error = 0, delivered = 0;
  ASSERT_EQ(fTable.eventNotify->subscribe(s, &sink, 0x7E, &error), 0);
  StartSmallScan(fTable, s);
  Read(fTable, s, 90, &delivered);
  // Comes between the two reads, so the event of the second read finds no sink. It is still
  // journaled, with delivered=0, and with value=0 because the script names no value.
  ASSERT_EQ(fTable.eventNotify->unsubscribe(s, 0x7E, &error), 0);
  Read(fTable, s, 90, &delivered);
  EXPECT_EQ(seen, (std::vector<std::vector<std::uint32_t>>{{s, 2, 40}}));
  EXPECT_TRUE(Journaled("event s=1 event=2 value=40 delivered=1"));
  EXPECT_TRUE(Journaled("event s=1 event=8 value=0 delivered=0"));
}

// The delivered data, against the image formulas written out here.
TEST_F(ScannerSimTest, DeliversTheImageThroughTheTablesSent) {
  Script("<key>image</key><dict><key>kind</key><string>coordinates</string></dict>");
  ASSERT_EQ(OpenTable(), 0);
  const std::uint32_t s = Session();
  ASSERT_EQ(Lock(s).result, 0);
  std::uint32_t error = 0, delivered = 0;
  ASSERT_EQ(fTable.scanner->lampOn(s, &error), 0);
  // 16-bit colour at 600 dpi from bed pixel (1200, 300): 4 x 2 pixels.
  SCANNER_PARAMETERS p = ColorScan(2, 1, 600, 16);
  p.PixelLeft = 600;
  p.PixelTop = 150;
  ASSERT_EQ(fTable.scanner->startScan(s, &p, &error), 0);
  ASSERT_EQ(fTable.scanner->startTransfer(s, &error), 0);
  std::vector<std::uint8_t> data(48);
  ASSERT_EQ(fTable.scanner->read(s, data.data(), 48, &delivered, &error), 0);
  for (std::uint32_t row = 0; row < 2; ++row) {
    for (std::uint32_t column = 0; column < 4; ++column) {
      // A pixel takes 6 bytes, three samples of two bytes, and a row of four pixels takes 24.
      const std::uint8_t* px = data.data() + row * 24 + column * 6;
      const std::uint32_t x = 1200 + column, y = 300 + row;
      EXPECT_EQ(px[0] | px[1] << 8, x);
      EXPECT_EQ(px[2] | px[3] << 8, y);
      EXPECT_EQ(px[4] | px[5] << 8, x + y);
    }
  }
  // Grey from the green channel at 8 bits through an inverting table: 255 - y.
  std::uint8_t invert[256], identity[256];
  for (int i = 0; i < 256; ++i) invert[i] = static_cast<std::uint8_t>(255 - i), identity[i] = i;
  // The inverting table is sent for green alone. A grey scan taken from another channel would pass
  // through an identity table and miss the values below.
  ASSERT_EQ(fTable.scanner->gamma(s, 256, identity, invert, identity, &error), 0);
  p.ScanMode = T_GREYSCALE;
  p.BitsPerChannel = 8;
  p.GreyChannel = T_GREY_GREEN;
  ASSERT_EQ(fTable.scanner->startScan(s, &p, &error), 0);
  ASSERT_EQ(fTable.scanner->startTransfer(s, &error), 0);
  ASSERT_EQ(fTable.scanner->read(s, data.data(), 8, &delivered, &error), 0);
  // 300 % 256 is 44, so the first row gives 211. A row is now 4 bytes, which puts the second row
  // at index 4, with 210.
  EXPECT_EQ(data[0], 255 - 300 % 256);
  EXPECT_EQ(data[4], 255 - 301 % 256);
  // 16 bits through the 256 entries: read between them, so the identity
  // table keeps every sample and the inverting one gives 65535 - y.
  p.BitsPerChannel = 16;
  ASSERT_EQ(fTable.scanner->startScan(s, &p, &error), 0);
  ASSERT_EQ(fTable.scanner->startTransfer(s, &error), 0);
  ASSERT_EQ(fTable.scanner->read(s, data.data(), 16, &delivered, &error), 0);
  // The low byte comes first, and at two bytes a pixel the second row starts at byte 8. The
  // expected values are 65235 and 65234.
  EXPECT_EQ(data[0] | data[1] << 8, 65535 - 300);
  EXPECT_EQ(data[8] | data[9] << 8, 65535 - 301);
  p.ScanMode = T_COLOR;
  ASSERT_EQ(fTable.scanner->startScan(s, &p, &error), 0);
  ASSERT_EQ(fTable.scanner->startTransfer(s, &error), 0);
  ASSERT_EQ(fTable.scanner->read(s, data.data(), 48, &delivered, &error), 0);
  // Red and blue still go through identity tables, so they come back as x = 1200 and x + y = 1500.
  EXPECT_EQ(data[0] | data[1] << 8, 1200);
  EXPECT_EQ(data[4] | data[5] << 8, 1500);
  // A table of the wrong size is refused.
  EXPECT_EQ(fTable.scanner->gamma(s, 512, identity, invert, identity, &error), -1);
  EXPECT_EQ(error, static_cast<std::uint32_t>(TERR_INVALID_PARAMETER));
}

TEST_F(ScannerSimTest, BlackAndWhiteIsMostSignificantBitFirstWithOneWhite) {
  Script("<key>image</key><dict><key>kind</key><string>ramp</string></dict>");
  ASSERT_EQ(OpenTable(), 0);
  const std::uint32_t s = Session();
  ASSERT_EQ(Lock(s).result, 0);
  std::uint32_t error = 0, delivered = 0;
  ASSERT_EQ(fTable.scanner->lampOn(s, &error), 0);
  // 256 pixels of the red ramp at 300 dpi from column 120: white from 128.
  SCANNER_PARAMETERS p = ColorScan(256, 1, 300, 1);
  p.ScanMode = T_BW;
  p.GreyChannel = T_GREY_RED;
  // Starting at column 120 places both changes on byte edges: white begins 8 pixels in, at byte 1,
  // and the ramp wraps to 0 after 136 pixels, at byte 17. The 256 pixels fill 32 bytes.
  p.PixelLeft = 120;
  ASSERT_EQ(fTable.scanner->startScan(s, &p, &error), 0) << error;
  ASSERT_EQ(fTable.scanner->startTransfer(s, &error), 0);
  std::uint8_t data[32];
  ASSERT_EQ(fTable.scanner->read(s, data, 32, &delivered, &error), 0);
  EXPECT_EQ(data[0], 0x00);   // x 120..127
  EXPECT_EQ(data[1], 0xFF);   // x 128..135
  EXPECT_EQ(data[16], 0xFF);  // x 248..255
  EXPECT_EQ(data[17], 0x00);  // x 256..263 wrap to 0..7
}

TEST_F(ScannerSimTest, TheAccessBundleAnswersTheConnectedIds) {
  // The list of connected ids stands at the top of the script, outside any product, and names 1041
  // but not the product the script describes.
  Script("", "<key>connected</key><array><integer>1041</integer></array>");
  LoadedBundle access(kLib + "orvAccess.bundle");
  // The function is looked up by name, so the pointer is checked before it is called.
  auto find = access.Get<orvUSBFindScannerProc>("orvUSBFindScanner");
  ASSERT_NE(find, nullptr);
  EXPECT_NE(find(1041), 0);
  EXPECT_EQ(find(1025), 0);
  EXPECT_TRUE(Journaled("orvUSBFindScanner pid=1041 -> 1"));
}

TEST_F(ScannerSimTest, TheFinderFillsTheDeviceFromTheScript) {
  LoadedBundle finder(std::string(ORV_SIM_SUPPORT) + "/Plugins/devicefinder.bundle");
  auto get = finder.Get<GetAiOZorlaDeviceProc>("GetAiOZorlaDevice");
  ASSERT_NE(get, nullptr);
  DeviceID device{};
  Script("");
  // Without an all-in-one entry in the script no device is reported.
  EXPECT_EQ(get(&device), 0);
  Script("",
         "<key>all-in-one</key><dict><key>uri</key><string>usb://Orv/MF1001?serial=7</string>"
         "<key>model</key><string>mf1001</string></dict>");
  // The same loaded bundle now answers from the new script, so the script is read at the call and
  // not kept from the first one.
  EXPECT_EQ(get(&device), 1);
  EXPECT_STREQ(device.deviceURI, "usb://Orv/MF1001?serial=7");
  EXPECT_STREQ(device.modelName, "mf1001");
}

}  // namespace
}  // namespace orv_scanner_sim
