// The cancel side of the filter object: SIGTERM and the alarm from the
// signal thread, the reporter's abort and consume, and what a cancel stops.

#include "driver/raster/filter/ARasterFilter.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "driver/io/IIOConnection.h"
#include "driver/io/IIOInterface.h"
#include "driver/io/IOKeys.h"
#include "driver/model/IPrinterInformation.h"
#include "driver/pdl/PDLCommand/ACommandSender.h"
#include "driver/process/ACUPSLogStream.h"
#include "driver/raster/IRenderer.h"
#include "driver/raster/filter/SubFilterChain.h"
#include "driver/status/AStatusReporter.h"
#include "driver/status/IStatusInterpreter.h"
#include "driver/status/IStatusNotification.h"

using namespace com_orv_cups_tessel1_util_1_0;

void ARasterFilter::TerminateSelf(int signal) {
  try {
    TerminateSubFilters(signal);
  } catch (...) {
    // The chain has ended on its own.
  }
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
    // A finalized road still waits for its sub-filters in its join, which
    // one that ignores SIGTERM keeps waiting for good: only the road's very
    // end lets the driver end by itself.
    if (!fState.AwaitJobState(AState::kJobStateJoined, fBounds.alarmGrace)) {
      EndAfterAlarm();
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
  // The alarm is armed before the lock is taken: whatever holds the lock,
  // the cancel ends within its time.  CUPS is told only once the state is
  // entered, so that no page is counted after the line.
  const bool announce = type == kCancelTerminate && !fCancelNotified.exchange(true);
  try {
    if (announce) {
      ArmCancelAlarm();
    }
    AState::ACriticalSection section(fState);
    const bool blocked = type == kCancelAbort || IsIOBlocked();
    AState::ERunningStateType target = AState::kRunningStateRunning;
    if (blocked) {
      target = AState::kRunningStateAborted;
    } else if (type == kCancelTerminate || type == kCancelConsume) {
      target = AState::kRunningStateCancelled;
    }
    if (fState.EnterRunningState(target)) {
      AState::EJobStateType const job = fState.GetJobState();
      if (job == AState::kJobStateConnected) {
        TerminateSubFilters(SIGTERM);
      } else if (job >= AState::kJobStateJobBegun && job <= AState::kJobStatePageEnded) {
        StopJobOutput(blocked);
      }
    }
  } catch (...) {
    // A cancel never fails its caller (the signal or reporter thread).
  }
  try {
    if (announce && fNotification != nullptr) {
      fNotification->NotifyEvent(kInformationalEventType, "Canceling job");
    }
  } catch (...) {
    // The line is lost; the cancel stands.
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

void ARasterFilter::TerminateSubFilters(int signal) {
  if (fChain) {
    fChain->SignalGroups(signal);
    try {
      fChain->Terminate(signal);
    } catch (const std::exception&) {
      // Stopped before (a second stop, the alarm's): its groups have the
      // signal all the same.
    }
  }
}

void ARasterFilter::StopJobOutput(bool blocked) {
  if (fSender && (blocked || fPrinterInformation->ModelCanSupportIOSuspended())) {
    fSender->Suspend();
  }
  if (fIOConnection) {
    if (IIOInterface* io = fIOConnection->GetIOInterface()) {
      io->OnCancelPrinting(blocked);
    }
  }
  if (fRenderer) {
    fRenderer->AbortPrinting(blocked);
  }
}

void ARasterFilter::ReportFatalError() {
  if (fReporter != nullptr) {
    fReporter->ReportFatalError();
  }
}

void ARasterFilter::ArmCancelAlarm() { ::alarm(fBounds.cancelAlarm); }

void ARasterFilter::EndAfterAlarm() {
  ACUPSLogStream(ACUPSLogStream::kDebug, GetStdErr())
      << "The cancelled job did not end within its time; ending the driver" << std::endl;
  // The chain is not deleted before Finalize, which cannot run now.
  auto reap = [](int rounds) {
    for (int i = 0; i < rounds; ++i) {
      pid_t const child = ::waitpid(-1, nullptr, WNOHANG);
      if (child < 0 && errno == EINTR) continue;
      if (child < 0) return true;  // no child left
      if (child == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  };
  try {
    TerminateSubFilters(SIGTERM);
    if (!reap(40)) {
      // What ignores SIGTERM is killed; a loaded machine may take a while
      // to end them, and the job's folder goes only once they have.
      TerminateSubFilters(SIGKILL);
      reap(200);
    }
  } catch (...) {
    // Nothing more to end.
  }
  if (fAlarmSpoolPathSet.load(std::memory_order_acquire)) {
    ::unlink(fAlarmSpoolPath);
  }
  if (fAlarmTempFolderSet.load(std::memory_order_acquire)) {
    orv_filter::RemoveTempFolder(fAlarmTempFolder);
  }
  ::_exit(0);
}
