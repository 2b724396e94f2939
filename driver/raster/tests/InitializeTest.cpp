// The page reader's job-wide values from the job, its settings, the printer
// model and the renderer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/process/AJob.h"
#include "driver/raster/ARasterPage.h"
#include "driver/raster/IRenderer.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "tests/support/PrinterInformationDouble.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The model's answers that the reader asks for, and a record of the Dallow
// questions asked.
class Model : public PrinterInformationStub {
 public:
  bool skipDallow = false, tarnwick = false, needsDallow = true;
  mutable std::vector<std::string> asked;
  PMResolution GetInputResolutionForJob() const override { return {600, 600}; }
  PMResolution GetRGBRendererResolutionForJob() const override { return {300, 600}; }
  PMResolution GetBlackRendererResolutionForJob() const override { return {1200, 600}; }
  IRasterFormat* GetOrvDataFormatForJob() const override { return CreateRasterFormatRGB24K1(); }
  bool NeedsSkipDallow() const override {
    asked.push_back("skip");
    return skipDallow;
  }
  bool TarnwickIsActive() const override {
    asked.push_back("tarnwick");
    return tarnwick;
  }
  bool ModelNeedsDallowProcessing() const override {
    asked.push_back("needs");
    return needsDallow;
  }
  PrintQualityMode GetPrintQualityForJob() const override { return PrintQualityMode(4); }
  long GetDallowCompressionSlope(PrintQualityMode quality) const override {
    asked.push_back("slope");
    return 1000 + quality;
  }
  long GetDallowCompressionIntercept(PrintQualityMode) const override {
    asked.push_back("intercept");
    return 50000;
  }
  long GetBandHeight() const override { return 64; }
  long GetBandHeightMultiply() const override { return 8; }
  PMRect GetTopLeftMarginExtraSkip(const AOrvString&) const override { return {24, 12, 5, 6}; }
  PMRect GetOverspraySizes(const AOrvString&, int scale) const override {
    return {1.0 * scale, 2, 3, 4};
  }
};

class Renderer : public IRenderer {
 public:
  std::int32_t Retain() override { return 1; }
  std::int32_t Release() override { return 1; }
  std::int32_t GetRetainCount() const override { return 1; }
  void OpenJob() override {}
  void CloseJob() override {}
  void OpenPage() override {}
  void ClosePage() override {}
  void ProcessOneSystemBand(IRasterDataSource*) override {}
  void AbortPrinting(bool) override {}
  ADoubleSize GetMaxAllowablePrintoutSize() const override { return {}; }
  float GetExtraWidthFactorForInputBandWidth() const override { return 1; }
  std::uint32_t GetInputDataFormat() const override { return 0; }
  PMResolution GetInputResolution() const override { return {}; }
  PMResolution GetRGBResolution() const override { return {}; }
  PMResolution GetKResolution() const override { return {}; }
  com_orv_cups_tessel1_util_1_0::AJobSettingsServer* GetJobSettingsServer() const override {
    return nullptr;
  }
  std::int32_t GetCurrentPageNo() const override { return 0; }
  bool CanSkipWhiteSpaces() const override { return false; }
  std::int32_t GetUnpaddingMultiplierForInputBandWidth() const override { return 8; }
  void GetPageConstraints(AIntPoint& offset, PMRect& crop) const override {
    EXPECT_EQ(offset.h, 0);
    EXPECT_EQ(crop.right, 0);
    crop = PMRect{60, 120, 6000, 4800};  // input pixels at 600 dpi
  }
};

void Add(AJobSettings& settings, JobSetting index, const char* type,
         const ASettingValueResource& value) {
  auto setting = std::make_unique<ASetting>(AJobSettings::IndexCodeName(index), AOrvString(),
                                            AOrvString(type));
  setting->AddValidValue(value);
  setting->SetDefaultValue(value);
  setting->StoreValue(value);
  settings.AddSetting(std::move(setting));
}

std::unique_ptr<AJobSettings> Settings(bool clipByMargins) {
  auto settings = std::make_unique<AJobSettings>();
  auto* size = new APaperSize();
  size->SetPaperRect(PMRect{0, 0, 792, 612});
  size->SetPageRect(PMRect{9, 9, 783, 603});
  size->SetCodeString(AOrvString("Letter"));
  Add(*settings, kJobSettingPhysicalMediaSize, APaperSize::kTypeName, ASettingValueResource(size));
  auto* type = new APaperType();
  type->SetMarginLimitRect(PMRect{18, 18, 36, 18});
  type->SetCodeString(AOrvString("Plain"));
  Add(*settings, kJobSettingMediaType, APaperType::kTypeName, ASettingValueResource(type));
  Add(*settings, kJobSettingOversprayScale, AIntegerValue::kTypeName,
      OrvSettingValue::IntToValue(2));
  Add(*settings, kJobSettingClipContentByMargins, ABooleanValue::kTypeName,
      OrvSettingValue::BoolToValue(clipByMargins));
  return settings;
}

