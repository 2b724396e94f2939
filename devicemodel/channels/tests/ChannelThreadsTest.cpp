// Data channels under threads (run under ThreadSanitizer): scheduled reads
// and writes racing a close from another thread and the channel's last
// reference going.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "devicemodel/channels/tests/ChannelTestSupport.h"

namespace dmchannels_test {
namespace {

TEST_F(ChannelTest, ScheduledOperationsRaceCloseAndDestruction) {
  std::promise<std::shared_ptr<NSRunLoop>> made;
  std::atomic<bool> done{false};
  std::thread loopThread([&] {
    auto own = NSRunLoop::CurrentRunLoop();
    made.set_value(own);
    while (!done.load()) {
      own->RunMode(NSDefaultRunLoopMode, NSDate::DateWithTimeIntervalSinceNow(0.05));
    }
  });
  const auto loop = made.get_future().get();
  const NSData block(4096, 0x5a);
  for (int i = 0; i < 40; ++i) {
    FakeServices::Channel print;
    print.packetSize = 512;
    auto channel = Channel(print);
    channel->ScheduleInRunLoop(loop, NSDefaultRunLoopMode);
    if (i % 2) {
      channel->ScheduleWriteData(block, 1);
    } else {
      channel->ScheduleReadData(static_cast<int>(block.size()), 0.5);
    }
    std::thread closer([channel] { channel->Close(); });
    if (i % 3 == 0) channel->WriteData(block);
    closer.join();
    channel->ScheduleReadData(0.05);
    // The scheduled thread may hold the last reference from here on.
    channel.reset();
  }
  NSThread::WaitForDetachedThreads();
  done.store(true);
  loopThread.join();
  EXPECT_EQ(FakeServices::LiveDevices(), 0);
}

}  // namespace
}  // namespace dmchannels_test
