// The job-settings server: each question against the fixture's settings,
// the answers of a model without the optional settings, and the copy a
// server keeps.

#include "SettingsTestSupport.h"

#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettingsParser.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "platform/orvutils/settings/SettingsCF.h"
#include "platform/orvutils/settings/SettingsContainers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace settings_test;
namespace cf = com_orv_cups_tessel1_util_1_0::settings_cf;

namespace {

// Overlays option texts on a fresh copy of the fixture's settings. The texts go in as strings of a
// CFDictionary and are read through a PPD container, so the settings themselves turn each text
// into a value. The caller owns the result, and the dictionary and container are gone by then.
std::unique_ptr<AJobSettings> WithOptions(
    std::initializer_list<std::pair<const char*, const char*>> options) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  CF_auto_ptr<CFMutableDictionaryRef> dict(cf::CreateDictionary());
  for (auto [key, text] : options) cf::SetString(dict.get(), key, AOrvString(text));
  // The container is declared after the dictionary and so is destroyed before it; keep that order,
  // since it was built on the dictionary's pointer.
  AutoResource<ISettingsContainer> container(APPDDictionarySettingsContainer::Create(dict.get()));
  settings->ReadFromContainer(*container, false);
  return settings;
}

TEST(JobSettingsServer, AnswersFromTheJobsSettings) {
  // Texts go in and codes come out: "best" answers 8 to both quality questions, "Grayscale" 2,
  // "OrvDuplexOnTop" duplex 1 with tumble mode 3, "automatic" 4 and "plus" 2. The logical and
  // physical sizes differ on purpose. No selected size is given, so that question must answer the
  // logical A4 and not A4_Borderless.
  std::unique_ptr<AJobSettings> settings = WithOptions({{"PageSize", "A4"},
                                                        {"OrvPhysicalMediaSize", "A4_Borderless"},
                                                        {"MediaType", "PhotoGlossy"},
                                                        {"OrvPaperSource", "Tray1"},
                                                        {"OutputMode", "best"},
                                                        {"OrvColorMode", "Grayscale"},
                                                        {"OrvPenConfiguration", "BlackOnly"},
                                                        {"OrvDuplex", "OrvDuplexOnTop"},
                                                        {"OrvDigitalFlash", "automatic"},
                                                        {"OrvSaturation", "plus"},
                                                        {"OrvMirrorPrinting", "True"},
                                                        {"OrvJobTitle", "Minutes"}});
  const AJobSettingsServer server(*settings);
  // Each answer is rendered as text, so names, numbers and flags fit one table; std::to_string
  // turns a bool into "1" or "0". The lambdas hold the server by reference and must run while it
  // is in scope.
  const struct {
    const char* question;
    std::function<std::string()> answer;
    const char* expected;
  } cases[] = {
      {"GetLogicalMediaSizeCodeName", [&] { return Str(server.GetLogicalMediaSizeCodeName()); },
       "A4"},
      {"GetPhysicalMediaSizeCodeName", [&] { return Str(server.GetPhysicalMediaSizeCodeName()); },
       "A4_Borderless"},
      {"GetSelectedMediaSizeCodeName (falls back)",
       [&] { return Str(server.GetSelectedMediaSizeCodeName()); }, "A4"},
      {"IsPhysicalMediaSizeBorderless",
       [&] { return std::to_string(server.IsPhysicalMediaSizeBorderless()); }, "1"},
      {"IsPhysicalMediaSizeCustom",
       [&] { return std::to_string(server.IsPhysicalMediaSizeCustom()); }, "0"},
      {"IsPhysicalMediaSizeBanner",
       [&] { return std::to_string(server.IsPhysicalMediaSizeBanner()); }, "0"},
      {"GetMediaTypeCodeName", [&] { return Str(server.GetMediaTypeCodeName()); }, "PhotoGlossy"},
      {"GetPaperSourceCodeName", [&] { return Str(server.GetPaperSourceCodeName()); }, "Tray1"},
      {"GetPrintQuality", [&] { return std::to_string(server.GetPrintQuality()); }, "8"},
      {"GetAdjustedPrintQuality", [&] { return std::to_string(server.GetAdjustedPrintQuality()); },
       "8"},
      {"GetColorMode", [&] { return std::to_string(server.GetColorMode()); }, "2"},
      {"IsColorModeGray", [&] { return std::to_string(server.IsColorModeGray()); }, "1"},
      {"IsColorModeColor", [&] { return std::to_string(server.IsColorModeColor()); }, "0"},
      {"GetPenConfig", [&] { return std::to_string(server.GetPenConfig()); }, "1"},
      {"GetPenConfigCodeName", [&] { return Str(server.GetPenConfigCodeName()); }, "BlackOnly"},
      {"GetColorSyncProfileID", [&] { return std::to_string(server.GetColorSyncProfileID()); },
       "7"},
      {"GetCUPSColorSyncProfileQualifier",
       [&] { return Str(server.GetCUPSColorSyncProfileQualifier()); }, "7"},
      {"GetTumbleMode", [&] { return std::to_string(server.GetTumbleMode()); }, "3"},
      {"GetDuplex", [&] { return std::to_string(server.GetDuplex()); }, "1"},
      {"GetDigitalFlash", [&] { return std::to_string(server.GetDigitalFlash()); }, "4"},
      {"GetSaturationLevel", [&] { return std::to_string(server.GetSaturationLevel()); }, "2"},
      {"GetDefaultSaturationLevel",
       [&] { return std::to_string(server.GetDefaultSaturationLevel()); }, "0"},
      {"GetOversprayScale", [&] { return std::to_string(server.GetOversprayScale()); }, "2"},
      {"IsMirrorFlipSupport", [&] { return std::to_string(server.IsMirrorFlipSupport()); }, "1"},
      {"GetMirrorFlip", [&] { return std::to_string(server.GetMirrorFlip()); }, "1"},
      {"GetJobTitle", [&] { return Str(server.GetJobTitle()); }, "Minutes"},
      // Settings the fixture does not have: the feature is off.
      {"IsQuietModeSupport", [&] { return std::to_string(server.IsQuietModeSupport()); }, "0"},
      {"GetPrintToDisk", [&] { return std::to_string(server.GetPrintToDisk()); }, "0"},
      {"GetDumpRawImage", [&] { return std::to_string(server.GetDumpRawImage()); }, "0"},
      {"GetBrightnessLevel", [&] { return std::to_string(server.GetBrightnessLevel()); }, "0"},
      {"IsTarnwickActive", [&] { return std::to_string(server.IsTarnwickActive()); }, "0"},
      {"GetManualBorderless", [&] { return std::to_string(server.GetManualBorderless()); }, "0"},
  };
  // The answer is a std::string, so this compares characters and not the pointer in expected.
  // EXPECT lets the remaining rows run after a mismatch, and the label tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.answer()) << c.question;

  // Without a resolution the rectangle is in points, 72 to the inch. The borderless A4 page
  // reaches the full sheet height of 841.89.
  const PMRect page = server.GetPhysicalMediaSizePageRect();
  EXPECT_NEAR(841.89, page.bottom, 1e-9);
  // At 600 dpi the same sheet is measured in dots: 595.275 points wide * 600 / 72 = 4960.625. The
  // fraction is kept, so the answer is not rounded to whole dots.
  const PMRect paper600 = server.GetPhysicalMediaSizePaperRect(PMResolution{600, 600});
  EXPECT_NEAR(4960.625, paper600.right, 1e-6);
  // The bottom margin limit follows the job: 0 with the options above, 18 for the fixture as it
  // was loaded.
  EXPECT_DOUBLE_EQ(0, server.GetMediaTypeMarginLimitRect().bottom);
  // Both the settings and the server are temporaries here; they live until the end of the full
  // expression, long enough for the answer to be read.
  EXPECT_DOUBLE_EQ(18, AJobSettingsServer(*FixtureSettings()).GetMediaTypeMarginLimitRect().bottom);
  // (595.275 + 59.5275) / 595.275 = 1.1 across; along is smaller.
  EXPECT_NEAR(1.1, server.GetManualBorderlessResolutionAdjustment(59.5275, 10), 1e-12);
}

