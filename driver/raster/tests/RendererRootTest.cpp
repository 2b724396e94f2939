/*
 * Checks how ACRRenderer::Create turns the class name a printer model gives into a renderer
 * object, and which error reaches the caller when that does not work. Small renderer classes enter
 * the family's registry through static factories, and a mocked model answers with one of their
 * names. One test reads back the construction record the new object received. The other feeds in
 * names and models that must fail and compares the exception text.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/raster/IRenderer.h"
#include "tests/support/PrinterInformationDouble.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AJobSettings;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvInternalException;
using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;

// Placeholder addresses that the tests only compare. Each value differs, so two arguments swapped
// on the way into the record would fail an expectation.
IPrinterStatus* const kStatus = reinterpret_cast<IPrinterStatus*>(0x10);
ACommandSender* const kSender = reinterpret_cast<ACommandSender*>(0x20);
IIOConnection* const kConnection = reinterpret_cast<IIOConnection*>(0x30);
AJobSettings* const kSettings = reinterpret_cast<AJobSettings*>(0x40);
const ABundle& Bundle() { return *reinterpret_cast<const ABundle*>(0x50); }

// Answers of the page reader's questions that these tests never ask.
class ARootTestRenderer : public ACRRenderer {
 public:
  void OpenJob() override {}
  void CloseJob() override {}
  void OpenPage() override {}
  void ClosePage() override {}
  void ProcessOneSystemBand(IRasterDataSource*) override {}
  void AbortPrinting(bool) override {}
  bool CanSkipWhiteSpaces() const override { return true; }
  std::int32_t GetUnpaddingMultiplierForInputBandWidth() const override { return 1; }
  ADoubleSize GetMaxAllowablePrintoutSize() const override { return {}; }
  float GetExtraWidthFactorForInputBandWidth() const override { return 1; }
  void GetPageConstraints(AIntPoint&, PMRect&) const override {}
  std::uint32_t GetInputDataFormat() const override { return 0; }
  PMResolution GetInputResolution() const override { return {}; }
  PMResolution GetRGBResolution() const override { return {}; }
  PMResolution GetKResolution() const override { return {}; }
  com_orv_cups_tessel1_util_1_0::AJobSettingsServer* GetJobSettingsServer() const override {
    return nullptr;
  }
  std::int32_t GetCurrentPageNo() const override { return 0; }
};

// A renderer that keeps its construction record.
class ATestRenderer : public ARootTestRenderer {
 public:
  // CreateObject calls this on the concrete type, so it needs no virtual declaration. The record
  // is copied by value so that the test can read it after Create has returned.
  void FinalConstruct(AConstructParam* param) { fParam = *param; }
  AConstructParam fParam{};
};
class AFailingRenderer : public ARootTestRenderer {
 public:
  // By now the object exists with a count of 1, so CreateObject releases it before passing the
  // exception on.
  void FinalConstruct(AConstructParam*) { throw AOrvInternalException("renderer failed"); }
};
// A renderer whose model lacks a part it needs.
class AIncompleteRenderer : public ARootTestRenderer {
 public:
  // Same exception type as a failed registry lookup, but its own text must arrive, not the "not
  // registered" message.
  void FinalConstruct(AConstructParam*) { throw AOrvNotFoundException("no pen table"); }
};
// The factory keeps the key pointer without copying it, which a string literal allows.
ACRRenderer::AClassFactory<ATestRenderer> sRenderer("ATestRenderer");
ACRRenderer::AClassFactory<AIncompleteRenderer> sIncompleteRenderer("AIncompleteRenderer");
ACRRenderer::AClassFactory<AFailingRenderer> sFailingRenderer("AFailingRenderer");

IRenderer* Create(IPrinterInformation* model) {
  return ACRRenderer::Create(kSettings, kSender, model, kStatus, kConnection, Bundle());
}

TEST(RendererRootTest, CreatesTheClassTheModelRegistersWithItsRecord) {
  testing::StrictMock<MockPrinterInformation> model;
  model.Registers("ARenderer", "ATestRenderer");
  IRenderer* renderer = Create(&model);
  // The object's real type is AObjectClass, derived from ATestRenderer, so the cast succeeds only
  // if the right factory ran.
  auto* made = dynamic_cast<ATestRenderer*>(renderer);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(renderer->GetRetainCount(), 1);
  EXPECT_EQ(made->fParam.jobSettings, kSettings);
  EXPECT_EQ(made->fParam.commandSender, kSender);
  EXPECT_EQ(made->fParam.printerInformation, &model);
  EXPECT_EQ(made->fParam.printerStatus, kStatus);
  EXPECT_EQ(made->fParam.ioConnection, kConnection);
  EXPECT_EQ(made->fParam.driverBundle, &Bundle());
  // Drops the count from 1 to 0 and deletes the object, so made must not be read afterwards.
  renderer->Release();
}

TEST(RendererRootTest, ReportsEachFailureWithItsMessage) {
  struct Case {
    const char* className;
    const char* message;
  } const cases[] = {
      {"ATVXRenderer", "ACRRenderer::Create - not registered: ATVXRenderer"},
      {"", "Empty key passed to 'AHashKey::AHashKey()'"},
      {"AFailingRenderer", "renderer failed"},
      {"AIncompleteRenderer", "no pen table"},
  };
  for (const Case& c : cases) {
    testing::StrictMock<MockPrinterInformation> model;
    model.Registers("ARenderer", c.className);
    // Release runs only if Create unexpectedly returns, which keeps that object from leaking.
    EXPECT_EQ(MessageOf([&] { Create(&model)->Release(); }), c.message) << c.className;
  }

  testing::StrictMock<MockPrinterInformation> failing;
  // Here the model itself throws, before any class name is known, and its text must come through
  // unchanged.
  EXPECT_CALL(failing, GetRegisteredClass(testing::_))
      .WillOnce(testing::Throw(AOrvNotFoundException("no such node")));
  EXPECT_EQ(MessageOf([&] { Create(&failing); }), "no such node");
  EXPECT_THROW(Create(nullptr), AOrvBadParameterException);
}

}  // namespace
