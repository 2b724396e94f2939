// The print road of the CUPS filter object with its steps replaced by
// doubles: which steps run after an injected failure, the exit code, the
// "ERROR: " and "PAGE: " lines; and the cancel requests by job state.

#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/io/IOKeys.h"
#include "driver/process/AJob.h"
#include "driver/raster/filter/ARasterFilter.h"
#include "driver/status/AStatusReporter.h"
#include "driver/status/IStatusInterpreter.h"
#include "driver/status/IStatusNotification.h"
#include "platform/cf/CFArray.h"
#include "platform/cf/CFPreferences.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "tests/support/CupsVariables.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using AState = ARasterFilterState;

// Records the status lines as CUPS would read them; a line written while
// the job still runs normally, though it says the job is cancelled, is
// marked: a page may still be counted after it.
class RecordingNotification : public IStatusNotification {
 public:
  RecordingNotification(std::vector<std::string>& lines, const AState& state)
      : fLines(lines), fState(state) {}
  void ClearRecoverableError(long) override {}
  void NotifyEvent(StatusEventType, const char* format, ...) override {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = std::string("INFO: ") + text;
    if (line == "INFO: Canceling job" && fState.GetRunningState() == AState::kRunningStateRunning) {
      line += " (still running)";
    }
    Add(line);
  }
  void NotifyEvent(const PrinterStatusInfo&) override {}
  long NotifyPageCount(unsigned long page, unsigned long copies) override {
    Add("PAGE: " + std::to_string(page) + " " + std::to_string(copies));
    return 0;
  }

 private:
  // A cancel from another thread writes its line too.
  void Add(std::string line) {
    std::lock_guard<std::mutex> lock(fLock);
    fLines.push_back(std::move(line));
  }
  std::mutex fLock;
  std::vector<std::string>& fLines;
  const AState& fState;
};

// The printer out of paper until the test lets it recover; polled every
// 20 ms.
class PaperOutInterpreter : public IStatusInterpreter {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void UpdateStatus() override {}
  PrinterStatusInfo GetStatus() const override {
    PrinterStatusInfo status;
    if (!fRecovered.load()) {
      status.eventType = kRecoverableEventType;
      status.statusError = kOutOfPaperError;
    }
    return status;
  }
  std::uint32_t GetStatusIntervalCount() const override { return 1; }
  std::uint32_t GetStatusIntervalValue() const override { return 20000; }
  void Recover() { fRecovered.store(true); }

 private:
  std::atomic<bool> fRecovered{false};
};

// The reporter's own status lines are not looked at.
class SilentNotification : public IStatusNotification {
 public:
  void ClearRecoverableError(long) override {}
  void NotifyEvent(StatusEventType, const char*, ...) override {}
  void NotifyEvent(const PrinterStatusInfo&) override {}
  long NotifyPageCount(unsigned long, unsigned long) override { return 0; }
};

AJob MakeJob() {
  // What cupsd gives a filter (docs/cups-filter-contract.md).
  for (const auto& [name, value] :
       orv_test::CupsJobVariables("/tmp/orv-road-test/q.ppd", "file:///dev/null")) {
    ::setenv(name, value.c_str(), 1);
  }
  const char* argv[] = {"Tessel1", "42", "alice", "title", "1", "", "/tmp/doc.pdf", nullptr};
  return AJob(argv, 7);
}

// A filter whose steps record themselves and fail where the case says.
class RoadFilter : public ARasterFilter {
 public:
  struct Plan {
    const char* failing = "";  // "Initialize", "Connect", "BeginJob" or "PrintPage"
    int pages = 2;
    int failingPage = 0;  // with "PrintPage"
    bool blocked = false;
    EErrorState error = kErrorNone;
    int abortOnPage = 0;   // the reporter aborts while this page prints
    int cancelOnPage = 0;  // CUPS cancels while this page prints
    int refusedPage = 0;   // the raster reader refuses this page's header
    int cutPage = 0;       // this page's rows stop early
    // CUPS cancels from another thread while this page closes.
    int cancelOnClosePage = 0;
    // Rows left on the page are drained as it closes, after the cancel.
    bool drainOnClose = false;
  };

