/*
 * Keeps two ranked states under one mutex and lets threads wait until either reaches a level. Each
 * setter stores its value under the lock and broadcasts on that state's own condition. The waiters
 * test again after every wake and compare by rank, so a state that was passed quickly still
 * satisfies a wait for it.
 */
#include "driver/raster/filter/ARasterFilterState.h"

#include <chrono>

using com_orv_cups_tessel1_util_1_0::AMutex;

void ARasterFilterState::EnterJobState(EJobStateType state) {
  AMutex::ALock lock(fMutex);
  fJobState = state;
  fJobStateCondition.Broadcast();
}

bool ARasterFilterState::AwaitJobState(EJobStateType state, std::uint32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  AMutex::ALock lock(fMutex);
  while (fJobState < state) {
    // The time left is worked out afresh after each wake, so early wakes do not lengthen the wait:
    // of 500 ms, a wake after 200 ms leaves 300000 microseconds. With 0 ms the state is tested
    // once, without waiting.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    fJobStateCondition.TimedWait(fMutex, static_cast<std::uint32_t>(left.count()));
  }
  return true;
}

ARasterFilterState::EJobStateType ARasterFilterState::GetJobState() const {
  AMutex::ALock lock(fMutex);
  return fJobState;
}

bool ARasterFilterState::EnterRunningState(ERunningStateType state) {
  AMutex::ALock lock(fMutex);
  // A cancel (1) that arrives after an abort (2) returns false here and wakes nobody.
  if (state <= fRunningState) {
    return false;
  }
  fRunningState = state;
  fRunningStateCondition.Broadcast();
  return true;
}

ARasterFilterState::ERunningStateType ARasterFilterState::GetRunningState() const {
  return fRunningState.load();
}

void ARasterFilterState::AwaitRunningState(ERunningStateType state) {
  AMutex::ALock lock(fMutex);
  while (fRunningState < state) {
    fRunningStateCondition.Wait(fMutex);
  }
}

bool ARasterFilterState::AwaitRunningState(ERunningStateType state, std::uint32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  AMutex::ALock lock(fMutex);
  while (fRunningState < state) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    fRunningStateCondition.TimedWait(fMutex, static_cast<std::uint32_t>(left.count()));
  }
  return true;
}
