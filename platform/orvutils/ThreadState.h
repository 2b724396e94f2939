#pragma once
// Per-thread state behind AThread, ACondition and the thread controller
// (private to the library).

#include <pthread.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace com_orv_cups_tessel1_util_1_0::detail {

struct ThreadState {
  std::string name;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> running{false};
  std::atomic<bool> started{false};

  // Guards waitingOn and the sleep condition.
  std::mutex lock;
  std::condition_variable sleepWake;
  pthread_cond_t* waitingOn = nullptr;

  std::mutex joinLock;
  std::thread thread;

  // Sets the flag and wakes a wait or sleep of the thread.
  void RequestCancel() noexcept;
};

// The state of the calling library thread; null on other threads.
ThreadState* CurrentThreadState() noexcept;

}  // namespace com_orv_cups_tessel1_util_1_0::detail
