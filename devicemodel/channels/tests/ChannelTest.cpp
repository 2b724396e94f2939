// The data channel on the scripted services interface: synchronous and
// scheduled reads and writes, their errors, and the faults of busy loops,
// stuck locks and reads that never end.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "devicemodel/channels/tests/ChannelTestSupport.h"

namespace dmchannels_test {
namespace {

using Behaviour = FakeServices::Behaviour;

TEST_F(ChannelTest, ArgumentsAndName) {
  auto channel = Channel({});
  NSData data = Bytes("kept");
  for (int count : {0, -1}) {
    EXPECT_EQ(channel->ReadData(data, count, 1.0), -1) << count;
    channel->ScheduleReadData(count, 1.0);
  }
  EXPECT_EQ(data, Bytes("kept"));
  EXPECT_FALSE(channel->LastError());
  EXPECT_TRUE(fDelegate->Events().empty());
  EXPECT_EQ(channel->State(), 0);
  EXPECT_EQ(FakeServices::Count("SIConnectionCreate"), 0);

  EXPECT_EQ(Channel({}, std::nullopt)->Name(), "Print");
  EXPECT_EQ(Channel({}, "Scan")->Name(), "Scan");
}

TEST_F(ChannelTest, SynchronousWriteThenReads) {
  auto channel = Channel({});
  EXPECT_EQ(channel->WriteData(Bytes("hello world")), 11);
  NSData data = Bytes(">");
  EXPECT_EQ(channel->ReadData(data, 5, 1.0), 5);
  EXPECT_EQ(data, Bytes(">hello"));
  NSData rest;
  EXPECT_EQ(channel->ReadData(rest, 0.2), 6);
  EXPECT_EQ(rest, Bytes(" world"));
  EXPECT_FALSE(channel->LastError());
  EXPECT_EQ(channel->State(), 0);
  EXPECT_TRUE(fDelegate->Heard("written"));
}

// Silence: -14 after the time-out, with the (empty) data still reported,
// and the wait left to the services interface, not spun on.
TEST_F(ChannelTest, ReadOnSilenceTimesOut) {
  FakeServices::Channel silent;
  silent.behaviour = Behaviour::kSilent;
  auto channel = Channel(silent);
  NSData data;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(channel->ReadData(data, 0.5), kSITimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
  EXPECT_EQ(ErrorCode(channel->LastError()), kSITimeout);
  EXPECT_LE(FakeServices::Count("SIConnectionRead"), 5);
  const auto events = fDelegate->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, "read");
  EXPECT_TRUE(events[0].data.empty());
  EXPECT_EQ(events[1].what, "error");
  EXPECT_EQ(events[1].code, kSITimeout);
}

// Each failure's code, in lastError and to the delegate.
TEST_F(ChannelTest, FailuresGiveTheirCodes) {
  struct Row {
    const char* what;
    const char* name;
    int failAtCall;
    enum { kOpen, kRead, kWrite } call;
    int code;
    SIStatus openStatus = kSINoError;
  };
  const Row rows[] = {
      {"no such channel", "Scan", 0, Row::kOpen, 2},
      {"open fails", "Print", 0, Row::kOpen, 3, kSIIOError},
      {"read fails", "Print", 1, Row::kRead, 4},
      {"write fails", "Print", 1, Row::kWrite, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fDelegate = std::make_shared<RecordingDelegate>();
    FakeServices::Channel print;
    print.failAtCall = row.failAtCall;
    print.openStatus = row.openStatus;
    auto channel = Channel(print, std::string(row.name));
    NSData data;
    if (row.call == Row::kOpen) {
      EXPECT_FALSE(channel->Open());
    } else if (row.call == Row::kRead) {
      channel->ReadData(data, 3, 0.2);
    } else {
      channel->WriteData(Bytes("abc"));
    }
    EXPECT_EQ(ErrorCode(channel->LastError()), row.code);
    ASSERT_TRUE(fDelegate->Heard("error"));
    EXPECT_EQ(fDelegate->Events().back().code, row.code);
    EXPECT_EQ(channel->State(), 0);
  }
}

// A scheduled write that stalls past its deadline is ended by closing the
// connection; the woken write fails with error 5.
TEST_F(ChannelTest, StalledScheduledWriteEndsAtItsDeadline) {
  FakeServices::Channel print;
  print.stallWrites = true;
  auto channel = Channel(print);
  channel->ScheduleInRunLoop(NSRunLoop::CurrentRunLoop(), NSDefaultRunLoopMode);
  const auto start = std::chrono::steady_clock::now();
  channel->ScheduleWriteData(Bytes("abc"), 0.2);
  ASSERT_TRUE(RunUntilHeard("error"));
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.2);
  EXPECT_EQ(fDelegate->Events().back().code, 5);
  EXPECT_EQ(ErrorCode(channel->LastError()), 5);
  EXPECT_EQ(FakeServices::Count("SIConnectionClose"), 1);
  NSThread::WaitForDetachedThreads();
  EXPECT_EQ(channel->State(), 0);
}

// A lock held by another thread refuses open at once; once it is free (and
// after a read on one thread) another thread's read runs.
TEST_F(ChannelTest, BusyLockAndReadsOnTwoThreads) {
  auto channel = Channel({});
  ASSERT_TRUE(channel->TryLock());
  std::thread([&] {
    EXPECT_FALSE(channel->Open());
    EXPECT_EQ(ErrorCode(channel->LastError()), 1);
  }).join();
  channel->Unlock();

  ASSERT_EQ(channel->WriteData(Bytes("abcd")), 4);
  for (const char* expected : {"ab", "cd"}) {
    std::thread([&] {
      NSData data;
      EXPECT_EQ(channel->ReadData(data, 2, 1.0), 2);
      EXPECT_EQ(data, Bytes(expected));
    }).join();
  }
}

// Scheduled unbounded reads: blocks of the packet size (at least 1), the
// finished data, no error for the time-out that ends them; all on the run
// loop's thread.
TEST_F(ChannelTest, ScheduledReadDeliversBlocksOnTheRunLoop) {
  struct Row {
    std::uint32_t packetSize;
    std::vector<std::string> blocks;
  };
  const Row rows[] = {{4, {"abcd", "efgh", "ij"}}, {0, {"a", "b", "c"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.packetSize);
    fDelegate = std::make_shared<RecordingDelegate>();
    FakeServices::Channel print;
    print.packetSize = row.packetSize;
    auto channel = Channel(print);
    std::string all;
    for (const std::string& block : row.blocks) all += block;
    ASSERT_EQ(channel->WriteData(Bytes(all)), static_cast<int>(all.size()));
    fDelegate = std::make_shared<RecordingDelegate>();
    channel->SetDelegate(fDelegate);
    channel->ScheduleInRunLoop(NSRunLoop::CurrentRunLoop(), NSDefaultRunLoopMode);
    channel->ScheduleReadData(0.3);
    ASSERT_TRUE(RunUntilHeard("read"));
    const auto events = fDelegate->Events();
    ASSERT_EQ(events.size(), row.blocks.size() + 1);
    for (std::size_t i = 0; i < row.blocks.size(); ++i) {
      EXPECT_EQ(events[i].what, "block");
      EXPECT_EQ(events[i].data, Bytes(row.blocks[i]));
    }
    EXPECT_EQ(events.back().data, Bytes(all));
    for (const auto& event : events) EXPECT_EQ(event.thread, std::this_thread::get_id());
    NSThread::WaitForDetachedThreads();
    EXPECT_FALSE(channel->LastError());
  }
}

// A device that trickles a byte every 100 ms: the read ends by its own
// deadline, long before the device stops.
TEST_F(ChannelTest, TricklingDeviceEndsByTheDeadline) {
  FakeServices::Channel print;
  print.behaviour = Behaviour::kTrickle;
  auto channel = Channel(print);
  ASSERT_TRUE(channel->Open());
  channel->ScheduleInRunLoop(NSRunLoop::CurrentRunLoop(), NSDefaultRunLoopMode);
  std::atomic<bool> done{false};
  std::atomic<int> fed{0};
  std::thread device([&] {
    for (; fed < 40 && !done; ++fed) {
      std::uint32_t written = 0;
      SIConnectionWrite(channel->Connection(), "x", 1, 1.0, &written);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  channel->ScheduleReadData(0.5);
  const bool heard = RunUntilHeard("read");
  done = true;
  device.join();
  ASSERT_TRUE(heard);
  EXPECT_LT(fed.load(), 20);
  EXPECT_FALSE(channel->LastError());
}

// The delegate's false stops the read: no block is read once it is in.
TEST_F(ChannelTest, DelegateAnsweringFalseStopsTheRead) {
  fDelegate->answer = false;
  auto channel = Channel({});
  ASSERT_TRUE(channel->Open());
  channel->ScheduleInRunLoop(NSRunLoop::CurrentRunLoop(), NSDefaultRunLoopMode);
  channel->ScheduleReadData(20.0);
  std::uint32_t written = 0;
  SIConnectionWrite(channel->Connection(), "1", 1, 1.0, &written);
  ASSERT_TRUE(RunUntilHeard("block"));
  // A read waiting when the answer came takes this byte and is the last.
  SIConnectionWrite(channel->Connection(), "2", 1, 1.0, &written);
  ASSERT_TRUE(RunUntilHeard("read"));
  EXPECT_EQ(FakeServices::Count("SIConnectionRead"), fDelegate->readsAtAnswer);
  EXPECT_EQ(fDelegate->Events().back().data.front(), '1');
}

// A scheduled write: blocks in order, the whole data, then it reads back.
TEST_F(ChannelTest, ScheduledWriteInBlocks) {
  FakeServices::Channel print;
  print.packetSize = 3;
  auto channel = Channel(print);
  channel->ScheduleInRunLoop(NSRunLoop::CurrentRunLoop(), NSDefaultRunLoopMode);
  channel->ScheduleWriteData(Bytes("abcdefg"), 1.0);
  ASSERT_TRUE(RunUntilHeard("written"));
  const auto events = fDelegate->Events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].data, Bytes("abc"));
  EXPECT_EQ(events[1].data, Bytes("def"));
  EXPECT_EQ(events[2].data, Bytes("g"));
  NSThread::WaitForDetachedThreads();
  NSData back;
  EXPECT_EQ(channel->ReadData(back, 7, 1.0), 7);
  EXPECT_EQ(back, Bytes("abcdefg"));
}

}  // namespace
}  // namespace dmchannels_test
