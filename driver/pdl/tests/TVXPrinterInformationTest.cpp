// The TVX printer model objects: created for the sample models, their data
// format without and with the padding component, the Tarnwick switch and MH
// compression.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "driver/pdl/TVX/ATVXPrinterInformation.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/SettingCodeNames.h"
#include "platform/orvutils/settings/SettingValues.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;

using InfoPtr = AutoResource<IPrinterInformation>;

// ORV_SOURCE_DIR must be a string literal supplied by the build, as it is joined to the path at
// compile time. The models are thus read from the source tree.
AutoResource<IAttributeMgr> SampleModels() {
  AutoResource<IAttributeMgr> mgr(AAttributeMgrFactory::Create());
  mgr->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
            false, nullptr, kPrintersDirectoryKey);
  return mgr;
}

// Job settings holding only the Tarnwick setting.
std::unique_ptr<AJobSettings> TarnwickSettings(bool active) {
  auto settings = std::make_unique<AJobSettings>();
  auto setting = std::make_unique<ASetting>(AJobSettings::IndexCodeName(kJobSettingTarnwickActive),
                                            AOrvString(), AOrvString(ABooleanValue::kTypeName));
  // The same value is entered as valid, default and stored, so the setting gives `active`
  // whichever of them a reader consults.
  const ASettingValueResource value = OrvSettingValue::BoolToValue(active);
  setting->AddValidValue(value);
  setting->SetDefaultValue(value);
  setting->StoreValue(value);
  settings->AddSetting(std::move(setting));
  return settings;
}

// Takes over the caller's reference: the pixel format is read first, then the object is released.
// Null gives 0, so a lost format shows up as a mismatch and not as a crash.
std::uint32_t PixelFormatOf(IRasterFormat* format) {
  std::uint32_t const pixelFormat = format == nullptr ? 0 : format->GetPixelFormat();
  if (format != nullptr) format->Release();
  return pixelFormat;
}

// Returns a reference that the caller must pass on or release. In the tests it goes through the
// conversions, and PixelFormatOf releases whatever comes out at the end.
IRasterFormat* Format(std::uint32_t pixelFormat) {
  return ARasterFormatFactory::Instance().CreateRasterFormatWithPixelFormat(pixelFormat);
}

TEST(TVXPrinterInformationTest, IsCreatedForTheSampleModels) {
  auto mgr = SampleModels();
  InfoPtr c620(ACRPrinterInformation::Create(AOrvString("Tessel_C620"), *mgr, nullptr));
  InfoPtr h840(ACRPrinterInformation::Create(AOrvString("Tessel_H840"), *mgr, nullptr));
  EXPECT_NE(dynamic_cast<ATVXPrinterInformation*>(c620.get()), nullptr);
  // The Tarnwick class must be chosen for the H840 only; the C620 gets an object that is not of
  // that class.
  EXPECT_EQ(dynamic_cast<ATVXTarnwickPrinterInformation*>(c620.get()), nullptr);
  EXPECT_NE(dynamic_cast<ATVXTarnwickPrinterInformation*>(h840.get()), nullptr);
  // Everything else is the base's: the model's own answers.
  EXPECT_EQ(std::string(c620->GetModel().GetCString()), "Tessel_C620");
  EXPECT_TRUE(c620->ModelNeedsMHCompression());
  EXPECT_TRUE(h840->ModelNeedsMHCompression());
  // A named local, because the parameter block keeps its address until the object has been
  // created.
  const AOrvString name("Tessel_C620");
  // Goes through the factory of the base class with the same model name and manager. This object
  // answers false to the compression question, so the true above comes from the TVX classes and
  // not from the model data.
  ACRPrinterInformation::AConstructParam param{&name, mgr.get(), nullptr};
  InfoPtr plain(
      ABasicClassFactory<APrinterInformation, KeyClassFactoryProtocol>::CreateObject(&param));
  EXPECT_FALSE(plain->ModelNeedsMHCompression());
}

