/*
 * Moves a unit of work through its states and keeps its exit reason and resource usage. Process,
 * Join, Terminate and OnTerminate each pair a SetState call with a virtual ...Self step that
 * derived classes can replace. SetState also drives the side effects: the signal hold while
 * starting, and joining or leaving the monitored list. Results travel separately, through
 * CollectResult into fields guarded by fResultLock, so the main and the signal thread can both try
 * to finish the same object.
 */
#include "driver/process/AProcess.h"

#include "platform/orvutils/AOrvException.h"

#include <unistd.h>

#include <cstring>
#include <exception>

using namespace com_orv_cups_tessel1_util_1_0;

const int AProcess::IOIn = System::StdIn;
const int AProcess::IOOut = System::StdOut;
const int AProcess::IOErr = System::StdErr;
const int AProcess::kInvalidId = System::kProcessInvalidId;

namespace {

const char* StateName(AProcess::StateType state) {
  switch (state) {
    case AProcess::pstaReady:
      return "pstaReady";
    case AProcess::pstaStarting:
      return "pstaStarting";
    case AProcess::pstaRunning:
      return "pstaRunning";
    case AProcess::pstaTerminating:
      return "pstaTerminating";
    case AProcess::pstaFinished:
      return "pstaFinished";
  }
  return "?";
}

[[noreturn]] void RefuseTransition(AProcess::StateType from, AProcess::StateType to) {
  if (from == AProcess::pstaFinished)
    throw AOrvInternalException("pstaFinished -> <any>: transition not allowed", 0, nullptr);
  throw AOrvInternalException(
      std::string(StateName(from)) + "->" + StateName(to) + ": transition not allowed", 0, nullptr);
}

}  // namespace

AProcess::AProcess()
    : fState(pstaReady),
      fExitReason(0),
      fStatusCollected(false),
      fStdIn(System::StdIn),
      fStdOut(System::StdOut),
      fStdErr(System::StdErr) {
  // rusage is a plain C struct and would start with indeterminate values; this way the usage reads
  // as zeros until something is collected.
  static const rusage sRUsageNull{};
  fUsage = sRUsageNull;
}

AProcess::~AProcess() { System::Process::Forget(this); }

