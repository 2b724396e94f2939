// The read-ahead scan thread over the simulated scanner: what the driver's
// thread receives for each device behaviour, for any chunk size; a device
// cancel for the cancel request and for a stop while a read is blocked.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "scanner/device/ScanThreadMac.h"
#include "tests/scanner-sim/SimBundle.h"
#include "tests/scanner-sim/SimImage.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using orv_scanner_sim::ColorScan;
using orv_scanner_sim::DriverBundle;
using orv_scanner_sim::OpenScanner;

constexpr std::uint16_t kProduct = 1025;
const char* const kCoordinates =
    "<key>image</key><dict><key>kind</key><string>coordinates</string></dict>";

DriverBundle& Driver() {
  static DriverBundle driver(std::string(ORV_SIM_SUPPORT) + "/Scanwise/LIB/OrvScanSim.bundle");
  return driver;
}

// The bytes the device gives for the parameters (the coordinates image).
std::vector<std::uint8_t> Page(const SCANNER_PARAMETERS& p) {
  orv_scanner_sim::Image image;
  image.kind = orv_scanner_sim::Image::kCoordinates;
  const orv_scanner_sim::Layout layout = orv_scanner_sim::LayoutOf(p);
  std::vector<std::uint8_t> page(std::size_t{layout.bytesPerLine} * layout.lines);
  for (std::uint32_t row = 0; row < layout.lines; ++row)
    orv_scanner_sim::RenderLine(image, p, layout, nullptr, row,
                                page.data() + std::size_t{row} * layout.bytesPerLine);
  return page;
}

// What the driver's thread received.
struct Drained {
  std::vector<std::uint8_t> data;
  std::int16_t status = 0;
  bool goOn = true;  // the last Scan answered true
  int timeouts = 0;
};

class ScanThreadTest : public ::testing::Test {
 protected:
  ScanThreadTest() { fEnv.Set("ORV_SCANNER_SIM_RECORD", fFolder.PathOf("journal")); }

