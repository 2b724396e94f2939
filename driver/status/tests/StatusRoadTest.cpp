// The status road without the I/O layer: device answers in text form through
// a fake accessor -> ZMF printer status -> ZMF interpreter -> reporter ->
// notification on a pipe with a PPD declaring the model's reasons, and a
// recording job.  Poll by poll, the lines CUPS would read and what happens
// to the job.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cups/ppd.h>

#include <cstdio>
#include <future>
#include <thread>

#include "driver/process/ADefaults.h"
#include "driver/status/AStatusNotificationCUPS.h"
#include "driver/status/AZMFPrinterStatus.h"
#include "driver/status/AZMFStatusInterpreter.h"
#include "driver/status/PPDReasonLines.h"
#include "driver/status/tests/ReporterTestSupport.h"
#include "driver/status/tests/ZMFTestSupport.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/ModelTestSupport.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace status_test {
namespace {

std::string Answers(const char* state, const std::string& extra = "") {
  return std::string(
             "<key>check-sequence</key><string>kCheckPrinterAndSuppliesStatus "
             "kReportSuppliesStatus</string><key>supplies-count</key><string>4</string>"
             "<key>supplies-type</key><string>kCartridgeTypeInkSupply</string>"
             "<key>printer-state</key><string>") +
         state + "</string>" + extra;
}

class StatusRoad : public ::testing::Test {
 protected:
  orv_test::AMemoryDefaults defaults;
  void Start(const char* cupsVersion) {
    char path[] = "/tmp/status-road-XXXXXX";
    int fd = mkstemp(path);
    std::string text =
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
        "*PCFileName: \"T.PPD\"\n*Manufacturer: \"Orv\"\n*Product: \"(T)\"\n"
        "*ModelName: \"T\"\n*ShortNickName: \"T\"\n*NickName: \"T\"\n"
        "*PSVersion: \"(3010.000) 0\"\n*cupsVersion: " +
        std::string(cupsVersion) + "\n" + CupsIPPReasonLines(*info);
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    ppd = ppdOpenFile(path);
    unlink(path);
    ASSERT_NE(ppd, nullptr);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    readEnd = fds[0];
    fcntl(readEnd, F_SETFL, O_NONBLOCK);
    ppd_file_t* file = ppd;
    notification = std::make_unique<AStatusNotificationCUPS>(
        fds[1], [file] { return file; }, ABundle());
    writeEnd = fds[1];
    connection.accessor = &accessor;
    status = ABasicClassFactory<AZMFPrinterStatus, KeyClassFactoryProtocol>::CreateObject(nullptr);
    status->InitializeStatusInfo(connection, *info);
    AStatusInterpreterBase::AConstructParam param{status, info.get()};
    interpreter =
        ABasicClassFactory<AZMFStatusInterpreter, KeyClassFactoryProtocol>::CreateObject(&param);
    // The filter's first report is the opening of the connection.
    interpreter->SetOrvInternalError(kOpeningPrinterConnectionInternalError);
    reporter = std::make_unique<AStatusReporterImpl>(job, *interpreter, *notification,
                                                     std::make_unique<SteppedClock>(clock));
    WaitForSleep();
    interpreter->SetOrvInternalError(kNoOrvInternalError);
  }
  void TearDown() override {
    reporter.reset();
    notification.reset();
    if (interpreter) interpreter->Release();
    if (status) status->Release();
    if (ppd) ppdClose(ppd);
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
  }
  // Waits until the reporter sleeps in the first slice after a poll.
  void WaitForSleep(std::size_t slices = 1) {
    std::unique_lock<std::mutex> lock(clock->lock);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (clock->entered < polls + slices && job.consumes.load() == 0 && job.aborts.load() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      clock->changed.wait_for(lock, std::chrono::milliseconds(1));
    }
    polls = clock->entered;
  }
  // The device answers `body` from the next poll on; the reporter sleeps
  // through the rest of its interval's slices and polls once.
  void Poll(const std::string& body) {
    accessor.Answer(Plist(body));
    std::size_t slices = interpreter->GetStatusIntervalCount();
    {
      std::lock_guard<std::mutex> lock(clock->lock);
      clock->released += slices;
      clock->changed.notify_all();
    }
    WaitForSleep(slices);
  }
  std::string Read() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(readEnd, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
  // The text line of a state's record ("INFO: <keys>").
  std::string Text(const char* prefix, const PrinterStatusInfo& record) {
    std::string text;
    for (const AOrvString& key : record.messageKeys) text += key.GetCString();
    return std::string(prefix) + ": " + text + "\n";
  }
  std::string Reason(PrinterState state, char sign) {
    PrinterStatusInfo record = info->GetPrinterStateEvent(state);
    return std::string("STATE: ") + sign + " " + record.ippReasons.front().reason.GetCString() +
           "\n";
  }
  // A job thread's progress section: true when it went on at once; false
  // when it is held (the thread stays held until Released).
  bool JobGoesOn() {
    auto promise = std::make_shared<std::promise<bool>>();
    heldAnswer = promise->get_future();
    held = std::make_unique<std::thread>([this, promise] {
      bool progress = reporter->BlockForJobProgress();
      if (progress) reporter->UnblockAfterJobProgress();
      promise->set_value(progress);
    });
    if (heldAnswer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      return false;
    }
    held->join();
    held.reset();
    return heldAnswer.get();
  }
  // Waits for a held job thread to be released; its answer.
  bool Released() {
    EXPECT_NE(held, nullptr);
    if (held == nullptr) return false;
    bool ok = heldAnswer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ok) reporter->Stop();
    held->join();
    held.reset();
    return ok && heldAnswer.get();
  }