namespace {

// Throws the refusal of a forbidden transition.
void CheckTransition(AProcess::StateType from, AProcess::StateType to) {
  switch (from) {
    // A ready object may go anywhere, even straight to finished: it holds no signals and is not
    // yet monitored, so there is nothing to undo.
    case AProcess::pstaReady:
      return;
    case AProcess::pstaStarting:
      if (to == AProcess::pstaReady) RefuseTransition(from, to);
      return;
    case AProcess::pstaRunning:
      if (to == AProcess::pstaReady || to == AProcess::pstaStarting) RefuseTransition(from, to);
      return;
    case AProcess::pstaTerminating:
      if (to != AProcess::pstaFinished) RefuseTransition(from, to);
      return;
    case AProcess::pstaFinished:
      RefuseTransition(from, to);
  }
}

// The signal hold of the calling thread for one scope.
struct SignalHold {
  SignalHold() { System::Signal::Hold(); }
  ~SignalHold() { System::Signal::Resume(false); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

}  // namespace

void AProcess::SetState(StateType state) {
  const SignalHold hold;
  // The check and the store are one exchange: when another thread moves
  // the object meanwhile (the signal thread finishing it while this one
  // terminates it), the transition is judged again on what that thread
  // stored, and only the winner acts.
  StateType from = fState.load();
  // A failed exchange reloads `from`, so both tests run again on the current state. If both
  // threads ask for pstaFinished, the loser sees from == state and returns quietly, and Forget
  // runs once.
  do {
    if (from == state) return;
    CheckTransition(from, state);
  } while (!fState.compare_exchange_weak(from, state));

  switch (from) {
    case pstaReady:
      if (state == pstaStarting)
        BeginCritical();
      else if (state == pstaRunning)
        Monitor();
      break;
    case pstaStarting:
      if (state == pstaRunning) {
        // Monitor comes before EndCritical, so the object is already listed when the starting hold
        // ends and a signal that waited can find it.
        Monitor();
        EndCritical();
      } else {
        // Starting was abandoned: the hold has to be given back here too, or it would outlive the
        // object's start.
        EndCritical();
        if (state == pstaFinished) Forget();
      }
      break;
    case pstaRunning:
      // A move to pstaTerminating keeps the object listed, so that the signal thread can still
      // report its end.
      if (state == pstaFinished) Forget();
      break;
    case pstaTerminating:
      // CheckTransition lets pstaTerminating go to pstaFinished alone, so no test of the target is
      // needed.
      Forget();
      break;
    case pstaFinished:
      break;
  }
}

void AProcess::ConfirmState(StateType state) const {
  if (fState.load() != state) throw AOrvNotReadyException("State confirmatin failed", 0, nullptr);
}

int AProcess::GetExitReason() const {
  if (fState.load() != pstaFinished)
    throw AOrvNotReadyException("GetExitReason called on not finished process.", 0, nullptr);
  std::lock_guard<std::mutex> lock(fResultLock);
  return fExitReason;
}

rusage AProcess::GetResourceUsage() const {
  if (fState.load() != pstaFinished)
    throw AOrvNotReadyException("GetResourceUsage called on not finished process.", 0, nullptr);
  std::lock_guard<std::mutex> lock(fResultLock);
  return fUsage;
}

void AProcess::Process(int in, int out, int err) {
  // Outside the try block and ahead of the descriptors: a call refused because of the state
  // changes neither them nor the exit reason.
  SetState(pstaStarting);
  fStdIn = in;
  fStdOut = out;
  fStdErr = err;
  try {
    SetState(pstaRunning);
    ProcessSelf();
  } catch (const AOrvException& e) {
    try {
      SetState(pstaFinished);
    } catch (const std::exception&) {
      // Already finished by the signal thread.
    }
    // DecodeExitReason maps this to exit code 1, as the low seven bits of 1 are neither 0 nor
    // 0x7f.
    SetExitReason(1);
    throw AOrvException(e.GetCode(), e.GetMessage(), 0, nullptr);
  }
}

void AProcess::Join() {
  JoinSelf();
  SetState(pstaFinished);
}

void AProcess::Terminate(int signal) {
  // A finished object throws here, so no signal goes out for it. Terminating twice is allowed,
  // which lets a stronger signal follow a first one.
  SetState(pstaTerminating);
  TerminateSelf(signal);
}

bool AProcess::SameProcess(int id) const { return id == GetId(); }

void AProcess::OnTerminate(int signal) {
  SetState(pstaFinished);
  OnTerminateSelf(signal);
}

// Leaves the object running. RunFilterObject reads the exit reason as soon as Process returns, so
// a filter object must have reached pstaFinished by then.
void AProcess::ProcessSelf() { SetState(pstaRunning); }

void AProcess::JoinSelf() {
  {
    std::lock_guard<std::mutex> lock(fResultLock);
    // A provisional value, like the signal number in OnTerminateSelf, which CollectResult replaces
    // once it gets a status.
    if (!fStatusCollected) fExitReason = 0;
  }
  CollectResult(false);
}

void AProcess::TerminateSelf(int signal) {
  // A process whose status is collected may no longer exist: its id could
  // be another's by now.
  if (HasCollectedStatus()) return;
  System::Process::Signal(GetId(), signal);
}

void AProcess::OnTerminateSelf(int signal) {
  {
    std::lock_guard<std::mutex> lock(fResultLock);
    if (!fStatusCollected) fExitReason = signal;
  }
  CollectResult(true);
}

void AProcess::BeginCritical() { System::Signal::Hold(); }

void AProcess::EndCritical() { System::Signal::Resume(false); }

void AProcess::Monitor() { System::Process::Monitor(this); }

void AProcess::Forget() { System::Process::Forget(this); }

void AProcess::CollectResult(bool noHang) {
  if (HasCollectedStatus()) return;
  const int id = GetId();
  int reason = 0;
  rusage usage{};
  try {
    // fResultLock is not held here: a blocking wait under it would stall the other thread in
    // GetResult or OnTerminateSelf.
    if (!System::Process::Collect(id, noHang, reason, usage)) return;
  } catch (const std::exception&) {
    // Already collected elsewhere, or no such child: keep what we have.
    return;
  }
  std::lock_guard<std::mutex> lock(fResultLock);
  fUsage = usage;
  // For the group or the driver's own process the status word is not this object's result. The
  // usage is kept, but the exit reason stays and later calls may collect again.
  if (id != kGroupId && id != static_cast<int>(::getpid())) {
    fExitReason = reason;
    fStatusCollected = true;
  }
}

bool AProcess::GetResult(int& reason, rusage& usage) const {
  std::lock_guard<std::mutex> lock(fResultLock);
  reason = fExitReason;
  usage = fUsage;
  return fStatusCollected;
}

void AProcess::SetExitReason(int reason) {
  std::lock_guard<std::mutex> lock(fResultLock);
  fExitReason = reason;
}

bool AProcess::HasCollectedStatus() const {
  // std::mutex is not recursive, so do not call this with fResultLock held; JoinSelf and
  // OnTerminateSelf read the flag directly for that reason.
  std::lock_guard<std::mutex> lock(fResultLock);
  return fStatusCollected;
}
