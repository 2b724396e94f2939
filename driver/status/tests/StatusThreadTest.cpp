// Thread tests (run under ThreadSanitizer): the reporter polling without
// pause through statuses of every kind while a job thread loops on its
// progress section, stopped at a random moment.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "driver/status/AZMFPrinterStatus.h"
#include "driver/status/tests/ReporterTestSupport.h"
#include "driver/status/tests/ZMFTestSupport.h"
#include "tests/support/ModelTestSupport.h"

namespace status_test {
namespace {

// Cycles through normal, warning, recoverable and back, never fatal nor
// cancelling, so the job can always go on.
class CyclingInterpreter : public ScriptedInterpreter {
 public:
  PrinterStatusInfo GetStatus() const override {
    static const PrinterStatusInfo kCycle[] = {
        Status(kNormalEventType), Status(kWarningEventType, kInkLowError, "Low"),
        Status(kRecoverableEventType, kOutOfPaperError, "Paper"), Status(kNormalEventType),
        Status(kInformationalEventType, kNoError, "Info")};
    return kCycle[Polls() % 5];
  }
};

TEST(StatusThreads, JobThreadAndReporterUntilARandomStop) {
  std::mt19937 random(1234);
  for (int round = 0; round < 20; ++round) {
    CyclingInterpreter interpreter;
    interpreter.fCount = 0;
    RecordingNotification notification;
    RecordingJob job;
    auto reporter = std::make_unique<AStatusReporterImpl>(job, interpreter, notification);
    std::atomic<bool> done{false};
    std::atomic<int> sections{0};
    std::thread jobThread([&] {
      while (!done.load()) {
        if (reporter->BlockForJobProgress()) {
          sections.fetch_add(1);
          reporter->UnblockAfterJobProgress();
        } else {
          break;
        }
        reporter->GetStatus();
      }
    });
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    reporter->Stop();
    done = true;
    jobThread.join();
    EXPECT_FALSE(reporter->BlockForJobProgress());
    EXPECT_EQ(job.aborts.load(), 0);
  }
}

TEST(StatusThreads, AFatalStatusWhileTheJobLoops) {
  ScriptedInterpreter interpreter;
  interpreter.fCount = 0;
  interpreter.SetScript({Status(kNormalEventType), Status(kRecoverableEventType, kOutOfPaperError),
                         Status(kFatalEventType, kHardError, "Hard")});
  RecordingNotification notification;
  RecordingJob job;
  AStatusReporterImpl reporter(job, interpreter, notification);
  std::thread jobThread([&] {
    while (reporter.BlockForJobProgress()) reporter.UnblockAfterJobProgress();
    reporter.ReportFatalError();
  });
  jobThread.join();
  reporter.Stop();
  EXPECT_EQ(job.aborts.load(), 1);
  EXPECT_EQ(notification.Lines().back(), "event 5 8 Hard");
}

// A job that guards its running state with a recursive lock of its own, as
// the raster filter did: IsStopping and a cancel take it, and the job thread
// holds it around its page line's progress section.
class LockedJob : public IPrinterModule {
 public:
  void AbortJob() override { Cancel(); }
  void ConsumeJob() override { Cancel(); }
  bool IsStopping() const override {
    AMutex::ALock lock(fLock);
    return fStopping;
  }
  // The cancel from another thread (CUPS's signal).
  void Cancel() {
    AMutex::ALock lock(fLock);
    fStopping = true;
  }
  AMutex& JobLock() { return fLock; }

 private:
  mutable AMutex fLock{true};
  bool fStopping = false;  // under fLock
};

// Records the reporter's lines and lets a test wait for one.
class AwaitedNotification : public RecordingNotification {
 public:
  using RecordingNotification::NotifyEvent;
  void NotifyEvent(const PrinterStatusInfo& status) override {
    RecordingNotification::NotifyEvent(status);
    std::lock_guard<std::mutex> lock(fLock);
    fChanged.notify_all();
  }
  void Await(const std::string& line) {
    std::unique_lock<std::mutex> lock(fLock);
    fChanged.wait(lock, [&] {
      for (const std::string& each : Lines())
        if (each == line) return true;
      return false;
    });
  }

 private:
  std::mutex fLock;
  std::condition_variable fChanged;
};

// The raster filter's two progress sections: a band's line without the
// job's lock, the page line under it; a cancel arrives from another thread
// meanwhile.  The job's lock is never taken under the job-progress lock
// (ThreadSanitizer would report the inverted order); the job ends at the
// cancel and its printer status is still reported after it.
TEST(StatusThreads, ProgressUnderTheJobsLockWhileACancelArrives) {
  for (int round = 0; round < 10; ++round) {
    // A normal printer: a job thread never waits under the job's lock, which
    // the reporter's thread takes to ask whether the job stops.
    ScriptedInterpreter interpreter;
    interpreter.SetScript({Status(kNormalEventType)});
    AwaitedNotification notification;
    LockedJob job;
    AStatusReporterImpl reporter(job, interpreter, notification);
    std::atomic<int> sections{0};
    std::mutex sectionsLock;
    std::condition_variable sectionsChanged;
    std::thread jobThread([&] {
      auto section = [&] {
        if (!reporter.BlockForJobProgress()) return false;
        reporter.UnblockAfterJobProgress();
        return true;
      };
      for (bool page = false;; page = !page) {
        if (page) {
          AMutex::ALock pageLock(job.JobLock());
          if (!section()) return;
        } else if (!section()) {
          return;
        }
        std::lock_guard<std::mutex> lock(sectionsLock);
        sections.fetch_add(1);
        sectionsChanged.notify_all();
      }
    });
    {
      std::unique_lock<std::mutex> lock(sectionsLock);
      sectionsChanged.wait(lock, [&] { return sections.load() >= 20 + round; });
    }
    std::thread cancel([&] { job.Cancel(); });
    cancel.join();
    jobThread.join();
    EXPECT_FALSE(reporter.BlockForJobProgress());
    interpreter.Answer(Status(kWarningEventType, kInkLowError, "Low"));
    reporter.PollNow();
    notification.Await("event " + std::to_string(kWarningEventType) + " " +
                       std::to_string(kInkLowError) + " Low");
  }
}

}  // namespace
}  // namespace status_test

namespace status_test {
namespace {

// The job's thread installs and replaces the key/value source while the
// reporter's thread updates and reads it.
TEST(StatusThreads, InitializeStatusInfoRacingUpdate) {
  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_H840");
  CountingAccessor accessor;
  accessor.Answer(Plist("<key>printer-state</key><string>kPrintingState</string>"));
  PlainConnection connection;
  connection.accessor = &accessor;
  auto* status =
      ABasicClassFactory<AZMFPrinterStatus, KeyClassFactoryProtocol>::CreateObject(nullptr);
  std::atomic<bool> done{false};
  std::thread reporter([&] {
    while (!done.load()) {
      status->Update();
      if (status->GetStatusSupported()) {
        try {
          APrinterStatusSnapshot snapshot = status->GetSnapshot();
          snapshot.TryGetValueForKey<AOrvString>(CFSTR("printer-state"), AOrvString());
        } catch (AOrvException const&) {
        }
      }
    }
  });
  for (int i = 0; i < 200; ++i) status->InitializeStatusInfo(connection, *info);
  done = true;
  reporter.join();
  EXPECT_TRUE(status->GetStatusSupported());
  status->Release();
}

}  // namespace
}  // namespace status_test
