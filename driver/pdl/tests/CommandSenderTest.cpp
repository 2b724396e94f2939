// The command sender over a recording fake of the I/O interface, with and
// without internal buffering.  Deadlines below only keep a broken sender
// from hanging the run; no test measures a time.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/pdl/tests/RecordingIO.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABuffer;
using com_orv_cups_tessel1_util_1_0::AOrvException;

constexpr auto kDeadline = std::chrono::seconds(20);

ACommand Command(std::size_t size, char fill) {
  ACommand command;
  command.Add(ABuffer(std::string(size, fill).data(), size));
  return command;
}

// A sender that never lets `work` finish would also hang the future's
// destructor: the run stops here instead.
bool Finishes(std::future<void>& work) {
  if (work.wait_for(kDeadline) != std::future_status::ready) {
    std::fprintf(stderr, "FAILED: %s did not finish\n",
                 testing::UnitTest::GetInstance()->current_test_info()->name());
    std::abort();
  }
  return true;
}

bool StillRunning(std::future<void>& work) {
  return work.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout;
}

// The message of the exception that `work` ended with.
std::string ErrorOf(std::future<void>& work) {
  try {
    work.get();
  } catch (const AOrvException& error) {
    return error.what();
  }
  return "no exception";
}

class SenderTest : public testing::TestWithParam<bool> {
 protected:
  bool Buffered() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(BufferedOrNot, SenderTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Buffered" : "NotBuffered";
                         });

TEST_P(SenderTest, DropsEmptyAndSuspendedCommands) {
  RecordingIO io(Buffered(), 4096);
  {
    ACommandSender sender(io);
    EXPECT_EQ(io.Count(), 2);  // retained
    sender.SendCommand(ACommand());
    EXPECT_TRUE(sender.Empty());
    sender.Suspend();
    EXPECT_TRUE(sender.Suspended());
    sender.SendCommand(Command(100, 's'));
    EXPECT_TRUE(sender.Empty());
    sender.Resume();
    sender.SendCommand(Command(10, 'r'));
    sender.FlushIO(true);
    sender.EndSession();
    EXPECT_FALSE(sender.WasCleared());
  }
  EXPECT_EQ(io.Count(), 1);  // released
  EXPECT_EQ(io.Written(), std::string(10, 'r'));
}

TEST(NotBufferedSenderTest, WritesWholeCommandsInBlocks) {
  struct Case {
    const char* name;
    std::vector<std::size_t> commands;
    std::vector<std::size_t> writes;
  } const cases[] = {
      {"no command is split", {3000, 3000, 3000}, {3000, 3000, 3000}},
      {"one batch, one write", {1000, 1000, 1000}, {3000}},
      {"a block filled exactly", {2048, 2048, 2048}, {4096, 2048}},
      {"a larger command gets its own block", {10000}, {10000}},
  };
  for (const Case& c : cases) {
    RecordingIO io(false, 4096);
    ACommandSender sender(io);
    std::string expected;
    char fill = 'a';
    for (std::size_t size : c.commands) {
      sender.SendCommand(Command(size, fill));
      expected += std::string(size, fill++);
    }
    sender.FlushIO(true);
    sender.EndSession();
    EXPECT_EQ(io.WriteSizes(), c.writes) << c.name;
    EXPECT_EQ(io.Written(), expected) << c.name;
  }
}

TEST(BufferedSenderTest, WritesEachSection) {
  RecordingIO io(true, 4096);
  ACommandSender sender(io);
  ACommand command = Command(3, 'a');
  command.Add(ABuffer("bcde", 4));
  sender.SendCommand(command);
  sender.SendCommand(Command(2, 'f'));
  sender.FlushIO(false);
  sender.EndSession();
  EXPECT_EQ(io.WriteSizes(), (std::vector<std::size_t>{3, 4, 2}));
  EXPECT_EQ(io.Written(), "aaabcdeff");
}

