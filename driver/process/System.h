// The driver's link to the operating system's processes and signals.
//
// System::Signal catches SIGTERM, SIGUSR1, SIGALRM and SIGCHLD.  A handler only
// writes a 12-byte record (command 1, a process id, the signal number) to a
// self-pipe; the signal thread reads whole records and, under the signal
// lock, calls OnTerminate of the first monitored process object whose
// SameProcess is true for the record's id.  SIGTERM, SIGUSR1 and SIGALRM
// carry the driver's own id, SIGCHLD the id of the child that ended.
//
// The signal hold (Hold/Resume) is per thread: each thread has its own
// nesting count and its own saved mask, so the main thread and the signal
// thread never disturb each other's mask.
//
// System::Process launches children, signals them, collects their status
// and keeps the list of monitored process objects.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <csignal>

class AProcess;

namespace System {

constexpr int StdIn = 0;
constexpr int StdOut = 1;
constexpr int StdErr = 2;

// The code of the AOrvException for a request the system or the scheduler
// refused or could not take (a signal without permission, a cancel without
// a connection).
constexpr int kRequestFailedError = -9586;

// The id of a process object that has no process yet; never signalled.
constexpr int kProcessInvalidId = 1;

class Signal {
 public:
  // Installs the handlers, creates the self-pipe and starts the signal
  // thread; the caught signals are blocked on the calling thread while it
  // does so.  Throws AOrvInternalException naming the system's error when
  // the pipe or the thread cannot be created (cancels would otherwise be
  // lost silently); nothing is left installed then.  Calling it again while
  // the machinery runs does nothing.
  static void Init();

  // Restores the default dispositions of the caught signals.  With
  // `stopThread` it also closes the pipe's write end, joins the signal
  // thread (which closes the read end) and tears down what Init made.
  // Never throws.
  static void Fini(bool stopThread);

  // Nested hold of SIGTERM, SIGCHLD, SIGUSR1 and SIGALRM on the calling thread.  The
  // outermost Hold saves the thread's mask; the Resume that ends the
  // outermost hold restores it.  `force` restores the saved mask at once
  // and leaves the count alone.
  static void Hold() noexcept;
  static void Resume(bool force) noexcept;

  // The calling thread's mask from before its outermost hold (its current
  // mask when it holds nothing).
  static sigset_t MaskBeforeHold() noexcept;

  // The set {SIGTERM, SIGCHLD, SIGUSR1, SIGALRM}.
  static sigset_t HeldSet() noexcept;

  // Installs `handler` for `signal` with `mask` blocked while it runs, with
  // SA_SIGINFO, SA_NOCLDSTOP and SA_RESTART; a null handler restores the
  // default action.
  using Handler = void (*)(int, siginfo_t*, void*);
  static void addHandler_(int signal, Handler handler, const sigset_t& mask) noexcept;

  static void sigTermHandler_(int signal, siginfo_t* info, void* context);
  static void sigChildHandler_(int signal, siginfo_t* info, void* context);
  static void* sigThreadHandler_(void*);

  // Whether Init has run and Fini(true) has not.
  static bool IsRunning() noexcept;

  // The predicate that picks the monitored process answering to an id.
  class AProcessChooser {
   public:
    explicit AProcessChooser(int id) : fId(id) {}
    bool operator()(const AProcess* process) const;

   private:
    int fId;
  };
};

class Process {
 public:
  // Starts `path` with `argv` and `envp` (null-terminated) on `in`, `out`
  // and `err` as its descriptors 0, 1 and 2 (any order of the three is
  // fine).  The child leads a process group of its own (its id is the
  // child's).  In the child every descriptor from 3 up is closed, SIGCHLD,
  // SIGUSR1, SIGTERM, SIGALRM and SIGPIPE have their default actions, the mask is the
  // calling thread's mask from before its outermost hold, and a program
  // that cannot be executed makes the child exit with status 255.  Returns
  // the child's id.  Throws AOrvException (-108, "Not enough memory") on
  // ENOMEM, AOrvNotReadyException on EAGAIN, AOrvInternalException
  // otherwise, each with the system's text.
  static int Launch(const char* path, const char* const* argv, const char* const* envp, int in,
                    int out, int err);

  // Sends `signal` to `id`; throws AOrvException (kRequestFailedError)
  // without the permission to.  Id 1 (an object without a process) is never
  // signalled; ids of 0 and below, which would reach a whole process
  // group, are refused with AOrvBadParameterException.
  static void Signal(int id, int signal);

  // Id 0: the usage of all waited-for children; the driver's own id: its
  // own usage; any other id: waits for that child (without blocking when
  // `noHang`) and stores its status word in `reason` and its usage.  A
  // child still running under `noHang` stores nothing and returns false;
  // otherwise returns true.  Throws AOrvNotFoundException when there is no
  // such unwaited-for child.
  static bool Collect(int id, bool noHang, int& reason, rusage& usage);

  // The monitored list, guarded by the signal lock.
  static void Monitor(AProcess* process) noexcept;
  static void Forget(AProcess* process) noexcept;
  // Whether `process` is on the monitored list (for tests).
  static bool IsMonitored(const AProcess* process) noexcept;
};

}  // namespace System