  orv_test::MgrPtr mgr = orv_test::LoadSampleModels();
  orv_test::InfoPtr info = orv_test::MakeInfo(*mgr, "Tessel_H840");
  CountingAccessor accessor;
  PlainConnection connection;
  AZMFPrinterStatus* status = nullptr;
  AZMFStatusInterpreter* interpreter = nullptr;
  ppd_file_t* ppd = nullptr;
  int readEnd = -1, writeEnd = -1;
  std::unique_ptr<AStatusNotificationCUPS> notification;
  RecordingJob job;
  std::shared_ptr<SteppedClock::State> clock = std::make_shared<SteppedClock::State>();
  std::unique_ptr<AStatusReporterImpl> reporter;
  std::size_t polls = 0;
  std::unique_ptr<std::thread> held;
  std::future<bool> heldAnswer;
};

class RecoveredRoad : public StatusRoad,
                      public ::testing::WithParamInterface<std::pair<const char*, PrinterState>> {};

TEST_P(RecoveredRoad, AReasonHoldsTheJobUntilItIsRemoved) {
  const auto [tag, state] = GetParam();
  Start("2.4");
  std::string opening = Read();
  EXPECT_NE(opening.find("STATE: + "), std::string::npos) << opening;  // the connection reason
  Poll(Answers("kIdleState"));
  EXPECT_EQ(Read().substr(0, 9), "STATE: - ");
  Poll(Answers(tag));
  EXPECT_EQ(Read(), Reason(state, '+'));
  EXPECT_FALSE(JobGoesOn());
  Poll(Answers(tag));
  EXPECT_EQ(Read(), "");
  Poll(Answers("kPrintingState"));
  EXPECT_TRUE(Released());
  EXPECT_EQ(Read(), Reason(state, '-'));
  EXPECT_TRUE(JobGoesOn());
}

INSTANTIATE_TEST_SUITE_P(States, RecoveredRoad,
                         ::testing::Values(std::make_pair("kOutOfPaperState", kOutOfPaperState),
                                           std::make_pair("kCoverOpenStatus", kCoverOpenStatus)),
                         [](const auto& info) { return std::string(info.param.first + 1); });

TEST_F(StatusRoad, OutOfPaperWithAnOldCupsVersionGoesAsText) {
  Start("1.1");
  Read();
  Poll(Answers("kIdleState"));
  EXPECT_EQ(Read(), "WARNING: recovered:  \n");
  Poll(Answers("kOutOfPaperState"));
  EXPECT_EQ(Read(), Text("INFO: recoverable", info->GetPrinterStateEvent(kOutOfPaperState)));
  EXPECT_FALSE(JobGoesOn());
  Poll(Answers("kPrintingState"));
  EXPECT_TRUE(Released());
  EXPECT_EQ(Read(), "WARNING: recovered:  \n");
}

TEST_F(StatusRoad, InkLowIsTextAndDoesNotHold) {
  Start("2.4");
  Poll(Answers("kPrintingState"));
  Read();
  Poll(Answers("kPrintingState",
               "<key>supplies-error</key><string>kCartridgeStateLowOnInk kPenColorK</string>"));
  AArray colors;
  colors.Append(CFSTR("kPenColorK"));
  PrinterStatusInfo low = info->GetMultipleCartridgeStatus(
      AOrvString("kCartridgeTypeInkSupply"), AOrvString("kCartridgeStateLowOnInk"), colors);
  EXPECT_EQ(Read(), Text("INFO", low));
  EXPECT_TRUE(JobGoesOn());
}

TEST_F(StatusRoad, FailingStatusAnswersHoldTheJobUntilTheyAnswerAgain) {
  Start("2.4");
  Poll(Answers("kPrintingState"));
  Read();
  accessor.failSessions = true;
  Poll(Answers("kPrintingState"));
  std::string lines = Read();
  EXPECT_EQ(lines.substr(0, 9), "STATE: + ") << lines;
  EXPECT_FALSE(JobGoesOn());
  accessor.failSessions = false;
  Poll(Answers("kPrintingState"));
  EXPECT_TRUE(Released());
  EXPECT_EQ(Read().substr(0, 9), "STATE: - ");
}

TEST_F(StatusRoad, ThePrinterCancellingConsumesTheJob) {
  Start("2.4");
  Poll(Answers("kPrintingState"));
  Read();
  Poll(Answers("kCancelingState"));
  EXPECT_EQ(job.consumes.load(), 1);
  EXPECT_EQ(job.aborts.load(), 0);
}

TEST_F(StatusRoad, AHardErrorAbortsAndIsTheLastLine) {
  Start("2.4");
  Poll(Answers("kPrintingState"));
  Read();
  Poll(Answers("kHardErrorState"));
  EXPECT_EQ(job.aborts.load(), 1);
  EXPECT_EQ(Read(), "");
  reporter->ReportFatalError();
  reporter.reset();
  EXPECT_EQ(Read(), Text("ERROR", info->GetPrinterStateEvent(kHardErrorState)));
}

TEST_F(StatusRoad, CancelledWhileOutOfPaperLeavesNoReason) {
  Start("2.4");
  Poll(Answers("kOutOfPaperState"));
  Read();
  EXPECT_FALSE(JobGoesOn());
  job.stopping = true;
  reporter->Stop();
  EXPECT_FALSE(Released());
  reporter.reset();
  notification.reset();
  EXPECT_EQ(Read(), Reason(kOutOfPaperState, '-'));
}

}  // namespace
}  // namespace status_test
