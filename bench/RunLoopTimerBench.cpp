// Cross-thread one-shot timers: a worker adds 100 000 one-shot timers (due
// at once) to a run loop that runs on the benchmark's thread and fires them,
// beside a std::condition_variable queue moving as many closures between
// the same two threads in the same run (counters timers_per_s and
// queue_per_s, wall time, each the best of its runs, the two kinds of run
// taking turns).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/cf/CFRunLoop.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr int kItems = 100000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Timers added by a worker, fired by this thread's loop.
double TimersPerSecond() {
  std::shared_ptr<NSRunLoop> loop = NSRunLoop::CurrentRunLoop();
  std::shared_ptr<NSPort> port = NSPort::Port();
  loop->AddPort(*port, NSDefaultRunLoopMode);
  int fired = 0;
  const Clock::time_point start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kItems; ++i) {
      std::shared_ptr<NSTimer> timer = NSTimer::TimerWithTimeInterval(0, [&fired](NSTimer&) {
        if (++fired == kItems) CFRunLoopStop(CFRunLoopGetCurrent());
      });
      loop->AddTimer(*timer, NSDefaultRunLoopMode);
    }
  });
  while (fired < kItems) loop->RunMode(NSDefaultRunLoopMode, NSDate::DistantFuture());
  const double seconds = Seconds(start);
  worker.join();
  port->Invalidate();
  return kItems / seconds;
}

// The same closures through a queue under a mutex and condition variable.
double QueuePerSecond() {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<std::function<void()>> queue;
  int done = 0;
  const Clock::time_point start = Clock::now();
  std::thread worker([&] {
    for (int i = 0; i < kItems; ++i) {
      {
        std::lock_guard<std::mutex> guard(lock);
        queue.push_back([&done] { ++done; });
      }
      ready.notify_one();
    }
  });
  while (done < kItems) {
    std::function<void()> item;
    {
      std::unique_lock<std::mutex> guard(lock);
      ready.wait(guard, [&] { return !queue.empty(); });
      item = std::move(queue.front());
      queue.pop_front();
    }
    item();
  }
  const double seconds = Seconds(start);
  worker.join();
  return kItems / seconds;
}

void BM_CrossThreadTimers(benchmark::State& state) {
  double timers = 0, queue = 0;
  for (auto _ : state) {
    timers = std::max(timers, TimersPerSecond());
    queue = std::max(queue, QueuePerSecond());
  }
  state.counters["timers_per_s"] = timers;
  state.counters["queue_per_s"] = queue;
}
BENCHMARK(BM_CrossThreadTimers)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
