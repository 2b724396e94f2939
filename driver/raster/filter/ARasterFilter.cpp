#include "driver/raster/filter/ARasterFilter.h"

#include <unistd.h>

#include <csignal>
#include <exception>
#include <string>

#include "driver/io/IOKeys.h"
#include "driver/process/ACUPSLogStream.h"
#include "driver/process/System.h"
#include "driver/status/IStatusNotification.h"
#include "platform/orvutils/AOrvException.h"

using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;

namespace {

using AState = ARasterFilterState;

}  // namespace

ARasterFilter::ARasterFilter(AJob const& job)
    : AFilter(job, job.GetEnvironment().GetExecutablePath()) {}

ARasterFilter::~ARasterFilter() { System::Process::Forget(this); }

int ARasterFilter::GetId() const { return static_cast<int>(::getpid()); }

void ARasterFilter::SetNotification(std::unique_ptr<IStatusNotification> notification) {
  fNotification = std::move(notification);
}

void ARasterFilter::Fail(char const* step) {
  fFailed = true;
  ACUPSLogStream(ACUPSLogStream::kError, GetStdErr()) << step << std::endl;
}

void ARasterFilter::ProcessSelf() {
  if (!Initialize()) {
    Fail("Initialize failed");
  } else {
    if (!IsAborting(true)) {
      if (!Connect()) {
        Fail("Connect failed");
      } else {
        if (!IsAborting(true)) {
          if (!BeginJob()) {
            Fail("BeginJob failed");
          } else {
            while (!IsAborting(true) && BeginPage()) {
              bool const printed = PrintPage();
              EndPage();
              if (!printed && !IsAborting(false)) {
                std::string const line =
                    "Printing page " + std::to_string(CurrentPageNumber()) + " failed";
                Fail(line.c_str());
                break;
              }
            }
            WaitJobCompletion();
            EndJob();
          }
        }
        Disconnect();
      }
    }
    Finalize();
  }
  Join();
}

void ARasterFilter::JoinSelf() {
  AProcess::JoinSelf();
  AFilter::OnTerminateSelf(0);
  SetExitReason(fFailed ? 1 : 0);
}

void ARasterFilter::TerminateSelf(int signal) {
  try {
    TerminateSubFilters(signal);
  } catch (...) {
    // The chain has ended on its own.
  }
}

bool ARasterFilter::BeginPage() {
  bool opened = false;
  try {
    AState::ACriticalSection section(fState);
    opened = OpenNextPage();
    if (!opened) {
      return false;
    }
    fState.EnterJobState(AState::kJobStatePageBegun);
    if (!IsAborting(true) && fNotification != nullptr) {
      fNotification->NotifyPageCount(static_cast<unsigned long>(CurrentPageNumber()), 1);
    }
  } catch (...) {
    // The page stays open when it was opened: EndPage closes it.
  }
  return opened;
}

void ARasterFilter::EndPage() {
  AState::ACriticalSection section(fState);
  try {
    ClosePage();
  } catch (...) {
    // The page's end is the road's; nothing to undo.
  }
  fState.EnterJobState(AState::kJobStatePageEnded);
}

void ARasterFilter::Finalize() {
  if (IsAborting(true)) {
    try {
      TerminateSubFilters(SIGTERM);
    } catch (...) {
      // The chain has ended on its own.
    }
  }
  if (fState.GetRunningState() == AState::kRunningStateAborted) {
    ReportFatalError();
    if (!fCancelNotified && fState.EnterRunningState(AState::kRunningStateAwaitingTermination) &&
        !fState.AwaitRunningState(AState::kRunningStateTerminated, fBounds.terminationSignal)) {
      ACUPSLogStream(ACUPSLogStream::kWarning, GetStdErr())
          << "No cancel arrived after the printer's error; ending the job" << std::endl;
    }
  }
  if (fState.GetRunningState() >= AState::kRunningStateAborted && !fCancelNotified) {
    Fail("The job was aborted after a printer error");
  }
  ReleaseComponents();
  RemoveJobFiles();
  fState.EnterJobState(AState::kJobStateFinalized);
}

