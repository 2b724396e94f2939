#pragma once
// The status reporter: one thread per job that polls the printer's status
// through the job's status interpreter, writes every change through the
// status notification, holds the job while the printer reports an error the
// user can clear, aborts it on a fatal error and consumes it when the
// printer cancels it.
//
// Polls are count x length microseconds apart (the interpreter's interval),
// slept slice by slice through the reporter's clock.  An unchanged status is
// written again at every poll when it is normal, informational or a warning,
// and every 30 minutes otherwise.
//
// Threads and locks: the reporter thread polls and reports; the job's thread
// calls BlockForJobProgress / UnblockAfterJobProgress around each progress
// line, GetStatus, ReportFatalError and (through the destructor) Stop.  Lock
// order: fatal lock, then job-progress lock, then status lock.  The job
// thread holds the job-progress lock across its progress section, so a
// status that is not normal is never written in the middle of it.
//
// The job (IPrinterModule) is never called under the job-progress or the
// status lock, so a job thread may hold its own lock, the one the job's
// IsStopping, AbortJob and ConsumeJob take, around BlockForJobProgress: the
// job's lock comes before the job-progress lock.  AbortJob is called under
// the fatal lock only.  The reporter's thread asks IsStopping while a job
// thread may wait in BlockForJobProgress holding its lock: the job answers
// without waiting for that lock.
//
// Stopping is cooperative: Stop sets the flags, wakes the job condition, the
// fatal wait and the slice sleep, and returns once the thread has ended (a
// line being written is finished first).  Stop must not be called from the
// reporter's own thread, nor by a job thread inside its progress section.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "driver/model/StatusTypes.h"
#include "driver/status/IPrinterModule.h"
#include "driver/status/IStatusInterpreter.h"
#include "driver/status/IStatusNotification.h"
#include "platform/orvutils/ACondition.h"
#include "platform/orvutils/AMutex.h"
#include "platform/orvutils/AThread.h"

// The reporter's time: the microseconds since system start, and the sleep of
// one slice, which Wake ends at once (and every later one too).
class IStatusReporterClock {
 public:
  virtual std::uint64_t UpTimeMicroseconds() = 0;
  virtual void Sleep(std::uint64_t microseconds) = 0;
  virtual void Wake() = 0;
  // Ends the slice sleep in progress, or else the next one, once.
  virtual void Interrupt() {}
  virtual ~IStatusReporterClock() {}
};

// The system's monotonic clock; Sleep waits on a condition that Wake ends.
class ASystemReporterClock : public IStatusReporterClock {
 public:
  std::uint64_t UpTimeMicroseconds() override;
  void Sleep(std::uint64_t microseconds) override;
  void Wake() override;
  void Interrupt() override;

 private:
  std::mutex fLock;
  std::condition_variable fWoken;
  bool fAwake = false;
  bool fInterrupted = false;
};

extern const char* const kStatusThreadKey;  // "StatusReporter"

class AStatusReporterImpl {
 public:
  // Starts the thread and returns once it has made its first report or has
  // ended.  The job, interpreter and notification are not owned and must
  // outlive the reporter.  `clock` null: the system clock.
  AStatusReporterImpl(IPrinterModule& job, IStatusInterpreter& interpreter,
                      IStatusNotification& notification,
                      std::unique_ptr<IStatusReporterClock> clock = nullptr);
  AStatusReporterImpl(const AStatusReporterImpl&) = delete;
  AStatusReporterImpl& operator=(const AStatusReporterImpl&) = delete;
  virtual ~AStatusReporterImpl();

  // A copy of the last reported status.
  PrinterStatusInfo GetStatus() const;
  // Whether the reporter stops: Stop was called or a fatal status came.
  bool IsStopping() const { return fStopping.load(); }
  // Waits while the last reported status is recoverable and the reporter
  // runs.  True: the job may report progress; the caller holds the
  // job-progress lock and must call UnblockAfterJobProgress.  False once the
  // reporter stops or the last status is fatal.
  bool BlockForJobProgress();
  void UnblockAfterJobProgress();
  // Lets the reporter write the fatal status it holds back.
  void ReportFatalError();
  // The job changed what the interpreter reports (its own error is over):
  // the reporter polls at once instead of at the end of its interval.  The
  // number of that poll, for AwaitPoll.
  std::uint64_t PollNow();
  // Waits until poll `number` has been reported, the reporter stops or the
  // job is stopping, or `timeout` has passed; true when it was reported.
  bool AwaitPoll(std::uint64_t number, std::chrono::milliseconds timeout);
  void Stop();

