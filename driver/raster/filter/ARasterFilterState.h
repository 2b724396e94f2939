#pragma once
// Where the CUPS filter object is in its job (the job state, set by the
// steps of the road) and whether it is being stopped (the running state,
// raised by cancel, consume and abort requests from other threads).  One
// recursive lock guards both (the running state is read without it); the
// steps that a cancel must not interleave with hold it through
// ACriticalSection.
//
// The running state only rises: a request of the same or a lower level
// changes nothing, so a repeated cancel acts once.
//
// Threads: any thread.  The waits must not be called with the lock held
// more than once by the caller (a condition releases one level only).

#include <atomic>
#include <cstdint>

#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AMutex.h"

class ARasterFilterState {
 public:
  enum EJobStateType : std::int32_t {
    kJobStateNone = 0,
    kJobStateInitialized = 1,
    kJobStateConnected = 2,
    kJobStateJobBegun = 3,
    kJobStatePageBegun = 4,
    kJobStatePageEnded = 5,
    kJobStateJobCompleted = 6,
    kJobStateJobEnded = 7,
    kJobStateDisconnected = 8,
    kJobStateFinalized = 9,
    // The road's end: the sub-filters joined and reaped, the job's folder
    // removed.
    kJobStateJoined = 10,
  };
  enum ERunningStateType : std::int32_t {
    kRunningStateRunning = 0,
    kRunningStateCancelled = 1,
    kRunningStateAborted = 2,
    kRunningStateAwaitingTermination = 3,
    kRunningStateTerminated = 4,
  };

  ARasterFilterState() = default;
  ARasterFilterState(const ARasterFilterState&) = delete;
  ARasterFilterState& operator=(const ARasterFilterState&) = delete;

  // Holds the state's lock for its lifetime.
  class ACriticalSection {
   public:
    explicit ACriticalSection(ARasterFilterState& state) : fLock(state.fMutex) {}

   private:
    com_orv_cups_tessel1_util_1_0::AMutex::ALock fLock;
  };

  void EnterJobState(EJobStateType state);
  EJobStateType GetJobState() const;
  // Waits at most `milliseconds` until the job state is at least `state`;
  // true when it was reached.
  bool AwaitJobState(EJobStateType state, std::uint32_t milliseconds);
  // Raises the running state to `state`; false (nothing changed) when it is
  // already that high.
  bool EnterRunningState(ERunningStateType state);
  ERunningStateType GetRunningState() const;
  // Waits until the running state is at least `state`.
  void AwaitRunningState(ERunningStateType state);
  // The same for at most `milliseconds`; true when the state was reached.
  bool AwaitRunningState(ERunningStateType state, std::uint32_t milliseconds);

 private:
  mutable com_orv_cups_tessel1_util_1_0::AMutex fMutex{true};
  com_orv_cups_tessel1_util_1_0::ACondition fJobStateCondition;
  EJobStateType fJobState = kJobStateNone;
  com_orv_cups_tessel1_util_1_0::ACondition fRunningStateCondition;
  // Written under the lock; read without it, so that asking whether the job
  // stops never waits for a thread that holds the lock.
  std::atomic<ERunningStateType> fRunningState{kRunningStateRunning};
};