  void Script(const std::string& product) {
    fEnv.Set("ORV_SCANNER_SIM_SCRIPT",
             fFolder.Write("script.plist", orv_scanner_sim::ScriptText(product, kProduct)));
  }
  // Scan until the data is complete, a status comes or Scan refuses; the
  // first call asks `first` bytes (0: the chunk, at least one line).
  Drained Drain(ScanThreadMac& thread, OpenScanner& scanner, const OrvScanInfo& info,
                std::uint32_t chunk, std::uint32_t waitMs, std::uint32_t first = 0) {
    if (first == 0) first = std::max(chunk, info.bytesPerLine);
    Drained d;
    const std::size_t total = std::size_t{info.bytesPerLine} * info.lines;
    std::vector<std::uint8_t> buffer(std::max(chunk, first));
    std::int16_t phase = 2;
    for (int call = 0; call < 1000000 && d.data.size() < total; ++call) {
      const std::uint32_t wanted = phase == 2 ? first : chunk;
      std::uint32_t delivered = 0;
      bool timedOut = false;
      d.goOn = thread.Scan(phase, buffer.data(), wanted, delivered, d.status, info.bytesPerLine,
                           info.lines, scanner.scanner(), scanner.session(), waitMs, timedOut);
      phase = 0;
      if (!d.goOn) break;
      EXPECT_LE(delivered, wanted);
      d.data.insert(d.data.end(), buffer.begin(), buffer.begin() + delivered);
      if (timedOut) {
        ++d.timeouts;
        EXPECT_EQ(delivered, 0u);
        EXPECT_EQ(d.status, 0);
        continue;
      }
      if (d.status != 0) break;
    }
    return d;
  }
  std::vector<std::string> Journal() const {
    return orv_scanner_sim::JournalLines(fFolder.PathOf("journal"));
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : Journal()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  orv_test::TempFolder fFolder{"scan-thread"};
  orv_test::EnvironmentScope fEnv;
};

struct ReadCase {
  const char* name;
  std::string product;  // after the coordinates image
  SCANNER_PARAMETERS parameters;
  std::uint32_t chunk;
  std::uint32_t waitMs;
  std::int16_t status;      // the last status
  std::uint32_t lines;      // lines delivered
  bool prefix;              // a failure: any whole buffers before it may come, in order
  bool timesOut;            // at least one call times out first
  int reads;                // read calls in the journal (0: any number)
  std::uint32_t first = 0;  // bytes the first call asks (0: the chunk, at least a line)
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ScanThreadRead : public ScanThreadTest, public ::testing::WithParamInterface<ReadCase> {};

SCANNER_PARAMETERS Grey16Of70000BytesPerLine() {
  SCANNER_PARAMETERS p = ColorScan(2500, 3, 4200, 16);  // 35000 pixels, 42 lines
  p.ScanMode = T_GREYSCALE;
  p.GreyChannel = T_GREY_GREEN;
  return p;
}

SCANNER_PARAMETERS FromTheFeeder() {
  SCANNER_PARAMETERS p = ColorScan(30, 100, 300);
  p.ScanMethod = T_METHOD_ADF;
  return p;
}

// 30 pixels of 3 bytes: 90 bytes a line; a chunk of 1620 bytes makes
// buffers of 18 lines.
const ReadCase kReadCases[] = {
    {"ShorterThanOneBuffer", "", ColorScan(30, 3, 300), 4096, 1000, 0, 3, false, false, 1},
    {"LinesOfSeventyThousandBytes", "", Grey16Of70000BytesPerLine(), 131072, 1000, 0, 42, false,
     false, 0},
    {"ManyBuffers", "", ColorScan(30, 100, 300), 1620, 1000, 0, 100, false, false, 6},
    {"EndOfPageAtLine25", "<key>end-of-page-after</key><integer>25</integer>",
     ColorScan(30, 100, 300), 1620, 1000, TERR_SCANNER_END_OF_PAGE, 25, false, false, 2},
    // Small chunks: the reader has met the end of the page long before the
    // first buffer is drained.
    {"EndOfPageAtLine25InSmallChunks", "<key>end-of-page-after</key><integer>25</integer>",
     ColorScan(30, 100, 300), 1, 1000, TERR_SCANNER_END_OF_PAGE, 25, false, false, 2, 1620},
    {"EndOfPageFromTheFeeder",
     "<key>end-of-page-after</key><integer>25</integer>"
     "<key>entries</key><dict><key>feeder</key><dict/></dict>",
     FromTheFeeder(), 1620, 1000, TERR_SCANNER_END_OF_PAGE, 25, false, false, 2},
    {"ReadFailsAtTheThirdCall",
     "<key>faults</key><array><dict><key>operation</key><string>scanner.read</string>"
     "<key>call</key><integer>3</integer><key>terr</key><integer>12</integer></dict></array>",
     ColorScan(30, 100, 300), 1620, 1000, TERR_SCANNER_COMMUNICATION_FAILED, 36, true, false, 3},
    {"TransferDoesNotStart",
     "<key>faults</key><array><dict><key>operation</key><string>scanner.startTransfer</string>"
     "<key>call</key><integer>1</integer><key>terr</key><integer>103</integer></dict></array>",
     ColorScan(30, 100, 300), 1620, 1000, TERR_ADF_HATCH_OPEN, 0, false, false, 0},
    {"AShortReadOfMoreThanALine",
     "<key>short-reads</key><array><dict><key>call</key><integer>1</integer>"
     "<key>bytes</key><integer>135</integer></dict></array>",
     ColorScan(30, 100, 300), 1620, 1000, 0, 100, false, false, 0},
    {"AShortReadBelowALine",
     "<key>short-reads</key><array><dict><key>call</key><integer>2</integer>"
     "<key>bytes</key><integer>10</integer></dict></array>",
     ColorScan(30, 100, 300), 1620, 1000, TERR_UNKNOWN, 18, true, false, 2},
    {"NoBufferWithinTheWaitLimit",
     "<key>latency</key><dict><key>scanner.read</key><integer>150</integer></dict>",
     ColorScan(30, 30, 300), 1620, 10, 0, 30, false, true, 2},
};

TEST_P(ScanThreadRead, DeliversWhatTheDeviceGives) {
  const ReadCase& c = GetParam();
  Script(kCoordinates + c.product);
  ScanThreadMac thread;
  Drained d;
  OrvScanInfo info{};
  {
    OpenScanner scanner(Driver(), kProduct);
    info = scanner.StartScan(c.parameters);
    d = Drain(thread, scanner, info, c.chunk, c.waitMs, c.first);
    EXPECT_GE(thread.LinesPerBuffer(), ScanThreadMac::kMinLinesPerBuffer);
    EXPECT_EQ(thread.BufferSize(), thread.LinesPerBuffer() * info.bytesPerLine);
    thread.Stop(true);
  }
  EXPECT_TRUE(d.goOn);
  EXPECT_EQ(d.status, c.status);
  const std::vector<std::uint8_t> page = Page(c.parameters);
  const std::size_t expected = std::size_t{c.lines} * info.bytesPerLine;
  if (c.prefix) {
    // Whole buffers of the page, in order, up to the one that failed.
    EXPECT_LE(d.data.size(), expected);
    EXPECT_EQ(d.data.size() % thread.BufferSize(), 0u);
  } else {
    EXPECT_EQ(d.data.size(), expected);
  }
  ASSERT_LE(d.data.size(), page.size());
  EXPECT_TRUE(std::equal(d.data.begin(), d.data.end(), page.begin()));
  if (c.timesOut) {
    EXPECT_GE(d.timeouts, 1);
  } else {
    EXPECT_EQ(d.timeouts, 0);
  }
  if (c.reads > 0) {
    EXPECT_EQ(Count("scanner.read "), c.reads);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScanThreadRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanThreadTest, AnyChunkSizeDeliversEveryByteOnceInOrder) {
  const SCANNER_PARAMETERS p = ColorScan(200, 30, 300);  // 600 bytes a line, 30 lines
  const std::vector<std::uint8_t> page = Page(p);
  for (std::uint32_t chunk : {1u, 7u, 599u, 600u, 10801u, 65536u, 200000u}) {
    // Reads of the device cut at odd places too.
    Script(std::string(kCoordinates) +
           "<key>short-reads</key><array><dict><key>call</key><integer>1</integer>"
           "<key>bytes</key><integer>1001</integer></dict></array>");
    ScanThreadMac thread;
    OpenScanner scanner(Driver(), kProduct);
    const OrvScanInfo info = scanner.StartScan(p);
    Drained d = Drain(thread, scanner, info, chunk, 1000);
    thread.Stop(true);
    EXPECT_EQ(d.status, 0) << chunk;
    EXPECT_TRUE(d.data == page) << chunk;
  }
}

// Lines that cannot be read ahead: the transfer does not start.
TEST_F(ScanThreadTest, LinesOfNoBytesOrTooLongDoNotStart) {
  Script(kCoordinates);
  OpenScanner scanner(Driver(), kProduct);
  for (std::uint32_t bytesPerLine : {0u, (64u << 20) / 18 + 1}) {
    ScanThreadMac thread;
    std::uint8_t buffer[16];
    std::uint32_t delivered = 1;
    std::int16_t status = 0;
    bool timedOut = true;
    EXPECT_TRUE(thread.Scan(2, buffer, sizeof buffer, delivered, status, bytesPerLine, 10,
                            scanner.scanner(), scanner.session(), 10, timedOut));
    EXPECT_EQ(status, 2) << bytesPerLine;
    EXPECT_EQ(delivered, 0u);
    EXPECT_FALSE(timedOut);
    EXPECT_FALSE(thread.ReaderJoinable());
  }
  EXPECT_EQ(Count("scanner.startTransfer"), 0);
}

// A device whose read reports one byte more than it was asked.
std::int32_t OverTransfer(std::uint32_t, std::uint32_t* deviceError) {
  *deviceError = 0;
  return 0;
}
std::int32_t OverRead(std::uint32_t, void*, std::uint32_t wanted, std::uint32_t* delivered,
                      std::uint32_t* deviceError) {
  *delivered = wanted + 1;
  *deviceError = 0;
  return 0;
}

TEST_F(ScanThreadTest, AReadOfMoreBytesThanAskedIsAFailedRead) {
  IScanner device{};
  device.startTransfer = OverTransfer;
  device.read = OverRead;
  ScanThreadMac thread;
  std::vector<std::uint8_t> buffer(4096);
  std::uint32_t delivered = 0;
  std::int16_t status = 0;
  bool timedOut = false;
  EXPECT_TRUE(
      thread.Scan(2, buffer.data(), 4096, delivered, status, 90, 100, &device, 1, 1000, timedOut));
  EXPECT_EQ(status, TERR_UNKNOWN);
  EXPECT_EQ(delivered, 0u);
}

// A read that blocks in the device for 30 s, unless cancelled; its
// beginning is signalled through an event.
constexpr const char* kBlockedRead =
    "<key>entries</key><dict><key>eventNotify</key><dict/></dict>"
    "<key>latency</key><dict><key>scanner.read</key><integer>30000</integer></dict>"
    "<key>events</key><array><dict><key>read</key><integer>1</integer>"
    "<key>event</key><integer>2</integer></dict></array>";

class ReadBegun {
 public:
  explicit ReadBegun(const OpenScanner& scanner) {
    std::uint32_t error = 0;
    EXPECT_EQ(
        scanner.table().eventNotify->subscribe(scanner.session(), &fSink, T_EVENT_PERCENT, &error),
        0);
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait(lock, [&] { return fBegun; });
  }

 private:
  static std::int32_t Begun(void* context, std::uint32_t, std::uint32_t, std::uint32_t,
                            std::uint32_t) {
    auto* self = static_cast<ReadBegun*>(context);
    {
      std::lock_guard<std::mutex> guard(self->fMutex);
      self->fBegun = true;
    }
    self->fChanged.notify_all();
    return 0;
  }

  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fBegun = false;
  OrvEventSink fSink{this, &ReadBegun::Begun};
};

// A scan of the blocked read on its first Scan: that call timed out, and
// the read has begun in the device.
class BlockedRead {
 public:
  struct Result {
    bool goOn = false;
    std::uint32_t delivered = 0;
    std::int16_t status = 0;
    bool timedOut = false;
  };

  explicit BlockedRead(ScanThreadMac& thread)
      : fThread(thread), fScanner(Driver(), kProduct), fBegun(fScanner) {
    fInfo = fScanner.StartScan(ColorScan(30, 100, 300));
    fThread.SetEventNotify(fScanner.table().eventNotify);
    EXPECT_TRUE(Scan(2, 1).timedOut);
    fBegun.Wait();
  }
  Result Scan(std::int16_t phase, std::uint32_t waitMs) {
    Result r;
    r.goOn = fThread.Scan(phase, fBuffer.data(), 1620, r.delivered, r.status, fInfo.bytesPerLine,
                          fInfo.lines, fScanner.scanner(), fScanner.session(), waitMs, r.timedOut);
    return r;
  }

 private:
  ScanThreadMac& fThread;
  OpenScanner fScanner;
  ReadBegun fBegun;
  OrvScanInfo fInfo{};
  std::vector<std::uint8_t> fBuffer = std::vector<std::uint8_t>(1620);
};

// The cancel request during a wait: status 16, the device asked to cancel
// once, and the reader has ended.
TEST_F(ScanThreadTest, TheCancelRequestCancelsTheDevice) {
  Script(kBlockedRead);
  ScanThreadMac thread;
  {
    BlockedRead scan(thread);
    thread.SetCancellation(true);
    // The request comes from another thread while the driver's thread
    // waits; a wait it did not wake would end timed out.
    std::thread user([&] { thread.RequestCancel(); });
    const BlockedRead::Result r = scan.Scan(0, 60000);
    user.join();
    EXPECT_TRUE(r.goOn);
    EXPECT_EQ(r.status, TERR_CANCEL_PRESSED);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.delivered, 0u);
    EXPECT_FALSE(thread.ReaderJoinable());
    thread.Stop(true);
  }
  EXPECT_EQ(Count("eventNotify.cancel "), 1);
  EXPECT_EQ(Count("scanner.read s=1 lock=1 wanted=1620 -> -1 terr=16 delivered=0"), 1);
}

// Stop while the read is blocked in the device ends the read through the
// device's cancel, and joins the reader.
TEST_F(ScanThreadTest, StopEndsABlockedReadThroughTheDevicesCancel) {
  Script(kBlockedRead);
  ScanThreadMac thread;
  BlockedRead scan(thread);
  thread.Stop(true);
  EXPECT_FALSE(thread.ReaderJoinable());
  // The read has returned, cancelled, not with the data it would give
  // once its latency ran out.
  EXPECT_EQ(Count("scanner.read s=1 lock=1 wanted=1620 -> -1 terr=16 delivered=0"), 1);
  EXPECT_EQ(Count("scanner.read "), 1);
  EXPECT_EQ(Count("eventNotify.cancel s=1 lock=1 mode=1 -> 0 terr=0"), 1);
}

}  // namespace
