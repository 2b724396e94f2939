// The filter state: the running state only rises, waits end when another
// thread raises it (or at their bound), and the job state is what the last
// step stored.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "driver/raster/filter/ARasterFilterState.h"

namespace {

using S = ARasterFilterState;

TEST(FilterState, RunningStateOnlyRises) {
  struct Case {
    std::vector<S::ERunningStateType> requests;
    std::vector<bool> raised;
    S::ERunningStateType final;
  } const cases[] = {
      {{S::kRunningStateCancelled, S::kRunningStateCancelled},
       {true, false},
       S::kRunningStateCancelled},
      {{S::kRunningStateAborted, S::kRunningStateCancelled},
       {true, false},
       S::kRunningStateAborted},
      {{S::kRunningStateCancelled, S::kRunningStateAborted, S::kRunningStateAwaitingTermination,
        S::kRunningStateTerminated},
       {true, true, true, true},
       S::kRunningStateTerminated},
      {{S::kRunningStateRunning}, {false}, S::kRunningStateRunning},
  };
  for (const Case& c : cases) {
    S state;
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      EXPECT_EQ(state.EnterRunningState(c.requests[i]), c.raised[i]) << i;
    }
    EXPECT_EQ(state.GetRunningState(), c.final);
  }

  S state;
  state.EnterJobState(S::kJobStatePageBegun);
  state.EnterJobState(S::kJobStateConnected);
  EXPECT_EQ(state.GetJobState(), S::kJobStateConnected);
}

TEST(FilterState, WaitsEndWhenAnotherThreadRaisesTheState) {
  S state;
  EXPECT_FALSE(state.AwaitRunningState(S::kRunningStateAborted, 20));
  std::thread raiser([&] {
    state.EnterRunningState(S::kRunningStateCancelled);
    state.EnterRunningState(S::kRunningStateAborted);
  });
  state.AwaitRunningState(S::kRunningStateAborted);
  EXPECT_EQ(state.GetRunningState(), S::kRunningStateAborted);
  raiser.join();
  EXPECT_TRUE(state.AwaitRunningState(S::kRunningStateCancelled, 0));
}

// Whether the job stops is answered while another thread holds the lock
// (the reporter's thread asks while the job thread may hold it and wait).
TEST(FilterState, TheRunningStateIsReadWhileAnotherThreadHoldsTheLock) {
  S state;
  std::promise<S::ERunningStateType> read;
  std::future<S::ERunningStateType> answer = read.get_future();
  std::thread reader;
  {
    S::ACriticalSection section(state);
    reader = std::thread([&] { read.set_value(state.GetRunningState()); });
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }
  reader.join();
  EXPECT_EQ(answer.get(), S::kRunningStateRunning);
}

// Requests from several threads at once: exactly one raises each level.
TEST(FilterState, ConcurrentRequestsRaiseEachLevelOnce) {
  for (int round = 0; round < 20; ++round) {
    S state;
    std::atomic<int> raised{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&] {
        S::ACriticalSection section(state);
        if (state.EnterRunningState(S::kRunningStateCancelled)) {
          ++raised;
        }
      });
    }
    for (std::thread& t : threads) {
      t.join();
    }
    EXPECT_EQ(raised.load(), 1);
  }
}

}  // namespace