void ARasterFilter::OnTerminate(int signal) {
  if (signal != SIGTERM && signal != SIGALRM) {
    return;
  }
  // First, without the lock: Connect may hold it while opening retries.
  IOCancelToken().store(true);
  if (signal == SIGALRM) {
    // The cancel took too long: stop as if I/O were blocked.
    if (!fState.EnterRunningState(AState::kRunningStateTerminated)) {
      return;
    }
    try {
      AState::ACriticalSection section(fState);
      AState::EJobStateType const job = fState.GetJobState();
      if (job == AState::kJobStateConnected) {
        TerminateSubFilters(SIGTERM);
      } else if (job >= AState::kJobStateJobBegun && job <= AState::kJobStatePageEnded) {
        StopJobOutput(true);
      }
    } catch (...) {
      // Nothing more to stop.
    }
    return;
  }
  if (fState.GetRunningState() == AState::kRunningStateAwaitingTermination) {
    fState.EnterRunningState(AState::kRunningStateTerminated);
    return;
  }
  CancelJob(kCancelTerminate);
}

void ARasterFilter::AbortJob() { CancelJob(kCancelAbort); }

void ARasterFilter::ConsumeJob() { CancelJob(kCancelConsume); }

bool ARasterFilter::IsStopping() const {
  return fState.GetRunningState() != AState::kRunningStateRunning;
}

void ARasterFilter::CancelJob(ECancelType type) {
  try {
    AState::ACriticalSection section(fState);
    bool const blocked = type == kCancelAbort || IsIOBlocked();
    if (type == kCancelTerminate && !fCancelNotified.exchange(true)) {
      if (fNotification != nullptr) {
        fNotification->NotifyEvent(kInformationalEventType, "Canceling job");
      }
      ArmCancelAlarm();
    }
    AState::ERunningStateType target = AState::kRunningStateRunning;
    if (blocked) {
      target = AState::kRunningStateAborted;
    } else if (type == kCancelTerminate || type == kCancelConsume) {
      target = AState::kRunningStateCancelled;
    }
    if (!fState.EnterRunningState(target)) {
      return;
    }
    AState::EJobStateType const job = fState.GetJobState();
    if (job == AState::kJobStateConnected) {
      TerminateSubFilters(SIGTERM);
    } else if (job >= AState::kJobStateJobBegun && job <= AState::kJobStatePageEnded) {
      StopJobOutput(blocked);
    }
  } catch (...) {
    // A cancel never fails its caller (the signal or reporter thread).
  }
}

bool ARasterFilter::IsAborting(bool wait) const {
  if (wait && fState.GetRunningState() == AState::kRunningStateRunning &&
      GetErrorState() == kErrorFatal &&
      !const_cast<AState&>(fState).AwaitRunningState(AState::kRunningStateAborted,
                                                     fBounds.reporterAbort)) {
    // The reporter did not abort the job in time: the fatal status stops it
    // all the same.
    const_cast<ARasterFilter*>(this)->CancelJob(kCancelAbort);
  }
  return fState.GetRunningState() != AState::kRunningStateRunning;
}

// The steps without components: a filter that cannot print reports it.
bool ARasterFilter::Initialize() { return false; }
bool ARasterFilter::Connect() { return false; }
bool ARasterFilter::BeginJob() { return false; }
bool ARasterFilter::OpenNextPage() { return false; }
std::int32_t ARasterFilter::CurrentPageNumber() const { return 0; }
bool ARasterFilter::PrintPage() { return !IsAborting(true); }
void ARasterFilter::ClosePage() {}
void ARasterFilter::WaitJobCompletion() { fState.EnterJobState(AState::kJobStateJobCompleted); }
void ARasterFilter::EndJob() { fState.EnterJobState(AState::kJobStateJobEnded); }
void ARasterFilter::Disconnect() { fState.EnterJobState(AState::kJobStateDisconnected); }
void ARasterFilter::ReleaseComponents() {}
void ARasterFilter::RemoveJobFiles() {}
void ARasterFilter::TerminateSubFilters(int) {}
void ARasterFilter::StopJobOutput(bool) {}
ARasterFilter::EErrorState ARasterFilter::GetErrorState() const { return kErrorNone; }
bool ARasterFilter::IsIOBlocked() const { return GetErrorState() == kErrorFatal; }
void ARasterFilter::ReportFatalError() {}
void ARasterFilter::ArmCancelAlarm() { ::alarm(10); }
