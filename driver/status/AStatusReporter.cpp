#include "driver/status/AStatusReporter.h"

#include <algorithm>
#include <chrono>

using namespace com_orv_cups_tessel1_util_1_0;

const char* const kStatusThreadKey = "StatusReporter";

namespace {

bool SameStatus(const PrinterStatusInfo& a, const PrinterStatusInfo& b) {
  return a.statusError == b.statusError && a.eventType == b.eventType &&
         a.messageKeys == b.messageKeys;
}

// Holds an AMutex from lock() to unlock() or its end.
class AHeldLock {
 public:
  explicit AHeldLock(AMutex& mutex) : fMutex(mutex) {}
  AHeldLock(const AHeldLock&) = delete;
  AHeldLock& operator=(const AHeldLock&) = delete;
  ~AHeldLock() {
    if (fHeld) fMutex.Unlock();
  }
  void lock() {
    fMutex.Lock();
    fHeld = true;
  }
  void unlock() {
    fHeld = false;
    fMutex.Unlock();
  }
  bool owns_lock() const { return fHeld; }

 private:
  AMutex& fMutex;
  bool fHeld = false;
};

}  // namespace

std::uint64_t ASystemReporterClock::UpTimeMicroseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

void ASystemReporterClock::Sleep(std::uint64_t microseconds) {
  std::unique_lock<std::mutex> lock(fLock);
  fWoken.wait_for(lock, std::chrono::microseconds(microseconds),
                  [this] { return fAwake || fInterrupted; });
  fInterrupted = false;
}

void ASystemReporterClock::Interrupt() {
  {
    std::lock_guard<std::mutex> lock(fLock);
    fInterrupted = true;
  }
  fWoken.notify_all();
}

void ASystemReporterClock::Wake() {
  {
    std::lock_guard<std::mutex> lock(fLock);
    fAwake = true;
  }
  fWoken.notify_all();
}

AStatusReporterImpl::AStatusReporterImpl(IPrinterModule& job, IStatusInterpreter& interpreter,
                                         IStatusNotification& notification,
                                         std::unique_ptr<IStatusReporterClock> clock)
    : fJob(job),
      fInterpreter(interpreter),
      fNotification(notification),
      fClock(clock ? std::move(clock) : std::make_unique<ASystemReporterClock>()),
      fThread(kStatusThreadKey, [this] { Run(); }) {
  fThread.Start();
  std::unique_lock<std::mutex> lock(fStartLock);
  fStarted.wait(lock, [this] { return fFirstReport; });
}

AStatusReporterImpl::~AStatusReporterImpl() { Stop(); }

void AStatusReporterImpl::MarkFirstReport() {
  {
    std::lock_guard<std::mutex> lock(fStartLock);
    fFirstReport = true;
  }
  fStarted.notify_all();
}

void AStatusReporterImpl::Run() {
  while (!IsStopping()) {
    {
      std::lock_guard<std::mutex> lock(fStartLock);
      ++fPollsBegun;
    }
    try {
      fInterpreter.UpdateStatus();
      PrinterStatusInfo status = fInterpreter.GetStatus();
      ReportStatus(status);
      if (status.statusError == kCancelingError && !fJob.IsStopping()) {
        fJob.ConsumeJob();
        break;
      }
      MarkPollReported();
      if (IsStopping()) break;
      // The job is asked without the reporter's locks (it may take its own
      // lock, which a job thread may hold around its progress section).
      if (status.eventType == kRecoverableEventType && JobStopping()) {
        // A job held by this status is waiting: let it see that it stops.
        AMutex::ALock lock(fJobLock);
        fJobCondition.Broadcast();
      }
    } catch (...) {
      // Nothing is reported for this poll.
      MarkPollReported();
    }
    std::uint32_t count = 0;
    std::uint64_t length = 0;
    try {
      count = fInterpreter.GetStatusIntervalCount();
      length = fInterpreter.GetStatusIntervalValue();
    } catch (...) {
      count = 0;
    }
    for (std::uint32_t slice = 0; slice < count && !IsStopping() && !fPollRequested.exchange(false);
         ++slice) {
      fClock->Sleep(length);
    }
  }
  fThreadEnded.store(true);
  {
    AMutex::ALock lock(fJobLock);
    fJobCondition.Broadcast();
  }
  MarkFirstReport();
}

