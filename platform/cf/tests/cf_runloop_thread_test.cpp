// The run loop fed from many threads at once (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/cf/tests/cf_runloop_util.h"

namespace orv::cf::test {
namespace {

constexpr int kThreads = 8;
constexpr int kTimersPerThread = 1000;

struct Fired {
  std::vector<std::vector<int>> byThread = std::vector<std::vector<int>>(kThreads);
  int total = 0;
};

struct TimerInfo {
  Fired* fired;
  int thread;
  int index;
};

void Record(CFRunLoopTimerRef, void* info) {
  auto* t = static_cast<TimerInfo*>(info);
  t->fired->byThread[size_t(t->thread)].push_back(t->index);
  if (++t->fired->total == kThreads * kTimersPerThread) CFRunLoopStop(CFRunLoopGetCurrent());
}

// Eight threads each add a thousand timers, one after another, to a loop
// that runs on the test's thread: every timer fires once, each thread's in
// the order it added them.
TEST(CFRunLoopThreadTest, TimersFromManyThreadsFireOnceInEachThreadsOrder) {
  OnOwnThread([] {
    CFRunLoopRef rl = CFRunLoopGetCurrent();
    Ref<CFRunLoopSourceRef> idle = MakeSource();
    CFRunLoopAddSource(rl, idle.get(), kCFRunLoopDefaultMode);
    Fired fired;
    std::vector<std::vector<TimerInfo>> infos(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
      infos[size_t(t)].reserve(kTimersPerThread);
      workers.emplace_back([&, t] {
        for (int i = 0; i < kTimersPerThread; ++i) {
          infos[size_t(t)].push_back({&fired, t, i});
          CFRunLoopTimerContext context{0, &infos[size_t(t)].back(), nullptr, nullptr, nullptr};
          Ref<CFRunLoopTimerRef> timer(CFRunLoopTimerCreate(nullptr, 0, 0, 0, 0, Record, &context));
          RunLoopTimerSetNextFireInterval(timer.get(), 0);
          CFRunLoopAddTimer(rl, timer.get(), kCFRunLoopDefaultMode);
        }
      });
    }
    EXPECT_EQ(CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1e10, false), kCFRunLoopRunStopped);
    for (std::thread& w : workers) w.join();
    std::vector<int> expected;
    for (int i = 0; i < kTimersPerThread; ++i) expected.push_back(i);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(fired.byThread[size_t(t)], expected) << t;
    CFRunLoopSourceInvalidate(idle.get());
  });
}

// Timers added and invalidated by other threads while the loop fires them:
// a timer fires at most once, and every timer nobody invalidated fires.
TEST(CFRunLoopThreadTest, InvalidationsRaceTheLoop) {
  LoopThread loop;
  constexpr int kTimers = 400;
  std::vector<std::atomic<int>> fired(kTimers * kThreads);
  std::vector<Callback> callbacks;
  callbacks.reserve(fired.size());
  for (size_t i = 0; i < fired.size(); ++i) callbacks.emplace_back([&fired, i] { ++fired[i]; });
  std::vector<std::vector<Ref<CFRunLoopTimerRef>>> timers(kThreads);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kTimers; ++i) {
        const size_t n = size_t(t * kTimers + i);
        timers[size_t(t)].push_back(MakeTimer(0, &callbacks[n]));
        RunLoopTimerSetNextFireInterval(timers[size_t(t)].back().get(), 0);
        CFRunLoopAddTimer(loop.Loop(), timers[size_t(t)].back().get(), kCFRunLoopDefaultMode);
        if (i % 2 == 1) CFRunLoopTimerInvalidate(timers[size_t(t)][size_t(i - 1)].get());
      }
    });
  }
  for (std::thread& w : workers) w.join();
  // A last timer of each thread's date order: once it fired, all fired.
  std::atomic<bool> done{false};
  Callback last = [&] { done.store(true); };
  Ref<CFRunLoopTimerRef> end = MakeTimer(0, &last);
  RunLoopTimerSetNextFireInterval(end.get(), 0);
  CFRunLoopAddTimer(loop.Loop(), end.get(), kCFRunLoopDefaultMode);
  while (!done.load()) std::this_thread::yield();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kTimers; ++i) {
      const int n = t * kTimers + i;
      EXPECT_LE(fired[size_t(n)].load(), 1) << n;
      if (i % 2 == 1) {
        EXPECT_EQ(fired[size_t(n)].load(), 1) << n;
      }
    }
  }
}

// Sources signalled and woken from many threads: each signal is performed
// once.
TEST(CFRunLoopThreadTest, SignalsFromManyThreadsArePerformedOnce) {
  LoopThread loop;
  constexpr int kRounds = 200;
  std::vector<std::atomic<int>> performed(kThreads);
  std::vector<Callback> callbacks;
  std::vector<Ref<CFRunLoopSourceRef>> sources;
  callbacks.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    callbacks.emplace_back([&performed, t] { ++performed[size_t(t)]; });
    sources.push_back(MakeSource(&callbacks.back()));
    CFRunLoopAddSource(loop.Loop(), sources.back().get(), kCFRunLoopDefaultMode);
  }
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        CFRunLoopSourceSignal(sources[size_t(t)].get());
        CFRunLoopWakeUp(loop.Loop());
        while (performed[size_t(t)].load() == round) std::this_thread::yield();
      }
    });
  }
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(performed[size_t(t)].load(), kRounds) << t;
  for (auto& s : sources) CFRunLoopSourceInvalidate(s.get());
}

}  // namespace
}  // namespace orv::cf::test