// Covers three ways a setting can be unavailable: switched off by another setting, present without
// a value, and absent from the model. The first two answer off, while the third throws for a
// required setting and gives a default for an optional one.
TEST(JobSettingsServer, DisabledSettingsAnswerOffAndRequiredOnesMustExist) {
  std::unique_ptr<AJobSettings> settings =
      WithOptions({{"OrvDuplex", "OrvDuplexOnSide"}, {"OrvAutoDuplexer", "False"}});
  // OrvDuplexOnSide is still chosen, but OrvAutoDuplexer is "False", so duplex answers false and
  // the tumble mode 0 instead of a side.
  EXPECT_FALSE(AJobSettingsServer(*settings).GetDuplex());
  EXPECT_EQ(0, AJobSettingsServer(*settings).GetTumbleMode());

  // Optional settings without a value answer off as well.
  std::unique_ptr<AJobSettings> empty = FixtureSettings();
  // Storing an empty value resource leaves the setting in place with nothing in it. That is a
  // different case from the bare model below, which never had most of these settings.
  for (JobSetting index :
       {kJobSettingColorSyncProfile, kJobSettingDigitalFlash, kJobSettingMirrorPrinting})
    empty->SettingFromIndex(index)->StoreValue(ASettingValueResource());
  const AJobSettingsServer unset(*empty);
  EXPECT_EQ(0, unset.GetColorSyncProfileID());
  // The qualifier is empty and not "0" when there is no profile, although a profile numbered 7
  // gives the text "7" in the test above.
  EXPECT_EQ("", Str(unset.GetCUPSColorSyncProfileQualifier()));
  EXPECT_EQ(0, unset.GetDigitalFlash());
  EXPECT_FALSE(unset.GetMirrorFlip());

  // The model declares a single setting, so nearly every question meets a missing one.
  // OrvMirrorPrinting is declared as an int so that the last check finds a setting that exists but
  // has the wrong type.
  ALoadedModel model = LoadModelText(
      "<orv-attributes><printer-info><M><job-settings>"
      "<OrvMirrorPrinting value-type=\"int\"><a type=\"int\">1</a></OrvMirrorPrinting>"
      "</job-settings></M></printer-info></orv-attributes>");
  std::unique_ptr<AJobSettings> bare(AJobSettingsParser().CreateJobSettings(*model.node));
  const AJobSettingsServer server(*bare);
  // EXPECT_THROW can't look at the message, so the exception is caught by hand. FAIL ends the test
  // if the call returns normally, and an exception of another type passes the catch and fails the
  // test in the framework.
  try {
    server.GetMediaTypeCodeName();
    FAIL();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ("Setting \"MediaType\" not found", e.what());
  }
  // Media size and pen configuration are required as well: a server can be built on settings that
  // lack them, and the error comes only when the question is asked.
  EXPECT_THROW(server.GetPhysicalMediaSizePageRect(), AOrvNotFoundException);
  EXPECT_THROW(server.GetPenConfig(), AOrvNotFoundException);
  // A missing overspray setting answers 1, not 0 like the switches; the job in the first test gets
  // 2.
  EXPECT_EQ(1, server.GetOversprayScale());
  EXPECT_EQ("", Str(server.GetCUPSColorSyncProfileQualifier()));
  // A setting of the wrong type for its question is a bad cast.
  EXPECT_THROW(server.GetMirrorFlip(), AOrvBadCastException);
}

