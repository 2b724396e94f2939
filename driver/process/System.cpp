#include "driver/process/System.h"

#include "driver/process/ACUPSLogStream.h"
#include "driver/process/AProcess.h"
#include "driver/process/FdIO.h"
#include "platform/orvutils/AOrvException.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;

namespace System {

namespace {

// One record on the self-pipe, serialised field by field in host order.
constexpr int kCommandDispatch = 1;
constexpr size_t kRecordSize = 12;

// The write end of the self-pipe, read by the handlers: a plain lock-free
// global, so a handler touches nothing that is built on first use.
constinit std::atomic<int> gCommandWriter{-1};

struct SignalState {
  std::atomic<int> commandReader{-1};
  std::recursive_mutex guard;  // the monitored list and the dispatch
  std::vector<AProcess*> processList;
  pthread_t thread{};
  bool running = false;  // changed on the main thread only
  std::mutex lifecycle;  // Init and Fini
};

SignalState& State() {
  static SignalState* state = new SignalState;  // lives until the process ends
  return *state;
}

// The hold belongs to each thread.
thread_local int tHoldCount = 0;
thread_local bool tHasSaved = false;
thread_local sigset_t tHoldSignals;

void WriteRecord(int32_t id, int32_t signal) {
  const int saved = errno;
  const int fd = gCommandWriter.load(std::memory_order_relaxed);
  if (fd >= 0) {
    unsigned char record[kRecordSize];
    const int32_t fields[3] = {kCommandDispatch, id, signal};
    std::memcpy(record, fields, sizeof record);
    // Twelve bytes are below the pipe's atomic size: the record goes in
    // whole or not at all (a full pipe drops it rather than block here).
    ssize_t n = ::write(fd, record, sizeof record);
    (void)n;
  }
  errno = saved;
}

[[noreturn]] void ThrowSystemError(int error) {
  if (error == ENOMEM) throw AOrvException(-108, "Not enough memory", 0, nullptr);
  if (error == EAGAIN) throw AOrvNotReadyException(std::strerror(error), 0, nullptr);
  throw AOrvInternalException(std::strerror(error), 0, nullptr);
}

}  // namespace

sigset_t Signal::HeldSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGCHLD);
  sigaddset(&set, SIGUSR1);
  sigaddset(&set, SIGALRM);
  return set;
}

void Signal::Hold() noexcept {
  if (++tHoldCount <= 1) {
    sigset_t held = HeldSet();
    pthread_sigmask(SIG_BLOCK, &held, &tHoldSignals);
    tHasSaved = true;
    tHoldCount = 1;
  }
}

void Signal::Resume(bool force) noexcept {
  if (!force) {
    if (tHoldCount <= 0) return;  // nothing held on this thread
    if (--tHoldCount > 0) return;
  }
  if (tHasSaved) pthread_sigmask(SIG_SETMASK, &tHoldSignals, nullptr);
}

