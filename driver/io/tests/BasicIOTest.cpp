/*
 * Exercises the basic I/O facade, its implementation and the CUPS channels over real pipes, with
 * fakes for the sleep, the channel and the back-channel read. The facade tests cover open retries,
 * the choice of channel, the dump copy and device-ID questions; the channel tests cover
 * cancelling, signals and lost readers. Several tests change state of the whole process, such as
 * the cancel token, the back-channel lookup, descriptors 1 and 3 or a signal handler, and put it
 * back so that later tests are not affected.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "driver/io/ABasicIO.h"
#include "driver/io/ACUPSDataChannels.h"
#include "tests/support/IgnoreSIGPIPE.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// Owns both ends of a pipe; -1 marks an end that is already closed.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void CloseRead() {
    ::close(fds[0]);
    // Without this the destructor would close the number a second time, and by then it could
    // belong to another descriptor.
    fds[0] = -1;
  }
  // Takes what is in the pipe now. The read end becomes non-blocking, and stays so, because the
  // write end is still open and a blocking read would wait once the pipe is empty.
  std::string Drain() {
    std::string bytes;
    char buffer[65536];
    int flags = ::fcntl(fds[0], F_GETFL);
    ::fcntl(fds[0], F_SETFL, flags | O_NONBLOCK);
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    return bytes;
  }
  int fds[2] = {-1, -1};
};

// A channel that never opens and counts its attempts.
class ANeverOpenChannel : public IDataChannelService {
 public:
  explicit ANeverOpenChannel(int* attempts) : fAttempts(attempts) {}
  void Open() override { ++*fAttempts; }
  bool IsOpened() const override { return false; }
  void Close() override {}
  void Write(const char*, unsigned long) override {}
  void Read(char*, unsigned long* length) override { *length = 0; }

 private:
  // Not owned: the counter is a local of the test, and only Open touches it.
  int* fAttempts;
};

// The time-out is rounded up to whole seconds and each second gives ten attempts: 1 us counts as 1
// s and gives 10, 2500000 us counts as 3 s and gives 30, and 0 gives none but still fails. An
// absent value takes the default of 150000000 us, so 150 s and 1500 attempts.
TEST(BasicIOTest, OpenTriesTenTimesASecondOfTheTimeOutRoundedUp) {
  struct Case {
    unsigned long timeout;
    int attempts;
    int form;  // 0: an unsigned long, 1: absent, 2: text (counts as absent)
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 10, 0}, Case{1000000, 10, 0}, Case{2500000, 30, 0},
                 Case{0, 1500, 1}, Case{0, 1500, 2}}) {
    SCOPED_TRACE(std::to_string(c.timeout) + " form " + std::to_string(c.form));
    ABasicIOImpl impl{ABucket()};
    int attempts = 0;
    std::vector<std::uint64_t> sleeps;
    impl.SetDataChannelForTesting(std::make_unique<ANeverOpenChannel>(&attempts));
    // The waits are recorded instead of slept, so the 150 s case finishes at once.
    impl.SetSleepForTesting([&](std::uint64_t us) { sleeps.push_back(us); });
    ABucket bucket;
    if (c.form == 0) bucket.Set(kIOTimeoutKey, c.timeout);
    // A value of another type is not converted: read as a number this text would give 30 attempts,
    // but the case expects the 1500 of the default.
    if (c.form == 2) bucket.Set(kIOTimeoutKey, std::string("2500000"));
    try {
      impl.Open(bucket);
      ADD_FAILURE() << "opened";
    } catch (const AOrvInternalException& e) {
      EXPECT_STREQ(e.what(), "Failed to open connection with device!");
    }
    EXPECT_EQ(attempts, c.attempts);
    // There are as many waits of 100000 us as attempts, so the last failed attempt is followed by
    // one too.
    EXPECT_EQ(sleeps, std::vector<std::uint64_t>(c.attempts, 100000));
  }
}

TEST(BasicIOTest, TheCancelTokenEndsTheOpenRetries) {
  ABasicIOImpl impl{ABucket()};
  int attempts = 0;
  impl.SetDataChannelForTesting(std::make_unique<ANeverOpenChannel>(&attempts));
  // The token is set during the first wait, so a second attempt must not follow.
  impl.SetSleepForTesting([&](std::uint64_t) { IOCancelToken().store(true); });
  ABucket bucket;
  EXPECT_THROW(impl.Open(bucket), AOrvInternalException);
  // The token belongs to the whole process; left set, it would cut short the open retries of later
  // tests.
  IOCancelToken().store(false);
  EXPECT_EQ(attempts, 1);
}

TEST(BasicIOTest, AnEmptyBucketGivesTheWriteOnlyChannelOnStandardOutput) {
  // Status flags belong to the open file, which the test's own output shares, so they are saved
  // here and put back once the facade is gone.
  int flags = ::fcntl(1, F_GETFL);
  {
    ABasicIO io(new ABasicIOImpl(ABucket()));
    ABucket bucket;
    io.Open(bucket);
    EXPECT_TRUE(io.GetImpl().IsOpened());
    // Open writes the kind it set up back into the bucket. With no key present that is the
    // write-only channel, without a dump copy or a device-ID service.
    EXPECT_EQ(bucket.Find<EIOTypeValue>(kIOTypeKey), kIOTypeUni);
    EXPECT_FALSE(io.GetImpl().HasDumpChannel());
    EXPECT_FALSE(io.GetImpl().HasDeviceIDService());
    io.Close();
    EXPECT_FALSE(io.GetImpl().IsOpened());
  }
  ::fcntl(1, F_SETFL, flags);
}

TEST(BasicIOTest, EveryByteWrittenAlsoReachesTheDump) {
  Pipe device, dump;
  ABasicIO io(new ABasicIOImpl(ABucket()));
  ABucket bucket;
  bucket.Set(kIOStdOutFdKey, device.fds[1]);
  bucket.Set(kIOTeeOutFdKey, dump.fds[1]);
  io.Open(bucket);
  EXPECT_TRUE(io.GetImpl().HasDumpChannel());
  io.WriteToDevice("first ", 6);
  io.WriteToDevice("second", 6);
  EXPECT_EQ(device.Drain(), "first second");
  EXPECT_EQ(dump.Drain(), "first second");
  io.Close();
}

// The fake is a plain function pointer and cannot capture anything, so the test sets its result
// and errno through these globals.
ssize_t gBackChannelResult = 0;
int gBackChannelErrno = 0;
ssize_t FakeBackChannelRead(char* buffer, size_t, double) {
  // Copies exactly the six bytes of "status", so a positive result must not be larger than 6.
  if (gBackChannelResult > 0) std::memcpy(buffer, "status", 6);
  errno = gBackChannelErrno;
  return gBackChannelResult;
}
// The two lookups stand for a process that has a back-channel read and one that has none.
ABiDiCUPSDataChannelService::BackChannelRead WithBackChannel() { return &FakeBackChannelRead; }
ABiDiCUPSDataChannelService::BackChannelRead WithoutBackChannel() { return nullptr; }

TEST(BasicIOTest, TwoWayAskedForWithAndWithoutABackChannel) {
  Pipe device;
  {
    // The lookup has to be in place before Open, which decides there whether a two-way channel can
    // be made.
    ABiDiCUPSDataChannelService::SetLookupForTesting(&WithBackChannel);
    ABasicIO io(new ABasicIOImpl(ABucket()));
    ABucket bucket;
    bucket.Set(kIOStdOutFdKey, device.fds[1]);
    bucket.Set(kIOTypeKey, kIOTypeBiDi);
    io.Open(bucket);
    EXPECT_EQ(bucket.Find<EIOTypeValue>(kIOTypeKey), kIOTypeBiDi);
    char buffer[16];
    unsigned long length = sizeof buffer;
    gBackChannelResult = 6;
    io.ReadFromDevice(buffer, &length);
    EXPECT_EQ(std::string(buffer, length), "status");
    // Nothing within the read's time-out is no data, not an error.
    gBackChannelResult = -1;
    gBackChannelErrno = EAGAIN;
    // The length is capacity on the way in and count on the way out, so it is set again before
    // reading.
    length = sizeof buffer;
    io.ReadFromDevice(buffer, &length);
    EXPECT_EQ(length, 0u);
    // The result stays -1, so errno alone now turns "no data" into a failure.
    gBackChannelErrno = EIO;
    try {
      io.ReadFromDevice(buffer, &length);
      ADD_FAILURE() << "read";
    } catch (const AOrvException& e) {
      EXPECT_EQ(e.GetCode(), -9782);
      EXPECT_STREQ(e.what(), "Failed to read data from device...");
    }
    io.Close();
  }
  {
    ABiDiCUPSDataChannelService::SetLookupForTesting(&WithoutBackChannel);
    ABasicIO io(new ABasicIOImpl(ABucket()));
    ABucket bucket;
    bucket.Set(kIOStdOutFdKey, device.fds[1]);
    bucket.Set(kIOTypeKey, kIOTypeBiDi);
    io.Open(bucket);
    // Without a back channel Open does not fail: it falls back to the write-only channel and
    // reports that in the bucket.
    EXPECT_EQ(bucket.Find<EIOTypeValue>(kIOTypeKey), kIOTypeUni);
    char buffer[4];
    unsigned long length = sizeof buffer;
    io.ReadFromDevice(buffer, &length);
    EXPECT_EQ(length, 0u);  // the write-only channel reads nothing
    io.Close();
  }
  // Takes the fake lookup away so that channels made later do not get it.
  ABiDiCUPSDataChannelService::SetLookupForTesting(nullptr);
  // Constructed directly with a null read function, the channel throws; the fallback above belongs
  // to the facade's Open.
  EXPECT_THROW(ABiDiCUPSDataChannelService(1, nullptr), AOrvInternalException);
}

TEST(BasicIOTest, TheProcessBackChannelReadReturnsAtOnceWhenEmpty) {
  // The back channel is fd 3: a pipe the test writes.
  Pipe back;
  // Gives -1 when descriptor 3 was not open; the end of the test then closes 3 instead of
  // restoring it.
  int saved = ::dup(3);
  ASSERT_GE(::dup2(back.fds[0], 3), 0);
  {
    ABiDiCUPSDataChannelService channel(1);  // the library's read, looked up in the process
    channel.Open();
    char buffer[16];
    unsigned long length = sizeof buffer;
    channel.Read(buffer, &length);
    // The write end is still open, so the empty pipe is not at end of file; the read has to report
    // no bytes without waiting for some.
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(::write(back.fds[1], "ready", 5), 5);
    length = sizeof buffer;
    channel.Read(buffer, &length);
    EXPECT_EQ(std::string(buffer, length), "ready");
    channel.Close();
  }
  if (saved >= 0) {
    ::dup2(saved, 3);
    ::close(saved);
  } else {
    ::close(3);
  }
}

TEST(BasicIOTest, DeviceIDQuestionsWithoutAServiceAndWithAWrongName) {
  Pipe device;
  ABasicIO io(new ABasicIOImpl(ABucket()));
  ABucket bucket;
  bucket.Set(kIOStdOutFdKey, device.fds[1]);
  bucket.Set(kIODeviceURIKey, AOrvString("file:///dev/null"));
  io.Open(bucket);
  // Having a URI is enough for the service to be made; whether a device answers shows only when a
  // question is asked.
  EXPECT_TRUE(io.GetImpl().HasDeviceIDService());
  AOrvString id;
  // An unknown attribute name is a different error from a device that cannot answer, which gives
  // -9786 below.
  EXPECT_THROW(io.GetAttribute("DeviceID", id), AOrvInternalException);
  // A file: URI has no device behind it.
  try {
    io.GetAttribute(kUSBIOMGetDeviceID, id);
    ADD_FAILURE() << "answered";
  } catch (const AOrvException& e) {
    EXPECT_EQ(e.GetCode(), -9786);
  }
  // Cancelling drops the device-ID service, so the next question fails for want of a service,
  // although the facade has not been closed yet.
  io.OnCancelPrinting(false);
  EXPECT_FALSE(io.GetImpl().HasDeviceIDService());
  try {
    io.GetStatus(id);
    ADD_FAILURE() << "answered";
  } catch (const AOrvException& e) {
    EXPECT_EQ(e.GetCode(), -9786);
    EXPECT_STREQ(e.what(), "No DeviceIDService was created for this connection type");
  }
  io.Close();
}

// The facade without an implementation and the implementation without a channel throw different
// exception types.
TEST(BasicIOTest, WithoutAnImplementationOrAChannelNothingIsAllowed) {
  ABasicIO empty;
  EXPECT_THROW(empty.Close(), AOrvNotReadyException);
  ABasicIOImpl impl{ABucket()};
  EXPECT_THROW(impl.WriteToDevice("x", 1), AOrvInternalException);
  // A copy carries only the bundle.
  ABasicIO original(new ABasicIOImpl(ABucket()));
  ABasicIO copy(original);
  EXPECT_NE(&copy.GetImpl(), &original.GetImpl());
  EXPECT_FALSE(copy.GetImpl().IsOpened());
}

TEST(CUPSChannelTest, ACancelFreesAWriterBlockedOnAFullPipe) {
  Pipe device;
  AUniCUPSDataChannelService channel(device.fds[1]);
  channel.Open();
  // 1048576 bytes are far more than the usual 65536 of a pipe, so with nobody reading the write
  // has to block.
  std::string big(1 << 20, 'x');
  // The starting value is the largest possible, so the check below fails if the writer never
  // stored a count.
  std::atomic<unsigned long> written{~0ul};
  std::thread writer([&] { written = channel.WriteCounted(big.data(), big.size()); });
  // Wait until the pipe is full and the writer waits.
  const int capacity = ::fcntl(device.fds[1], F_GETPIPE_SZ);
  // FIONREAD gives the bytes waiting in the pipe; once they reach its capacity the writer cannot
  // get further, and the cancel meets a blocked write.
  for (int queued = 0; queued < capacity;) {
    std::this_thread::yield();
    ::ioctl(device.fds[0], FIONREAD, &queued);
  }
  channel.DeliverCancelSignal();
  writer.join();
  EXPECT_LT(written.load(), big.size());
  EXPECT_FALSE(channel.IsOpened());
  // A closed channel returns at once; opening again makes a new control pipe.
  EXPECT_EQ(channel.WriteCounted("y", 1), 0u);
  channel.Open();
  EXPECT_TRUE(channel.IsOpened());
  // The pipe is still full from the cancelled write; without emptying it the one-byte write would
  // block.
  device.Drain();
  EXPECT_EQ(channel.WriteCounted("z", 1), 1u);
  EXPECT_EQ(channel.WriteCounted("", 0), 0u);
}

void NoOp(int) {}

TEST(CUPSChannelTest, ASignalStormLosesNoByte) {
  struct sigaction action {};
  action.sa_handler = &NoOp;  // no SA_RESTART: waits and writes see EINTR
  struct sigaction old {};
  ::sigaction(SIGUSR1, &action, &old);
  Pipe device;
  AUniCUPSDataChannelService channel(device.fds[1]);
  channel.Open();
  std::string sent;
  // 4194304 bytes of a repeating alphabet keep the writer busy for many signals, and a lost or
  // repeated piece shifts the letters after it.
  for (int i = 0; i < (1 << 22); ++i) sent += static_cast<char>('a' + i % 26);
  std::string received;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[4096];
    // Runs on the byte count, so short reads and interrupted ones simply lead to another read.
    while (received.size() < sent.size()) {
      ssize_t n = ::read(device.fds[0], buffer, sizeof buffer);
      if (n > 0) received.append(buffer, n);
    }
  });
  pthread_t writerThread{};
  std::atomic<bool> started{false};
  std::thread writer([&] {
    // Stored before the flag is set, so the main thread, which waits for the flag, reads a
    // complete thread id.
    writerThread = ::pthread_self();
    started = true;
    channel.Write(sent.data(), sent.size());
    done = true;
  });
  while (!started) std::this_thread::yield();
  // Sends a signal about every 50 us until the write returns. The thread is joined only
  // afterwards, so its id stays valid even for a signal sent just after it finished.
  while (!done) {
    ::pthread_kill(writerThread, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  writer.join();
  reader.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text.
  EXPECT_TRUE(received == sent);
}

TEST(CUPSChannelTest, ALostReaderIsAWriteFailure) {
  Pipe device;
  AUniCUPSDataChannelService channel(device.fds[1]);
  channel.Open();
  // Writing to a pipe without a reader fails with EPIPE but also raises SIGPIPE, whose default
  // action ends the process; the signal has to be ignored for the exception to be seen.
  device.CloseRead();
  try {
    channel.Write("abc", 3);
    ADD_FAILURE() << "written";
  } catch (const AOrvException& e) {
    EXPECT_EQ(e.GetCode(), -9783);
    EXPECT_STREQ(e.what(), "ABasicIOImpl::WriteTo - unable to write data");
  }
  // A dead descriptor fails instead of going round again.
  int dead = ::dup(device.fds[1]);
  AUniCUPSDataChannelService deadChannel(dead);
  // Opened while the descriptor is still valid, so the failure comes from the write itself, which
  // finds it closed.
  deadChannel.Open();
  ::close(dead);
  try {
    deadChannel.Write("abc", 3);
    ADD_FAILURE() << "written";
  } catch (const AOrvException& e) {
    EXPECT_EQ(e.GetCode(), -9783);
  }
  // A channel that was never given a descriptor reports an internal error, not the write failure
  // -9783.
  AUniCUPSDataChannelService none(-1);
  EXPECT_THROW(none.Write("a", 1), AOrvInternalException);
}

}  // namespace
