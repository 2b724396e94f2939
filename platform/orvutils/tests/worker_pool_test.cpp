// The worker pool: every part runs once whatever the thread count, on more
// than the caller's thread when it has workers, a part's failure comes back
// to the caller after the others, and a job's thread count comes from
// ORV_THREADS or the processors.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/orvutils/AWorkerPool.h"
#include "tests/support/EnvironmentScope.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AWorkerPool;

TEST(WorkerPool, EveryPartRunsOnceForAnyThreadCountAndRound) {
  for (unsigned threads : {0u, 1u, 2u, 4u, 7u}) {
    AWorkerPool pool(threads);
    EXPECT_EQ(pool.Threads(), threads == 0 ? 1u : threads);
    // Rounds of different sizes one after the other, the same pool.
    for (std::size_t parts : {0u, 1u, 2u, 3u, 64u, 5u}) {
      std::vector<std::atomic<int>> runs(parts);
      pool.Run(parts, [&](std::size_t i) { runs[i].fetch_add(1); });
      for (std::size_t i = 0; i < parts; ++i)
        EXPECT_EQ(runs[i].load(), 1) << threads << " threads, part " << i << " of " << parts;
    }
  }
}

TEST(WorkerPool, PartsRunAtOnceOnTheWorkersAndInOrderOnOneThread) {
  // Two parts that each wait for the other: done only when both run at once.
  AWorkerPool pool(2);
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  pool.Run(2, [&](std::size_t) {
    std::unique_lock<std::mutex> lock(m);
    ++arrived;
    cv.notify_all();
    cv.wait(lock, [&] { return arrived == 2; });
  });
  EXPECT_EQ(arrived, 2);

  AWorkerPool plain(1);
  std::vector<std::size_t> order;
  std::set<std::thread::id> threads;
  plain.Run(5, [&](std::size_t i) {
    order.push_back(i);
    threads.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(WorkerPool, AFailingPartIsRethrownAfterTheOthersAndThePoolGoesOn) {
  for (unsigned threads : {1u, 3u}) {
    AWorkerPool pool(threads);
    std::atomic<int> done{0};
    EXPECT_THROW(pool.Run(8,
                          [&](std::size_t i) {
                            if (i == 2) throw std::runtime_error("part 2");
                            done.fetch_add(1);
                          }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 7) << threads;
    done = 0;
    pool.Run(4, [&](std::size_t) { done.fetch_add(1); });
    EXPECT_EQ(done.load(), 4);
  }
}

TEST(WorkerPool, AJobsThreadsComeFromTheVariableOrTheProcessors) {
  const unsigned processors = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
  const struct {
    const char* value;  // null: unset
    unsigned threads;
    bool asked;
  } cases[] = {
      {"1", 1, true},
      {"2", 2, true},
      {"4", 4, true},
      {"64", 64, true},
      {nullptr, processors, false},
      {"", processors, false},
      {"0", processors, false},
      {"65", processors, false},
      {"-2", processors, false},
      {"3x", processors, false},
      {"two", processors, false},
  };
  for (const auto& c : cases) {
    orv_test::EnvironmentScope env;
    if (c.value != nullptr) {
      env.Set("ORV_THREADS", c.value);
    } else {
      env.Unset("ORV_THREADS");
    }
    EXPECT_EQ(AWorkerPool::ThreadsForJob(), c.threads) << (c.value ? c.value : "unset");
    EXPECT_EQ(AWorkerPool::ThreadsAsked(), c.asked) << (c.value ? c.value : "unset");
  }
}

}  // namespace
