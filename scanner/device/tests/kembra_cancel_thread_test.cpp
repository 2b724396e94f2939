// Cancelling a scan from the main thread while scan2 waits for the
// read-ahead reader on another: the device's event as the first read
// begins says the scan is under way; the cancel goes straight to the
// device, the read it sits in ends, and scan2 answers the cancel.
#include <gtest/gtest.h>

#include "scanner/device/tests/TestKembra.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace orv_scandevice_test;

// The driver's event sink: notes that an event came.
class EventSeen : public Zorla::IEventCallback {
 public:
  std::int32_t EventCallback(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    {
      std::lock_guard<std::mutex> guard(fMutex);
      fSeen = true;
    }
    fChanged.notify_all();
    return 0;
  }
  std::int32_t QueryInterface(const std::uint8_t*, void**) override { return -1; }
  std::uint32_t AddRef() override { return 1; }
  std::uint32_t Release() override { return 1; }
  void Wait() {
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait(lock, [&] { return fSeen; });
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fSeen = false;
};

class KembraCancelTest : public DriverFixture {};

TEST_F(KembraCancelTest, CancelFromTheMainThreadEndsAWaitingScan) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Each read takes a minute unless its session is cancelled.
    Product(
        "<key>entries</key><dict><key>eventNotify</key><dict/></dict>"
        "<key>latency</key><dict><key>scanner.read</key><integer>60000</integer></dict>"
        "<key>events</key><array><dict><key>read</key><integer>1</integer><key>event</key>"
        "<integer>2</integer><key>value</key><integer>0</integer></dict></array>");
    fDriver.reset();
    ASSERT_EQ(Open(), 0);
    EventSeen events;
    ASSERT_EQ(Driver().subscribeDriverEvents(0x7E, &events), 0);
    ASSERT_EQ(Prepare(_SCAN_PROPS_4{}), 0);
    const std::uint32_t bytesPerLine = fBytesPerLine, lines = fLines;
    ASSERT_EQ(Driver().finalScanInit(), 0);

    std::vector<std::uint8_t> buffer(std::size_t(bytesPerLine) * lines);
    IKembra::Result scanned = 0;
    std::thread scanning([&] {
      std::uint32_t read = std::uint32_t(buffer.size());
      scanned = Driver().scan2(2, buffer.data(), read, &read, bytesPerLine, 60000);
    });
    events.Wait();
    EXPECT_EQ(Driver().cancelScan(), 0);
    scanning.join();
    EXPECT_EQ(scanned, std::int32_t(0x80040009));
    EXPECT_EQ(Driver().scanTerm(), 0);
    EXPECT_EQ(Driver().unsubscribeDriverEvents(0x7E), 0);
    EXPECT_EQ(Driver().closeDriver(), 0);
    EXPECT_EQ(FinalDepth(), 0);
  }
}

}  // namespace