  // Microseconds after a report before an unchanged grave status is written
  // again.
  static constexpr std::uint64_t kRepeatInterval = 1800000000;
  // Microseconds the reporter keeps the job-progress lock after a status
  // that is not normal came while the job thread was in its progress
  // section.
  static constexpr std::uint64_t kProgressHoldMicroseconds = 500000;

 private:
  void Run();
  // The first report is made (also at the thread's end, so that the start
  // never waits for a thread that ended).
  void MarkFirstReport();
  // The poll begun last is reported; so is the first report.
  void MarkPollReported();
  void ReportStatus(const PrinterStatusInfo& status);
  // Whether the job stops, asked of the job until it answers true; never
  // called under the job-progress or the status lock.
  bool JobStopping();

  IPrinterModule& fJob;
  IStatusInterpreter& fInterpreter;
  IStatusNotification& fNotification;
  std::unique_ptr<IStatusReporterClock> fClock;

  mutable com_orv_cups_tessel1_util_1_0::AMutex fStatusLock;
  com_orv_cups_tessel1_util_1_0::AMutex fJobLock;
  com_orv_cups_tessel1_util_1_0::AMutex fFatalLock;
  com_orv_cups_tessel1_util_1_0::ACondition fJobCondition;
  com_orv_cups_tessel1_util_1_0::ACondition fFatalCondition;
  PrinterStatusInfo fLastStatus;  // under fStatusLock
  std::uint64_t fRepeatTime = 0;  // reporter thread only

  std::atomic<bool> fStopping{false};       // Stop or a fatal status
  std::atomic<bool> fStopRequested{false};  // Stop
  std::atomic<bool> fJobInProgress{false};
  std::atomic<bool> fThreadEnded{false};
  std::atomic<bool> fPollRequested{false};
  // The job was seen stopping (by the reporter's poll or the job thread),
  // asked without any of the reporter's locks; once true it stays true, as
  // a job that stops never runs again.
  std::atomic<bool> fJobStopping{false};
  bool fFatalReleased = false;  // under fFatalLock

  std::mutex fStartLock;
  std::condition_variable fStarted;
  bool fFirstReport = false;  // under fStartLock, also set when the thread ends
  // Polls begun and polls reported, under fStartLock; fStarted signals each
  // report.
  std::uint64_t fPollsBegun = 0;
  std::uint64_t fPollsReported = 0;

  com_orv_cups_tessel1_util_1_0::AThread fThread;
};

// The job's handle of the reporter; owns the implementation, whose
// destructor stops it.
class AStatusReporter {
 public:
  explicit AStatusReporter(AStatusReporterImpl* impl) : fImpl(impl) {}
  virtual ~AStatusReporter() = default;

  void Stop() {
    fStopping = true;
    fImpl->Stop();
  }
  bool IsStopping() const { return fStopping; }
  // Stop was called or a fatal status came: the job reports no progress.
  bool ReporterStopping() const { return fImpl->IsStopping(); }
  void ReportFatalError() { fImpl->ReportFatalError(); }
  std::uint64_t PollNow() { return fImpl->PollNow(); }
  bool AwaitPoll(std::uint64_t number, std::chrono::milliseconds timeout) {
    return fImpl->AwaitPoll(number, timeout);
  }
  PrinterStatusInfo GetStatus() const { return fImpl->GetStatus(); }
  bool BlockForJobProgress() { return fImpl->BlockForJobProgress(); }
  void UnblockAfterJobProgress() { fImpl->UnblockAfterJobProgress(); }

 private:
  std::unique_ptr<AStatusReporterImpl> fImpl;
  std::atomic<bool> fStopping{false};
};
