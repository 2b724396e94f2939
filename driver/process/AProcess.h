// The life cycle shared by every unit of work the driver runs as a process:
// the driver's own filter object, each child filter and the chain of them.
//
//   pstaReady -> pstaStarting -> pstaRunning -> [pstaTerminating] -> pstaFinished
//
// Every transition goes through SetState, which checks it and keeps the
// object on the signal thread's monitored list exactly while it runs.  The
// main thread drives Process, Join and Terminate; the signal thread calls
// OnTerminate under the signal lock.  The state is atomic and the collected
// result (exit reason, usage) is under the object's own lock, so the two
// threads may finish an object at the same time.
//
// Once a child's status has been collected it is kept: a later Join or a
// late SIGCHLD never replaces it, so a child that crashed or exited non-zero
// is never reported as a success.
#pragma once

#include "driver/process/System.h"

#include <sys/resource.h>

#include <atomic>
#include <mutex>

class AProcess {
 public:
  enum StateType {
    pstaReady = 0,
    pstaStarting = 1,
    pstaRunning = 2,
    pstaTerminating = 3,
    pstaFinished = 4,
  };

  static const int IOIn;
  static const int IOOut;
  static const int IOErr;
  static const int kInvalidId;
  static constexpr int kGroupId = 0;

  AProcess();
  AProcess(const AProcess&) = delete;
  AProcess& operator=(const AProcess&) = delete;
  // Leaves the monitored list, whatever the state.  The signal thread may
  // still be inside OnTerminate of an object that has just finished: a
  // derived class whose OnTerminate uses its own members calls
  // System::Process::Forget(this) first in its own destructor, which waits
  // for that dispatch to end.
  virtual ~AProcess();

  // Runs the life cycle on the given descriptors: starting, running, then
  // ProcessSelf.  An AOrvException from there finishes the object with exit
  // reason 1 and reaches the caller as a plain AOrvException with the same
  // code and message; other exceptions pass unchanged.
  virtual void Process(int in, int out, int err);
  // JoinSelf, then finished.
  virtual void Join();
  // Terminating, then TerminateSelf with the signal.
  virtual void Terminate(int signal);
  virtual bool SameProcess(int id) const;
  // Called by the signal thread: finished, then OnTerminateSelf.
  virtual void OnTerminate(int signal);
  virtual int GetId() const = 0;

  StateType GetState() const { return fState.load(); }
  // Copies, both only in pstaFinished; AOrvNotReadyException otherwise.
  int GetExitReason() const;
  rusage GetResourceUsage() const;
  // Checks and stores the transition in one atomic exchange, then acts on
  // it (signal hold, monitored list).  Throws AOrvInternalException on a
  // forbidden transition; the state and the signal hold are left as they
  // were.
  void SetState(StateType state);
  // A consistent copy of the exit reason and usage, safe while another
  // thread finishes the object; true when they hold a collected status.
  bool GetResult(int& reason, rusage& usage) const;
  void ConfirmState(StateType state) const;

  int GetStdIn() const { return fStdIn; }
  int GetStdOut() const { return fStdOut; }
  int GetStdErr() const { return fStdErr; }

 protected:
  virtual void ProcessSelf();
  // Waits for the process unless its status is already collected.  Never
  // throws.
  virtual void JoinSelf();
  virtual void TerminateSelf(int signal);
  // Records the signal unless a status is already collected, then collects
  // without blocking.  Never throws.
  virtual void OnTerminateSelf(int signal);
  virtual void BeginCritical();
  virtual void EndCritical();
  virtual void Monitor();
  virtual void Forget();

  // Collects GetId() into the exit reason and usage (blocking or not).
  // A status word, once collected, is kept.  Never throws.
  void CollectResult(bool noHang);
  void SetExitReason(int reason);
  // Whether a status word of the process has been collected.
  bool HasCollectedStatus() const;

 private:
  std::atomic<StateType> fState;
  mutable std::mutex fResultLock;
  int fExitReason;
  rusage fUsage;
  bool fStatusCollected;
  int fStdIn;
  int fStdOut;
  int fStdErr;
};
