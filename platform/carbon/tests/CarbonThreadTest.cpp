// The clock is read and advanced from several threads at once (the scan
// thread sleeps and reads ticks while the main thread runs): every reader
// sees ticks that never go back, and every wait is served.
#include <gtest/gtest.h>

#include "platform/carbon/Timer.h"
#include "tests/support/scan/FakeClock.h"

#include <thread>
#include <vector>

namespace {

TEST(CarbonThreadTest, FakeClockReadAndDelayedFromManyThreads) {
  orv_test::FakeClock clock;
  constexpr int kThreads = 4;
  constexpr int kRounds = 500;
  std::vector<std::thread> threads;
  std::vector<int> monotonic(kThreads, 1);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &monotonic] {
      UInt32 last = TickCount();
      for (int i = 0; i < kRounds; ++i) {
        UInt32 final = 0;
        Delay(1, &final);
        const UInt32 now = TickCount();
        if (final < last + 1 || now < final) monotonic[t] = 0;
        last = now;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(monotonic[t]) << t;
  EXPECT_EQ(clock.Sleeps(), kThreads * kRounds);
  EXPECT_GE(TickCount(), UInt32(kRounds));
}

TEST(CarbonThreadTest, SystemClockTicksReadFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> monotonic(4, 1);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &monotonic] {
      UnsignedWide last{};
      Microseconds(&last);
      for (int i = 0; i < 2000; ++i) {
        UnsignedWide now{};
        Microseconds(&now);
        if (((std::uint64_t(now.hi) << 32) | now.lo) < ((std::uint64_t(last.hi) << 32) | last.lo)) {
          monotonic[t] = 0;
        }
        last = now;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_TRUE(monotonic[t]) << t;
}

}  // namespace
