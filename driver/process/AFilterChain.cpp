#include "driver/process/AFilterChain.h"

#include "driver/process/ACUPSLogStream.h"
#include "platform/orvutils/AOrvException.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

[[noreturn]] void ThrowSystem(const char* what, int error) {
  throw AOrvInternalException(
      std::string("'AFilterChain::ProcessSelf()' - ") + what + ": " + std::strerror(error), 0,
      nullptr);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reaps the members of process group `group` that have ended and were
// handed to this process; true while some still run.
bool ReapEndedMembers(int group) {
  pid_t child = 0;
  while ((child = ::waitpid(-group, nullptr, WNOHANG)) > 0) {
  }
  return child == 0;
}

// The process group of a filter that the chain has collected (its leader's
// id), else 0: an uncollected filter is its chain's to wait for.
int CollectedGroup(const AFilter& filter) {
  int reason = 0;
  rusage usage{};
  const int id = filter.GetId();
  return id > 1 && filter.GetResult(reason, usage) ? id : 0;
}

}  // namespace

AFilterChain::AFilterChain() : fTerminated(false), fStartFailed(false) { fFilters.reserve(2); }

AFilterChain::~AFilterChain() {
  System::Process::Forget(this);  // no dispatch may still be using the chain
  for (auto& filter : fFilters) filter.reset();
  fFilters.clear();
}

void AFilterChain::push_back(AFilter* filter) {
  std::unique_ptr<AFilter> owned(filter);
  fFilters.push_back(std::move(owned));
}

int AFilterChain::GetId() const { return kGroupId; }

void AFilterChain::Validate() const {
  for (const auto& filter : fFilters) filter->Validate();
}

bool AFilterChain::AdoptJobSettings(const AFilter::AJobSettingsServer* settings,
                                    IPrinterInformation* printer) {
  std::vector<std::unique_ptr<AFilter> > kept;
  kept.reserve(fFilters.size());
  std::size_t i = 0;
  try {
    for (; i < fFilters.size(); ++i) {
      if (fFilters[i]->AdoptJobSettings(settings, printer))
        kept.push_back(std::move(fFilters[i]));
      else
        fFilters[i].reset();
    }
  } catch (...) {
    for (; i < fFilters.size(); ++i) kept.push_back(std::move(fFilters[i]));
    fFilters.swap(kept);
    throw;
  }
  fFilters.swap(kept);
  return !fFilters.empty();
}

void AFilterChain::ProcessSelf() {
  if (fFilters.empty()) return;
  for (auto& filter : fFilters) filter->SetJobFilePath(AOrvString());
  fFilters.front()->SetJobFilePath(fJobFilePath);

  int input = fJobFilePath.IsEmpty() ? ::fcntl(GetStdIn(), F_DUPFD_CLOEXEC, 0)
                                     : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0) ThrowSystem(fJobFilePath.IsEmpty() ? "dup" : "open /dev/null", errno);

  for (auto& filter : fFilters) {
    int ends[2] = {-1, -1};
    // The last filter's output, which this process reads, is a local stream
    // socket pair: a child writing into it and this process reading it cost
    // the kernel about half of what a pipe(2) does per byte (a pipe takes
    // and frees a page of memory for every 4 KiB), and the job's raster is
    // hundreds of megabytes per page.  Either end behaves as a pipe's does:
    // the end of the stream when the writer closes, EPIPE and SIGPIPE for a
    // writer whose reader closed.
    const bool last = &filter == &fFilters.back();
    const int made = last ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends)
                          : ::pipe2(ends, O_CLOEXEC);
    if (made != 0) {
      const int error = errno;
      CloseIfOpen(input);
      ThrowSystem("pipe", error);
    }
    if (last) {
      // Each end carries one direction only.
      ::shutdown(ends[0], SHUT_WR);
      ::shutdown(ends[1], SHUT_RD);
    }
    try {
      filter->Process(input, ends[1], GetStdErr());
    } catch (...) {
      fStartFailed = true;
      CloseIfOpen(input);
      CloseIfOpen(ends[0]);
      CloseIfOpen(ends[1]);
      throw;
    }
    CloseIfOpen(input);
    CloseIfOpen(ends[1]);
    input = ends[0];
  }
  if (::dup2(input, GetStdIn()) < 0) {
    const int error = errno;
    CloseIfOpen(input);
    ThrowSystem("dup2", error);
  }
  CloseIfOpen(input);
}

