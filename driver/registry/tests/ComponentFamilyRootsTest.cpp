/*
 * Tests the three family roots against a mock of the printer model. A test tells the mock which
 * class name to return for a role, calls the root's Create and checks either the object and its
 * construction record or the exact text of the exception. The component classes here stand for the
 * possible outcomes: success, failure in FinalConstruct, a cancelled thread and a factory without
 * a result. They are registered at static initialisation, except for the null factory, which lives
 * in a single test.
 */
#include "driver/registry/ComponentFamilyRoots.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/registry/tests/PrinterInformationDouble.h"
#include "platform/orvutils/AThread.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AJobSettings;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using testing::Return;
using testing::Throw;

// Made-up addresses, each different. The tests pass them on and compare them, and nothing here
// reads through them, so no real objects are needed.
IPrinterStatus* const kStatus = reinterpret_cast<IPrinterStatus*>(0x10);
ACommandSender* const kSender = reinterpret_cast<ACommandSender*>(0x20);
IIOConnection* const kConnection = reinterpret_cast<IIOConnection*>(0x30);
AJobSettings* const kSettings = reinterpret_cast<AJobSettings*>(0x40);
// Create takes the bundle by reference; the tests use the result just for its address, 0x50.
ABundle const& Bundle() { return *reinterpret_cast<ABundle const*>(0x50); }

// Components that keep their construction record.
class ATestRenderer : public ACRRenderer {
 public:
  // Copies the whole record, because the original is a local of Create and is gone when the test
  // looks at it.
  void FinalConstruct(AConstructParam* param) { param_ = *param; }
  AConstructParam param_{};
};
class AFailingRenderer : public ACRRenderer {
 public:
  // The renderer root has no handler for this type, so the text "renderer failed" must reach the
  // caller.
  void FinalConstruct(AConstructParam*) { throw AOrvInternalException("renderer failed"); }
};
class ATestStatusInterpreter : public ACRStatusInterpreter {
 public:
  void FinalConstruct(AConstructParam* param) { param_ = *param; }
  AConstructParam param_{};
};
class AFailingStatusInterpreter : public ACRStatusInterpreter {
 public:
  // The same exception type as in the renderer, but this root turns it into its bad type error.
  void FinalConstruct(AConstructParam*) { throw AOrvInternalException("interpreter failed"); }
};
// Construction interrupted by a cancellation of its thread.
class ACancelledStatusInterpreter : public ACRStatusInterpreter {
 public:
  void FinalConstruct(AConstructParam*) { throw com_orv_cups_tessel1_util_1_0::AThreadCancelled(); }
};
class ATestPDLServer : public ACRPDLServer {
 public:
  void FinalConstruct(AConstructParam* param) { param_ = *param; }
  AConstructParam param_{};
};
class AFailingPDLServer : public ACRPDLServer {
 public:
  // Uses the very type that the root catches for a missing class, to show that the root cannot
  // tell a lookup inside the component from its own.
  void FinalConstruct(AConstructParam*) { throw AOrvNotFoundException("deep lookup failed"); }
};

// A status-interpreter factory that gives no object.
class ANullFactory : public ACRStatusInterpreter::AClassFactory<ATestStatusInterpreter> {
 public:
  using AClassFactory::AClassFactory;
  // A lookup that succeeds followed by a null object reaches the check behind the root's try
  // block.
  com_orv_cups_tessel1_util_1_0::CreatableProtocol* Create(void*) override { return nullptr; }
};

// Each factory enters the registry of its own root, so a renderer's name is unknown to the status
// interpreter family.
ACRRenderer::AClassFactory<ATestRenderer> sRenderer("ATestRenderer");
ACRRenderer::AClassFactory<AFailingRenderer> sFailingRenderer("AFailingRenderer");
ACRStatusInterpreter::AClassFactory<ATestStatusInterpreter> sInterpreter("ATestStatusInterpreter");
ACRStatusInterpreter::AClassFactory<AFailingStatusInterpreter> sFailingInterpreter(
    "AFailingStatusInterpreter");
ACRStatusInterpreter::AClassFactory<ACancelledStatusInterpreter> sCancelledInterpreter(
    "ACancelledStatusInterpreter");
ACRPDLServer::AClassFactory<ATestPDLServer> sPDLServer("ATestPDLServer");
ACRPDLServer::AClassFactory<AFailingPDLServer> sFailingPDLServer("AFailingPDLServer");