TEST(TVXPrinterInformationTest, DataFormatLosesAndRegainsThePadding) {
  // RGBX32, for example, first becomes RGB24, and becomes RGBX32 again with Tarnwick active. RGB24
  // also ends as RGBX32 then, although it had no padding to begin with. Gray8 has no padding
  // component and stays as it is throughout.
  struct Case {
    std::uint32_t base;
    std::uint32_t tvx;
    std::uint32_t tarnwick;  // with Tarnwick active
  } const cases[] = {
      {kPixelFormatRGBX32, kPixelFormatRGB24, kPixelFormatRGBX32},
      {kPixelFormatRGB24, kPixelFormatRGB24, kPixelFormatRGBX32},
      {kPixelFormatGray8, kPixelFormatGray8, kPixelFormatGray8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelFormatOf(ATVXPrinterInformation::WithoutPadding(Format(c.base))), c.tvx)
        << c.base;
    EXPECT_EQ(PixelFormatOf(ATVXTarnwickPrinterInformation::ForTarnwick(
                  ATVXPrinterInformation::WithoutPadding(Format(c.base)), true)),
              c.tarnwick)
        << c.base;
    // With the flag off the second step must change nothing, so the result equals that of the
    // first.
    EXPECT_EQ(PixelFormatOf(ATVXTarnwickPrinterInformation::ForTarnwick(
                  ATVXPrinterInformation::WithoutPadding(Format(c.base)), false)),
              c.tvx)
        << c.base;
  }
  // Both conversions accept null and hand it back, so a missing format can pass through the chain.
  EXPECT_EQ(ATVXPrinterInformation::WithoutPadding(nullptr), nullptr);
  EXPECT_EQ(ATVXTarnwickPrinterInformation::ForTarnwick(nullptr, true), nullptr);
}

// A Tarnwick model whose job settings cannot be read.
class BrokenTarnwick : public ATVXTarnwickPrinterInformation {
 public:
  // As the object lives on the stack, Retain and Release do no counting and never delete it.
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  // Throws on each call, standing for job settings that are not ready.
  const AJobSettingsServer* GetJSServer() const override {
    throw AOrvNotReadyException("no job settings");
  }
};

TEST(TVXPrinterInformationTest, TarnwickNeedsTheJobFlagAndTheTwoWayLink) {
  auto mgr = SampleModels();
  // Of the four combinations, only flag and link together may activate Tarnwick on the H840. The
  // C620 must stay inactive in all four, even with the same settings.
  for (bool flag : {false, true}) {
    for (bool link : {false, true}) {
      // Passed on as a raw pointer, so it is declared before the model objects and outlives them
      // in each round.
      auto settings = TarnwickSettings(flag);
      InfoPtr h840(ACRPrinterInformation::Create(AOrvString("Tessel_H840"), *mgr, settings.get()));
      h840->SetBiDirectionalConnectionEnabled(link);
      EXPECT_EQ(h840->TarnwickIsActive(), flag && link) << flag << link;
      InfoPtr c620(ACRPrinterInformation::Create(AOrvString("Tessel_C620"), *mgr, settings.get()));
      c620->SetBiDirectionalConnectionEnabled(link);
      EXPECT_FALSE(c620->TarnwickIsActive()) << flag << link;
    }
  }
  InfoPtr none(ACRPrinterInformation::Create(AOrvString("Tessel_H840"), *mgr, nullptr));
  // The link is on here and for the broken object below, so the false answer must come from the
  // job settings, not from a missing link.
  none->SetBiDirectionalConnectionEnabled(true);
  EXPECT_FALSE(none->TarnwickIsActive());
  BrokenTarnwick broken;
  broken.SetBiDirectionalConnectionEnabled(true);
  // The exception from GetJSServer must not reach the caller: unreadable settings count as
  // Tarnwick being off.
  EXPECT_FALSE(broken.TarnwickIsActive());
}

}  // namespace