sigset_t Signal::MaskBeforeHold() noexcept {
  sigset_t mask;
  if (tHoldCount > 0 && tHasSaved) return tHoldSignals;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

void Signal::addHandler_(int signal, Handler handler, const sigset_t& mask) noexcept {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  if (handler) {
    action.sa_sigaction = handler;
    action.sa_mask = mask;
    action.sa_flags = SA_SIGINFO | SA_NOCLDSTOP | SA_RESTART;
  } else {
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
  }
  sigaction(signal, &action, nullptr);
}

void Signal::sigTermHandler_(int signal, siginfo_t*, void*) {
  WriteRecord(static_cast<int32_t>(::getpid()), signal);
}

void Signal::sigChildHandler_(int signal, siginfo_t* info, void*) {
  WriteRecord(info ? static_cast<int32_t>(info->si_pid) : 0, signal);
}

void* Signal::sigThreadHandler_(void*) {
  SignalState& state = State();
  const int reader = state.commandReader.load();
  for (;;) {
    unsigned char record[kRecordSize];
    // Only a whole record is dispatched: end of file, a failed read or a
    // short one ends the thread.
    if (FdIO::ReadAll(reader, record, sizeof record) != sizeof record) break;
    int32_t fields[3];
    std::memcpy(fields, record, sizeof fields);
    if (fields[0] != kCommandDispatch) break;
    const int id = fields[1];
    const int signal = fields[2];
    {
      ACUPSLogStream log(ACUPSLogStream::kDebug, StdErr);
      log << "Inercepted signal " << signal << " for PID " << id << std::endl;
    }
    std::lock_guard<std::recursive_mutex> lock(state.guard);
    const int savedErrno = errno;
    try {
      auto found =
          std::find_if(state.processList.begin(), state.processList.end(), AProcessChooser(id));
      if (found != state.processList.end() && *found) (*found)->OnTerminate(signal);
    } catch (...) {
      // A failing process object must not stop the dispatch of the next
      // record.
    }
    errno = savedErrno;
  }
  ::close(reader);
  state.commandReader.store(-1);
  return nullptr;
}

bool Signal::IsRunning() noexcept {
  std::lock_guard<std::mutex> lock(State().lifecycle);
  return State().running;
}

void Signal::Init() {
  SignalState& state = State();
  std::lock_guard<std::mutex> lifecycle(state.lifecycle);
  if (state.running) return;

  Hold();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    const int error = errno;
    Resume(false);
    throw AOrvInternalException(
        std::string("'System::Signal::Init()' - unable to create the signal pipe: ") +
            std::strerror(error),
        0, nullptr);
  }
  // The handlers never block on a full pipe.
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  state.commandReader.store(fds[0]);
  gCommandWriter.store(fds[1]);

  // The thread inherits the held mask, so no handler ever runs on it.
  const int error = pthread_create(&state.thread, nullptr, &Signal::sigThreadHandler_, nullptr);
  if (error != 0) {
    state.commandReader.store(-1);
    gCommandWriter.store(-1);
    ::close(fds[0]);
    ::close(fds[1]);
    Resume(false);
    throw AOrvInternalException(
        std::string("'System::Signal::Init()' - unable to start the signal thread: ") +
            std::strerror(error),
        0, nullptr);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(state.guard);
    state.processList.reserve(10);
  }

  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGUSR1);
  addHandler_(SIGCHLD, &Signal::sigChildHandler_, mask);
  sigemptyset(&mask);
  sigaddset(&mask, SIGCHLD);
  sigaddset(&mask, SIGUSR1);
  addHandler_(SIGTERM, &Signal::sigTermHandler_, mask);
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGCHLD);
  addHandler_(SIGUSR1, &Signal::sigTermHandler_, mask);
  // The alarm a cancel arms reaches the filter object like SIGTERM, so the
  // job still ends through its cleanup (children reaped, spool removed).
  sigaddset(&mask, SIGUSR1);
  addHandler_(SIGALRM, &Signal::sigTermHandler_, mask);

  state.running = true;
  Resume(false);
}

void Signal::Fini(bool stopThread) {
  SignalState& state = State();
  Hold();
  sigset_t none;
  sigemptyset(&none);
  addHandler_(SIGCHLD, nullptr, none);
  addHandler_(SIGUSR1, nullptr, none);
  addHandler_(SIGTERM, nullptr, none);
  addHandler_(SIGALRM, nullptr, none);
  if (stopThread) {
    std::lock_guard<std::mutex> lifecycle(state.lifecycle);
    if (state.running) {
      const int writer = gCommandWriter.exchange(-1);
      if (writer >= 0) ::close(writer);
      pthread_join(state.thread, nullptr);
      state.running = false;
    }
  }
  Resume(false);
}

bool Signal::AProcessChooser::operator()(const AProcess* process) const {
  return process && process->SameProcess(fId);
}

