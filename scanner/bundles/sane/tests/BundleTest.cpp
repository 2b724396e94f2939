// The SANE bundles against SANE's test backend, driven as the device layer
// drives them: records, statuses, the feeder, slow reads and cancel through
// the read-ahead thread, the access bundle.

#include <gtest/gtest.h>

#include <sane/sane.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "scanner/abi/ScannerProductIds.h"
#include "scanner/bundles/sane/SaneStatus.h"
#include "scanner/bundles/sane/tests/SaneScanSupport.h"
#include "scanner/device/ScanThreadMac.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/support/SaneTestConfig.h"

namespace {

using orv_sane_test::SaneConfig;
using orv_scanner_sim::DriverBundle;
using orv_scanner_sim::OpenScanner;

// A grey or colour scan of the area (1/300 inch) from the bed's corner.
SCANNER_PARAMETERS Scan(std::uint32_t mode, std::uint32_t width, std::uint32_t length,
                        std::uint16_t resolution, std::uint8_t bits = 8,
                        std::uint16_t method = T_METHOD_FLATBED) {
  SCANNER_PARAMETERS p{};
  p.PixelWidth = width;
  p.PixelLength = length;
  p.ScanMode = mode;
  p.BitsPerChannel = bits;
  p.XResolution = p.YResolution = resolution;
  p.GreyChannel = mode == T_COLOR ? 0 : T_GREY_NTSC;
  p.ScanMethod = method;
  return p;
}

// 20 x 20 mm, 200 x 200 mm; the window at 50 dpi is 40 pixels (39.3,
// rounded up).
constexpr std::uint32_t kWindow = 236, kBed = 2362;

DriverBundle& Driver() {
  static DriverBundle driver(orv_sane_test::DriverBundlePath());
  return driver;
}

TEST(SaneBundle, RecordsOfTheTestBackend) {
  SaneConfig config;
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  std::uint32_t terr = 0;
  OrvDeviceInfo d{};
  ASSERT_EQ(s.scanner()->deviceInfo(s.session(), &d, &terr), 0);
  EXPECT_STREQ(d.model, "frontend-tester");
  EXPECT_EQ(d.warmUpSeconds, 0);
  EXPECT_EQ(d.opticalResolution, 1200);
  EXPECT_EQ(d.maxResolutionX, 1200);
  EXPECT_EQ(d.maxResolutionY, 1200);
  EXPECT_EQ(d.minResolution, 1);
  EXPECT_EQ(d.maxExtentX, kBed);
  EXPECT_EQ(d.maxExtentY, kBed);
  EXPECT_EQ(d.flags, 3u);  // colour, grey in hardware; no black and white
  EXPECT_EQ(d.flags2, 0u);
  EXPECT_EQ(d.greyFlags, T_GREY_NTSC | T_GREY_SENSOR);  // SANE's Gray: a grey of its own
  EXPECT_EQ(d.greySensorMaxResolution, 1200);
  EXPECT_EQ(d.scannerType, 0);
  EXPECT_EQ(std::vector<int>(d.colorDepths, d.colorDepths + 3), (std::vector<int>{8, 16, 0}));
  EXPECT_EQ(std::vector<int>(d.greyDepths, d.greyDepths + 3), (std::vector<int>{8, 16, 0}));
  EXPECT_EQ(d.gammaEntries, 4096u);
  EXPECT_EQ(d.gammaMaxValue, 65535u);
  EXPECT_EQ(d.gammaBytesPerEntry, 2);
  for (std::uint32_t kind : {T_RES_FLATBED, T_RES_ADF}) {
    IResolutionRecord r{};
    ASSERT_EQ(s.table().resolution->list(s.session(), kind, &r, &terr), 0);
    EXPECT_EQ(r.legacy, 0u);
    EXPECT_EQ(r.discreteCount, 0);
    ASSERT_EQ(r.continuousCount, 1);
    const IResolutionContinuous& c = r.continuous[0];
    EXPECT_EQ(std::vector<int>({c.xMin, c.xMax, c.yMin, c.yMax, c.xEqualsY}),
              (std::vector<int>{1, 1200, 1, 1200, 1}));
    EXPECT_EQ(c.modeMask, std::uint32_t{T_COLOR | T_GREYSCALE});
    EXPECT_EQ(std::vector<int>(c.depths, c.depths + 3), (std::vector<int>{8, 16, 0}));
  }
  ASSERT_NE(s.table().feeder, nullptr);
  OrvFeederInfo f{};
  ASSERT_EQ(s.table().feeder->info(s.session(), &f, &terr), 0);
  EXPECT_EQ(f.present, 1);
  EXPECT_EQ(f.maxExtentX, kBed);
  EXPECT_EQ(f.maxExtentY, kBed);
  std::uint32_t tenths = 0;
  ASSERT_EQ(s.table().feeder->pageLength(s.session(), &tenths, &terr), 0);
  EXPECT_EQ(tenths, 79u);  // 200 mm
  OrvEventsInfo e{};
  ASSERT_EQ(s.table().eventNotify->info(s.session(), &e, &terr), 0);
  EXPECT_EQ(e.flags, std::uint32_t{T_EVENTS_CAN_CANCEL});
  EXPECT_EQ(e.eventMask, std::uint32_t{T_EVENT_PERCENT});
  // No duplex source; properties, device memory, front panel, compression
  // and templates are absent.
  EXPECT_EQ(s.table().duplex, nullptr);
  EXPECT_EQ(s.table().properties, nullptr);
  EXPECT_EQ(s.table().nvramWrapper, nullptr);
  EXPECT_EQ(s.table().frontPanel, nullptr);
  EXPECT_EQ(s.table().compression, nullptr);
  EXPECT_EQ(s.table().templates, nullptr);
  EXPECT_EQ(s.table().resCCD, nullptr);
  std::uint32_t lit = 0;
  ASSERT_EQ(s.scanner()->lampState(s.session(), &lit, &terr), 0);
  EXPECT_EQ(lit, 1u);
}

TEST(SaneBundle, RequestsOutsideTheConstraintsAreRefused) {
  SaneConfig config;
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  struct Bad {
    const char* what;
    SCANNER_PARAMETERS p;
    std::uint32_t terr;
  };
  SCANNER_PARAMETERS unequal = Scan(T_GREYSCALE, kWindow, kWindow, 50);
  unequal.YResolution = 100;
  const Bad bad[] = {
      {"too wide", Scan(T_COLOR, kBed + 1, kWindow, 50), TERR_INVALID_PARAMETER},
      {"too fine", Scan(T_COLOR, kWindow, kWindow, 1201), TERR_INVALID_PARAMETER},
      {"X and Y differ", unequal, TERR_INVALID_PARAMETER},
      {"black and white", Scan(T_BW, kWindow, kWindow, 50, 1), TERR_INVALID_PARAMETER},
      {"12 bits", Scan(T_COLOR, kWindow, kWindow, 50, 12), TERR_INVALID_PARAMETER},
      {"no adapter", Scan(T_COLOR, kWindow, kWindow, 50, 8, T_METHOD_XPA_POSITIVE),
       TERR_INVALID_PARAMETER},
      {"six colours", Scan(T_COLOR_T5R, kWindow, kWindow, 50), TERR_NOT_IMPLEMENTED},
  };
  for (const Bad& b : bad) {
    OrvScanInfo info{};
    std::uint32_t terr = 0;
    EXPECT_LT(s.scanner()->setParameters(s.session(), &b.p, &info, &terr), 0) << b.what;
    EXPECT_EQ(terr, b.terr) << b.what;
  }
}

// What the read-ahead thread gave until the scan ended.
struct ThreadScan {
  std::vector<std::uint8_t> data;
  std::int16_t status = 0;
  bool goOn = true;
  int timeouts = 0;
};

// Reads the started scan through the read-ahead thread, waiting `waitMs`
// each time, until it ends.
ThreadScan ReadThrough(OpenScanner& s, const OrvScanInfo& info, std::uint32_t waitMs) {
  ThreadScan result;
  ScanThreadMac reader;
  reader.SetEventNotify(s.table().eventNotify);
  reader.SetCancellation(true);
  const std::size_t total = std::size_t{info.bytesPerLine} * info.lines;
  std::vector<std::uint8_t> buffer(65536);
  std::int16_t phase = 2;
  while (result.data.size() < total) {
    std::uint32_t delivered = 0;
    bool timedOut = false;
    result.goOn = reader.Scan(phase, buffer.data(), static_cast<std::uint32_t>(buffer.size()),
                              delivered, result.status, info.bytesPerLine, info.lines, s.scanner(),
                              s.session(), waitMs, timedOut);
    phase = 0;
    if (!result.goOn) break;
    result.data.insert(result.data.end(), buffer.begin(), buffer.begin() + delivered);
    if (timedOut) {
      EXPECT_EQ(delivered, 0u);
      EXPECT_EQ(result.status, 0);
      ++result.timeouts;
      continue;
    }
    if (result.status != 0) break;
  }
  reader.Stop(true);
  EXPECT_FALSE(reader.ReaderJoinable());
  return result;
}

struct StatusCase {
  const char* status;
  std::uint32_t terr;
};

class SaneStatuses : public ::testing::TestWithParam<StatusCase> {};

// Each status the device answers at the first read, as the read's TERR and
// as the read-ahead thread's status.
TEST_P(SaneStatuses, ReachTheFirstReadAndTheReadAheadThread) {
  SaneConfig config({{"read-status-code", std::string("\"") + GetParam().status + "\""}});
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  const SCANNER_PARAMETERS p = Scan(T_GREYSCALE, kWindow, kWindow, 50);
  OrvScanInfo info = s.StartScan(p);
  std::uint32_t terr = 0;
  ASSERT_EQ(s.scanner()->startTransfer(s.session(), &terr), 0);
  std::vector<std::uint8_t> page(std::size_t{info.bytesPerLine} * info.lines);
  std::uint32_t delivered = 0;
  const std::int32_t result = s.scanner()->read(
      s.session(), page.data(), static_cast<std::uint32_t>(page.size()), &delivered, &terr);
  EXPECT_EQ(terr, GetParam().terr);
  EXPECT_EQ(result, terr == TERR_SCANNER_END_OF_PAGE ? 0 : -1);
  EXPECT_EQ(delivered, 0u);
  ASSERT_EQ(s.scanner()->endScan(s.session(), &terr), 0);

  info = s.StartScan(p);
  const ThreadScan scan = ReadThrough(s, info, 250);
  EXPECT_EQ(scan.status, static_cast<std::int16_t>(GetParam().terr));
  EXPECT_TRUE(scan.data.empty());
  s.scanner()->endScan(s.session(), &terr);
}

INSTANTIATE_TEST_SUITE_P(
    ReadStatusCode, SaneStatuses,
    ::testing::Values(StatusCase{"SANE_STATUS_EOF", TERR_SCANNER_END_OF_PAGE},
                      StatusCase{"SANE_STATUS_CANCELLED", TERR_CANCEL_PRESSED},
                      StatusCase{"SANE_STATUS_DEVICE_BUSY", TERR_SCANNER_LOCK_FAILED},
                      StatusCase{"SANE_STATUS_JAMMED", TERR_ADF_JAMMED},
                      StatusCase{"SANE_STATUS_NO_DOCS", TERR_ADF_EMPTY},
                      StatusCase{"SANE_STATUS_COVER_OPEN", TERR_ADF_HATCH_OPEN},
                      StatusCase{"SANE_STATUS_IO_ERROR", TERR_SCANNER_COMMUNICATION_FAILED},
                      StatusCase{"SANE_STATUS_NO_MEM", TERR_OUT_OF_MEMORY},
                      StatusCase{"SANE_STATUS_INVAL", TERR_INVALID_PARAMETER},
                      StatusCase{"SANE_STATUS_UNSUPPORTED", TERR_NOT_IMPLEMENTED},
                      StatusCase{"SANE_STATUS_ACCESS_DENIED", TERR_SCANNER_COMMUNICATION_FAILED}),
    [](const auto& info) { return std::string(info.param.status).substr(12); });

// The end of a feeder's page is TERR 102.
TEST(SaneStatusMap, TheEndOfAFeedersPageIsItsOwn) {
  EXPECT_EQ(orv_sane::TerrOf(SANE_STATUS_EOF, true), std::uint32_t{TERR_ADF_END_OF_PAGE});
  EXPECT_EQ(orv_sane::TerrOf(SANE_STATUS_EOF, false), std::uint32_t{TERR_SCANNER_END_OF_PAGE});
  EXPECT_EQ(orv_sane::TerrOf(SANE_STATUS_GOOD, true), std::uint32_t{TERR_NONE});
}

// The test backend's feeder holds ten pages; the eleventh start finds none.
// It has no paper sensor: the bundle cannot tell its paper (2) until then.
TEST(SaneBundle, TheFeederEmptiesAfterTenPages) {
  SaneConfig config;
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  const SCANNER_PARAMETERS p = Scan(T_GREYSCALE, kWindow, kWindow, 50, 8, T_METHOD_ADF);
  std::uint32_t terr = 0, present = 0;
  for (int page = 1; page <= 10; ++page) {
    ASSERT_EQ(s.table().feeder->paperPresent(s.session(), &present, &terr), 0);
    ASSERT_EQ(present, 2u) << page;
    const OrvScanInfo info = s.StartScan(p);
    const ThreadScan scan = ReadThrough(s, info, 250);
    EXPECT_EQ(scan.data.size(), std::size_t{info.bytesPerLine} * info.lines) << page;
    ASSERT_EQ(s.scanner()->endScan(s.session(), &terr), 0);
  }
  OrvScanInfo info{};
  ASSERT_EQ(s.scanner()->setParameters(s.session(), &p, &info, &terr), 0);
  EXPECT_EQ(s.scanner()->startScan(s.session(), &p, &terr), -1);
  EXPECT_EQ(terr, std::uint32_t{TERR_ADF_EMPTY});
  ASSERT_EQ(s.table().feeder->paperPresent(s.session(), &present, &terr), 0);
  EXPECT_EQ(present, 0u);
  ASSERT_EQ(s.scanner()->setParameters(s.session(), &p, &info, &terr), 0);
  ASSERT_EQ(s.table().feeder->paperPresent(s.session(), &present, &terr), 0);
  EXPECT_EQ(present, 2u);
}

// The feeder tells its page length in whole tenths (200 mm: 7.9 in): an area
// that long is the whole page, one unit more is refused, and the flatbed
// keeps its bed.
TEST(SaneBundle, AnAreaOfTheFeedersPageLengthIsTheWholePage) {
  SaneConfig config;
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  constexpr std::uint32_t kPage = 79 * 30;
  std::uint32_t terr = 0;
  OrvScanInfo bed{}, page{}, info{};
  const SCANNER_PARAMETERS whole = Scan(T_GREYSCALE, kWindow, kBed, 50, 8, T_METHOD_ADF);
  const SCANNER_PARAMETERS told = Scan(T_GREYSCALE, kWindow, kPage, 50, 8, T_METHOD_ADF);
  ASSERT_EQ(s.scanner()->setParameters(s.session(), &whole, &bed, &terr), 0);
  ASSERT_EQ(s.scanner()->setParameters(s.session(), &told, &page, &terr), 0);
  EXPECT_EQ(page.lines, bed.lines);
  EXPECT_EQ(ReadThrough(s, s.StartScan(told), 250).data.size(),
            std::size_t{bed.bytesPerLine} * bed.lines);
  ASSERT_EQ(s.scanner()->endScan(s.session(), &terr), 0);
  const SCANNER_PARAMETERS longer = Scan(T_GREYSCALE, kWindow, kPage + 1, 50, 8, T_METHOD_ADF);
  const SCANNER_PARAMETERS flatbed = Scan(T_GREYSCALE, kWindow, kPage, 50);
  for (const SCANNER_PARAMETERS* p : {&longer, &flatbed}) {
    EXPECT_LT(s.scanner()->setParameters(s.session(), p, &info, &terr), 0);
    EXPECT_EQ(terr, std::uint32_t{TERR_INVALID_PARAMETER});
  }
}

// The bundle turns the test backend's three-pass off: one RGB frame.
TEST(SaneBundle, ThreePassIsTurnedOff) {
  SaneConfig config(
      {{"three-pass", "true"}, {"mode", "Color"}, {"test-picture", "\"Color pattern\""}});
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  const OrvScanInfo info = s.StartScan(Scan(T_COLOR, kWindow, kWindow, 50));
  EXPECT_EQ(info.bytesPerLine, 40u * 3);
  const ThreadScan scan = ReadThrough(s, info, 250);
  EXPECT_EQ(scan.data.size(), std::size_t{info.bytesPerLine} * info.lines);
  EXPECT_EQ(scan.status, 0);
}

// A frame of one colour (as a three-pass device sends) cannot be
// delivered.
TEST(SaneStatusMap, OnlyGreyAndRGBFramesAreDelivered) {
  EXPECT_TRUE(orv_sane::DeliverableFormat(SANE_FRAME_GRAY));
  EXPECT_TRUE(orv_sane::DeliverableFormat(SANE_FRAME_RGB));
  for (SANE_Frame f : {SANE_FRAME_RED, SANE_FRAME_GREEN, SANE_FRAME_BLUE})
    EXPECT_FALSE(orv_sane::DeliverableFormat(f));
}

// 200 ms per buffer of the test backend: the read-ahead thread's waits run
// out with nothing, then the whole page comes as scanimage has it.
TEST(SaneBundle, ASlowDeviceTimesTheWaitsOutThenDeliversThePage) {
  SaneConfig config({{"read-delay", "true"},
                     {"read-delay-duration", "200000"},
                     {"test-picture", "\"Color pattern\""}});
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  const OrvScanInfo info = s.StartScan(Scan(T_GREYSCALE, 2 * kWindow, 2 * kWindow, 50));
  ASSERT_EQ(info.bytesPerLine, 79u);  // 78.7, rounded up
  ASSERT_EQ(info.lines, 79u);
  const ThreadScan scan = ReadThrough(s, info, 20);
  EXPECT_GE(scan.timeouts, 1);
  EXPECT_EQ(scan.status, 0);
  // scanimage's 40 mm are 78 pixels: the bundle asks more and cuts.
  const std::string reference = orv_sane_test::RunScanimage(
      config.Folder(), "--mode Gray --depth 8 --resolution 50 -l 0 -t 0 -x 45 -y 45");
  EXPECT_TRUE(std::string(scan.data.begin(), scan.data.end()) ==
              orv_sane_test::Corner(orv_sane_test::ParsePnm(reference), 79, 79));
}

// The read calls of the reader, recorded with the TERR each answered.
std::mutex gReadsLock;
std::condition_variable gReadsChanged;
int gReadsStarted = 0;
std::vector<std::uint32_t> gReadTerrs;
const IScanner* gScanner = nullptr;

std::int32_t RecordedRead(std::uint32_t session, void* buffer, std::uint32_t wanted,
                          std::uint32_t* delivered, std::uint32_t* deviceError) {
  {
    std::lock_guard<std::mutex> guard(gReadsLock);
    ++gReadsStarted;
  }
  gReadsChanged.notify_all();
  const std::int32_t result = gScanner->read(session, buffer, wanted, delivered, deviceError);
  {
    std::lock_guard<std::mutex> guard(gReadsLock);
    gReadTerrs.push_back(*deviceError);
  }
  gReadsChanged.notify_all();
  return result;
}

// A cancel while a read is blocked in the device ends that read with TERR
// 16, never as a short page, and the reader is joined. The cancel comes
// while the reader is inside a read after the first, which waits for the
// backend's next buffer (200 ms).
TEST(SaneBundle, ACancelEndsTheBlockedReadAsCancelled) {
  SaneConfig config({{"read-delay", "true"}, {"read-delay-duration", "200000"}});
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  const OrvScanInfo info = s.StartScan(Scan(T_COLOR, 8 * kWindow, 8 * kWindow, 50));
  gScanner = s.scanner();
  {
    std::lock_guard<std::mutex> guard(gReadsLock);
    gReadTerrs.clear();
    gReadsStarted = 0;
  }
  IScanner recorded = *s.scanner();
  recorded.read = RecordedRead;
  ScanThreadMac reader;
  reader.SetEventNotify(s.table().eventNotify);
  reader.SetCancellation(true);
  std::vector<std::uint8_t> buffer(65536);
  std::uint32_t delivered = 0;
  std::int16_t status = 0, phase = 2;
  bool timedOut = true;
  // The first buffer: the reader then waits in the device for the next.
  for (std::size_t total = 0; total == 0; total += delivered) {
    ASSERT_TRUE(reader.Scan(phase, buffer.data(), 65536, delivered, status, info.bytesPerLine,
                            info.lines, &recorded, s.session(), 250, timedOut));
    phase = 0;
    ASSERT_EQ(status, 0);
  }
  {
    std::unique_lock<std::mutex> lock(gReadsLock);
    ASSERT_TRUE(
        gReadsChanged.wait_for(lock, std::chrono::seconds(30), [] { return gReadsStarted >= 2; }));
  }
  reader.RequestCancel();
  ASSERT_TRUE(reader.Scan(0, buffer.data(), 65536, delivered, status, info.bytesPerLine, info.lines,
                          &recorded, s.session(), 250, timedOut));
  EXPECT_EQ(status, TERR_CANCEL_PRESSED);
  EXPECT_FALSE(reader.ReaderJoinable());
  {
    std::lock_guard<std::mutex> guard(gReadsLock);
    ASSERT_FALSE(gReadTerrs.empty());
    EXPECT_EQ(gReadTerrs.back(), std::uint32_t{TERR_CANCEL_PRESSED});
  }
  // Later reads and the transfer answer the cancel until the next start.
  std::uint32_t terr = 0;
  EXPECT_EQ(s.scanner()->read(s.session(), buffer.data(), 16, &delivered, &terr), -1);
  EXPECT_EQ(terr, std::uint32_t{TERR_CANCEL_PRESSED});
  EXPECT_EQ(s.scanner()->startTransfer(s.session(), &terr), -1);
  EXPECT_EQ(terr, std::uint32_t{TERR_CANCEL_PRESSED});
  s.scanner()->endScan(s.session(), &terr);
}

// The percent of the page, as event 2 of a subscribed sink.
TEST(SaneBundle, ReadsTellTheirPercentToTheSink) {
  SaneConfig config;
  OpenScanner s(Driver(), ORV_SANE_PRODUCT_ID);
  std::vector<std::uint32_t> percents;
  OrvEventSink sink{&percents,
                    [](void* context, std::uint32_t, std::uint32_t event, std::uint32_t value,
                       std::uint32_t) -> std::int32_t {
                      if (event == T_EVENT_PERCENT)
                        static_cast<std::vector<std::uint32_t>*>(context)->push_back(value);
                      return 0;
                    }};
  std::uint32_t terr = 0;
  ASSERT_EQ(s.table().eventNotify->subscribe(s.session(), &sink, T_EVENT_PERCENT, &terr), 0);
  const OrvScanInfo info = s.StartScan(Scan(T_GREYSCALE, kWindow, kWindow, 50));
  ASSERT_EQ(s.scanner()->startTransfer(s.session(), &terr), 0);
  std::vector<std::uint8_t> page(std::size_t{info.bytesPerLine} * info.lines);
  const std::uint32_t half = static_cast<std::uint32_t>(page.size() / 2);
  std::uint32_t delivered = 0;
  ASSERT_EQ(s.scanner()->read(s.session(), page.data(), half, &delivered, &terr), 0);
  ASSERT_EQ(s.scanner()->read(s.session(), page.data() + half,
                              static_cast<std::uint32_t>(page.size()) - half, &delivered, &terr),
            0);
  EXPECT_EQ(percents, (std::vector<std::uint32_t>{50, 100}));
  ASSERT_EQ(s.table().eventNotify->unsubscribe(s.session(), T_EVENT_PERCENT, &terr), 0);
  s.scanner()->read(s.session(), page.data(), 1, &delivered, &terr);
  EXPECT_EQ(terr, std::uint32_t{TERR_SCANNER_END_OF_PAGE});
  EXPECT_EQ(percents.size(), 2u);
  s.scanner()->endScan(s.session(), &terr);
}

class SaneAccess : public ::testing::Test {
 protected:
  // The access bundle leaves SANE initialised; each case ends it.
  ~SaneAccess() override { sane_exit(); }
  orvUSBFindScannerProc Find() {
    static orv_scanner_sim::LoadedBundle bundle(orv_sane_test::AccessBundlePath());
    return bundle.Get<orvUSBFindScannerProc>("orvUSBFindScanner");
  }
};

TEST_F(SaneAccess, TheDeviceIsPresentWithTheTestBackend) {
  SaneConfig config;
  ASSERT_NE(Find(), nullptr);
  EXPECT_NE(Find()(ORV_SANE_PRODUCT_ID), 0);
  EXPECT_EQ(Find()(kOrvScannerProducts[0].productId), 0);
}

TEST_F(SaneAccess, TheDeviceIsAbsentWithoutBackends) {
  SaneConfig config({}, false);
  EXPECT_EQ(Find()(ORV_SANE_PRODUCT_ID), 0);
}

TEST(SaneProductId, IsAWendrakIdOfTheTable) {
  int found = 0;
  for (const OrvScannerProduct& p : kOrvScannerProducts) {
    if (p.productId == ORV_SANE_PRODUCT_ID) {
      ++found;
      EXPECT_STREQ(p.modelClass, "CKembraWendrak");
    }
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