AJob MakeJob() {
  for (const char* name : {"LANG", "PPD", "CUPS_SERVERROOT", "TMPDIR", "CUPS_DATADIR",
                           "CUPS_SERVER", "CONTENT_TYPE", "PRINTER", "DEVICE_URI"})
    setenv(name, "x", 0);
  const char* argv[] = {"queue", "42", "user", "title", "1", ""};
  return AJob(argv, 6);
}

TEST(RasterPageInitialize, JobWideValues) {
  AJob job = MakeJob();
  Renderer renderer;
  for (bool clip : {false, true}) {
    std::unique_ptr<AJobSettings> settings = Settings(clip);
    Model model;
    CUPS::ARasterPage page;
    page.Initialize(job, AJobSettingsServer(*settings), model, renderer);
    const CUPS::ARasterPageJob& values = page.GetJob();
    EXPECT_EQ(values.jobId, 42);
    EXPECT_FALSE(page.CanSkipWhiteSpace());
    EXPECT_EQ(page.GetOutputBandWidthMultiply(), 8u);
    EXPECT_EQ(page.GetOutputBandHeightMax(), 64u);
    EXPECT_EQ(page.GetOutputBandHeightMultiply(), 8u);
    EXPECT_EQ(page.GetOutputRasterFormat()->GetRasterDataFormat(),
              IRasterFormat::kRasterDataRGB24K1);
    // Scalings: at most 1.0 per axis.
    EXPECT_DOUBLE_EQ(page.GetRGBScaling().hRes, 0.5);
    EXPECT_DOUBLE_EQ(page.GetRGBScaling().vRes, 1.0);
    EXPECT_DOUBLE_EQ(page.GetKScaling().hRes, 1.0);
    EXPECT_DOUBLE_EQ(values.paperRect.bottom, 792);
    EXPECT_DOUBLE_EQ(values.pageRect.left, 9);
    EXPECT_DOUBLE_EQ(values.extraSkip.top, 24);
    EXPECT_DOUBLE_EQ(values.extraSkip.bottom, 0);
    EXPECT_DOUBLE_EQ(values.overspraySizes.top, 2);  // the job's overspray scale
    EXPECT_EQ(values.clipContentByMargins, clip);
    if (clip) {
      // The renderer's crop, from input pixels to points.
      EXPECT_DOUBLE_EQ(values.marginLimitRect.top, 7.2);
      EXPECT_DOUBLE_EQ(values.marginLimitRect.left, 14.4);
      EXPECT_DOUBLE_EQ(values.marginLimitRect.bottom, 720);
    } else {
      EXPECT_DOUBLE_EQ(values.marginLimitRect.bottom, 36);
    }
    EXPECT_TRUE(page.ShouldPerformDallow());
    EXPECT_EQ(values.dallowSlope, 1004);
    // (1004 × 300 + 50000) ÷ 100000 = 3.5: 4 or less gives 0.
    EXPECT_EQ(page.GetDallowThreshold(), 0);
  }
}

TEST(RasterPageInitialize, DallowIsDecidedInOrder) {
  AJob job = MakeJob();
  Renderer renderer;
  std::unique_ptr<AJobSettings> settings = Settings(false);
  struct Case {
    bool skip, tarnwick, needs, perform;
    std::vector<std::string> asked;
  } cases[] = {
      {true, false, true, false, {"skip"}},
      {false, true, true, false, {"skip", "tarnwick"}},
      {false, false, false, false, {"skip", "tarnwick", "needs"}},
      {false, false, true, true, {"skip", "tarnwick", "needs", "slope", "intercept"}},
  };
  for (const Case& c : cases) {
    Model model;
    model.skipDallow = c.skip;
    model.tarnwick = c.tarnwick;
    model.needsDallow = c.needs;
    CUPS::ARasterPage page;
    page.Initialize(job, AJobSettingsServer(*settings), model, renderer);
    EXPECT_EQ(page.ShouldPerformDallow(), c.perform);
    EXPECT_EQ(model.asked, c.asked);
    if (!c.perform) {
      EXPECT_EQ(page.GetJob().dallowSlope, 0);
    }
  }
}

}  // namespace
