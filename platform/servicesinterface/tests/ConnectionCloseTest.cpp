// A connection closed from another thread: a read and a write blocked in
// two threads wake and fail, and releasing waits for both to leave.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/servicesinterface/OrvServicesInterface.h"
#include "platform/servicesinterface/tests/LoopbackUdp.h"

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

}  // namespace