  RoadFilter(const AJob& job, Plan plan) : ARasterFilter(job), fPlan(plan) {
    SetNotification(std::make_unique<RecordingNotification>(lines, GetFilterState()));
    AWaitBounds bounds;
    bounds.reporterAbort = 20;
    bounds.terminationSignal = 20;
    bounds.alarmGrace = 20;
    SetWaitBounds(bounds);
  }

  ~RoadFilter() override {
    if (fCanceller.joinable()) fCanceller.join();
    // The reporter's thread asks this object: it ends first.
    SetReporter(nullptr);
  }

  // A status reporter over `interpreter` (which must outlive the filter).
  void UseReporter(IStatusInterpreter& interpreter) {
    auto reporter = std::make_unique<AStatusReporter>(
        new AStatusReporterImpl(*this, interpreter, fReporterLines));
    fReporter = reporter.get();
    SetReporter(std::move(reporter));
  }
  void StopReporter() {
    if (fReporter != nullptr) fReporter->Stop();
  }

  std::vector<std::string> steps;
  std::vector<std::string> lines;
  std::vector<std::string> actions;
  AState::EJobStateType jobStateAtJoin = AState::kJobStateNone;

 protected:
  bool Step(const char* name) {
    steps.push_back(name);
    return std::string(fPlan.failing) != name;
  }
  bool Initialize() override {
    const bool ok = Step("Initialize");
    if (ok) GetFilterState().EnterJobState(AState::kJobStateInitialized);
    return ok;
  }
  bool Connect() override {
    const bool ok = Step("Connect");
    if (ok) GetFilterState().EnterJobState(AState::kJobStateConnected);
    return ok;
  }
  bool BeginJob() override {
    const bool ok = Step("BeginJob");
    if (ok) GetFilterState().EnterJobState(AState::kJobStateJobBegun);
    return ok;
  }
  bool ReadNextPage() override {
    // The next header comes once the cancel has gone through (this runs
    // without the state's lock).
    if (fCanceller.joinable()) fCanceller.join();
    if (fPage == fPlan.pages) return false;
    ++fPage;
    steps.push_back("BeginPage");
    if (fPage == fPlan.refusedPage) {
      throw std::runtime_error("Page " + std::to_string(fPage) + ": refused");
    }
    return true;
  }
  bool OpenNextPage() override { return true; }
  std::int32_t CurrentPageNumber() const override { return fPage; }
  bool PrintPage() override {
    steps.push_back("PrintPage");
    if (fPage == fPlan.abortOnPage) AbortJob();
    if (fPage == fPlan.cancelOnPage) OnTerminate(SIGTERM);
    return !(std::string(fPlan.failing) == "PrintPage" && fPage == fPlan.failingPage);
  }
  void ClosePage() override {
    steps.push_back("EndPage");
    if (fPage == fPlan.cancelOnClosePage) {
      fCanceller = std::thread([this] { OnTerminate(SIGTERM); });
      if (fPlan.drainOnClose) NotifyBandProgress(fPage, 100);
    }
    if (fPage == fPlan.cutPage) {
      throw std::runtime_error("Page " + std::to_string(fPage) + ": cut short");
    }
  }
  void JoinSelf() override {
    jobStateAtJoin = GetFilterState().GetJobState();
    ARasterFilter::JoinSelf();
  }
  void WaitJobCompletion() override { steps.push_back("WaitJobCompletion"); }
  void EndJob() override { steps.push_back("EndJob"); }
  void Disconnect() override { steps.push_back("Disconnect"); }
  void ReleaseComponents() override { steps.push_back("Finalize"); }
  void TerminateSubFilters(int signal) override { Act("chain " + std::to_string(signal)); }
  void StopJobOutput(bool blocked) override {
    Act(std::string("output ") + (blocked ? "blocked" : "free"));
  }
  EErrorState GetErrorState() const override { return fPlan.error; }
  bool IsIOBlocked() const override { return fPlan.blocked; }
  void ArmCancelAlarm() override { Act("alarm"); }
  void EndAfterAlarm() override { Act("ended"); }

