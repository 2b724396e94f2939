#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/FakeServicesInterface.h"

namespace {

using orv_test::FakeServices;

class FakeServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { FakeServices::Reset(); }
  void TearDown() override { FakeServices::Reset(); }

  // Scripts a printer with a single "Print" channel and opens a connection to it, which the caller
  // must release. The address is the same each time, so a test that calls this in a loop relies on
  // the newest script taking effect.
  static SIConnection Open(FakeServices::Channel channel) {
    FakeServices::Device device;
    device.channels["Print"] = channel;
    FakeServices::AddDevice("socket://printer", device);
    SIDevice handle = nullptr;
    EXPECT_EQ(SIDeviceCreateWithAddress("socket://printer", &handle), kSINoError);
    SIConnection connection = nullptr;
    EXPECT_EQ(SIConnectionCreate(handle, "Print", &connection), kSINoError);
    // The connection is expected to work on without the device handle.
    SIDeviceRelease(handle);
    EXPECT_EQ(SIConnectionOpen(connection, 1), kSINoError);
    return connection;
  }
};

TEST_F(FakeServicesTest, DevicesAreFoundFromTheirScriptedAttempt) {
  FakeServices::Device late;
  late.model = "M";
  late.foundAtAttempt = 3;
  FakeServices::AddDevice("usb://Orv/M?serial=1", late);
  SIDevice device = nullptr;
  // Attempts 1 and 2 miss; the call after the loop is the third and finds the device.
  for (int attempt = 1; attempt < 3; ++attempt) {
    EXPECT_EQ(SIDeviceCreateWithAddress("usb://Orv/M?serial=1", &device), kSINoSuchDevice);
    EXPECT_EQ(device, nullptr);
  }
  ASSERT_EQ(SIDeviceCreateWithAddress("usb://Orv/M?serial=1", &device), kSINoError);
  EXPECT_STREQ(SIDeviceGetModelName(device), "M");
  EXPECT_EQ(FakeServices::LiveDevices(), 1);
  SIDeviceRelease(device);
  EXPECT_EQ(FakeServices::LiveDevices(), 0);
  EXPECT_EQ(SIDeviceCreateWithAddress("usb://Orv/Other", &device), kSINoSuchDevice);
  // Failed calls count too: two misses, one hit and one unknown address.
  EXPECT_EQ(FakeServices::Count("SIDeviceCreateWithAddress"), 4);
}

TEST_F(FakeServicesTest, ConnectionsBehaveAsScripted) {
  struct Row {
    const char* name;
    FakeServices::Channel channel;
    int exact;
    SIStatus status;
    std::string read;
  };
  // With a trickle of 2, a read that is not exact ends after "ab", while an exact one gathers all
  // four bytes. In the last row the write is the first call and passes, so the error falls on the
  // read.
  const Row rows[] = {
      {"echo", {}, 0, kSINoError, "abcd"},
      {"echo exact", {}, 1, kSINoError, "abcd"},
      {"silent", {FakeServices::Behaviour::kSilent}, 0, kSITimeout, ""},
      {"trickle", {FakeServices::Behaviour::kTrickle, 2}, 0, kSINoError, "ab"},
      {"trickle exact", {FakeServices::Behaviour::kTrickle, 2}, 1, kSINoError, "abcd"},
      {"fails at the second call", {FakeServices::Behaviour::kEcho, 1, 2}, 0, kSIIOError, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SIConnection connection = Open(row.channel);
    std::uint32_t written = 0;
    EXPECT_EQ(SIConnectionWrite(connection, "abcd", 4, 1, &written), kSINoError);
    char buffer[8] = {};
    std::uint32_t read = 0;
    EXPECT_EQ(SIConnectionRead(connection, buffer, 4, row.exact, 0.01, &read), row.status);
    // Built from the reported length, so a wrong count fails as well as wrong bytes.
    EXPECT_EQ(std::string(buffer, read), row.read);
    SIConnectionRelease(connection);
  }
  SIConnection empty = Open({FakeServices::Behaviour::kEcho, 1, 0, 0});
  // Starts at 1 so that the 0 expected below must have been written by the call.
  std::uint32_t size = 1;
  EXPECT_EQ(SIConnectionGetMaxReadPacketSize(empty, &size), kSINoError);
  EXPECT_EQ(size, 0u);
  SIConnectionRelease(empty);
}

TEST_F(FakeServicesTest, CloseFromAnotherThreadWakesARead) {
  SIConnection connection = Open({FakeServices::Behaviour::kSilent});
  std::thread reader([&] {
    char buffer[4];
    std::uint32_t read = 0;
    EXPECT_EQ(SIConnectionRead(connection, buffer, 4, 1, 60, &read), kSINotOpen);
  });
  // Closing before the read has begun would not test the wake-up. The 60 s limit is long enough
  // that the close, not a timeout, ends the read.
  ASSERT_TRUE(FakeServices::WaitForCount("SIConnectionRead", 1));
  EXPECT_EQ(SIConnectionClose(connection), kSINoError);
  reader.join();
  SIConnectionRelease(connection);
}

struct Seen {
  std::atomic<int> calls{0};
  std::atomic<std::uint32_t> flags{0};
};

// The release comes last on purpose: the test waits for its count, and by then the flags and the
// call are recorded.
void Record(SIDiscovery, SIStatus, SIDevice device, std::uint32_t flags, void* context) {
  auto* seen = static_cast<Seen*>(context);
  seen->flags = flags;
  ++seen->calls;
  SIDeviceRelease(device);
}

TEST_F(FakeServicesTest, DiscoveryDeliversPostedEventsUntilStopped) {
  Seen seen;
  SIDiscovery usb = nullptr;
  ASSERT_EQ(SIDiscoveryCreate(0, &usb), kSINoError);
  ASSERT_EQ(SIDiscoveryStartServiceDiscovery(usb, 0, "Print", &Record, &seen), kSINoError);
  // Posted first, so a delivery by mistake would show up in the count of calls.
  FakeServices::Post(1, "mdns://elsewhere");  // another method's
  FakeServices::Post(0, "usb://Orv/M", kSIDiscoveryDeviceGone);
  ASSERT_TRUE(FakeServices::WaitForCount("SIDeviceRelease", 1));
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.flags, kSIDiscoveryDeviceGone);
  SIDiscoveryStopServiceDiscovery(usb);
  // Comes after the stop, so it must neither reach Record nor leave a live device behind.
  FakeServices::Post(0, "usb://Orv/M");
  SIDiscoveryDestroy(usb);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(FakeServices::LiveDevices(), 0);
}

}  // namespace