int Process::Launch(const char* path, const char* const* argv, const char* const* envp, int in,
                    int out, int err) {
  if (!path || !argv || !envp)
    throw AOrvInternalException("'System::Process::Launch()' - missing path or vector", 0, nullptr);

  const sigset_t childMask = Signal::MaskBeforeHold();
  // No handler of ours may run in the child before its dispositions are
  // reset: keep the held signals blocked across the fork.
  sigset_t held = Signal::HeldSet();
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &held, &previous);

  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on.  The child leads a process
    // group of its own, which its children join, so that one signal to the
    // group ends them all (as cupsd ends a job's filters).
    ::setpgid(0, 0);
    const int copyIn = ::fcntl(in, F_DUPFD, 3);
    const int copyOut = ::fcntl(out, F_DUPFD, 3);
    const int copyErr = ::fcntl(err, F_DUPFD, 3);
    if (copyIn < 0 || copyOut < 0 || copyErr < 0) ::_exit(255);
    if (::dup2(copyIn, 0) < 0 || ::dup2(copyOut, 1) < 0 || ::dup2(copyErr, 2) < 0) ::_exit(255);
    if (::close_range(3, ~0U, 0) != 0)
      for (int fd = 3; fd < 65536; ++fd) ::close(fd);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGCHLD, &action, nullptr);
    ::sigaction(SIGUSR1, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGALRM, &action, nullptr);
    // The driver ignores SIGPIPE, and an ignored signal stays ignored
    // across exec.
    ::sigaction(SIGPIPE, &action, nullptr);
    ::sigprocmask(SIG_SETMASK, &childMask, nullptr);
    ::execve(path, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
    ::_exit(255);
  }
  const int error = errno;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) ThrowSystemError(error);
  // Also from here, so that the group exists before the caller signals it
  // (after the child's exec this fails, the child having done it).
  ::setpgid(child, child);
  return static_cast<int>(child);
}

void Process::Signal(int id, int signal) {
  if (id == kProcessInvalidId) return;
  if (id <= 0)
    throw AOrvBadParameterException("'System::Process::Signal()' - param 'who' is invalid", 0,
                                    nullptr);
  if (::kill(id, signal) == 0) return;
  switch (errno) {
    case EPERM:
      throw AOrvException(kRequestFailedError,
                          "'System::Process::Signal()' - unable to send signal", 0, nullptr);
    case EINVAL:
      throw AOrvBadParameterException("'System::Process::Signal()' - param 'who' is invalid", 0,
                                      nullptr);
    default:
      throw AOrvNotFoundException("'System::Process::Signal()' - no such process", 0, nullptr);
  }
}

bool Process::Collect(int id, bool noHang, int& reason, rusage& usage) {
  if (id == 0 || id == static_cast<int>(::getpid())) {
    if (::getrusage(id == 0 ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage) != 0)
      throw AOrvBadParameterException(
          "'System::Process::Collect()' - params 'reason' or 'rusage' point to an illegal "
          "address",
          0, nullptr);
    return true;
  }
  int status = 0;
  rusage childUsage;
  std::memset(&childUsage, 0, sizeof childUsage);
  pid_t result;
  do {
    result = ::wait4(id, &status, noHang ? WNOHANG : 0, &childUsage);
  } while (result < 0 && errno == EINTR);
  if (result == 0) return false;
  if (result < 0) {
    if (errno == EFAULT)
      throw AOrvBadParameterException(
          "'System::Process::Collect()' - params 'reason' or 'rusage' point to an illegal "
          "address",
          0, nullptr);
    throw AOrvNotFoundException(
        "'System::Process::Collect()' - no existing unwaited-for child process", 0, nullptr);
  }
  reason = status;
  usage = childUsage;
  return true;
}

void Process::Monitor(AProcess* process) noexcept {
  SignalState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.guard);
  try {
    state.processList.push_back(process);
  } catch (const std::bad_alloc&) {
    // Out of memory: the object stays unmonitored; its Join still
    // collects it.
  }
}

void Process::Forget(AProcess* process) noexcept {
  SignalState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.guard);
  auto found = std::find(state.processList.begin(), state.processList.end(), process);
  if (found != state.processList.end()) state.processList.erase(found);
}

bool Process::IsMonitored(const AProcess* process) noexcept {
  SignalState& state = State();
  std::lock_guard<std::recursive_mutex> lock(state.guard);
  return std::find(state.processList.begin(), state.processList.end(), process) !=
         state.processList.end();
}

}  // namespace System
