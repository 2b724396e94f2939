// A scan through the driver object on the simulated scanner: the first
// init's checks and holds, the parameters the device receives, warm-up,
// calibration, compression and feed modes before the start, reading
// through the read-ahead reader, cancelling and the scan's end.
#include <gtest/gtest.h>

#include "scanner/device/tests/TestKembra.h"

namespace {

using namespace orv_scandevice_test;

// The braces set all fields to zero first, so whatever a test does not name is off, and a flatbed
// scan is simply Props().
_SCAN_PROPS_4 Props(bool adapter = false, bool feeder = false) {
  _SCAN_PROPS_4 p{};
  p.useXPA = adapter;
  p.useADF = feeder;
  return p;
}

// Uses the driver fixture unchanged. The tests follow a scan's order: Product(), Open(), Prepare()
// up to the parameters, finalScanInit() to start, scan2() to read, scanTerm() to end and
// closeDriver(). Some stop after an earlier step to look at the driver's fields.
class KembraScanTest : public DriverFixture {};

// Each request asks for something its device cannot do. The refusal has to come from the device
// records already read, so no lock is taken and fScanPropsValid stays 0.
TEST_F(KembraScanTest, FirstInitRefusesWhatTheDeviceCannotDoBeforeLocking) {
  const std::string templates =
      Key("adapter", "<dict/>") +
      Key("templates", Dict(Key("templates", "<array><dict/><dict/></array>")));
  struct Row {
    const char* what;
    std::string product;
    _SCAN_PROPS_4 props;
  };
  // Takes the record by value, changes the copy and returns it, so a row can be written as one
  // expression.
  auto with = [](_SCAN_PROPS_4 p, auto change) {
    change(p);
    return p;
  };
  // The limits are set one step past what is allowed. Two templates are listed and number 2 is
  // asked for, and in "duplex not switchable" the duplex unit exists but its flags are 0.
  const Row rows[] = {
      {"adapter without one", "", Props(true)},
      {"adapter and feeder", Entries(Key("adapter", "<dict/>") + Key("feeder", "<dict/>")),
       Props(true, true)},
      {"duplex without the feeder", Entries(Key("feeder", "<dict/>")),
       with(Props(), [](auto& p) { p.duplex = 1; })},
      {"duplex not switchable",
       Entries(Key("feeder", Info(Key("duplexFlags", Int(1)))) +
               Key("duplex", Info(Key("controlPresent", Int(1)) + Key("duplexFlags", Int(0))))),
       with(Props(false, true), [](auto& p) { p.duplex = 1; })},
      {"a template without the adapter", Entries(templates),
       with(Props(), [](auto& p) { p.XPATemplate = 1; })},
      {"a template past the count", Entries(templates),
       with(Props(true), [](auto& p) { p.XPATemplate = 2; })},
      {"scroll-fed without the feeder",
       Key("device-info", Dict(Key("scannerType", Int(1)))) + Entries(Key("feeder", "<dict/>")),
       Props()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(row.product);
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    // Opening locks the device as well, so the journal is marked after Open(). Only locks taken by
    // the init itself would show up below.
    Mark();
    // The init takes a pointer it may write through, and the table is const, so each row works on
    // a copy.
    _SCAN_PROPS_4 p = row.props;
    EXPECT_EQ(Driver().firstScanInit4(&p), std::int32_t(0x80000003));
    EXPECT_TRUE(Calls("scanner.lock").empty());
    EXPECT_EQ(Driver().fScanPropsValid, 0);
    Driver().closeDriver();
  }
  // The oldest record: duplex is not in it, the rest as the newest.
  Product(Entries(Key("feeder", "<dict/>")));
  fDriver.reset();
  ASSERT_EQ(Open(), 0);
  _SCAN_PROPS_2 old{};
  old.duplex = 1;
  // Duplex without the feeder again, this time through _SCAN_PROPS_2, with the same answer as from
  // the newer record.
  EXPECT_EQ(Driver().firstScanInit2(&old), std::int32_t(0x80000003));
}

// Lock levels add up: one for the scan, one more for a feeder stack and one more for a network
// reservation. A failed init has to return to 0 whichever step failed.
TEST_F(KembraScanTest, FirstInitHoldsTheScansLockAndPreparesTheFeeder) {
  struct Row {
    const char* what;
    std::string product;
    _SCAN_PROPS_4 props;
    IKembra::Result result;
    int depth;  // after first init
    // What XPATemplate holds after the init, since the driver writes the number it chose back into
    // the caller's record.
    std::uint16_t templateNumber;
  };
  const std::string templates =
      Key("adapter", "<dict/>") + Key("templateSelect", "<dict/>") +
      Key("templates", Dict(Key("templates", "<array>" + Dict(Key("templateType", Int(4))) +
                                                 Dict(Key("templateType", Int(7))) + "</array>")));
  // Leaves XPATemplate at 0 and gives only the type, so the init has to find the number. The list
  // holds types 4 and 7; type 7 is the second entry and gives number 1.
  auto typed = [](std::uint16_t type) {
    _SCAN_PROPS_4 p = Props(true);
    p.XPATemplateType = type;
    return p;
  };
  const Row rows[] = {
      {"flatbed", "", Props(), 0, 1, 0},
      {"template 0 becomes 1", Entries(templates), typed(7), 0, 1, 1},
      {"a feeder stack", Entries(Key("feeder", "<dict/>")), Props(false, true), 0, 2, 0},
      {"an empty feeder", Entries(Key("feeder", Dict(Key("pages", Int(0))))), Props(false, true),
       std::int32_t(0x8004000F), 0, 0},
      {"an empty scroll feeder",
       Key("device-info", Dict(Key("scannerType", Int(1)))) +
           Entries(Key("feeder", Dict(Key("pages", Int(0))))),
       Props(false, true), std::int32_t(0x80040012), 0, 0},
      {"network free", Entries(Key("network", Dict(Key("state", Int(3))))), Props(), 0, 2, 0},
      {"network taken", Entries(Key("network", Dict(Key("state", Int(1))))), Props(),
       std::int32_t(0x80040007), 0, 0},
      {"network unknown", Entries(Key("network", Dict(Key("state", Int(9))))), Props(),
       std::int32_t(0x80040007), 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(row.product);
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    Mark();
    _SCAN_PROPS_4 p = row.props;
    EXPECT_EQ(Driver().firstScanInit4(&p), row.result);
    EXPECT_EQ(DepthNow(), row.depth);
    // The scan's lock is held exactly when the init succeeded.
    EXPECT_EQ(Driver().fScannerLocked, row.result == 0 ? 1 : 0);
    EXPECT_EQ(p.XPATemplate, row.templateNumber);
    if (row.result == 0 && row.props.useADF != 0) {
      EXPECT_EQ(Driver().fADFPageLength, 110 * 30);
      EXPECT_EQ(Driver().fADFStackActive, 1);
    }
    if (row.templateNumber != 0) {
      // Checked with ASSERT first, because the next line reads the first element.
      ASSERT_EQ(Calls("templateSelect.select").size(), 1u);
      EXPECT_NE(Calls("templateSelect.select")[0].find("index=1"), std::string::npos);
    }
    // Ending the scan answers 0 even after an init that failed, so a caller can call it without
    // tracking how far the scan got.
    EXPECT_EQ(Driver().scanTerm(), 0);
    // What the scan's end leaves: a feeder stack with paper left, else
    // nothing (a reservation of a connection that is not the network's
    // ends with the scan).
    EXPECT_EQ(DepthNow(), row.result == 0 && row.props.useADF != 0 ? 1 : 0);
    Driver().closeDriver();
    EXPECT_EQ(FinalDepth(), 0);
  }
}

// Prepare() runs the scan up to setParameters, and the row's text is searched in that journal
// line. Only the first row spells out the position and size; the others start at the mode.
TEST_F(KembraScanTest, TheParametersTheDeviceReceives) {
  struct Row {
    const char* what;
    std::string product;
    _SCAN_PROPS_4 props;
    _IMAGE_TYPE type;
    const char* sent;  // the setParameters line's arguments
  };
  // Photo negatives on the adapter. The caller asks for 8 bits, yet the device is sent 16 bits and
  // method 3.
  _SCAN_PROPS_4 negatives = Props(true);
  negatives.photoNegative = 1;
  _SCAN_PROPS_4 preview = Props();
  preview.lowResPreview = 1;
  // The sent mode depends on the source as well as on the type. Grey at 8 bits goes out as mode 1
  // from the flatbed but as mode 2 from a feeder that lists 8 among its grey depths.
  const Row rows[] = {
      {"colour",
       "",
       Props(),
       {kColorChannelRGB, 8, 0},
       "left=0 top=0 width=300 length=300 mode=1 options=0 bits=8 xres=100 yres=100 grey=0 "
       "method=0"},
      {"grey on the flatbed becomes colour",
       "",
       Props(),
       {kColorChannelGrey, 8, 0},
       "mode=1 options=0 bits=8 xres=100 yres=100 grey=0 method=0"},
      {"dithered black and white",
       Key("device-info", Dict(Key("flags2", Int(8)))),
       Props(),
       {kColorChannelGrey, 1, 128},
       "mode=4 options=8 bits=1 xres=100 yres=100 grey=8 method=0"},
      {"a preview",
       "",
       preview,
       {kColorChannelRGB, 16, 0},
       "mode=1 options=1 bits=16 xres=100 yres=100 grey=0 method=0"},
      {"feeder grey",
       Entries(Key("feeder", Info(Key("greyDepths", "<array>" + Int(8) + "</array>")))),
       Props(false, true),
       {kColorChannelGrey, 8, 0},
       "mode=2 options=0 bits=8 xres=100 yres=100 grey=8 method=1"},
      {"adapter negatives",
       Entries(Key("adapter", "<dict/>")),
       negatives,
       {kColorChannelRGB, 8, 0},
       "mode=1 options=0 bits=16 xres=100 yres=100 grey=0 method=3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(row.product);
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    Mark();
    ASSERT_EQ(Prepare(row.props, row.type), 0);
    const auto sent = Calls("scanner.setParameters");
    // One scan sends its parameters once. A second call would mean that the device was set up
    // twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find(row.sent), std::string::npos) << sent[0];
    Driver().scanTerm();
    Driver().closeDriver();
  }
}

// A local connection uses six colours for the final scan only, a network connection for the
// preview only. A source that is not capable falls back to T_COLOR without an error.
TEST_F(KembraScanTest, SixColourIsAskedOnlyOfACapableSource) {
  struct Row {
    const char* what;
    std::uint16_t kind;
    bool preview;
    bool capable;
    std::uint32_t mode;
  };
  const Row rows[] = {
      {"final scan", 6, false, true, T_COLOR_T5R},
      {"not capable", 6, false, false, T_COLOR},
      {"a local preview", 6, true, true, T_COLOR},
      {"a network preview", CKembra::kConnectionNetwork, true, true, T_COLOR_T5R},
      {"a network final scan", CKembra::kConnectionNetwork, false, true, T_COLOR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // 15 and 7 differ only in the bit worth 8, so that bit alone decides whether the flatbed
    // counts as capable.
    Product(Key("device-info", Dict(Key("flags", Int(row.capable ? 15 : 7)))));
    fDriver.reset();
    ASSERT_EQ(Open(row.kind), 0);
    _SCAN_PROPS_4 p = Props();
    p.use6Color = 1;
    p.lowResPreview = row.preview;
    ASSERT_EQ(Geometry(p), 0);
    // Called directly after Geometry(), so the mode can be read from fScanParams without starting
    // a scan.
    ASSERT_EQ(Driver().setupScanParam(), 0);
    EXPECT_EQ(Driver().fScanParams.ScanMode, row.mode);
    Driver().scanTerm();
    Driver().closeDriver();
  }
}

TEST_F(KembraScanTest, TheLampWarmsUpOnceAndCalibrationFollowsEachLighting) {
  struct Row {
    std::uint32_t warmUp;
    // Bounds and not an exact time, since other steps of the init may move the clock too. The
    // window is 1.1 seconds wide in both rows.
    std::int64_t waitedAtLeast, waitedBelow;  // microseconds on the test clock
  };
  // 5 seconds are waited in full. 65535 seconds would be over 18 hours, and the driver holds the
  // wait to 120 seconds.
  const Row rows[] = {{5, 5000000, 6100000}, {65535, 120000000, 121100000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.warmUp);
    Product(Key("device-info", Dict(Key("warmUpSeconds", Int(row.warmUp)))));
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    // The lamp is already on after Open(), and its start time must be known, because the warm-up
    // is counted from it.
    ASSERT_NE(Driver().fLampOnTime, 0u);
    Mark();
    ASSERT_EQ(Prepare(Props()), 0);
    const std::int64_t before = fClock.MonotonicMicroseconds();
    ASSERT_EQ(Driver().finalScanInit(), 0);
    const std::int64_t waited = fClock.MonotonicMicroseconds() - before;
    EXPECT_GE(waited, row.waitedAtLeast);
    EXPECT_LT(waited, row.waitedBelow);
    EXPECT_EQ(Calls("scanner.calibrate").size(), 1u);
    EXPECT_EQ(Driver().scanTerm(), 0);
    // A second scan right after: no warm-up, no calibration.
    ASSERT_EQ(Prepare(Props()), 0);
    const std::int64_t again = fClock.MonotonicMicroseconds();
    ASSERT_EQ(Driver().finalScanInit(), 0);
    // The test clock has not moved at all, so the second start waited for nothing. The calibrate
    // count below covers both scans and therefore stays at 1.
    EXPECT_EQ(fClock.MonotonicMicroseconds(), again);
    EXPECT_EQ(Calls("scanner.calibrate").size(), 1u);
    EXPECT_EQ(Driver().scanTerm(), 0);
    Driver().closeDriver();
  }
}

// A resolution between two table entries takes the next higher one: 100 dpi falls between 75 and
// 150 and gets 85. The result is then held between the device's minimum and maximum.
TEST_F(KembraScanTest, TheCompressionLevelComesFromTheQualityTable) {
  struct Row {
    const char* what;
    int dpi;
    bool preview;
    // The available value is a set of bits, with 1 for uncompressed and 4 for JPEG, so 5 offers
    // both.
    std::uint32_t minimum, maximum, available;
    std::int32_t result;
    std::uint32_t level;
  };
  // The sample profile's colour table: 75 dpi 80, 150 dpi 85, 300 dpi no JPEG.
  const Row rows[] = {
      {"100 dpi", 100, false, 1, 100, 5, 0, 85},
      {"300 dpi", 300, false, 1, 100, 5, 0, 0},
      {"above every entry", 400, false, 1, 100, 5, 0, 0},
      {"a preview", 100, true, 1, 100, 5, 0, 1},
      {"held to the maximum", 100, false, 1, 82, 5, 0, 82},
      {"none without uncompressed", 300, false, 30, 100, 4, 0, 30},
      {"JPEG not available", 100, false, 1, 100, 1, std::int32_t(0x80000003), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(Entries(Key("compression", Info(Key("typesAvailable", Int(row.available)) +
                                            Key("minJpegLevel", Int(row.minimum)) +
                                            Key("maxJpegLevel", Int(row.maximum))))));
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    _SCAN_PROPS_4 p = Props();
    p.lowResPreview = row.preview;
    ASSERT_EQ(Geometry(p, row.dpi), 0);
    // This product names no default type, so JPEG is chosen by hand before the level is asked for.
    Driver().fCompressionType = kCompressJPG;
    EXPECT_EQ(Driver().getCompressionLevel(), row.result);
    EXPECT_EQ(Driver().fJpegLevel, row.level);
    Driver().scanTerm();
    Driver().closeDriver();
  }
}

// The device gets one feed mode for each scan, depending on the feeder: 2 for a plain one, 4 for
// one of type 1 and 17 for duplex.
TEST_F(KembraScanTest, TheFeederTakesItsModeBeforeTheStart) {
  struct Row {
    const char* what;
    std::string feeder;
    bool duplex;
    std::uint32_t mode;
  };
  const Row rows[] = {
      {"plain", "<dict/>", false, 2},
      {"checked for paper",
       Dict(Key("info", Dict(Key("feederType", Int(1)))) + Key("pages", Int(1))), false, 4},
      {"duplex",
       Info(Key("duplexFlags", Int(1)) + Key("duplexMaxExtentX", Int(2550)) +
            Key("duplexMaxExtentY", Int(4200))),
       true, 17},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The duplex entry is added only for the duplex row, already enabled, so the two other rows
    // run on a scanner without that unit.
    Product(Entries(Key("feeder", row.feeder) +
                    (row.duplex ? Key("duplex", Dict(Key("enabled", "<true/>"))) : "")));
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    Mark();
    _SCAN_PROPS_4 p = Props(false, true);
    p.duplex = row.duplex;
    ASSERT_EQ(Prepare(p), 0);
    ASSERT_EQ(Driver().finalScanInit(), 0);
    const auto modes = Calls("feeder.feedMode");
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_NE(modes[0].find("mode=" + std::to_string(row.mode)), std::string::npos) << modes[0];
    // Starting the scan uses up the prepared state, so the flag is back at 0.
    EXPECT_EQ(Driver().fADFPrepared, 0);
    Driver().scanTerm();
    Driver().closeDriver();
  }
}

// The colour matrix is loaded before the start. When that fails with device error 12, startScan
// must not be sent, and scanTerm() still has to release the lock taken by the init.
TEST_F(KembraScanTest, AFailingMatrixStopsBeforeTheStart) {
  Product(Entries(Key("colorMatrix", "<dict/>")) + Faults(FaultItem("colorMatrix.load", 1, 12)));
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Prepare(Props()), 0);
  EXPECT_EQ(Driver().finalScanInit(), std::int32_t(0x80040007));
  EXPECT_TRUE(Calls("scanner.startScan").empty());
  EXPECT_EQ(Driver().scanTerm(), 0);
  EXPECT_EQ(DepthNow(), 0);
}

// A page of 100 lines with 300 bytes each makes 30000 bytes. If the device ends the page after 10
// lines, the read still succeeds and reports 3000, so the caller must go by the count and not by
// the result alone.
TEST_F(KembraScanTest, ReadingEndsWithThePageOrItsError) {
  struct Row {
    const char* what;
    std::string more;
    std::int32_t phase;
    // 0xFFFFFFFF is a line length for which no read-ahead buffer can be made. It has to come back
    // as an error and not wrap around in the size calculation.
    std::uint32_t bytesPerLine;  // 0: the scan's own
    IKembra::Result result;
    std::uint32_t bytes;
  };
  const Row rows[] = {
      {"the whole page", "", 2, 0, 0, 30000},
      {"the end of the page after 10 lines", Key("end-of-page-after", Int(10)), 2, 0, 0, 3000},
      {"a device error", Faults(FaultItem("scanner.read", 1, 12)), 2, 0, std::int32_t(0x80040007),
       0},
      {"lines too long to read ahead", "", 2, 0xFFFFFFFF, std::int32_t(0x80040001), 0},
      {"a read before the scan's first", "", 0, 0, std::int32_t(0x8004000D), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(row.more);
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    ASSERT_EQ(Prepare(Props()), 0);
    ASSERT_EQ(fBytesPerLine, 300u);
    ASSERT_EQ(Driver().finalScanInit(), 0);
    std::vector<std::uint8_t> buffer(30000);
    // Goes in as the buffer's size and comes back as the number of bytes delivered.
    std::uint32_t read = std::uint32_t(buffer.size());
    EXPECT_EQ(Driver().scan2(row.phase, buffer.data(), std::uint32_t(buffer.size()), &read,
                             row.bytesPerLine != 0 ? row.bytesPerLine : fBytesPerLine, 2000),
              row.result);
    if (row.result == 0) {
      EXPECT_EQ(read, row.bytes);
    }
    // The ramp: pixel (1, 0) is red 1, green 0, blue 254.
    if (row.bytes != 0) {
      // With three bytes for each pixel, byte 3 is the red value of the second pixel.
      EXPECT_EQ(buffer[3], 1);
    }
    const std::int32_t count = Driver().fScanCount;
    EXPECT_EQ(Driver().scanTerm(), 0);
    // The scan is counted when it ends, also in the rows where reading failed.
    EXPECT_EQ(Driver().fScanCount, count + 1);
    EXPECT_EQ(DepthNow(), 0);
    Driver().closeDriver();
  }
}

// Nothing has arrived when the short wait is over. The answer 0x00040001 is positive, so it is no
// error: the count is set to 0, the buffer keeps its 0xEE, and the caller may ask again.
TEST_F(KembraScanTest, AReaderWithNothingYetAnswersWaiting) {
  // The device takes far longer for a read than the caller waits. The eventNotify entry is needed
  // as well, because cancelling goes through it.
  Product(Key("latency", Dict(Key("scanner.read", Int(60000)))) +
          Entries(Key("eventNotify", "<dict/>")));
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Prepare(Props()), 0);
  ASSERT_EQ(Driver().finalScanInit(), 0);
  std::vector<std::uint8_t> buffer(30000, 0xEE);
  std::uint32_t read = 30000;
  EXPECT_EQ(Driver().scan2(2, buffer.data(), 30000, &read, fBytesPerLine, 1), 0x00040001);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(buffer[0], 0xEE);
  // Ending the scan cancels the read the device still sits in.
  EXPECT_EQ(Driver().scanTerm(), 0);
  EXPECT_EQ(DepthNow(), 0);
}

// A cancel has to get through while the scan holds the device. It is therefore a single call with
// no lock or unlock around it; the lock=1 in its line is the scan's own.
TEST_F(KembraScanTest, CancellingGoesStraightToTheDevice) {
  Product(Entries(Key("eventNotify", "<dict/>")));
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Prepare(Props()), 0);
  Mark();
  EXPECT_EQ(Driver().cancelScan(), 0);
  const auto calls = DriverCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("eventNotify.cancel s=2 lock=1 mode=1 -> 0", 0), 0u) << calls[0];
  Driver().scanTerm();
  Driver().closeDriver();

  Product("");
  fDriver.reset();
  ASSERT_EQ(Open(), 0);
  // Without the eventNotify entry there is nothing to send a cancel through, and the driver says
  // so with 0x80040002.
  EXPECT_EQ(Driver().cancelScan(), std::int32_t(0x80040002));
}

// Two steps of the end fail with different device errors, 12 and then 11. The answer belongs to
// the first, 0x80040007, but the later steps still run, or the stack and the scan's lock would
// stay held.
TEST_F(KembraScanTest, TheScansEndRunsEveryStepAndAnswersTheFirstError) {
  Product(Entries(Key("feeder", Dict(Key("pages", Int(1))))) +
          Faults(FaultItem("scanner.endScan", 1, 12) + FaultItem("feeder.abortStack", 1, 11)));
  ASSERT_EQ(Open(), 0);
  ASSERT_EQ(Prepare(Props(false, true)), 0);
  ASSERT_EQ(Driver().finalScanInit(), 0);
  // One level for the scan and one for the feeder stack. Both have to be gone after scanTerm().
  EXPECT_EQ(DepthNow(), 2);
  EXPECT_EQ(Driver().scanTerm(), std::int32_t(0x80040007));
  EXPECT_EQ(Driver().fScanCount, 1);
  EXPECT_EQ(Calls("feeder.abortStack").size(), 1u);  // the feeder's one page is gone
  EXPECT_EQ(Driver().fScannerLocked, 0);
  EXPECT_EQ(Driver().fADFStackActive, 0);
  EXPECT_EQ(DepthNow(), 0);
}

// The order of the calls matters as much as their values: level first, then type, then longevity.
// When the type ends up as 1, uncompressed, no longevity is sent.
TEST_F(KembraScanTest, TheCompressionSetBeforeTheStart) {
  struct Row {
    const char* what;
    int dpi;
    // 0 sets no limit, as the first row shows by compressing at 100 dpi. With 75 the same 100 dpi
    // is too fine: the level has already been sent, but the type becomes 1.
    std::uint32_t highest;  // the highest resolution that may be compressed
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {"JPEG at its level",
       100,
       0,
       {"compression.setJpegLevel s=2 lock=1 mode=1 level=85",
        "compression.setType s=2 lock=1 type=4",
        "compression.setLongevity s=2 lock=1 longevity=1"}},
      {"no JPEG level at 300 dpi", 300, 0, {"compression.setType s=2 lock=1 type=1"}},
      {"above the highest resolution",
       100,
       75,
       {"compression.setJpegLevel s=2 lock=1 mode=1 level=85",
        "compression.setType s=2 lock=1 type=1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Product(Entries(
        Key("compression", Info(Key("typesAvailable", Int(5)) + Key("defaultType", Int(4)) +
                                Key("minJpegLevel", Int(1)) + Key("maxJpegLevel", Int(100)) +
                                Key("maxResolution", Int(row.highest))))));
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    // The device's default type 4 becomes the driver's choice on opening, so no test code sets it
    // here.
    EXPECT_EQ(Driver().fCompressionType, kCompressJPG);
    ASSERT_EQ(Prepare(Props(), {kColorChannelRGB, 8, 0}, row.dpi), 0);
    // Marked after Prepare(), so only calls made by finalScanInit() are collected.
    Mark();
    ASSERT_EQ(Driver().finalScanInit(), 0);
    std::vector<std::string> calls;
    // Keeps the compression calls alone and cuts each line before its result. Comparing the two
    // lists then checks order, number and arguments together.
    for (const std::string& line : DriverCalls())
      if (line.rfind("compression.", 0) == 0) calls.push_back(line.substr(0, line.find(" ->")));
    EXPECT_EQ(calls, row.calls);
    Driver().scanTerm();
    Driver().closeDriver();
  }
}

}  // namespace
