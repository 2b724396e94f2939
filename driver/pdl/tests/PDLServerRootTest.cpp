/*
 * Checks how a command provider is created from a class name. The model answers the name
 * registered for "APDLServer", the matching static factory builds that class, and the new object
 * receives the model and the settings in its construction record. The caller gets one reference
 * and has to release it. The failure cases cover names that can't be resolved, a lookup that fails
 * during construction, a model that fails itself, and a null model.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/pdl/IPDLServer.h"
#include "tests/support/PrinterInformationDouble.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AJobSettings;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;

// Only the address is compared and nothing reads through it, so no real settings object is needed.
AJobSettings* const kSettings = reinterpret_cast<AJobSettings*>(0x40);

// A command provider that keeps its construction record.
class ATestPDLServer : public ACRPDLServer {
 public:
  // Keeps a copy of the record, so the test can inspect it after creation has finished.
  void FinalConstruct(AConstructParam* param) { fParam = *param; }
  void SetPDLParameters(const com_orv_cups_tessel1_util_1_0::ADictionary&) override {}
  com_orv_cups_tessel1_util_1_0::ABuffer GetPDL(
      const com_orv_cups_tessel1_util_1_0::AOrvString&) override {
    return {};
  }
  AConstructParam fParam{};
};
class AFailingPDLServer : public ATestPDLServer {
 public:
  void FinalConstruct(AConstructParam*) { throw AOrvNotFoundException("deep lookup failed"); }
};
// The factories are static objects, so both names are registered before the tests run. The strings
// must match what the model answers.
ACRPDLServer::AClassFactory<ATestPDLServer> sPDLServer("ATestPDLServer");
ACRPDLServer::AClassFactory<AFailingPDLServer> sFailingPDLServer("AFailingPDLServer");

TEST(PDLServerRootTest, CreatesTheClassTheModelRegistersWithItsRecord) {
  testing::StrictMock<MockPrinterInformation> model;
  model.Registers("APDLServer", "ATestPDLServer");
  IPDLServer* server = ACRPDLServer::Create(&model, kSettings);
  auto* made = dynamic_cast<ATestPDLServer*>(server);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(server->GetRetainCount(), 1);
  EXPECT_EQ(made->fParam.printerInformation, &model);
  EXPECT_EQ(made->fParam.jobSettings, kSettings);
  server->Release();
}

TEST(PDLServerRootTest, ReportsEachFailureWithItsMessage) {
  struct Case {
    const char* className;
    const char* message;
  } const cases[] = {
      {"APCLServer", "ACRPDLServer::Create - not registered: APCLServer"},
      {"", "Empty key passed to 'AHashKey::AHashKey()'"},
      // A lookup that fails inside the factory is reported as the class.
      {"AFailingPDLServer", "ACRPDLServer::Create - not registered: AFailingPDLServer"},
  };
  for (const Case& c : cases) {
    testing::StrictMock<MockPrinterInformation> model;
    model.Registers("APDLServer", c.className);
    // The release keeps a case that unexpectedly succeeds from leaking its server.
    EXPECT_EQ(MessageOf([&] { ACRPDLServer::Create(&model, kSettings)->Release(); }), c.message)
        << c.className;
  }

  testing::StrictMock<MockPrinterInformation> failing;
  EXPECT_CALL(failing, GetRegisteredClass(testing::_))
      .WillOnce(testing::Throw(AOrvNotFoundException("no such node")));
  // A not-found error from the model passes through unchanged, unlike one thrown inside the
  // factory, which is replaced by the "not registered" message.
  EXPECT_EQ(MessageOf([&] { ACRPDLServer::Create(&failing, kSettings); }), "no such node");
  EXPECT_THROW(ACRPDLServer::Create(nullptr, kSettings), AOrvBadParameterException);
}

}  // namespace
