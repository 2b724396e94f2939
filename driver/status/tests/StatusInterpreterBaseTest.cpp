// The interpreter base: the internal error over the device status, the poll
// interval, UpdateStatus's communication error and the canceling filter
// over the driver defaults.

#include <gtest/gtest.h>

#include "driver/process/ADefaults.h"
#include "driver/status/AStatusInterpreterBase.h"
#include "driver/status/tests/StatusTestSupport.h"
#include "platform/orvutils/AutoResource.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/PrinterInformationDouble.h"

namespace status_test {
namespace {

// A model with a settable interval, cancel time-out and name; each state's
// record carries the state in its status error and the event type the test
// gives it.
class TestModel : public PrinterInformationStub {
 public:
  long GetStatusIntervalCount() const override { return count; }
  long GetStatusIntervalValue() const override { return length; }
  AOrvString GetModel() const override { return AOrvString(name.c_str()); }
  // Writes the time-out even when it answers false. With the default 30.0 it answers true; with 0
  // it answers false, which tells the interpreter that there is no time-out to apply.
  bool GetJobCancelingTimeout(double* out) const override {
    if (out != nullptr) *out = timeout;
    return timeout > 0;
  }
  // The state number goes into statusError unchanged, so the tests can compare that field with a
  // PrinterState constant. Only kOutOfPaperState gets the recoverable type here; a paper jam
  // counts as normal.
  PrinterStatusInfo GetPrinterStateEvent(PrinterState state) const override {
    PrinterStatusInfo info;
    info.statusError = static_cast<StatusError>(state);
    info.eventType = state == kOutOfPaperState ? kRecoverableEventType : kNormalEventType;
    return info;
  }
  // The error number becomes the message key, so a test can read back which internal error
  // produced the record.
  PrinterStatusInfo GetOrvInternalErrorEvent(OrvInternalError error) const override {
    PrinterStatusInfo info;
    info.statusError = kOfflineError;
    info.eventType = kRecoverableEventType;
    info.messageKeys.push_back(AOrvString(std::to_string(error).c_str()));
    return info;
  }
  long count = 0, length = 0;
  double timeout = 30.0;
  std::string name = "ModelA";
};

// Reports the state under "printer-state"; its clock is the test's.
class TestInterpreter : public AStatusInterpreterBase {
 public:
  // Reading the state as a long throws when the stored value has another type; the mistyped case
  // below depends on it.
  PrinterStatusInfo InterpretPrinterStatus() const override {
    return GetPrinterStateEvent(static_cast<PrinterState>(
        GetPrinterStatusSnapshot().GetValueForKey<long>(CFSTR("printer-state"))));
  }
  double CurrentAbsoluteTime() const override { return now; }
  // Each interpreter has its own clock starting at this value, so a second one in the same test
  // must be set relative to the first.
  double now = 1000000.0;
};

using Factory = ABasicClassFactory<TestInterpreter, KeyClassFactoryProtocol>;

using InterpreterPtr = AutoResource<TestInterpreter>;

class InterpreterBase : public ::testing::Test {
 protected:
  orv_test::AMemoryDefaults defaults;
  // State 14 is kPaperJamState, which the first test relies on.
  void SetUp() override { status.SetKeys(Plist("<key>printer-state</key><integer>14</integer>")); }
  // The record passes the address of the fixture's status, not a copy, so a test can change the
  // status after this call and the interpreter sees the change.
  InterpreterPtr Make(const TestModel& with) {
    AStatusInterpreterBase::AConstructParam param{&status, &with};
    return InterpreterPtr(Factory::CreateObject(&param));
  }
  // Stamps share one defaults key, with the model name as the inner key. This replaces the whole
  // inner dictionary, so a stamp stored earlier for another model is lost.
  void StoreStamp(const char* name, double stamp) {
    ADictionary stamps;
    stamps.SetData(AOrvString(name), stamp);
    ADefaults::Instance().fDictionary.SetData(AOrvString(kLastCanceledJobTimeStampKey), stamps);
  }
  double StoredStamp(const char* name) {
    ADictionary stamps;
    ADefaults::Instance().fDictionary.GetData(AOrvString(kLastCanceledJobTimeStampKey), stamps);
    // No test stores -1, so it cannot be mistaken for a stamp that was written.
    double stamp = -1;
    stamps.GetData(AOrvString(name), stamp);
    return stamp;
  }
  ADictionaryPrinterStatus status;
  TestModel model;
};

TEST_F(InterpreterBase, TheInternalErrorOverridesTheDevice) {
  InterpreterPtr interpreter = Make(model);
  EXPECT_EQ(interpreter->GetStatus().statusError, kPaperJamState);
  interpreter->SetOrvInternalError(kOpeningPrinterConnectionInternalError);
  PrinterStatusInfo status = interpreter->GetStatus();
  EXPECT_EQ(status.statusError, kOfflineError);
  EXPECT_EQ(Keys(status), std::vector<std::string>{"8"});
  EXPECT_TRUE(interpreter->InRecoverableErrorState());
  interpreter->SetOrvInternalError(kNoOrvInternalError);
  EXPECT_FALSE(interpreter->InRecoverableErrorState());  // a jam that is "normal" here
}

// One interpreter is asked under three statuses in turn: unsupported, state 9, which this model
// calls recoverable, and a string in place of the number.
TEST_F(InterpreterBase, WithoutStatusTheDefaultRecordAndNoRecoverableState) {
  status.supported = false;
  InterpreterPtr interpreter = Make(model);
  EXPECT_TRUE(SameRecord(interpreter->GetStatus(), PrinterStatusInfo()));
  EXPECT_FALSE(interpreter->InRecoverableErrorState());
  status.supported = true;
  status.SetKeys(Plist("<key>printer-state</key><integer>9</integer>"));
  EXPECT_TRUE(interpreter->InRecoverableErrorState());
  status.SetKeys(Plist("<key>printer-state</key><string>9</string>"));  // mistyped
  EXPECT_ANY_THROW(interpreter->GetStatus());
  // The value that makes GetStatus throw just gives false here, because this query does not let
  // the exception out.
  EXPECT_FALSE(interpreter->InRecoverableErrorState());
}

// Count and length fall back separately: a zero count becomes 10 and a zero length 200000, while a
// nonzero value is kept. So {3, 0} gives 3 and 200000, and {0, 5} gives 10 and 5.
TEST_F(InterpreterBase, PollIntervalDefaults) {
  struct {
    long count, length;
    std::uint32_t wantCount, wantLength;
  } const cases[] = {{0, 0, 10, 200000}, {3, 0, 3, 200000}, {0, 5, 10, 5}, {1, 1, 1, 1}};
  for (const auto& c : cases) {
    model.count = c.count;
    model.length = c.length;
    InterpreterPtr interpreter = Make(model);
    EXPECT_EQ(interpreter->GetStatusIntervalCount(), c.wantCount);
    EXPECT_EQ(interpreter->GetStatusIntervalValue(), c.wantLength);
  }
}

// UpdateStatus turns a failed update into an internal error instead of throwing. A later success
// clears the communication error but no other, or it would wipe out an error that the job recorded
// itself.
TEST_F(InterpreterBase, FailedUpdatesSetTheCommunicationErrorAndAnswersClearIt) {
  InterpreterPtr interpreter = Make(model);
  status.failUpdates = true;
  EXPECT_NO_THROW(interpreter->UpdateStatus());
  EXPECT_EQ(interpreter->GetOrvInternalError(), kCommunicationFailedError);
  status.failUpdates = false;
  interpreter->UpdateStatus();
  EXPECT_EQ(interpreter->GetOrvInternalError(), kNoOrvInternalError);
  // An error the job set stays through a successful update.
  interpreter->SetOrvInternalError(kOpenFailedError);
  interpreter->UpdateStatus();
  EXPECT_EQ(interpreter->GetOrvInternalError(), kOpenFailedError);
  // Other exceptions pass.
  status.onUpdate = [] { throw std::runtime_error("other"); };
  EXPECT_THROW(interpreter->UpdateStatus(), std::runtime_error);
}

TEST_F(InterpreterBase, StatesOtherThanCancelingPassUnchangedWithoutDefaults) {
  ADefaults::Instance().fLoaded = false;  // any access would fail
  InterpreterPtr interpreter = Make(model);
  for (PrinterState state : {kIdleState, kBusyState, kPaperJamState, kOutOfPaperState}) {
    EXPECT_EQ(interpreter->PreprocessPrinterStateCode(state), state);
  }
  // With 0 the model reports no time-out, so the second interpreter passes canceling through
  // without reading or writing a stamp.
  model.timeout = 0;  // no time-out: canceling is canceling
  InterpreterPtr plain = Make(model);
  EXPECT_EQ(plain->PreprocessPrinterStateCode(kCancelingState), kCancelingState);
  // The defaults must count as loaded again before they can be asked whether a stamp was written.
  ADefaults::Instance().fLoaded = true;
  EXPECT_FALSE(
      ADefaults::Instance().fDictionary.ContainsKey(AOrvString(kLastCanceledJobTimeStampKey)));
}

// The time-out is 30 s. A stamp 5 s or 25 s old is taken for an earlier job's cancel and shown as
// busy; at 31 s the state passes as canceling and the current time becomes the new stamp.
TEST_F(InterpreterBase, ARecentCancelShowsBusyUntilTheTimeOutThenCancelingForGood) {
  InterpreterPtr interpreter = Make(model);
  StoreStamp("ModelA", interpreter->now - 5);
  EXPECT_EQ(interpreter->PreprocessPrinterStateCode(kCancelingState), kBusyState);
  interpreter->now += 20;  // 25 s old
  EXPECT_EQ(interpreter->PreprocessPrinterStateCode(kCancelingState), kBusyState);
  interpreter->now += 6;  // 31 s old
  EXPECT_EQ(interpreter->PreprocessPrinterStateCode(kCancelingState), kCancelingState);
  EXPECT_EQ(StoredStamp("ModelA"), interpreter->now);
  // From now on this job's canceling states are its own, without a look at
  // the defaults.
  ADefaults::Instance().fLoaded = false;
  // The stamp just written is now 1 s old and would by itself mean busy. The interpreter must
  // therefore remember that it has already let canceling through.
  interpreter->now += 1;
  EXPECT_EQ(interpreter->PreprocessPrinterStateCode(kCancelingState), kCancelingState);
}

TEST_F(InterpreterBase, WithoutAStampTheStateIsTheJobsOwn) {
  InterpreterPtr interpreter = Make(model);
  EXPECT_EQ(interpreter->PreprocessPrinterStateCode(kCancelingState), kCancelingState);
  // Letting the state through also writes the stamp, and that is what a later job of this model
  // finds.
  EXPECT_EQ(StoredStamp("ModelA"), interpreter->now);
  interpreter->now += 1;
  EXPECT_EQ(interpreter->PreprocessPrinterStateCode(kCancelingState), kCancelingState);
  // A later job of the same model within the time-out shows busy.
  InterpreterPtr next = Make(model);
  // The stamp dates from 1000000 and this clock reads 1000003, so its age of 3 s is well within
  // 30. A new interpreter has no memory of the earlier decision and goes by the stamp.
  next->now = interpreter->now + 2;
  EXPECT_EQ(next->PreprocessPrinterStateCode(kCancelingState), kBusyState);
}

// The age here is -100 s. A plain test for less than 30 s would show busy until the clock caught
// up, so a negative age has to be ruled out separately.
TEST_F(InterpreterBase, AStampInTheFutureCountsAsOld) {
  InterpreterPtr interpreter = Make(model);
  StoreStamp("ModelA", interpreter->now + 100);
  EXPECT_EQ(interpreter->PreprocessPrinterStateCode(kCancelingState), kCancelingState);
  EXPECT_EQ(StoredStamp("ModelA"), interpreter->now);
}

// The new stamp must be merged into the stored dictionary; writing a fresh one would drop ModelB's
// 42.0.
TEST_F(InterpreterBase, WritingOneModelsStampKeepsTheOthers) {
  StoreStamp("ModelB", 42.0);
  InterpreterPtr interpreter = Make(model);
  interpreter->SetLastCanceledJobTimeStamp();
  EXPECT_EQ(StoredStamp("ModelB"), 42.0);
  EXPECT_EQ(StoredStamp("ModelA"), interpreter->now);
}

TEST_F(InterpreterBase, UnwritableDefaultsFailTheStatus) {
  ADefaults::Instance().fLoaded = false;  // no location: Load cannot start one
  InterpreterPtr interpreter = Make(model);
  status.SetKeys(Plist("<key>printer-state</key><integer>5</integer>"));
  // The failure to write a stamp leaves GetStatus as an exception with this exact text, rather
  // than being hidden behind a canceling record.
  EXPECT_EQ(MessageOf([&] { interpreter->GetStatus(); }),
            "WARNING! Unable to initialize defaults.");
}

TEST(RecordOrvInternalError, RecordsOnTheInterpreter) {
  ADictionaryPrinterStatus status;
  TestModel model;
  AStatusInterpreterBase::AConstructParam param{&status, &model};
  InterpreterPtr interpreter(Factory::CreateObject(&param));
  RecordOrvInternalError(interpreter.get(), kBadPaperTypeError);
  EXPECT_EQ(interpreter->GetOrvInternalError(), kBadPaperTypeError);
  // A null interpreter is refused with an exception, not ignored.
  EXPECT_THROW(RecordOrvInternalError(nullptr, kBadPaperTypeError), AOrvBadParameterException);
}

}  // namespace
}  // namespace status_test
