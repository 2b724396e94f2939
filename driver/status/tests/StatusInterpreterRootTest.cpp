/*
 * Checks how ACRStatusInterpreter::Create turns the class name a model registers into an
 * interpreter, and what the caller sees when that fails. Small interpreter classes that succeed,
 * throw or are cancelled are registered under names by static factory objects, which exist before
 * the tests run. Each test has a mock model answer with one of those names, calls Create and looks
 * at the object or the exception. A created interpreter belongs to the caller, who must release
 * it.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/status/IStatusInterpreter.h"
#include "tests/support/PrinterInformationDouble.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AThreadCancelled;

// A made-up address that is only compared, never dereferenced; it shows that Create hands the
// pointer on unchanged.
IPrinterStatus* const kStatus = reinterpret_cast<IPrinterStatus*>(0x10);

// An interpreter that keeps its construction record.
class ATestStatusInterpreter : public ACRStatusInterpreter {
 public:
  // Copies the record, since the test reads it after Create has returned.
  void FinalConstruct(AConstructParam* param) { fParam = *param; }
  AConstructParam fParam{};
};
class AFailingStatusInterpreter : public ACRStatusInterpreter {
 public:
  void FinalConstruct(AConstructParam*) { throw AOrvInternalException("interpreter failed"); }
};
// Construction interrupted by a cancellation of its thread.
class ACancelledStatusInterpreter : public ACRStatusInterpreter {
 public:
  void FinalConstruct(AConstructParam*) { throw AThreadCancelled(); }
};
// A factory that gives no object.
class ANullFactory : public ACRStatusInterpreter::AClassFactory<ATestStatusInterpreter> {
 public:
  using AClassFactory::AClassFactory;
  // Stands for a factory that reports failure by a null result rather than an exception, which
  // Create has to check separately.
  com_orv_cups_tessel1_util_1_0::CreatableProtocol* Create(void*) override { return nullptr; }
};
ACRStatusInterpreter::AClassFactory<ATestStatusInterpreter> sInterpreter("ATestStatusInterpreter");
ACRStatusInterpreter::AClassFactory<AFailingStatusInterpreter> sFailingInterpreter(
    "AFailingStatusInterpreter");
ACRStatusInterpreter::AClassFactory<ACancelledStatusInterpreter> sCancelledInterpreter(
    "ACancelledStatusInterpreter");
// The registered name differs from the class name; models must use "ANullInterpreter".
ANullFactory sNullFactory("ANullInterpreter");

TEST(StatusInterpreterRootTest, CreatesTheClassTheModelRegistersWithItsRecord) {
  testing::StrictMock<MockPrinterInformation> model;
  model.Registers("AStatusInterpreter", "ATestStatusInterpreter");
  IStatusInterpreter* interpreter = ACRStatusInterpreter::Create(kStatus, &model);
  auto* made = dynamic_cast<ATestStatusInterpreter*>(interpreter);
  ASSERT_NE(made, nullptr);
  // The count starts at 1, so the single Release below balances Create.
  EXPECT_EQ(interpreter->GetRetainCount(), 1);
  EXPECT_EQ(made->fParam.printerStatus, kStatus);
  EXPECT_EQ(made->fParam.printerInformation, &model);
  interpreter->Release();
}

// An exception from the interpreter's own construction loses its text: "interpreter failed" comes
// out as the general bad-type message. An unregistered name is the case whose message includes the
// name.
TEST(StatusInterpreterRootTest, ReportsEachFailureWithItsMessage) {
  struct Case {
    const char* className;
    const char* message;
  } const cases[] = {
      {"AZMFStatusInterpreter",
       "ACRStatusInterpreter::Create - not registered: AZMFStatusInterpreter"},
      {"", "Bad status interpreter type in ACRStatusInterpreter::Create"},
      {"AFailingStatusInterpreter", "Bad status interpreter type in ACRStatusInterpreter::Create"},
      {"ANullInterpreter", "CRCreateInstance returned NULL in ACRStatusInterpreter::Create"},
  };
  for (const Case& c : cases) {
    testing::StrictMock<MockPrinterInformation> model;
    model.Registers("AStatusInterpreter", c.className);
    // Should Create succeed against expectation, Release frees the object and the missing message
    // fails the check.
    EXPECT_EQ(MessageOf([&] { ACRStatusInterpreter::Create(kStatus, &model)->Release(); }),
              c.message)
        << c.className;
  }

  testing::StrictMock<MockPrinterInformation> model;
  model.Registers("AStatusInterpreter", "ANullInterpreter");
  try {
    ACRStatusInterpreter::Create(kStatus, &model);
    ADD_FAILURE();
  } catch (const AOrvException& e) {
    // The null result also carries a code, which callers can test without comparing text.
    EXPECT_EQ(e.GetCode(), -108);
  }
}

TEST(StatusInterpreterRootTest, PassesCancellationAndModelErrorsOn) {
  // A cancellation is not turned into a bad type: it reaches the thread's
  // top frame.
  testing::StrictMock<MockPrinterInformation> cancelled;
  cancelled.Registers("AStatusInterpreter", "ACancelledStatusInterpreter");
  EXPECT_THROW(ACRStatusInterpreter::Create(kStatus, &cancelled), AThreadCancelled);

  testing::StrictMock<MockPrinterInformation> failing;
  EXPECT_CALL(failing, GetRegisteredClass(testing::_))
      .WillOnce(testing::Throw(AOrvNotFoundException("no such node")));
  // An error raised while the model is asked for the class name keeps its own text, unlike one
  // raised during construction.
  EXPECT_EQ(MessageOf([&] { ACRStatusInterpreter::Create(kStatus, &failing); }), "no such node");
  EXPECT_THROW(ACRStatusInterpreter::Create(kStatus, nullptr), AOrvBadParameterException);
}

}  // namespace