void AStatusReporterImpl::ReportStatus(const PrinterStatusInfo& status) {
  PrinterStatusInfo last = GetStatus();
  std::uint64_t now = 0;
  if (SameStatus(status, last)) {
    if (status.eventType != kNormalEventType && status.eventType != kInformationalEventType &&
        status.eventType != kWarningEventType) {
      now = fClock->UpTimeMicroseconds();
      if (fRepeatTime == 0 || now < fRepeatTime) return;
    }
  }
  if (now == 0) now = fClock->UpTimeMicroseconds();
  fRepeatTime = now + kRepeatInterval;

  const bool wasNormal = last.eventType == kNormalEventType;
  const bool isNormal = status.eventType == kNormalEventType;
  const bool isFatal = status.eventType == kFatalEventType;
  bool signal = false;
  if (!wasNormal) {
    if (isNormal) {
      // A normal status after a text that is not normal keeps that text;
      // after a recoverable error it ends the error.
      if (last.eventType != kRecoverableEventType) return;
      signal = true;
    } else {
      signal = isFatal;
    }
  }

  AHeldLock fatalLock(fFatalLock);
  AHeldLock jobLock(fJobLock);
  try {
    if (isFatal) {
      fatalLock.lock();
      fStopping.store(true);
      fJob.AbortJob();
    }
    if (!isNormal || signal) {
      // Waits until the job thread has left its progress section.  When it
      // was inside, its next progress line waits a moment more, so that the
      // printer's status is not overwritten at once.
      const bool wasInProgress = fJobInProgress.load();
      jobLock.lock();
      if (wasInProgress && !signal) fClock->Sleep(kProgressHoldMicroseconds);
    }
    if (isFatal) {
      if (jobLock.owns_lock()) {
        fJobCondition.Broadcast();
        jobLock.unlock();
      }
      // The fatal line is the job's last: it waits until the job has been
      // torn down (ReportFatalError) or the reporter is stopped.
      while (!fFatalReleased && !fStopRequested.load()) fFatalCondition.Wait(fFatalLock);
      if (!fFatalReleased) return;
    }
    if (!wasNormal && isNormal) {
      fNotification.ClearRecoverableError(last.statusError);
    } else {
      fNotification.NotifyEvent(status);
    }
    {
      AMutex::ALock lock(fStatusLock);
      fLastStatus = status;
    }
    // Every change of the last status may end a job thread's wait.
    if (jobLock.owns_lock()) {
      fJobCondition.Broadcast();
    } else {
      AMutex::ALock lock(fJobLock);
      fJobCondition.Broadcast();
    }
  } catch (...) {
    // The status is not stored as reported: the next poll tries again.
  }
}

PrinterStatusInfo AStatusReporterImpl::GetStatus() const {
  AMutex::ALock lock(fStatusLock);
  return fLastStatus;
}

bool AStatusReporterImpl::BlockForJobProgress() {
  if (IsStopping() || JobStopping()) return false;
  fJobLock.Lock();
  try {
    // A job being cancelled or aborted waits no longer: it has to end.  The
    // wait returns at every slice of the condition, and the job is asked
    // again then, without the job-progress lock.
    while (GetStatus().eventType == kRecoverableEventType && !IsStopping() &&
           !fThreadEnded.load() && !fJobStopping.load()) {
      fJobCondition.Wait(fJobLock);
      fJobLock.Unlock();
      try {
        JobStopping();
      } catch (...) {
        // Asked again at the next slice.
      }
      fJobLock.Lock();
    }
    if (!IsStopping() && !fJobStopping.load() && GetStatus().eventType != kFatalEventType) {
      fJobInProgress.store(true);
      return true;
    }
  } catch (...) {
    fJobLock.Unlock();
    throw;
  }
  fJobLock.Unlock();
  fJobInProgress.store(false);
  return false;
}

bool AStatusReporterImpl::JobStopping() {
  if (!fJobStopping.load() && fJob.IsStopping()) fJobStopping.store(true);
  return fJobStopping.load();
}

void AStatusReporterImpl::UnblockAfterJobProgress() {
  fJobInProgress.store(false);
  fJobLock.Unlock();
}

void AStatusReporterImpl::ReportFatalError() {
  AMutex::ALock lock(fFatalLock);
  fFatalReleased = true;
  fFatalCondition.Broadcast();
}

void AStatusReporterImpl::MarkPollReported() {
  {
    std::lock_guard<std::mutex> lock(fStartLock);
    fFirstReport = true;
    fPollsReported = fPollsBegun;
  }
  fStarted.notify_all();
}

std::uint64_t AStatusReporterImpl::PollNow() {
  std::uint64_t number = 0;
  {
    // A poll under way may have read the interpreter before the change:
    // the next one is asked for.
    std::lock_guard<std::mutex> lock(fStartLock);
    number = fPollsBegun + 1;
  }
  fPollRequested.store(true);
  fClock->Interrupt();
  return number;
}

bool AStatusReporterImpl::AwaitPoll(std::uint64_t number, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(fStartLock);
      if (fPollsReported >= number) return true;
      const auto now = std::chrono::steady_clock::now();
      if (fThreadEnded.load() || IsStopping() || now >= deadline) return false;
      fStarted.wait_for(lock, std::min<std::chrono::steady_clock::duration>(
                                  deadline - now, std::chrono::milliseconds(10)));
      if (fPollsReported >= number) return true;
    }
    // The job's stopping is not signalled here, and it is asked without
    // the lock: it is looked at between slices.
    if (fJob.IsStopping()) return false;
  }
}

void AStatusReporterImpl::Stop() {
  fStopRequested.store(true);
  fStopping.store(true);
  {
    AMutex::ALock lock(fJobLock);
    fJobCondition.Broadcast();
  }
  {
    AMutex::ALock lock(fFatalLock);
    fFatalCondition.Broadcast();
  }
  fClock->Wake();
  fThread.WaitForThreadToEnd();
}