TEST_P(SenderTest, FlushesAfterTheLastPendingByte) {
  RecordingIO io(Buffered(), 4096);
  ACommandSender sender(io);
  sender.FlushIO(false);  // nothing pending: at once
  ASSERT_EQ(io.Events().size(), 1u);
  EXPECT_TRUE(io.Events()[0].flush);

  io.CloseGate();
  sender.SendCommand(Command(100, 'a'));
  sender.SendCommand(Command(200, 'b'));
  auto flush = std::async(std::launch::async, [&] { sender.FlushIO(true); });
  ASSERT_TRUE(io.WaitForWritesStarted(1));
  EXPECT_TRUE(StillRunning(flush));
  io.Allow(-1);
  ASSERT_TRUE(Finishes(flush));
  flush.get();
  const std::vector<RecordingIO::Event> events = io.Events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_TRUE(events.back().flush);
  EXPECT_TRUE(events.back().final);
  EXPECT_EQ(io.Written(), std::string(100, 'a') + std::string(200, 'b'));
  for (const auto& e : events) {
    EXPECT_EQ(e.state, kCmdStateNone);
  }
  sender.EndSession();
}

// A page's mark: the wait ends once the bytes queued before the mark are
// written (a block not yet full is written for it), whatever is queued
// after; it ends unreached when a suspend or a clear comes first.
TEST_P(SenderTest, AwaitWrittenEndsAtTheMarkOrOnASuspendOrAClear) {
  for (const std::string stop : {"", "suspend", "clear"}) {
    SCOPED_TRACE(stop.empty() ? "written" : stop);
    RecordingIO io(Buffered(), 4096);
    ACommandSender sender(io);
    EXPECT_TRUE(sender.AwaitWritten(sender.QueuedMark()));  // nothing queued: at once
    io.CloseGate();
    sender.SendCommand(Command(100, 'a'));
    const unsigned long long mark = sender.QueuedMark();
    EXPECT_EQ(mark, 100u);
    auto wait = std::async(std::launch::async, [&] { return sender.AwaitWritten(mark); });
    ASSERT_TRUE(io.WaitForWritesStarted(1));
    EXPECT_EQ(wait.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    if (stop == "suspend") {
      std::thread([&] { sender.Suspend(); }).join();
    } else if (stop == "clear") {
      std::thread([&] { sender.Clear(false); }).join();
    } else {
      io.Allow(1);
    }
    ASSERT_EQ(wait.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(wait.get(), stop.empty());
    io.Allow(-1);
    sender.Resume();
    // The write under way at the suspend or clear still goes through.
    EXPECT_TRUE(sender.AwaitWritten(mark));
    // Bytes queued after a mark do not hold its wait: only the write of
    // the mark's bytes goes through.
    io.CloseGate();
    io.Allow(1);
    sender.SendCommand(Command(50, 'b'));
    const unsigned long long next = sender.QueuedMark();
    sender.SendCommand(Command(5000, 'c'));
    EXPECT_TRUE(sender.AwaitWritten(next));
    io.Allow(-1);
    sender.FlushIO(true);
    sender.EndSession();
  }
}

// Commands A, B, C, D of 1000 bytes (one block each): A is being written,
// B is being written from the taken batch [B, C], D waits in the input
// queue.  Clear(true) keeps C, Clear(false) drops it; both drop D and let a
// waiting flusher go.
TEST_P(SenderTest, ClearKeepsOrDropsTheTakenBatch) {
  for (bool keepTaken : {true, false}) {
    RecordingIO io(Buffered(), 1000);
    ACommandSender sender(io);
    io.CloseGate();
    sender.SendCommand(Command(1000, 'A'));
    ASSERT_TRUE(io.WaitForWritesStarted(1));
    sender.SendCommand(Command(1000, 'B'));
    sender.SendCommand(Command(1000, 'C'));
    io.Allow(1);
    ASSERT_TRUE(io.WaitForWritesStarted(2));
    sender.SendCommand(Command(1000, 'D'));
    EXPECT_FALSE(sender.Empty());
    auto flush = std::async(std::launch::async, [&] { sender.FlushIO(false); });
    EXPECT_TRUE(StillRunning(flush));

    sender.Clear(keepTaken);
    EXPECT_TRUE(sender.WasCleared());
    ASSERT_TRUE(Finishes(flush)) << keepTaken;
    flush.get();
    EXPECT_EQ(sender.Empty(), !keepTaken);
    io.Allow(-1);
    sender.FlushIO(true);
    sender.EndSession();
    std::string expected = std::string(1000, 'A') + std::string(1000, 'B');
    if (keepTaken) {
      expected += std::string(1000, 'C');
    }
    EXPECT_EQ(io.Written(), expected) << keepTaken;
  }
}

TEST(NoThreadSenderTest, WritesSynchronously) {
  RecordingIO io(true, 4096);
  io.SetCannotTellBuffering();
  ACommandSender sender(io);
  ACommand command = Command(3, 'a');
  command.Add(ABuffer("bc", 2));
  sender.SendCommand(command);
  // Written at once, as one run of the command's bytes.
  ASSERT_EQ(io.Events().size(), 1u);
  EXPECT_EQ(io.Events()[0].bytes, "aaabc");
  EXPECT_TRUE(sender.Empty());
  sender.FlushIO(true);
  ASSERT_EQ(io.Events().size(), 2u);
  EXPECT_TRUE(io.Events()[1].flush);

  io.FailOnWrite(2);
  try {
    sender.SendCommand(Command(1, 'x'));
    ADD_FAILURE() << "the write error did not reach the caller";
  } catch (const AOrvException& error) {
    EXPECT_STREQ(error.what(), "write 2 failed");
  }
  sender.Clear(false);
  EXPECT_TRUE(sender.WasCleared());
  sender.EndSession();
}

// The block size of the flow-control tests: the first command fills a block.
constexpr unsigned long kBlock = (1 << 20) - 1;

// Fills the queue to `pending` bytes behind a closed gate, so that the
// first write is of kBlock bytes, the second of 1 byte, the others of
// 1 MiB, and the last one makes the sum.
// Closes the gate and queues commands that keep `held` bytes of memory
// (ACommand::GetHeldBytes): first a block of its own, then one byte; gives
// the bytes queued.
unsigned long FillQueue(ACommandSender& sender, RecordingIO& io, unsigned long held) {
  const unsigned long mib = 1 << 20;
  const unsigned long bookkeeping = ACommand::kSectionBookkeeping;
  const ABuffer big(mib - bookkeeping);
  io.CloseGate();
  sender.SendCommand(Command(kBlock, 'a'));
  sender.SendCommand(Command(1, 'b'));
  unsigned long kept = kBlock + 1 + 2 * bookkeeping;
  unsigned long queued = kBlock + 1;
  while (held - kept >= mib) {
    ACommand command;
    command.Add(big);
    sender.SendCommand(command);
    kept += mib;
    queued += big.size();
  }
  if (held - kept > bookkeeping) {
    sender.SendCommand(Command(held - kept - bookkeeping, 'z'));
    queued += held - kept - bookkeeping;
  }
  return queued;
}

TEST_P(SenderTest, HoldsTheProducerFromItsBoundUntilAMebibyteBelow) {
  RecordingIO io(Buffered(), kBlock);
  ACommandSender sender(io);
  // The bound less 1 kept: the next command still goes in.
  const unsigned long queued = FillQueue(sender, io, ACommandSender::kQueueHoldBytes - 1);
  auto last = std::async(std::launch::async, [&] { sender.SendCommand(Command(1, 'y')); });
  ASSERT_TRUE(Finishes(last));
  // The bound kept: held.
  auto producer = std::async(std::launch::async, [&] { sender.SendCommand(Command(1, 'w')); });
  EXPECT_TRUE(StillRunning(producer));
  // The first write leaves the release mark + 1: still held.
  io.Allow(1);
  ASSERT_TRUE(io.WaitForWritesStarted(2));
  EXPECT_TRUE(StillRunning(producer));
  // The second (1 byte) leaves the release mark or less: let go.
  io.Allow(1);
  ASSERT_TRUE(Finishes(producer));
  producer.get();
  io.Allow(-1);
  sender.FlushIO(true);
  sender.EndSession();
  EXPECT_EQ(io.Written().size(), queued + 2);
}

TEST_P(SenderTest, HoldsByTheMemoryOfTheQueuedBuffersNotByTheirBytes) {
  // A buffer may be sized for the worst case: commands of one byte each,
  // every one keeping a 1 MiB buffer, are held once they keep the bound.
  RecordingIO io(Buffered(), kBlock);
  ACommandSender sender(io);
  io.CloseGate();
  const unsigned long mib = 1 << 20;
  for (unsigned long i = 0; i < ACommandSender::kQueueHoldBytes / mib; ++i) {
    ABuffer buffer(mib);
    buffer.resize(1);
    ACommand command;
    command.Add(buffer);
    sender.SendCommand(command);
  }
  auto producer = std::async(std::launch::async, [&] { sender.SendCommand(Command(1, 'w')); });
  EXPECT_TRUE(StillRunning(producer));
  io.Allow(-1);
  ASSERT_TRUE(Finishes(producer));
  producer.get();
  sender.FlushIO(true);
  sender.EndSession();
  EXPECT_EQ(io.Written().size(), ACommandSender::kQueueHoldBytes / mib + 1);
}

TEST_P(SenderTest, SuspendReleasesAHeldProducerAndFlusher) {
  RecordingIO io(Buffered(), kBlock);
  ACommandSender sender(io);
  const unsigned long queued = FillQueue(sender, io, ACommandSender::kQueueHoldBytes);
  auto producer = std::async(std::launch::async, [&] { sender.SendCommand(Command(1, 'w')); });
  auto flush = std::async(std::launch::async, [&] { sender.FlushIO(false); });
  EXPECT_TRUE(StillRunning(producer));
  std::thread([&] { sender.Suspend(); }).join();
  ASSERT_TRUE(Finishes(producer));
  ASSERT_TRUE(Finishes(flush));
  producer.get();
  flush.get();
  // Queued commands are still written; the held one was dropped.
  // The held command's bytes are not left pending: the flush ends.
  io.Allow(-1);
  sender.Resume();
  auto last = std::async(std::launch::async, [&] { sender.FlushIO(true); });
  ASSERT_TRUE(Finishes(last));
  sender.EndSession();
  EXPECT_EQ(io.Written().size(), queued);
}

TEST_P(SenderTest, AWriteErrorReleasesWaitersWithThatError) {
  {
    // A held producer.
    RecordingIO io(Buffered(), kBlock);
    ACommandSender sender(io);
    FillQueue(sender, io, ACommandSender::kQueueHoldBytes);
    auto producer = std::async(std::launch::async, [&] { sender.SendCommand(Command(1, 'w')); });
    EXPECT_TRUE(StillRunning(producer));
    // The write in progress fails: no room is made.
    io.FailOnWrite(1);
    io.Allow(-1);
    ASSERT_TRUE(Finishes(producer));
    EXPECT_EQ(ErrorOf(producer), "write 1 failed");
    EXPECT_THROW(sender.FlushIO(true), AOrvException);
    sender.EndSession();
  }
  {
    // A waiting flusher.
    RecordingIO io(Buffered(), 1000);
    ACommandSender sender(io);
    io.CloseGate();
    io.FailOnWrite(2);
    for (char c : {'a', 'b', 'c'}) {
      sender.SendCommand(Command(1000, c));
    }
    auto flush = std::async(std::launch::async, [&] { sender.FlushIO(true); });
    EXPECT_TRUE(StillRunning(flush));
    io.Allow(-1);
    ASSERT_TRUE(Finishes(flush));
    EXPECT_EQ(ErrorOf(flush), "write 2 failed");
    // The job fails from now on instead of queueing for nobody.
    try {
      sender.SendCommand(Command(1, 'd'));
      ADD_FAILURE() << "SendCommand after the error";
    } catch (const AOrvException& error) {
      EXPECT_STREQ(error.what(), "write 2 failed");
    }
    EXPECT_EQ(io.Written(), std::string(1000, 'a'));
    for (const auto& e : io.Events()) {
      EXPECT_FALSE(e.flush) << "the interface was flushed after the error";
    }
    sender.EndSession();
  }
}

TEST_P(SenderTest, ADestructorWithTheSessionOpenStopsTheThread) {
  RecordingIO io(Buffered(), 1000);
  {
    auto sender = std::make_unique<ACommandSender>(io);
    io.CloseGate();
    sender->SendCommand(Command(1000, 'a'));
    ASSERT_TRUE(io.WaitForWritesStarted(1));
    sender->SendCommand(Command(1000, 'b'));
    auto destroy = std::async(std::launch::async, [&] { sender.reset(); });
    EXPECT_TRUE(StillRunning(destroy));  // the write in progress ends first
    io.Allow(-1);
    ASSERT_TRUE(Finishes(destroy));
  }
  EXPECT_EQ(io.Count(), 1);
  // What was queued behind the write in progress was discarded.
  EXPECT_EQ(io.Written(), std::string(1000, 'a'));
}

// KillSession lets the thread end and cancels it without waiting for the
// write in progress; after it the session is ending, so a second call and
// EndSession return at once, and the sender goes once the write returns.
TEST_P(SenderTest, KillSessionEndsTheThreadWithoutWaitingForIt) {
  RecordingIO io(Buffered(), 1000);
  auto sender = std::make_unique<ACommandSender>(io);
  io.CloseGate();
  sender->SendCommand(Command(1000, 'a'));
  ASSERT_TRUE(io.WaitForWritesStarted(1));
  auto kill = std::async(std::launch::async, [&] {
    sender->KillSession();
    sender->KillSession();
    sender->EndSession();
  });
  ASSERT_TRUE(Finishes(kill));  // the write is still held
  io.Allow(-1);
  auto destroy = std::async(std::launch::async, [&] { sender.reset(); });
  ASSERT_TRUE(Finishes(destroy));
  EXPECT_EQ(io.Count(), 1);
  EXPECT_EQ(io.Written(), std::string(1000, 'a'));
}

// A command numbered `id` of `size` bytes: its number, its size, then the
// number's low byte repeated.
ACommand Numbered(std::uint32_t id, std::size_t size) {
  std::string bytes;
  for (int shift : {24, 16, 8, 0}) bytes += static_cast<char>(id >> shift);
  bytes += static_cast<char>(size >> 8);
  bytes += static_cast<char>(size);
  bytes += std::string(size, static_cast<char>(id));
  ACommand command;
  command.Add(ABuffer(bytes.data(), bytes.size() / 2));
  command.Add(ABuffer(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2));
  return command;
}

// A slow device, a producer, a flusher and a cancel from a third thread:
// nothing hangs, and what reaches the device are whole commands in order.
TEST_P(SenderTest, ProducerFlusherAndCancelTogether) {
  RecordingIO io(Buffered(), 4096);
  io.SetWriteDelay(std::chrono::microseconds(20));
  ACommandSender sender(io);
  std::atomic<bool> produced{false};
  auto producer = std::async(std::launch::async, [&] {
    for (std::uint32_t id = 1; id <= 3000; ++id) {
      sender.SendCommand(Numbered(id, 1 + (id * 37) % 3000));
    }
    produced = true;
  });
  auto flusher = std::async(std::launch::async, [&] {
    while (!produced) {
      sender.FlushIO(false);
      sender.Empty();
    }
  });
  auto cancel = std::async(std::launch::async, [&] {
    io.WaitForWritesStarted(50);
    sender.Suspend();
  });
  ASSERT_TRUE(Finishes(producer));
  ASSERT_TRUE(Finishes(flusher));
  ASSERT_TRUE(Finishes(cancel));
  producer.get();
  flusher.get();
  sender.FlushIO(true);
  sender.EndSession();

  std::string const written = io.Written();
  std::size_t pos = 0;
  std::uint32_t last = 0;
  while (pos < written.size()) {
    ASSERT_LE(pos + 6, written.size());
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(written[pos + i]); };
    std::uint32_t const id = std::uint32_t{byte(0)} << 24 | std::uint32_t{byte(1)} << 16 |
                             std::uint32_t{byte(2)} << 8 | byte(3);
    std::size_t const size = std::size_t{byte(4)} << 8 | byte(5);
    ASSERT_GT(id, last);
    ASSERT_EQ(size, 1 + (id * 37) % 3000);
    ASSERT_LE(pos + 6 + size, written.size());
    ASSERT_EQ(written.substr(pos + 6, size), std::string(size, static_cast<char>(id)));
    last = id;
    pos += 6 + size;
  }
  EXPECT_GE(last, 1u);
}

}  // namespace
