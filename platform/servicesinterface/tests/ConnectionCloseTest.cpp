// A connection closed from another thread, over TCP and over USB: a read
// and a write blocked in two threads wake and fail, and releasing waits for
// both to leave.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/servicesinterface/OrvServicesInterface.h"
#include "tests/support/LoopbackUdp.h"
#include "tests/support/RecordingUsb.h"

namespace {

// True once `thread` sleeps in poll (a read's or a blocked write's wait).
bool InPoll(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  file >> number;
  return number == SYS_poll || number == SYS_ppoll;
}

TEST(ConnectionCloseTest, CloseFromAnotherThreadEndsBlockedCalls) {
  int port = 0;
  const int listener = servicesinterface_test::SilentTcpListener(&port);
  ASSERT_GE(listener, 0);
  SIDevice device = nullptr;
  ASSERT_EQ(
      SIDeviceCreateWithAddress(("socket://127.0.0.1:" + std::to_string(port)).c_str(), &device),
      kSINoError);
  SIConnection connection = nullptr;
  ASSERT_EQ(SIConnectionCreate(device, "Print", &connection), kSINoError);
  ASSERT_EQ(SIConnectionOpen(connection, 2), kSINoError);

  std::atomic<pid_t> reader{0}, writer{0};
  SIStatus readStatus = kSINoError, writeStatus = kSINoError;
  std::thread reading([&] {
    reader = static_cast<pid_t>(syscall(SYS_gettid));
    char buffer[4];
    std::uint32_t moved = 0;
    readStatus = SIConnectionRead(connection, buffer, 4, 1, 3600, &moved);
  });
  std::thread writing([&] {
    writer = static_cast<pid_t>(syscall(SYS_gettid));
    // Nobody reads: the write fills the socket buffers and waits.
    std::vector<char> lots(64 << 20, 'x');
    std::uint32_t moved = 0;
    writeStatus =
        SIConnectionWrite(connection, lots.data(), std::uint32_t(lots.size()), 3600, &moved);
  });
  while (reader == 0 || writer == 0 || !InPoll(reader) || !InPoll(writer)) {
    std::this_thread::yield();
  }
  EXPECT_EQ(SIConnectionClose(connection), kSINoError);
  reading.join();
  writing.join();
  EXPECT_EQ(readStatus, kSINotOpen);
  EXPECT_EQ(writeStatus, kSINotOpen);
  EXPECT_EQ(SIConnectionClose(connection), kSINotOpen);
  SIConnectionRelease(connection);
  SIDeviceRelease(device);
  close(listener);
}

// A printer that never answers: every bulk transfer waits its whole
// time-out, as libusb's would, and tells the test when one has begun.
class SilentUsb : public orv_test::RecordingUsb {
 public:
  int BulkTransfer(long, std::uint8_t endpoint, std::uint8_t*, int, int* moved,
                   unsigned timeoutMs) override {
    *moved = 0;
    std::unique_lock<std::mutex> lock(fMutex);
    endpoint & 0x80 ? ++reads : ++writes;
    fBegun.notify_all();
    fNever.wait_for(lock, std::chrono::milliseconds(timeoutMs));
    return LIBUSB_ERROR_TIMEOUT;
  }
  void WaitForBoth() {
    std::unique_lock<std::mutex> lock(fMutex);
    fBegun.wait(lock, [&] { return reads > 0 && writes > 0; });
  }

 private:
  std::mutex fMutex;
  std::condition_variable fBegun, fNever;
  int reads = 0, writes = 0;
};

TEST(ConnectionCloseTest, CloseFromAnotherThreadEndsBlockedUsbCalls) {
  auto usb = std::make_shared<SilentUsb>();
  com_orv_cups_tessel1_util_1_0::devaccess::UsbPrinter printer;
  printer.bulkOut = 0x01;
  printer.bulkIn = 0x82;
  usb->printers = {printer};
  com_orv_cups_tessel1_util_1_0::devaccess::SetUsbBackendForTesting(usb);
  SIDevice device = nullptr;
  ASSERT_EQ(SIDeviceCreateWithAddress("usb://Orv/Tessel%20H840", &device), kSINoError);
  SIConnection connection = nullptr;
  ASSERT_EQ(SIConnectionCreate(device, "Print", &connection), kSINoError);
  ASSERT_EQ(SIConnectionOpen(connection, 2), kSINoError);

  SIStatus readStatus = kSINoError, writeStatus = kSINoError;
  std::thread reading([&] {
    char buffer[4];
    std::uint32_t moved = 0;
    readStatus = SIConnectionRead(connection, buffer, 4, 1, 3600, &moved);
  });
  std::thread writing([&] {
    std::uint32_t moved = 0;
    writeStatus = SIConnectionWrite(connection, "data", 4, 3600, &moved);
  });
  usb->WaitForBoth();
  EXPECT_EQ(SIConnectionClose(connection), kSINoError);
  reading.join();
  writing.join();
  EXPECT_EQ(readStatus, kSINotOpen);
  EXPECT_EQ(writeStatus, kSINotOpen);
  SIConnectionRelease(connection);
  SIDeviceRelease(device);
  com_orv_cups_tessel1_util_1_0::devaccess::SetUsbBackendForTesting(nullptr);
  // Every interface opened (to name the device, then to talk) is closed.
  EXPECT_EQ(std::count(usb->calls.begin(), usb->calls.end(), "close 7"),
            std::count(usb->calls.begin(), usb->calls.end(), "open "));
}

}  // namespace
