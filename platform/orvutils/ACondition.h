#pragma once
// A condition variable used with a locked AMutex. Waits may wake without a
// signal: callers test their condition again in a loop.  A Signal or
// Broadcast given after the waiter locked the mutex is never lost: the wait
// returns 0 for it, also when it comes as the wait's time runs out.
//
// Waits are cancellation points of the library's threads (AThread): when the
// waiting thread is asked to end (AThread::Cancel, AThreadController::Cancel),
// the wait ends by throwing AThreadCancelled with the mutex held again.

#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/OrvCore.h"

#include <pthread.h>
#include <atomic>
#include <cstdint>

namespace com_orv_cups_tessel1_util_1_0 {

// Result of TimedWait when the time elapsed without a wake-up.
constexpr PelvanoError kOrvConditionTimedOut = -9586;

class ACondition {
 public:
  ACondition();
  ~ACondition();
  ACondition(const ACondition&) = delete;
  ACondition& operator=(const ACondition&) = delete;

  // Releases `mutex` (locked once by the caller) while waiting and holds it
  // again on return; returns 0.
  PelvanoError Wait(AMutex& mutex);
  // The same with a limit of `timeout` microseconds: 0 when woken,
  // kOrvConditionTimedOut (-9586) when the time elapsed.
  PelvanoError TimedWait(AMutex& mutex, std::uint32_t timeout);
  // Wake one waiter / every waiter; the mutex may or may not be held.
  void Signal();
  void Broadcast();

 private:
  PelvanoError WaitUntil(AMutex& mutex, const struct timespec* deadline);
  pthread_cond_t fCondition;
  // Counts Signal and Broadcast calls, so that a wait whose slice ran out
  // can tell a wake-up it did not get from none.
  std::atomic<std::uint64_t> fWakeUps{0};
};

}  // namespace com_orv_cups_tessel1_util_1_0