// Every operation of the model is in the list, in slot order.
#define ORV_COUNT_OPERATION(Result, Name, Parameters, Qualifier) +1
// The list macro expands to one +1 per operation, so the sum is taken at compile time. Whoever
// adds or removes an operation must change the number here as well, or the build stops.
static_assert(0 ORV_PRINTER_INFORMATION_OPERATIONS(ORV_COUNT_OPERATION) == 147);
#undef ORV_COUNT_OPERATION

// Compares the role by its text. With the empty description gMock derives the wording of its
// messages from the matcher's name.
MATCHER_P(IsRole, role, "") { return arg == role; }

class FamilyRootsTest : public testing::Test {
 protected:
  // Sets the answer for one role. WillRepeatedly also accepts no call at all, so this does not
  // prove that the model was asked. A later call for the same role takes precedence, since gMock
  // tries the newest expectation first.
  void Registers(char const* role, char const* className) {
    EXPECT_CALL(model_, GetRegisteredClass(IsRole(role)))
        .WillRepeatedly(Return(AOrvString(className)));
  }
  // Strict, so a root that asks for another role or calls another operation of the model fails the
  // test.
  testing::StrictMock<MockPrinterInformation> model_;
};

TEST_F(FamilyRootsTest, CreatesTheClassTheModelRegisters) {
  Registers("ARenderer", "ATestRenderer");
  IRenderer* renderer =
      ACRRenderer::Create(kSettings, kSender, &model_, kStatus, kConnection, Bundle());
  // The cast checks the concrete class, which the returned interface pointer alone does not show.
  auto* made = dynamic_cast<ATestRenderer*>(renderer);
  ASSERT_NE(made, nullptr);
  // The one reference belongs to the caller; the Release at the end of this part gives it up.
  EXPECT_EQ(renderer->GetRetainCount(), 1);
  EXPECT_EQ(made->param_.jobSettings, kSettings);
  EXPECT_EQ(made->param_.commandSender, kSender);
  EXPECT_EQ(made->param_.printerInformation, &model_);
  EXPECT_EQ(made->param_.printerStatus, kStatus);
  EXPECT_EQ(made->param_.ioConnection, kConnection);
  // The reference was stored as a pointer, so it must be the address of the caller's bundle and
  // not of a copy.
  EXPECT_EQ(made->param_.driverBundle, &Bundle());
  renderer->Release();

  Registers("AStatusInterpreter", "ATestStatusInterpreter");
  IStatusInterpreter* interpreter = ACRStatusInterpreter::Create(kStatus, &model_);
  auto* madeInterpreter = dynamic_cast<ATestStatusInterpreter*>(interpreter);
  ASSERT_NE(madeInterpreter, nullptr);
  EXPECT_EQ(madeInterpreter->param_.printerStatus, kStatus);
  EXPECT_EQ(madeInterpreter->param_.printerInformation, &model_);
  interpreter->Release();

  Registers("APDLServer", "ATestPDLServer");
  IPDLServer* server = ACRPDLServer::Create(&model_, kSettings);
  auto* madeServer = dynamic_cast<ATestPDLServer*>(server);
  ASSERT_NE(madeServer, nullptr);
  EXPECT_EQ(madeServer->param_.printerInformation, &model_);
  EXPECT_EQ(madeServer->param_.jobSettings, kSettings);
  server->Release();
}

// One failing call: the role selects the root, className is the model's answer, and message is the
// complete text expected from what().
struct FailureCase {
  char const* role;
  char const* className;
  char const* message;
};

class FamilyRootsFailureTest : public FamilyRootsTest,
                               public testing::WithParamInterface<FailureCase> {
 protected:
  // Calls the root that belongs to the role; a role other than the first two goes to the command
  // provider. Release is reached when no exception comes, so that a wrongly successful call does
  // not leak its object.
  void Create() {
    char const* role = GetParam().role;
    if (std::string(role) == "ARenderer") {
      ACRRenderer::Create(kSettings, kSender, &model_, kStatus, kConnection, Bundle())->Release();
    } else if (std::string(role) == "AStatusInterpreter") {
      ACRStatusInterpreter::Create(kStatus, &model_)->Release();
    } else {
      ACRPDLServer::Create(&model_, kSettings)->Release();
    }
  }
};