// Every question of the server, called for its answer.
const std::pair<const char*, std::function<void(const AJobSettingsServer&)>> kEveryQuestion[] = {
#define Q(name)                                                \
  {                                                            \
#name, [](const AJobSettingsServer& s) { (void)s.name(); } \
  }
    Q(GetLogicalMediaSizeCodeName),
    Q(GetLogicalMediaSizePaperRect),
    Q(GetLogicalMediaSizePageRect),
    Q(IsLogicalMediaSizeCustom),
    Q(GetPhysicalMediaSizeCodeName),
    Q(GetPhysicalMediaSizePaperRect),
    Q(GetPhysicalMediaSizePageRect),
    Q(IsPhysicalMediaSizeCustom),
    Q(IsPhysicalMediaSizeBorderless),
    Q(IsPhysicalMediaSizeBanner),
    Q(GetSelectedMediaSizeCodeName),
    Q(GetSelectedMediaSizePaperRect),
    Q(GetSelectedMediaSizePageRect),
    Q(GetMediaTypeCodeName),
    Q(GetMediaTypeMarginLimitRect),
    Q(GetPaperSourceCodeName),
    Q(GetPrintQuality),
    Q(GetAdjustedPrintQuality),
    Q(GetColorMode),
    Q(IsColorModeGray),
    Q(IsColorModeColor),
    Q(GetGrayscaleMode),
    Q(GetAMCColorMode),
    Q(GetColorMatchingMode),
    Q(GetColorSyncProfileID),
    Q(GetCUPSColorSyncProfileQualifier),
    Q(GetPenConfig),
    Q(GetPenConfigCodeName),
    Q(GetOversprayScale),
    Q(GetManualBorderless),
    Q(GetPrintToDisk),
    Q(GetDumpRawImage),
    Q(GetDontSendPCLToDevice),
    Q(GetDigitalFlash),
    Q(GetContrastEnhance),
    Q(GetSmoothing),
    Q(GetSharpness),
    Q(GetSmartFocus),
    Q(GetRedEye),
    Q(GetSaturationLevel),
    Q(GetDefaultSaturationLevel),
    Q(GetBrightnessLevel),
    Q(GetDefaultBrightnessLevel),
    Q(GetColorToneLevel),
    Q(GetDefaultColorToneLevel),
    Q(GetBlackAdjustmentLevel),
    Q(GetDefaultBlackAdjustmentLevel),
    Q(GetCyanAdjustmentLevel),
    Q(GetDefaultCyanAdjustmentLevel),
    Q(GetMagentaAdjustmentLevel),
    Q(GetDefaultMagentaAdjustmentLevel),
    Q(GetYellowAdjustmentLevel),
    Q(GetDefaultYellowAdjustmentLevel),
    Q(GetInkDensityLevel),
    Q(GetInkDryTime),
    Q(GetTumbleMode),
    Q(GetDuplex),
    Q(GetDuplexFeed),
    Q(GetTotalSidesImaged),
    Q(GetPageOrientation),
    Q(IsMirrorFlipSupport),
    Q(GetMirrorFlip),
    Q(GetMediaWidthSensor),
    Q(IsMinimizeBottomMarginSupport),
    Q(GetMinimizeBottomMargin),
    Q(IsQuietModeSupport),
    Q(GetQuietMode),
    Q(IsClipContentByMarginsMode),
    Q(IsTarnwickActive),
    Q(GetJobTitle),
#undef Q
    {"GetManualBorderlessResolutionAdjustment",
     [](const AJobSettingsServer& s) { (void)s.GetManualBorderlessResolutionAdjustment(1, 1); }},
};

