/*
 * Launches one child process from a private job copy and reports how it ended. ProcessSelf builds
 * the argument and environment vectors, starts the child and stores its id, which the later steps
 * depend on. The end can be noticed by OnTerminateSelf or by JoinSelf; both go through LogEnd,
 * where an atomic flag lets one of them write. NoteEndBeforeStop looks at the child without
 * collecting it, so the status stays available to them.
 */
#include "driver/process/AFilter.h"

#include "driver/process/ACUPSLogStream.h"
#include "driver/process/AParamHolder.h"
#include "platform/orvutils/AOrvException.h"

#include <sys/wait.h>

#include <cerrno>

#include <exception>
#include <sstream>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The second number is a plain count of microseconds without leading zeros: 1.05 seconds prints as
// 1" 50000'.
void WriteTime(std::ostream& out, const timeval& time) {
  out << time.tv_sec << "\" " << time.tv_usec << "'";
}

void WriteUsage(std::ostream& out, const rusage& usage) {
  out << "  user   time    used: ";
  WriteTime(out, usage.ru_utime);
  out << "\n  system time    used: ";
  WriteTime(out, usage.ru_stime);
  // On Linux ru_maxrss is in kilobytes, and the shared, unshared, swap, message and signal counts
  // stay 0 because the kernel does not maintain them.
  out << "\n"
      << "  max  resident  size: " << usage.ru_maxrss << "\n"
      << "  shared memory  size: " << usage.ru_ixrss << "\n"
      << "  unshared data  size: " << usage.ru_idrss << "\n"
      << "  unshared stack size: " << usage.ru_isrss << "\n"
      << "  page     reclaims  : " << usage.ru_minflt << "\n"
      << "  page     faults    : " << usage.ru_majflt << "\n"
      << "  swaps              : " << usage.ru_nswap << "\n"
      << "  block inputs  count: " << usage.ru_inblock << "\n"
      << "  block outputs count: " << usage.ru_oublock << "\n"
      << "  messages       sent: " << usage.ru_msgsnd << "\n"
      << "  messages\treceived: " << usage.ru_msgrcv << "\n"
      << "  signals    received: " << usage.ru_nsignals << "\n"
      << "  voluntary  switches: " << usage.ru_nvcsw << "\n"
      << "  preempted  switches: " << usage.ru_nivcsw << "\n";
}

}  // namespace

AFilter::AFilter(const AJob& job, const AOrvString& path)
    : fChildId(kInvalidId), fEndLogged(false), fJob(job) {
  // Only the copy changes, so the caller's job keeps its own path; the child receives this one in
  // its environment.
  fJob.GetEnvironment().SetExecutablePath(path);
}

AFilter::~AFilter() {
  // Waits for a dispatch on the signal thread that may still be using this
  // object, before its members go.
  System::Process::Forget(this);
}

int AFilter::GetId() const { return fChildId; }

bool AFilter::AdoptJobSettings(const AJobSettingsServer*, IPrinterInformation*) { return true; }

const char** AFilter::GetEnvironment() const { return fJob.GetEnvironment().GetEnvironment(true); }

const char** AFilter::GetArguments() const { return fJob.GetArguments(); }

void AFilter::Validate() const { fJob.Validate(); }

// Decodes the wait status by hand: the low seven bits hold the signal, 0x80 the core flag, the
// next byte the exit code. So 256 gives " exited with 1 status." and 139 (128 + 11) gives "
// crashed on signal 11 core dump created!".
std::string AFilter::DescribeStatus(int status) {
  std::ostringstream text;
  if ((status & 0x7f) == 0) {
    const int code = status >> 8;
    if (code == 0)
      text << " exited with no errors.";
    else
      text << " exited with " << code << " status.";
  } else if ((status & 0x7f) == 0x7f) {
    text << " stopped with signal " << (status >> 8) << "!";
  } else {
    text << " crashed on signal " << (status & 0x7f);
    if (status & 0x80) text << " core dump created";
    text << "!";
  }
  return text.str();
}

void AFilter::ProcessSelf() {
  AParamHolder arguments(GetArguments());
  // Building this vector validates the environment first, so a missing required variable throws
  // before a child exists.
  AParamHolder environment(GetEnvironment());
  const AOrvString path(GetExecutablePath());
  const char* cpath = path.GetCString(AOrvString::GetDefaultEncoding());

  // When Launch throws, the id stays kInvalidId, which is what JoinSelf tests.
  fChildId = System::Process::Launch(cpath, arguments.get(), environment.get(), GetStdIn(),
                                     GetStdOut(), GetStdErr());

  ACUPSLogStream log(ACUPSLogStream::kDebug, System::StdErr);
  // The log stream removes the user-info of the device URI.
  arguments.Dump(log, "argv");
  environment.Dump(log, "envp");
  log << "Started filter: " << cpath << " PID " << fChildId.load() << " for job " << fJob.GetJobId()
      << std::endl;
}

void AFilter::OnTerminateSelf(int signal) {
  AProcess::OnTerminateSelf(signal);
  LogEnd();
}

void AFilter::JoinSelf() {
  // A filter that was never launched has nothing to wait for and keeps
  // the exit reason of its failed start.
  if (fChildId.load() == kInvalidId) return;
  AProcess::JoinSelf();
  LogEnd();
}

void AFilter::LogEnd() {
  try {
    int status = 0;
    rusage usage{};
    // The order matters: without a result the flag stays untouched, so a later call can still log.
    if (!GetResult(status, usage) || fEndLogged.exchange(true)) return;
    ACUPSLogStream log(ACUPSLogStream::kDebug, System::StdErr);
    log << "PID " << fChildId.load() << " (" << GetExecutablePath().GetCString() << ") "
        << DescribeStatus(status) << "\n";
    WriteUsage(log, usage);
    log << std::flush;
  } catch (const std::exception&) {
    // The end of a filter is logged at best effort.
  }
}

void AFilter::NoteEndBeforeStop() {
  if (fStopNoted.exchange(true)) return;
  const int id = fChildId.load();
  if (id <= 1) return;
  if (GetState() == pstaFinished) {
    fEndedBeforeStop = true;
    return;
  }
  // Zeroed because waitid also returns 0 when the child is still running; si_pid then stays 0 and
  // the comparison below yields false.
  siginfo_t info{};
  // WNOWAIT leaves a zombie to its collector; ECHILD: it was collected.
  if (::waitid(P_PID, static_cast<id_t>(id), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
    fEndedBeforeStop = info.si_pid == id;
  } else {
    fEndedBeforeStop = errno == ECHILD;
  }
}
