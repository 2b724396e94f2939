// The reporter poll by poll: which statuses are written and when, holding
// and releasing the job, the fatal status held back until the job is torn
// down, consuming a job the printer cancels, and stopping.

#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "driver/status/tests/ReporterTestSupport.h"

namespace status_test {
namespace {

using Lines = std::vector<std::string>;

const PrinterStatusInfo kNormal = Status(kNormalEventType, kNoError, "Idle");
const PrinterStatusInfo kWarning = Status(kWarningEventType, kInkLowError, "Low");
const PrinterStatusInfo kInfo = Status(kInformationalEventType, kNoError, "Info");
const PrinterStatusInfo kPaperOut = Status(kRecoverableEventType, kOutOfPaperError, "Paper");
const PrinterStatusInfo kJam = Status(kRecoverableEventType, kPaperJamError, "Jam");
const PrinterStatusInfo kHard = Status(kFatalEventType, kHardError, "Hard");
const PrinterStatusInfo kCanceling = Status(kInformationalEventType, kCancelingError, "Cancel");

// Each status is written at the first poll that sees it; the table gives the
// statuses of successive polls and the lines after each.
TEST(StatusReporter, WritesEachChangeAtTheFirstPollAfterIt) {
  struct Case {
    const char* name;
    std::vector<PrinterStatusInfo> polls;
    std::vector<Lines> after;
  } const cases[] = {
      {"a warning is written at every poll",
       {kWarning, kWarning},
       {{"event 3 25 Low"}, {"event 3 25 Low"}}},
      {"a normal status after a warning writes nothing",
       {kWarning, kNormal, kNormal},
       {{"event 3 25 Low"}, {}, {}}},
      {"a recoverable error is written once",
       {kPaperOut, kPaperOut, kPaperOut},
       {{"event 4 1 Paper"}, {}, {}}},
      {"the end of a recoverable error clears it",
       {kNormal, kPaperOut, kNormal, kNormal},
       {{"event 1 0 Idle"}, {"event 4 1 Paper"}, {"clear 1"}, {"event 1 0 Idle"}}},
      {"one recoverable error after another",
       {kPaperOut, kJam, kNormal},
       {{"event 4 1 Paper"}, {"event 4 6 Jam"}, {"clear 6"}}},
      {"an illegal event type is tried again at the next poll",
       {Status(static_cast<StatusEventType>(0)), Status(static_cast<StatusEventType>(0)), kInfo},
       {{}, {}, {"event 2 0 Info"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReporterHarness harness;
    harness.Start({c.polls.front()});
    EXPECT_EQ(harness.notification.Take(), c.after.front());
    for (std::size_t i = 1; i < c.polls.size(); ++i) {
      harness.interpreter.Answer(c.polls[i]);
      harness.Step();
      EXPECT_EQ(harness.notification.Take(), c.after[i]) << "poll " << i;
    }
  }
}

TEST(StatusReporter, AnUnchangedGraveStatusIsWrittenAgainAfterThirtyMinutes) {
  ReporterHarness harness;
  harness.Start({kPaperOut});
  harness.notification.Take();
  harness.Advance(AStatusReporterImpl::kRepeatInterval - 1);
  harness.Step();
  EXPECT_EQ(harness.notification.Take(), Lines{});
  harness.Advance(1);
  harness.Step();
  EXPECT_EQ(harness.notification.Take(), Lines{"event 4 1 Paper"});
  harness.Step();
  EXPECT_EQ(harness.notification.Take(), Lines{});
}

// The job thread's next progress section, on a thread of its own; the
// answer tells whether it could report progress.
std::thread AskForProgress(ReporterHarness& harness, std::promise<bool>& answered) {
  return std::thread([&harness, &answered] {
    bool progress = harness.reporter->BlockForJobProgress();
    if (progress) harness.reporter->UnblockAfterJobProgress();
    answered.set_value(progress);
  });
}

TEST(StatusReporter, TheJobWaitsWhileTheLastStatusIsRecoverable) {
  for (const PrinterStatusInfo& release : {kNormal, kWarning, kInfo}) {
    ReporterHarness harness;
    harness.Start({kNormal});
    ASSERT_TRUE(harness.reporter->BlockForJobProgress());
    harness.reporter->UnblockAfterJobProgress();
    harness.interpreter.Answer(kPaperOut);
    harness.Step();
    std::promise<bool> answered;
    std::thread jobThread = AskForProgress(harness, answered);
    auto answer = answered.get_future();
    // Held across polls of the same error.
    harness.Step();
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    harness.interpreter.Answer(release);
    harness.Step();
    bool released = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(released) << release.eventType;
    if (!released) harness.reporter->Stop();
    jobThread.join();
    if (released) {
      EXPECT_TRUE(answer.get());
    }
  }
}

// True once thread `tid` of this process sleeps in the kernel on a lock.
bool SleepsOnALock(pid_t tid) {
  std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return tid != 0 && (file >> number) && number == SYS_futex;
}

template <class Predicate>
bool Eventually(Predicate predicate) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!predicate() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return predicate();
}

// A status that is not normal, polled while the job thread is inside its
// progress section, keeps the job's next progress section waiting for half
// a second (the hold is a sleep of the test's clock, released by a Step);
// the status is written after the hold.  Outside the section, no hold.
TEST(StatusReporter, AStatusThatMeetsTheJobInItsProgressSectionHoldsItsNextOne) {
  struct Row {
    PrinterStatusInfo status;
    bool inProgress;
  };
  for (const Row& row : {Row{kWarning, true}, Row{kInfo, true}, Row{kWarning, false}}) {
    ReporterHarness harness;
    harness.Start({kNormal});
    harness.notification.Take();
    const std::string line = "event " + std::to_string(row.status.eventType) + " " +
                             std::to_string(row.status.statusError) + " " +
                             row.status.messageKeys.front().GetCString();
    harness.interpreter.Answer(row.status);
    if (row.inProgress) {
      ASSERT_TRUE(harness.reporter->BlockForJobProgress());
      harness.clock->reporterThread = 0;
      harness.Release();
      // The reporter has asked the time for this poll and now waits for the
      // job-progress lock, the only lock it can wait for there.
      ASSERT_TRUE(Eventually([&] { return SleepsOnALock(harness.clock->reporterThread.load()); }));
      harness.reporter->UnblockAfterJobProgress();
      harness.WaitForSleep(2);
      {
        std::lock_guard<std::mutex> lock(harness.clock->lock);
        ASSERT_EQ(harness.clock->slept.size(), 2u);
        EXPECT_EQ(harness.clock->slept[1], AStatusReporterImpl::kProgressHoldMicroseconds);
      }
      EXPECT_EQ(AStatusReporterImpl::kProgressHoldMicroseconds, 500000u);
      std::promise<bool> answered;
      std::thread jobThread = AskForProgress(harness, answered);
      auto answer = answered.get_future();
      EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
      EXPECT_EQ(harness.notification.Lines(), Lines{});
      harness.Step();
      EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
      jobThread.join();
      EXPECT_TRUE(answer.get());
    } else {
      harness.Step();
      std::lock_guard<std::mutex> lock(harness.clock->lock);
      EXPECT_EQ(harness.clock->slept, std::vector<std::uint64_t>(2, 200000));
    }
    EXPECT_EQ(harness.notification.Lines(), Lines{line}) << row.inProgress;
  }
}

// A job cancelled while a recoverable error holds it is let go at the next
// poll, and asks for no more progress.
TEST(StatusReporter, AJobThatStopsIsReleasedFromTheHold) {
  ReporterHarness harness;
  harness.Start({kPaperOut});
  std::promise<bool> answered;
  std::thread jobThread([&] { answered.set_value(harness.reporter->BlockForJobProgress()); });
  auto answer = answered.get_future();
  harness.Step();
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  harness.job.stopping.store(true);
  harness.Step();
  bool released = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(released);
  if (!released) harness.reporter->Stop();
  jobThread.join();
  if (released) {
    EXPECT_FALSE(answer.get());
  }
  harness.interpreter.Answer(kNormal);
  harness.Step();
  EXPECT_FALSE(harness.reporter->BlockForJobProgress());
}

// Lets a test wait until the job's own thread has asked whether it stops.
class AskedJob : public RecordingJob {
 public:
  bool IsStopping() const override {
    const bool answer = stopping.load();
    if (std::this_thread::get_id() == asker.load()) {
      std::lock_guard<std::mutex> lock(fLock);
      ++fAsks;
      fAsked.notify_all();
    }
    return answer;
  }
  void AwaitAsk() {
    std::unique_lock<std::mutex> lock(fLock);
    fAsked.wait(lock, [&] { return fAsks > 0; });
  }
  std::atomic<std::thread::id> asker;

 private:
  mutable std::mutex fLock;
  mutable std::condition_variable fAsked;
  mutable int fAsks = 0;
};

// The held job asks again whether it stops while it waits: a cancel lets it
// go before the reporter's next poll.
TEST(StatusReporter, AJobThatStopsLeavesTheHoldBeforeTheNextPoll) {
  ReporterHarness harness;
  AskedJob job;
  harness.interpreter.SetScript({kPaperOut});
  AStatusReporterImpl reporter(job, harness.interpreter, harness.notification,
                               std::make_unique<SteppedClock>(harness.clock));
  harness.WaitForSleep(1);
  auto answer = std::async(std::launch::async, [&] {
    job.asker = std::this_thread::get_id();
    return reporter.BlockForJobProgress();
  });
  job.AwaitAsk();  // answered "running": the job thread goes on to wait
  job.stopping.store(true);
  const bool released = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(released);
  if (!released) reporter.Stop();
  EXPECT_FALSE(answer.get());
}

TEST(StatusReporter, AFatalStatusAbortsTheJobAndIsWrittenAfterTheTearDown) {
  ReporterHarness harness;
  harness.Start({kPaperOut});
  std::promise<bool> answered;
  std::thread jobThread([&] { answered.set_value(harness.reporter->BlockForJobProgress()); });
  harness.interpreter.Answer(kHard);
  harness.Step();
  EXPECT_FALSE(answered.get_future().get());
  jobThread.join();
  EXPECT_EQ(harness.job.aborts.load(), 1);
  EXPECT_EQ(harness.notification.Lines(), Lines{"event 4 1 Paper"});
  EXPECT_FALSE(harness.reporter->BlockForJobProgress());
  harness.reporter->ReportFatalError();
  harness.reporter->Stop();
  EXPECT_EQ(harness.notification.Lines(), (Lines{"event 4 1 Paper", "event 5 8 Hard"}));
  EXPECT_EQ(harness.reporter->GetStatus().eventType, kFatalEventType);
}

TEST(StatusReporter, AFatalStatusNeverReleasedEndsWithStopUnwritten) {
  ReporterHarness harness;
  harness.Start({kNormal});
  harness.interpreter.Answer(kHard);
  harness.Step();
  EXPECT_EQ(harness.job.aborts.load(), 1);
  harness.reporter->Stop();  // ends the fatal wait
  EXPECT_EQ(harness.notification.Lines(), Lines{"event 1 0 Idle"});
}

TEST(StatusReporter, ThePrinterCancellingConsumesTheJobOnce) {
  {
    ReporterHarness harness;
    harness.interpreter.SetScript({kCanceling});
    // The first poll consumes and the thread ends: the constructor returns.
    AStatusReporterImpl reporter(harness.job, harness.interpreter, harness.notification,
                                 std::make_unique<SteppedClock>(harness.clock));
    EXPECT_EQ(harness.job.consumes.load(), 1);
    EXPECT_EQ(harness.interpreter.Polls(), 1u);
  }
  {
    ReporterHarness harness;
    harness.job.stopping = true;  // a cancel of the job is under way already
    harness.Start({kCanceling});
    harness.Step();
    EXPECT_EQ(harness.job.consumes.load(), 0);
    EXPECT_GE(harness.interpreter.Polls(), 2u);
  }
}

TEST(StatusReporter, FailingPollsReportNothingAndPollingGoesOn) {
  ReporterHarness harness;
  harness.interpreter.SetThrowing(true);
  harness.Start({kWarning});
  EXPECT_EQ(harness.notification.Take(), Lines{});
  harness.interpreter.SetThrowing(false);
  harness.Step();
  EXPECT_EQ(harness.notification.Take(), Lines{"event 3 25 Low"});
}

TEST(StatusReporter, SliceCountZeroPollsWithoutPause) {
  ReporterHarness harness;
  harness.interpreter.fCount = 0;
  harness.Start({kNormal});
  while (harness.interpreter.Polls() < 50) std::this_thread::yield();
  harness.reporter->Stop();
  std::lock_guard<std::mutex> lock(harness.clock->lock);
  EXPECT_EQ(harness.clock->entered, 0u);
}

// The job asks for a poll when it has cleared its own error: the reporter
// polls at once instead of at the end of its interval, each time it is
// asked, and the job sees the new status.
TEST(StatusReporter, PollNowPollsAtOnceEachTimeItIsAsked) {
  ScriptedInterpreter interpreter;
  interpreter.fCount = 1000000;  // a poll every 200000 s
  interpreter.SetScript({kPaperOut});
  RecordingNotification notification;
  RecordingJob job;
  AStatusReporterImpl reporter(job, interpreter, notification);
  EXPECT_EQ(interpreter.Polls(), 1u);
  for (std::size_t polls = 2; polls <= 3; ++polls) {
    const PrinterStatusInfo next = polls == 2 ? kNormal : kWarning;
    interpreter.Answer(next);
    std::uint64_t const poll = reporter.PollNow();
    // Once the requested poll is reported, the job sees its status.
    ASSERT_TRUE(reporter.AwaitPoll(poll, std::chrono::seconds(20)));
    EXPECT_EQ(interpreter.Polls(), polls);
    EXPECT_EQ(reporter.GetStatus().eventType, next.eventType);
  }
  // No poll was asked for: none is reported within the interval.
  EXPECT_FALSE(reporter.AwaitPoll(4, std::chrono::milliseconds(50)));
  reporter.Stop();
}

TEST(StatusReporter, StopWakesTheSliceSleepAndEndsTheThread) {
  ScriptedInterpreter interpreter;
  interpreter.fCount = 1000000;  // a poll every 200000 s
  RecordingNotification notification;
  RecordingJob job;
  auto reporter = std::make_unique<AStatusReporterImpl>(job, interpreter, notification);
  EXPECT_EQ(interpreter.Polls(), 1u);
  reporter->Stop();
  reporter->Stop();  // a second Stop does nothing
  EXPECT_FALSE(reporter->BlockForJobProgress());
  AStatusReporter handle(reporter.release());
  handle.Stop();
  EXPECT_TRUE(handle.IsStopping());
}

}  // namespace
}  // namespace status_test
