/*
 * Drives the links at the end of an I/O chain over real descriptors and checks delivery,
 * time-outs, error codes and shutdown. DirectTest creates a link by its class key, hands it one
 * end of a socket pair through a bucket and reads as the printer on the other end, so a large run
 * blocks until the test reads it. Where a test needs a blocked write, ToDevice runs on a second
 * thread while the main one reads, closes, aborts or cancels; that thread is joined before the
 * fixture releases the link. DeviceInterfacesTest works without the fixture and compares settings
 * and error maps between class keys.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/io/AIODeviceInterfaces.h"
#include "driver/io/IOKeys.h"
#include "driver/io/tests/IOTestLinks.h"
#include "driver/status/IStatusInterpreter.h"
#include "tests/support/IgnoreSIGPIPE.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// A status interpreter whose recoverable state the test sets.
class ATestInterpreter : public IStatusInterpreter {
 public:
  // The interpreter lives on a test's stack, so the counting is inert and Release never deletes
  // it.
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  bool InRecoverableErrorState() const override {
    // Tests wait on this counter to learn that a write is overdue and the link has begun asking;
    // it is mutable because the question is const.
    ++asked;
    return recoverable.load();
  }
  void SetOrvInternalError(OrvInternalError error) override {
    // The thread in ToDevice may report an error while the main thread looks at the list, so both
    // sides take the lock and Errors hands out a copy.
    std::lock_guard<std::mutex> lock(fMutex);
    fErrors.push_back(error);
  }
  std::vector<OrvInternalError> Errors() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fErrors;
  }
  std::atomic<bool> recoverable{false};
  mutable std::atomic<int> asked{0};

 private:
  mutable std::mutex fMutex;
  std::vector<OrvInternalError> fErrors;
};

ANullConnection gConnection;

// A chain end over one end of a socket pair; the test plays the printer on
// the other end.
class DirectTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fFds), 0);
    // Small buffers make a write block early. The kernel may adjust the requested size, but what
    // it holds stays far below the 1 MiB of kBig.
    int small = 4096;
    ::setsockopt(fFds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(fFds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  void TearDown() override {
    // The link goes before its descriptor is closed, so it never holds a number that the system
    // could give to another file.
    if (fLink != nullptr) fLink->Release();
    for (int fd : fFds)
      if (fd >= 0) ::close(fd);
  }
  // Time-outs are in microseconds, so 20000 is 20 ms. Zero keeps the link's own limit of
  // 0xFFFFFFFF, about 71 minutes, which would leave a test hanging if nothing else ended a blocked
  // write.
  AIODirectInterface* Open(const char* key, IStatusInterpreter* interpreter,
                           unsigned long writeTimeout = 0) {
    ABasicIO basicIO(new ABasicIOImpl(ABucket()));
    IIOInterface* chain =
        ACRIOInterface::Create(AOrvString(key), gConnection, basicIO, interpreter);
    fLink = dynamic_cast<AIODirectInterface*>(chain);
    EXPECT_NE(fLink, nullptr);
    if (writeTimeout != 0) fLink->SetWriteTimeout(writeTimeout);
    // The fixture still closes this descriptor itself, in TearDown.
    fBucket.Set(kIOStdOutFdKey, fFds[0]);
    fLink->OpenIO(fBucket);
    return fLink;
  }
  // Blocks until at least `size` bytes have come, or returns fewer at end of stream or on an
  // error. One read takes up to 64 KiB, so the result can be longer than asked: Receive(1) returns
  // whatever is waiting.
  std::string Receive(size_t size) {
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < size) {
      ssize_t n = ::read(fFds[1], buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
    return bytes;
  }
  void ClosePrinter() {
    ::close(fFds[1]);
    // Marks the end as closed, so that TearDown does not close the same number twice.
    fFds[1] = -1;
  }
  // Both the code and the full message must match. Only AOrvException is caught; an exception of
  // another type passes on to the caller.
  static void ExpectError(std::function<void()> call, int code, const std::string& message) {
    try {
      call();
      ADD_FAILURE() << "no error";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), code);
      EXPECT_EQ(std::string(e.what()), message);
    }
  }

  int fFds[2] = {-1, -1};
  AIODirectInterface* fLink = nullptr;
  ABucket fBucket;
};

// 1 MiB exceeds what the two small socket buffers hold together, so a write of it cannot finish
// unless the printer end reads.
std::string const kBig(1 << 20, 'p');

TEST_F(DirectTest, RunsReachThePrinterUnchanged) {
  Open("AIORendezvousInterface", nullptr);
  std::string sent;
  // The reader has to run beside the writes, because the second run would otherwise block. It
  // expects 3 + 1048576 bytes as one stream, with no trace of the boundary between the runs.
  std::thread printer([&] { EXPECT_EQ(Receive(3 + kBig.size()), "abc" + kBig); });
  fLink->ToDevice("abc", 3, kCmdStateBegin);
  fLink->ToDevice(kBig.data(), kBig.size(), kCmdStateNone);
  printer.join();
  fLink->FlushIO(true);
  fLink->CloseIO();
  EXPECT_FALSE(fLink->IOIsOpen());
}

TEST_F(DirectTest, WithoutAnInterpreterAnOverdueWriteTimesOut) {
  // With no interpreter to ask whether the error is recoverable, the first expiry after 20 ms ends
  // the call.
  Open("AIORendezvousInterface", nullptr, 20000);
  ExpectError([&] { fLink->ToDevice(kBig.data(), kBig.size(), kCmdStateNone); }, -9586,
              "AIODirectInterface::ToDevice - Write Thread Timed out!");
  // The write still blocked in the channel is cancelled by the close.
  fLink->CloseIO();
}

TEST_F(DirectTest, ARecoverableErrorHoldsTheWriteUntilItClears) {
  ATestInterpreter interpreter;
  interpreter.recoverable = true;
  Open("AIOUSBInterface", &interpreter, 5000);
  std::atomic<bool> returned{false};
  std::thread writer([&] {
    // The exception has to be caught inside the thread function, since one that leaves it would
    // terminate the whole process.
    ExpectError([&] { fLink->ToDevice(kBig.data(), kBig.size(), kCmdStateNone); }, -9586,
                "AIODirectInterface::ToDevice - Write Thread Timed out!");
    returned = true;
  });
  // Held over many time-outs while the printer reports the error.
  while (interpreter.asked < 20) std::this_thread::yield();
  EXPECT_FALSE(returned);
  EXPECT_TRUE(interpreter.Errors().empty());
  // The printer end still reads nothing, so once the state clears the next expiry is final: the
  // call throws and reports exactly one error, none having been reported during the hold.
  interpreter.recoverable = false;
  writer.join();
  EXPECT_EQ(interpreter.Errors(), std::vector<OrvInternalError>{kCommunicationFailedError});
  fLink->AbortIO();
}

TEST_F(DirectTest, AHeldWriteCompletesWhenThePrinterReadsAgain) {
  ATestInterpreter interpreter;
  interpreter.recoverable = true;
  Open("AIOUSBInterface", &interpreter, 5000);
  std::thread writer([&] { fLink->ToDevice(kBig.data(), kBig.size(), kCmdStateNone); });
  while (interpreter.asked < 5) std::this_thread::yield();
  // The flag stays set here; reading alone frees the write. Comparing all the bytes also shows
  // that the expired waits neither repeated nor lost a part of the run.
  EXPECT_EQ(Receive(kBig.size()), kBig);
  writer.join();
  EXPECT_TRUE(interpreter.Errors().empty());
  fLink->CloseIO();
}

TEST_F(DirectTest, AfterAFailedWriteEveryWriteFailsAtOnce) {
  ATestInterpreter interpreter;
  Open("AIORendezvousInterface", &interpreter);
  ClosePrinter();
  std::string const message = "PMIOWriteProc returned an error in AIODirectInterface::ToDevice";
  ExpectError([&] { fLink->ToDevice("abc", 3, kCmdStateNone); }, -9783, message);
  // The write time-out is 71 minutes: only an immediate answer passes.
  ExpectError([&] { fLink->ToDevice("def", 3, kCmdStateNone); }, -9783, message);
  // Each failed call reports to the interpreter, the second one too, hence two equal entries.
  EXPECT_EQ(interpreter.Errors(),
            (std::vector<OrvInternalError>{kCommunicationFailedError, kCommunicationFailedError}));
  fLink->CloseIO();
}

TEST_F(DirectTest, AbortAndCloseReturnWhileAWriteIsBlocked) {
  for (bool abort : {true, false}) {
    SCOPED_TRACE(abort ? "abort" : "close");
    // Each pass needs a fresh link and socket pair. TearDown releases the link but keeps the
    // pointer, so it is cleared to rule out a second release.
    TearDown();
    fLink = nullptr;
    SetUp();
    Open("AIORendezvousInterface", nullptr);
    std::atomic<bool> started{false};
    std::thread writer([&] {
      started = true;
      // The run never wholly reaches the printer: never a success.
      EXPECT_THROW(fLink->ToDevice(kBig.data(), kBig.size(), kCmdStateNone), AOrvException);
    });
    while (!started) std::this_thread::yield();
    // `started` only shows that the thread is running; a received byte proves that the write has
    // begun. A single read takes at most 64 KiB of the 1 MiB, so the write is still blocked
    // afterwards.
    Receive(1);  // the write thread is writing
    if (abort) {
      fLink->AbortIO();
    } else {
      fLink->CloseIO();
    }
    // This join would hang if the abort or close left the write blocked.
    writer.join();
    EXPECT_FALSE(fLink->IOIsOpen());
    fLink->ToDevice("x", 1, kCmdStateNone);  // closed: dropped
  }
}

TEST_F(DirectTest, BadArgumentsAndWhatTheEndOfAChainRefuses) {
  Open("AIOUSBInterface", nullptr);
  ExpectError([&] { fLink->ToDevice(nullptr, 3, kCmdStateNone); }, -9783,
              "Invalid Params in AIODirectInterface::ToDevice");
  ExpectError([&] { fLink->ToDevice("a", 0, kCmdStateNone); }, -9783,
              "Invalid Params in AIODirectInterface::ToDevice");
  // The length goes in as the buffer's capacity and comes back as the number of bytes read, here 4
  // and then 0.
  unsigned long length = 4;
  ExpectError([&] { fLink->FromDevice(nullptr, &length); }, -9782,
              "Invalid Params in AIODirectInterface::FromDevice");
  char buffer[4];
  ExpectError([&] { fLink->FromDevice(buffer, nullptr); }, -9782,
              "Invalid Params in AIODirectInterface::FromDevice");
  EXPECT_EQ(fLink->FromDevice(buffer, &length), 0);
  EXPECT_EQ(length, 0u);  // the write-only channel reads nothing
  // The end of a chain refuses any call to set a next link, even with null.
  EXPECT_THROW(fLink->SetNextInterface(nullptr), AOrvInternalException);
  // Opening again changes nothing and leaves the bucket untouched.
  ABucket other;
  fLink->OpenIO(other);
  EXPECT_EQ(other.size(), 0u);
  // A second close, and an abort after it, must pass without an exception.
  fLink->CloseIO();
  fLink->CloseIO();
  fLink->AbortIO();
}

TEST_F(DirectTest, CancelLimitsLaterWritesToTenSeconds) {
  Open("AIORendezvousInterface", nullptr);
  // No write time-out is given to Open, so without the shorter limit the write below would block
  // for about 71 minutes.
  fLink->OnCancelPrinting(true);
  // The 10-s limit applies: a printer that stops reading fails the write.
  ExpectError([&] { fLink->ToDevice(kBig.data(), kBig.size(), kCmdStateNone); }, -9586,
              "AIODirectInterface::ToDevice - Write Thread Timed out!");
  fLink->AbortIO();
}

// Once CUPS cancels the job, a write the printer does not take is given up
// (the channel aborted under it) instead of waiting out its time: the
// write fails, and every later one at once.
TEST_F(DirectTest, ACancelledJobGivesUpAWriteThePrinterDoesNotTake) {
  Open("AIORendezvousInterface", nullptr);
  std::atomic<bool> started{false};
  std::thread writer([&] {
    started = true;
    ExpectError([&] { fLink->ToDevice(kBig.data(), kBig.size(), kCmdStateNone); }, -9783,
                "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
  });
  while (!started) std::this_thread::yield();
  Receive(1);  // the write thread is writing; the printer takes no more
  // The token is reached through a free function, not through this link, so it has to be reset
  // below or later tests in the process would start out cancelled.
  IOCancelToken().store(true);
  fLink->OnCancelPrinting(false);
  writer.join();
  // An aborted channel keeps failing even a one-byte write, whereas a link closed normally drops
  // the bytes silently.
  ExpectError([&] { fLink->ToDevice("x", 1, kCmdStateNone); }, -9783,
              "PMIOWriteProc returned an error in AIODirectInterface::ToDevice");
  IOCancelToken().store(false);
  fLink->CloseIO();
}

TEST(DeviceInterfacesTest, OpenTimeOutsWriteLimitsAndCodes) {
  struct Case {
    const char* key;
    // In microseconds: 20000000 is 20 s, 1800000000 is 30 minutes and 0xFFFFFFFF about 71 minutes.
    // The threaded factory keys must give the same values as the plain ones.
    unsigned long openTimeout;
    const char* className;
  };
  ANullConnection connection;
  for (Case c :
       {Case{"AIOUSBInterface", 20000000, "AIOUSBInterface"},
        Case{"AIOThreadedUSBInterfaceFactory", 20000000, "AIOUSBInterface"},
        Case{"AIOBluetoothInterface", 0xFFFFFFFF, "AIOBluetoothInterface"},
        Case{"AIOThreadedBluetoothInterfaceFactory", 0xFFFFFFFF, "AIOBluetoothInterface"},
        Case{"AIOVessikInterface", 1800000000, "AIOUSBInterface"},
        Case{"AIOThreadedVessikInterfaceFactory", 1800000000, "AIOUSBInterface"},
        Case{"AIORendezvousInterface", 1800000000, "AIORendezvousInterface"},
        Case{"AIOThreadedRendezvousInterfaceFactory", 1800000000, "AIORendezvousInterface"}}) {
    SCOPED_TRACE(c.key);
    ABasicIO basicIO(new ABasicIOImpl(ABucket()));
    IIOInterface* chain = ACRIOInterface::Create(AOrvString(c.key), connection, basicIO, nullptr);
    auto* link = dynamic_cast<AIODirectInterface*>(chain);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetNextInterface(), nullptr);
    EXPECT_EQ(link->GetOpenTimeout(), c.openTimeout);
    EXPECT_EQ(link->GetWriteTimeout(), 0xFFFFFFFFul);
    EXPECT_EQ(link->GetWriteTryCount(), 0x7FFFFFFFul);
    EXPECT_EQ(link->GetMaxIOBufferSize(), 65536ul);
    EXPECT_FALSE(link->HasInternalBuffering());
    AOrvString status;
    try {
      link->ReadDeviceStatus(status);
      ADD_FAILURE() << "read";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), -9781);
      EXPECT_EQ(std::string(e.what()),
                std::string("Interface not open in ") + c.className + "::ReadDeviceStatus");
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ABucket bucket;
    bucket.Set(kIOStdOutFdKey, fds[1]);
    // A value of the wrong type is planted on purpose: OpenIO must replace it with the link's open
    // time-out as an unsigned long.
    bucket.Set(kIOTimeoutKey, std::string("replaced"));
    link->OpenIO(bucket);
    EXPECT_EQ(bucket.Find<unsigned long>(kIOTimeoutKey), c.openTimeout);
    // No device-ID service without a URI.
    try {
      // Now that the link is open, the call gets past the check that gave -9781 and fails in the
      // device-ID query instead, so both the code and the method named in the message change.
      link->ReadDeviceStatus(status);
      ADD_FAILURE() << "read";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), -9786);
      EXPECT_EQ(std::string(e.what()),
                std::string("PMIOGetAttributeProc failed in ") + c.className + "::ReadDeviceID");
    }
    chain->Release();
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

TEST(DeviceInterfacesTest, ErrorMapsByConnectionType) {
  ANullConnection connection;
  auto make = [&](const char* key) {
    ABasicIO basicIO(new ABasicIOImpl(ABucket()));
    return dynamic_cast<AIODirectInterface*>(
        ACRIOInterface::Create(AOrvString(key), connection, basicIO, nullptr));
  };
  AIODirectInterface* usb = make("AIOUSBInterface");
  AIODirectInterface* bluetooth = make("AIOBluetoothInterface");
  AIODirectInterface* vessik = make("AIOVessikInterface");
  AIODirectInterface* rendezvous = make("AIORendezvousInterface");
  struct Case {
    long code;
    // The usb columns also hold for Bluetooth. The rendezvous link has no column because it must
    // return each code unchanged.
    long usb, usbStatus, vessik, vessikStatus;
  };
  // For example, kIOReturnAborted becomes -9783 on USB, or -9784 for a status read, but passes
  // through Vessik unchanged. With -9780 it is the reverse: USB keeps it and Vessik maps it to
  // -9783 or -9784. The unknown code 5 passes through everywhere.
  for (Case c :
       {Case{kIOReturnNotResponding, -9783, -9784, kIOReturnNotResponding, kIOReturnNotResponding},
        Case{kIOReturnAborted, -9783, -9784, kIOReturnAborted, kIOReturnAborted},
        Case{kMachSendInvalidDest, -9783, -9784, kMachSendInvalidDest, kMachSendInvalidDest},
        Case{-9787, -9787, -9784, -9787, -9787}, Case{-9780, -9780, -9780, -9783, -9784},
        Case{-9783, -9783, -9783, -9783, -9783}, Case{5, 5, 5, 5, 5}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(usb->MapError(c.code), c.usb);
    EXPECT_EQ(usb->MapStatusError(c.code), c.usbStatus);
    EXPECT_EQ(bluetooth->MapError(c.code), c.usb);
    EXPECT_EQ(bluetooth->MapStatusError(c.code), c.usbStatus);
    EXPECT_EQ(vessik->MapError(c.code), c.vessik);
    EXPECT_EQ(vessik->MapStatusError(c.code), c.vessikStatus);
    EXPECT_EQ(rendezvous->MapError(c.code), c.code);
    EXPECT_EQ(rendezvous->MapStatusError(c.code), c.code);
  }
  for (auto* link : {usb, bluetooth, vessik, rendezvous}) link->Release();
}

}  // namespace