// Catches std::exception because the cases throw different types; the text alone is compared, not
// the type.
TEST_P(FamilyRootsFailureTest, ReportsTheExactMessage) {
  Registers(GetParam().role, GetParam().className);
  try {
    Create();
    FAIL() << "no exception";
  } catch (std::exception const& e) {
    EXPECT_STREQ(e.what(), GetParam().message);
  }
}

// The empty class name shows how the roots differ. The registry's empty key error is not an
// AOrvNotFoundException, so it passes through the renderer and command provider roots, while the
// status interpreter root catches it with everything else and reports a bad type.
INSTANTIATE_TEST_SUITE_P(
    Roots, FamilyRootsFailureTest,
    testing::Values(FailureCase{"ARenderer", "ATVXRenderer",
                                "ACRRenderer::Create - not registered: ATVXRenderer"},
                    FailureCase{"ARenderer", "", "Empty key passed to 'AHashKey::AHashKey()'"},
                    FailureCase{"ARenderer", "AFailingRenderer", "renderer failed"},
                    FailureCase{"APDLServer", "APCLServer",
                                "ACRPDLServer::Create - not registered: APCLServer"},
                    FailureCase{"APDLServer", "", "Empty key passed to 'AHashKey::AHashKey()'"},
                    // A lookup that fails inside the factory is reported as the class.
                    FailureCase{"APDLServer", "AFailingPDLServer",
                                "ACRPDLServer::Create - not registered: AFailingPDLServer"},
                    FailureCase{
                        "AStatusInterpreter", "AZMFStatusInterpreter",
                        "ACRStatusInterpreter::Create - not registered: AZMFStatusInterpreter"},
                    FailureCase{"AStatusInterpreter", "",
                                "Bad status interpreter type in ACRStatusInterpreter::Create"},
                    FailureCase{"AStatusInterpreter", "AFailingStatusInterpreter",
                                "Bad status interpreter type in ACRStatusInterpreter::Create"},
                    // Names of another family are not found in this one.
                    FailureCase{"AStatusInterpreter", "ATestRenderer",
                                "ACRStatusInterpreter::Create - not registered: ATestRenderer"}),
    [](testing::TestParamInfo<FailureCase> const& info) {
      // {"ARenderer", ""} first gives "ARenderer_", which becomes "ARenderer_empty". GoogleTest
      // wants unique names of letters, digits and underscores, so two cases must not share both
      // role and class name.
      std::string name = std::string(info.param.role) + "_" + info.param.className;
      return name.back() == '_' ? name + "empty" : name;
    });

TEST_F(FamilyRootsTest, NullFactoryResultAndModelFailures) {
  // A local factory: its entry is in the registry for this test and goes when the test ends.
  ANullFactory nullFactory("ANullInterpreter");
  Registers("AStatusInterpreter", "ANullInterpreter");
  try {
    ACRStatusInterpreter::Create(kStatus, &model_);
    FAIL();
  } catch (AOrvException const& e) {
    // The code proves that the exception came from the null check, since the root's other errors
    // are of other types.
    EXPECT_EQ(e.GetCode(), -108);
    EXPECT_STREQ(e.what(), "CRCreateInstance returned NULL in ACRStatusInterpreter::Create");
  }

  // A cancellation is not turned into a bad type: it reaches the thread's
  // top frame.
  Registers("AStatusInterpreter", "ACancelledStatusInterpreter");
  // The newest expectation for the role now answers, so the null factory is no longer used.
  EXPECT_THROW(ACRStatusInterpreter::Create(kStatus, &model_),
               com_orv_cups_tessel1_util_1_0::AThreadCancelled);

  // An exception of the model passes unchanged, in every root.
  EXPECT_CALL(model_, GetRegisteredClass(testing::_))
      .WillRepeatedly(Throw(AOrvNotFoundException("no such node")));
  // Each lambda has a type of its own; std::function lets them share one array.
  std::function<void()> const creates[] = {
      [&] { ACRRenderer::Create(kSettings, kSender, &model_, kStatus, kConnection, Bundle()); },
      [&] { ACRStatusInterpreter::Create(kStatus, &model_); },
      [&] { ACRPDLServer::Create(&model_, kSettings); },
  };
  for (auto const& create : creates) {
    try {
      create();
      ADD_FAILURE();
    } catch (AOrvNotFoundException const& e) {
      // This is the type that the roots reword as "not registered". The text stays as it was
      // because the model is asked before their try blocks.
      EXPECT_STREQ(e.what(), "no such node");
    }
  }
}

}  // namespace
