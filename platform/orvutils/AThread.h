#pragma once
// Threads of the library. A thread runs a function object once; it may carry
// a name, which is given to the system thread (visible through
// pthread_getname_np, cut to the system's 15 characters).
//
// Cancellation is cooperative. Cancel() sets the thread's cancel flag and
// wakes the library's waits in that thread (ACondition::Wait and TimedWait,
// AThread::Sleep); a wait that finds the flag set throws AThreadCancelled,
// which is not a std::exception and is caught only by the thread's own top
// frame, so the function ends. A function that never waits ends when it
// returns. Every exception leaving the function ends the thread quietly.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

// Thrown out of a library wait in a cancelled thread.
class AThreadCancelled {};

namespace detail {
struct ThreadState;
}

class AThread {
 public:
  typedef std::function<void()> Body;

  // A thread that will run `body`; not started.
  explicit AThread(Body body);
  AThread(const std::string& name, Body body);
  // Cancels the thread if it still runs and waits for its end.
  ~AThread();
  AThread(const AThread&) = delete;
  AThread& operator=(const AThread&) = delete;

  // Starts the thread. A thread starts once: starting it again throws
  // AOrvBadParameterException "AThread::Start - thread already started".
  void Start();
  // True from Start until the function has returned.
  bool IsRunning() const noexcept;
  // Asks the thread to end (see above). Does not wait.
  void Cancel() noexcept;
  bool IsCancelled() const noexcept;
  // Blocks until the function has returned (at once when never started).
  void WaitForThreadToEnd();

  const std::string& GetName() const noexcept { return fName; }

  // Sleeps the calling thread for `microseconds`. In a cancelled library
  // thread the sleep ends at once with AThreadCancelled.
  static void Sleep(std::uint64_t microseconds);
  // Throws AThreadCancelled when the calling library thread was cancelled.
  static void TestCancel();

 private:
  friend class AThreadController;
  std::string fName;
  Body fBody;
  std::shared_ptr<detail::ThreadState> fState;
};

// The process's threads by name.
class AThreadController {
 public:
  static AThreadController& Instance();

  // Registers a thread under `name` that will run `body`; not started. A
  // name already taken by a thread that has not been waited for throws
  // AOrvBadParameterException "AThreadController::CreateThread - thread already exists: <name>".
  void CreateThread(const std::string& name, AThread::Body body);
  // The operations below throw AOrvNotFoundException
  // "AThreadController - no thread named: <name>" for an unknown name.
  void Start(const std::string& name);
  // Sleeps the calling thread for `microseconds`; the sleep ends early when
  // the named thread is cancelled, with AThreadCancelled when the caller is
  // that thread.
  void Sleep(const std::string& name, std::uint64_t microseconds);
  // False for an unknown name.
  bool IsRunning(const std::string& name) const;
  void Cancel(const std::string& name);
  // Blocks until the named thread has ended, then forgets it.
  void WaitForThreadToEnd(const std::string& name);

 private:
  AThreadController() = default;
  struct Impl;
  Impl& GetImpl() const;
};

}  // namespace com_orv_cups_tessel1_util_1_0