// Guards the models' data as much as the server: a shipped model that lacks a required setting, or
// declares one with the wrong type, shows up here as an exception. The answers themselves are
// thrown away. A new question on the server is covered only once it is added to kEveryQuestion.
TEST(JobSettingsServer, EveryQuestionHasAnAnswerForTheFixtureAndEachShippedModel) {
  // Each model's settings are kept with its name, so a failure can say which model it came from.
  std::vector<std::pair<std::string, std::unique_ptr<AJobSettings>>> models;
  models.emplace_back("Settings_Test", FixtureSettings());
  AutoResource<IAttributeMgr> shipped(AAttributeMgrFactory::Create());
  shipped->Load(AOrvString(ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents/Resources/XMLData"),
                false, nullptr, kPrintersDirectoryKey);
  // Every child of the printer-info node is taken as one model and parsed on its own, so a newly
  // shipped model joins the test without a change here.
  for (const AAttribute* model :
       shipped->GetAttribute(AAttributePath(PrinterInfoDefs::kPrinterInfoAttr))
           ->GetChildrenByOrder(true))
    models.emplace_back(Str(model->GetName()), std::unique_ptr<AJobSettings>(
                                                   AJobSettingsParser().CreateJobSettings(*model)));
  // The fixture is always one entry, so two means that at least one shipped model was found.
  // Without this check an empty resource directory would pass unnoticed.
  ASSERT_GE(models.size(), 2u);
  for (const auto& [name, settings] : models) {
    settings->MakeValid(false, true);  // already valid: nothing to repair
    const AJobSettingsServer server(*settings);
    for (const auto& [question, ask] : kEveryQuestion) {
      // The try sits inside the inner loop, so a question that throws is recorded and the next one
      // is still asked. One run then lists every failing pair of model and question.
      try {
        ask(server);
      } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << question << ": " << e.what();
      }
    }
  }
}

// A server answers from the settings as they were when it was built. Later changes to the caller's
// object must not reach it or its copies.
TEST(JobSettingsServer, KeepsItsOwnCopyOfTheSettings) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  const AJobSettingsServer server(*settings);
  const AJobSettingsServer copy = server;
  ASetting* mediaType = settings->SettingFromIndex(kJobSettingMediaType);
  // The change is made after both servers exist; made earlier, it would be part of what they
  // copied and the test would prove nothing.
  mediaType->SetValue(mediaType->FindValue(AOrvString("PhotoGlossy")), true, true);
  EXPECT_EQ("Plain", Str(server.GetMediaTypeCodeName()));
  EXPECT_EQ("Plain", Str(copy.GetMediaTypeCodeName()));
  // Equal addresses show that copying a server shares the settings it holds instead of duplicating
  // them. Only building a server from an AJobSettings takes a new copy.
  EXPECT_EQ(&server.GetJobSettings(), &copy.GetJobSettings());
}

}  // namespace