 private:
  // The cancel's thread acts too.
  void Act(std::string action) {
    std::lock_guard<std::mutex> lock(fActionsLock);
    actions.push_back(std::move(action));
  }

  Plan fPlan;
  int fPage = 0;
  std::mutex fActionsLock;
  std::thread fCanceller;
  SilentNotification fReporterLines;
  AStatusReporter* fReporter = nullptr;  // owned by the filter
};

// Runs the filter as the driver does; the exit code and the "ERROR: "
// lines of its standard error.
struct RoadResult {
  int exitCode;
  std::vector<std::string> errors;
};

RoadResult RunRoad(RoadFilter& filter) {
  FILE* err = std::tmpfile();
  filter.Process(0, 1, fileno(err));
  RoadResult result{filter.GetExitReason(), {}};
  std::rewind(err);
  char line[512];
  while (std::fgets(line, sizeof line, err) != nullptr) {
    std::string text(line);
    if (text.rfind("ERROR: ", 0) == 0) result.errors.push_back(text.substr(0, text.size() - 1));
  }
  std::fclose(err);
  return result;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

struct RoadCase {
  const char* name;
  RoadFilter::Plan plan;
  const char* steps;
  int exitCode;
  const char* error;  // "" for none
  const char* pageLines;
};

TEST(RasterFilterRoadTest, InjectedFailuresRunTheRemainingStepsAndSetTheExitCode) {
  RoadFilter::Plan printed;
  RoadFilter::Plan noInit = printed;
  noInit.failing = "Initialize";
  RoadFilter::Plan noConnect = printed;
  noConnect.failing = "Connect";
  RoadFilter::Plan noJob = printed;
  noJob.failing = "BeginJob";
  RoadFilter::Plan badPage = printed;
  badPage.failing = "PrintPage";
  badPage.pages = 3;
  badPage.failingPage = 2;
  RoadFilter::Plan empty = printed;
  empty.pages = 0;
  RoadFilter::Plan aborted = printed;
  aborted.abortOnPage = 1;
  RoadFilter::Plan refused = printed;
  refused.pages = 3;
  refused.refusedPage = 2;
  RoadFilter::Plan cut = refused;
  cut.refusedPage = 0;
  cut.cutPage = 2;
  RoadFilter::Plan cancelled = refused;
  cancelled.refusedPage = 0;
  cancelled.cancelOnPage = 2;
  const char* const twoPages =
      "Initialize,Connect,BeginJob,BeginPage,PrintPage,EndPage,BeginPage,PrintPage,EndPage,"
      "WaitJobCompletion,EndJob,Disconnect,Finalize";
  // A page line only for a page wholly sent.
  const RoadCase cases[] = {
      {"printed", printed, twoPages, 0, "", "PAGE: 1 1,PAGE: 2 1"},
      {"initialize fails", noInit, "Initialize", 1, "ERROR: Initialize failed", ""},
      {"connect fails", noConnect, "Initialize,Connect,Finalize", 1, "ERROR: Connect failed", ""},
      {"begin job fails", noJob, "Initialize,Connect,BeginJob,Disconnect,Finalize", 1,
       "ERROR: BeginJob failed", ""},
      {"a page fails", badPage, twoPages, 1, "ERROR: Printing page 2 failed", "PAGE: 1 1"},
      {"a page refused", refused,
       "Initialize,Connect,BeginJob,BeginPage,PrintPage,EndPage,BeginPage,"
       "WaitJobCompletion,EndJob,Disconnect,Finalize",
       1, "ERROR: Printing page 2 failed: Page 2: refused", "PAGE: 1 1"},
      {"a page cut short", cut, twoPages, 1, "ERROR: Printing page 2 failed: Page 2: cut short",
       "PAGE: 1 1"},
      {"cancelled on a page", cancelled, twoPages, 0, "", "PAGE: 1 1,INFO: Canceling job"},
      {"no page", empty, "Initialize,Connect,BeginJob,WaitJobCompletion,EndJob,Disconnect,Finalize",
       0, "", ""},
      {"aborted", aborted,
       "Initialize,Connect,BeginJob,BeginPage,PrintPage,EndPage,WaitJobCompletion,EndJob,"
       "Disconnect,Finalize",
       1, "ERROR: The job was aborted after a printer error", ""},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    RoadFilter filter(MakeJob(), c.plan);
    const RoadResult result = RunRoad(filter);
    EXPECT_EQ(Join(filter.steps), c.steps);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(Join(result.errors), c.error);
    EXPECT_EQ(Join(filter.lines), c.pageLines);
    // The join comes after Finalize, and is the road's end.
    EXPECT_EQ(filter.jobStateAtJoin == AState::kJobStateFinalized,
              std::string(c.steps).find("Finalize") != std::string::npos);
    EXPECT_EQ(filter.GetFilterState().GetJobState(), AState::kJobStateJoined);
  }
}

// While the printer is out of paper, a cancel that comes as a page closes
// ends the job at once: nothing under the state's lock, which the cancel
// takes, waits for the printer to recover (neither the page line nor the
// progress of rows drained).  The page wholly sent before
// the cancel is counted; no page line comes from a reporter that stopped.
TEST(RasterFilterRoadTest, ACancelDuringAPrinterErrorEndsTheJobAtOnce) {
  struct Case {
    const char* name;
    int cancelOnClosePage;
    bool drainOnClose;
    bool reporterStopped;
    const char* lines;
  };
  const Case cases[] = {
      {"cancelled as page 1 closes", 1, false, false, "PAGE: 1 1,INFO: Canceling job"},
      {"cancelled as page 2 closes", 2, false, false, "PAGE: 1 1,PAGE: 2 1,INFO: Canceling job"},
      {"cancelled, rows drained", 1, true, false, "PAGE: 1 1,INFO: Canceling job"},
      {"reporter stopped", 0, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IOCancelToken().store(false);
    PaperOutInterpreter paperOut;
    RoadFilter::Plan plan;
    plan.cancelOnClosePage = c.cancelOnClosePage;
    plan.drainOnClose = c.drainOnClose;
    RoadFilter filter(MakeJob(), plan);
    filter.UseReporter(paperOut);
    if (c.reporterStopped) filter.StopReporter();
    std::promise<RoadResult> ended;
    std::future<RoadResult> result = ended.get_future();
    std::thread road([&] { ended.set_value(RunRoad(filter)); });
    const bool endedInTime = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(endedInTime) << "the job waited for the printer to recover";
    if (!endedInTime) {
      // The printer recovers, so that the road ends and the case can report.
      paperOut.Recover();
    }
    road.join();
    EXPECT_EQ(result.get().exitCode, 0);
    filter.StopReporter();
    EXPECT_EQ(Join(filter.lines), c.lines);
  }
  IOCancelToken().store(false);
}

TEST(RasterFilterRoadTest, AFatalStatusWithoutTheReportersAbortStopsTheJobInBoundedTime) {
  RoadFilter::Plan plan;
  plan.error = RoadFilter::kErrorFatal;
  RoadFilter filter(MakeJob(), plan);
  const RoadResult result = RunRoad(filter);
  EXPECT_EQ(Join(filter.steps), "Initialize,Finalize");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Join(result.errors), "ERROR: The job was aborted after a printer error");
}

struct CancelCase {
  const char* name;
  AState::EJobStateType job;
  const char* request;  // "SIGTERM", "consume" or "abort"
  bool blocked;
  AState::ERunningStateType running;
  const char* actions;
  int cancelingLines;
};

void Request(RoadFilter& filter, const std::string& request) {
  if (request == "SIGTERM") {
    filter.OnTerminate(SIGTERM);
  } else if (request == "consume") {
    filter.ConsumeJob();
  } else {
    filter.AbortJob();
  }
}

TEST(RasterFilterRoadTest, CancelRequestsActOnTheJobStateOnce) {
  using S = AState;
  const CancelCase cases[] = {
      {"SIGTERM, sub-filters", S::kJobStateConnected, "SIGTERM", false, S::kRunningStateCancelled,
       "alarm,chain 15", 1},
      {"SIGTERM, page, free", S::kJobStatePageBegun, "SIGTERM", false, S::kRunningStateCancelled,
       "alarm,output free", 1},
      {"SIGTERM, page, blocked", S::kJobStatePageBegun, "SIGTERM", true, S::kRunningStateAborted,
       "alarm,output blocked", 1},
      {"SIGTERM, job begun", S::kJobStateJobBegun, "SIGTERM", false, S::kRunningStateCancelled,
       "alarm,output free", 1},
      {"SIGTERM, page ended", S::kJobStatePageEnded, "SIGTERM", false, S::kRunningStateCancelled,
       "alarm,output free", 1},
      {"SIGTERM, initialised", S::kJobStateInitialized, "SIGTERM", false, S::kRunningStateCancelled,
       "alarm", 1},
      {"consume, sub-filters", S::kJobStateConnected, "consume", false, S::kRunningStateCancelled,
       "chain 15", 0},
      {"consume, page, free", S::kJobStatePageBegun, "consume", false, S::kRunningStateCancelled,
       "output free", 0},
      {"consume, page, blocked", S::kJobStatePageBegun, "consume", true, S::kRunningStateAborted,
       "output blocked", 0},
      {"abort, sub-filters", S::kJobStateConnected, "abort", false, S::kRunningStateAborted,
       "chain 15", 0},
      {"abort, page", S::kJobStatePageEnded, "abort", false, S::kRunningStateAborted,
       "output blocked", 0},
      {"abort, job completed", S::kJobStateJobCompleted, "abort", false, S::kRunningStateAborted,
       "", 0},
  };
  for (const CancelCase& c : cases) {
    SCOPED_TRACE(c.name);
    IOCancelToken().store(false);
    RoadFilter::Plan plan;
    plan.blocked = c.blocked;
    RoadFilter filter(MakeJob(), plan);
    filter.GetFilterState().EnterJobState(c.job);
    Request(filter, c.request);
    EXPECT_EQ(filter.GetFilterState().GetRunningState(), c.running);
    EXPECT_EQ(Join(filter.actions), c.actions);
    EXPECT_EQ(IOCancelToken().load(), std::string(c.request) == "SIGTERM");
    // A repeat changes nothing.
    Request(filter, c.request);
    EXPECT_EQ(filter.GetFilterState().GetRunningState(), c.running);
    EXPECT_EQ(Join(filter.actions), c.actions);
    int canceling = 0;
    for (const std::string& line : filter.lines) canceling += line == "INFO: Canceling job";
    EXPECT_EQ(canceling, c.cancelingLines);
  }
  IOCancelToken().store(false);
}

TEST(RasterFilterRoadTest, OtherSignalsDoNothingAndSIGTERMReleasesTheWaitAfterAnAbort) {
  IOCancelToken().store(false);
  RoadFilter filter(MakeJob(), RoadFilter::Plan{});
  filter.GetFilterState().EnterJobState(AState::kJobStatePageBegun);
  filter.OnTerminate(SIGUSR1);
  filter.OnTerminate(SIGHUP);
  EXPECT_EQ(filter.GetFilterState().GetRunningState(), AState::kRunningStateRunning);
  EXPECT_TRUE(filter.actions.empty());
  EXPECT_FALSE(IOCancelToken().load());

  filter.GetFilterState().EnterRunningState(AState::kRunningStateAwaitingTermination);
  filter.OnTerminate(SIGTERM);
  EXPECT_EQ(filter.GetFilterState().GetRunningState(), AState::kRunningStateTerminated);
  EXPECT_TRUE(filter.actions.empty());
  IOCancelToken().store(false);
}

// The alarm stops the output as blocked; a road that still has not ended
// after the grace bound (a write the device never takes) ends the driver.
TEST(RasterFilterRoadTest, TheCancelAlarmStopsTheOutputAsBlocked) {
  IOCancelToken().store(false);
  RoadFilter filter(MakeJob(), RoadFilter::Plan{});
  filter.GetFilterState().EnterJobState(AState::kJobStatePageBegun);
  filter.OnTerminate(SIGTERM);
  filter.OnTerminate(SIGALRM);
  EXPECT_EQ(filter.GetFilterState().GetRunningState(), AState::kRunningStateTerminated);
  EXPECT_EQ(Join(filter.actions), "alarm,output free,output blocked,ended");
  IOCancelToken().store(false);

  // A finalized road still joins its sub-filters, which may never end: the
  // alarm ends the driver.  Only a road that has joined them ends itself.
  const std::pair<AState::EJobStateType, const char*> ends[] = {
      {AState::kJobStateFinalized, "alarm,ended"}, {AState::kJobStateJoined, "alarm"}};
  for (const auto& [state, actions] : ends) {
    RoadFilter late(MakeJob(), RoadFilter::Plan{});
    late.OnTerminate(SIGTERM);
    late.GetFilterState().EnterJobState(state);
    late.OnTerminate(SIGALRM);
    EXPECT_EQ(Join(late.actions), actions);
    IOCancelToken().store(false);
  }
}

// The application preference "AppleLanguages": its strings, comma-separated;
// "none" when unset, "not an array" when it is something else.
std::string PreferredLanguages() {
  CFPropertyListRef value =
      CFPreferencesCopyAppValue(CFSTR("AppleLanguages"), kCFPreferencesCurrentApplication);
  if (value == nullptr) return "none";
  std::string text = "not an array";
  if (CFGetTypeID(value) == CFArrayGetTypeID()) {
    text.clear();
    const CFArrayRef languages = static_cast<CFArrayRef>(value);
    for (CFIndex i = 0; i < CFArrayGetCount(languages); ++i) {
      if (i > 0) text += ',';
      text += com_orv_cups_tessel1_util_1_0::AOrvString(
                  static_cast<CFStringRef>(CFArrayGetValueAtIndex(languages, i)))
                  .GetCString();
    }
  }
  CFRelease(value);
  return text;
}

// The filter object's own members: the chain it validates once the job
// has begun, the job settings only a chain adopts, the preferred language.
TEST(RasterFilterRoadTest, ValidateAdoptAndThePreferredLanguage) {
  RoadFilter filter(MakeJob(), RoadFilter::Plan{});
  EXPECT_NO_THROW(filter.Validate());
  EXPECT_FALSE(filter.AdoptJobSettings(nullptr, nullptr));
  filter.GetFilterState().EnterJobState(AState::kJobStateJobBegun);
  try {
    filter.Validate();
    ADD_FAILURE() << "validated without a chain";
  } catch (const com_orv_cups_tessel1_util_1_0::AOrvNotReadyException& e) {
    EXPECT_STREQ(e.what(), "'ARasterFilter::Validate()' - inexistent filters chain");
  }

  orv_test::TempFolder preferences;
  orv_test::EnvironmentScope scope("ORV_PREFS_ROOT", preferences.Path());
  filter.SetPreferredLanguage(com_orv_cups_tessel1_util_1_0::AOrvString("fr"));
  EXPECT_EQ(PreferredLanguages(), "fr");
}

// Initialize's own steps, the language first: a job whose PPD cannot be
// read fails at its first model component, and its language is the
// preference all the same.
class InitializingFilter : public ARasterFilter {
 public:
  using ARasterFilter::ARasterFilter;
  using ARasterFilter::Initialize;
};

TEST(RasterFilterRoadTest, InitializeSetsTheJobsLanguageFirst) {
  orv_test::TempFolder preferences;
  orv_test::EnvironmentScope scope("ORV_PREFS_ROOT", preferences.Path());
  // The job's folder holds the driver's preferences: the variable is the
  // test's again afterwards.
  scope.Set("XDG_CONFIG_HOME", preferences.Path());
  InitializingFilter filter(MakeJob());
  ASSERT_EQ(PreferredLanguages(), "none");
  EXPECT_FALSE(filter.Initialize());
  EXPECT_EQ(PreferredLanguages(),
            std::string(filter.GetJob().GetEnvironment().GetLanguage().GetCString()));
}

}  // namespace