void AFilterChain::JoinSelf() {
  for (auto& filter : fFilters) {
    try {
      filter->Join();
    } catch (const std::exception&) {
      // One filter that cannot be joined keeps none of the others waiting.
    }
  }
  if (fTerminated) {
    // Usage of all waited-for children; the signal stays the reason.  A
    // filter that had failed before it was stopped is still named.
    CollectResult(false);
    ReportFailures(true);
    return;
  }
  AProcess::JoinSelf();
  // A chain that could not start all its filters stays failed.
  const int failure = ReportFailures(false);
  if (fStartFailed) {
    SetExitReason(1);
  } else if (failure != 0) {
    SetExitReason(failure);
  }
}

int AFilterChain::ReportFailures(bool endedBeforeStopOnly) const {
  int failure = 0;
  for (const auto& filter : fFilters) {
    int status = 0;
    rusage usage{};
    filter->GetResult(status, usage);
    if (filter->GetId() == kInvalidId || filter->GetState() != pstaFinished || status == 0 ||
        (endedBeforeStopOnly && !filter->EndedBeforeStop()))
      continue;
    ACUPSLogStream log(ACUPSLogStream::kError, System::StdErr);
    log << "Sub-filter " << filter->GetExecutablePath().GetCString() << " (PID " << filter->GetId()
        << ")" << AFilter::DescribeStatus(status) << std::endl;
    if (failure == 0) failure = status;
  }
  return failure;
}

void AFilterChain::SignalGroups(int signal) const {
  for (const auto& filter : fFilters) filter->NoteEndBeforeStop();
  for (const auto& filter : fFilters) {
    const int id = filter->GetId();
    if (id <= 1) continue;
    if (CollectedGroup(*filter) != 0 && !ReapEndedMembers(id)) continue;
    ::kill(-id, signal);
  }
}

bool AFilterChain::AwaitFiltersEnded(std::chrono::milliseconds bound) const {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    bool running = false;
    for (const auto& filter : fFilters) {
      const int id = filter->GetId();
      if (id <= 1 || filter->GetState() == pstaFinished) continue;
      siginfo_t info{};
      // WNOWAIT leaves the ended child to its collector; ECHILD: collected.
      const int waited = ::waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOHANG | WNOWAIT);
      if ((waited == 0 && info.si_pid != id) || (waited != 0 && errno == EINTR)) running = true;
    }
    if (!running) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void AFilterChain::ReapGroups() const {
  for (const auto& filter : fFilters) {
    const int id = CollectedGroup(*filter);
    if (id == 0) continue;
    auto deadline = std::chrono::steady_clock::now() + fGroupEndBound;
    bool killed = false;
    while (ReapEndedMembers(id)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        if (killed) break;
        ::kill(-id, SIGKILL);
        killed = true;
        deadline = std::chrono::steady_clock::now() + fGroupEndBound;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

void AFilterChain::Terminate(int signal) {
  SetState(pstaTerminating);
  fTerminated = true;
  TerminateSelf(signal);
  OnTerminate(signal);
}

void AFilterChain::TerminateSelf(int signal) {
  for (auto& filter : fFilters) filter->NoteEndBeforeStop();
  for (auto& filter : fFilters) {
    try {
      filter->Terminate(signal);
    } catch (const std::exception&) {
      // Finished already, or gone: the others are still terminated.
    }
  }
}
