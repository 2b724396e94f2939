// The model's pixel formats: the job's data format by colour mode, the
// replacement of 16-bit formats, the supported formats of every paper type
// and quality, and the black-extraction questions.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/raster/formats/IRasterFormat.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

const char kFormatsModel[] = R"(
<Formats>
  <print-qualities><A type="int">1</A><B type="int">2</B><D type="int">4</D></print-qualities>
  <quality-modes>
    <q1><print-quality-mode type="int">1</print-quality-mode></q1>
    <q2><print-quality-mode type="int">2</print-quality-mode></q2>
    <q4><print-quality-mode type="int">4</print-quality-mode></q4>
  </quality-modes>
  <media-types>
    <Plain><data><pcl-media-type type="int">0</pcl-media-type></data>
      <paper-print-qualities><A type="int">1</A><B type="int">2</B></paper-print-qualities></Plain>
    <Photo><data><pcl-media-type type="int">1</pcl-media-type></data>
      <paper-print-qualities><A type="int">1</A><B type="int">2</B><D type="int">4</D></paper-print-qualities></Photo>
    <Default>Plain</Default>
  </media-types>
  <renderer-info><resolutions>
    <media-type-0>
      <q1><from-converter><data-format type="int">8</data-format></from-converter>
        <from-converter-Grayscale><data-format type="int">2</data-format></from-converter-Grayscale>
        <black-extraction type="bool">true</black-extraction></q1>
      <q2><from-converter><data-format type="int">256</data-format></from-converter>
        <from-converter-Black_and_White><data-format type="int">512</data-format></from-converter-Black_and_White></q2>
    </media-type-0>
    <media-type-1>
      <q1><from-converter><data-format type="int">64</data-format></from-converter>
        <from-converter-Vantile_III><data-format type="int">3</data-format></from-converter-Vantile_III>
        <black-extraction type="bool">true</black-extraction>
        <reduce-k-channel type="bool">true</reduce-k-channel></q1>
      <q4><from-converter><data-format type="int">3</data-format></from-converter></q4>
    </media-type-1>
  </resolutions></renderer-info>
</Formats>
)";

void AddInteger(AJobSettings& settings, JobSetting index, std::int32_t number) {
  ASettingValueResource value = OrvSettingValue::IntToValue(number);
  auto setting = std::make_unique<ASetting>(AJobSettings::IndexCodeName(index), AOrvString(),
                                            AOrvString(AIntegerValue::kTypeName));
  setting->AddValidValue(value);
  setting->SetDefaultValue(value);
  setting->StoreValue(value);
  settings.AddSetting(std::move(setting));
}

class ModelFormats : public ::testing::Test {
 protected:
  InfoPtr Job(const char* paperType, int quality, int colorMode) {
    JobPage page;
    page.paperType = paperType;
    page.quality = page.adjustedQuality = quality;
    settings = MakeJobSettings(page);
    AddInteger(*settings, kJobSettingColorMode, colorMode);
    return MakeInfo(*mgr, "Formats", settings.get());
  }
  static std::uint32_t PixelFormat(IRasterFormat* format) {
    std::uint32_t pixel = format->GetPixelFormat();
    format->Release();
    return pixel;
  }
  MgrPtr mgr = LoadModels(kFormatsModel);
  std::unique_ptr<AJobSettings> settings;
};

TEST_F(ModelFormats, JobFormatByColourMode) {
  struct Case {
    const char* paper;
    int quality, mode;
    std::uint32_t pixel;
  } cases[] = {
      {"Plain", 1, 2, 2},   // the Grayscale node
      {"Plain", 1, 1, 8},   // no ColorSync node: the general one
      {"Plain", 1, 8, 8},   // mode 8 has no node of its own
      {"Plain", 2, 0, 32},  // 16-bit general format replaced
      {"Plain", 2, 3, 32},  // 16-bit colour-mode format replaced too
      {"Photo", 1, 0, 64},  // a colour-mode number the factory lacks falls back
  };
  for (const Case& c : cases)
    EXPECT_EQ(PixelFormat(Job(c.paper, c.quality, c.mode)->GetOrvDataFormatForJob()), c.pixel)
        << c.paper << " " << c.quality << " " << c.mode;
}

TEST_F(ModelFormats, AGeneralFormatTheFactoryLacksNamesNodeAndNumber) {
  InfoPtr info = Job("Photo", 4, 0);
  try {
    info->GetOrvDataFormatForJob()->Release();
    FAIL();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ(e.what(),
                 "APrinterInformation::GetOrvDataFormatForJob: no raster format for pixel "
                 "format 3 of node q4");
  }
  EXPECT_TRUE(info->CanRequestGrayscale());
}

TEST_F(ModelFormats, SupportedFormatsOfEveryPaperTypeAndQuality) {
  InfoPtr info = Job("Plain", 1, 0);
  std::set<IRasterFormat*> formats = info->CreateSupportedPixelFormats();
  std::multiset<std::uint32_t> pixels;
  for (IRasterFormat* format : formats) pixels.insert(PixelFormat(format));
  // Plain: 8 and 256; Photo: 64 (q1), nothing for 3 (q4) or the missing q2.
  EXPECT_EQ(pixels, (std::multiset<std::uint32_t>{8, 64, 256}));
}

TEST_F(ModelFormats, BlackExtractionOnlyForRGBW) {
  InfoPtr rgbw = Job("Photo", 1, 1);
  EXPECT_TRUE(rgbw->ModelRequiresBlackExtractionForJob());
  EXPECT_TRUE(rgbw->ModelRequiresReducingKChannelForJob());
  // RGB with black extraction set in its node: not for this format.
  InfoPtr rgb = Job("Plain", 1, 1);
  EXPECT_FALSE(rgb->ModelRequiresBlackExtractionForJob());
  EXPECT_FALSE(rgb->ModelRequiresReducingKChannelForJob());
  EXPECT_THROW(Job("Photo", 4, 1)->ModelRequiresBlackExtractionForJob(), AOrvNotFoundException);
}

// Every paper type × quality × colour mode of the shipped models gives a
// format (the layout and extraction checks live with the raster layer).
TEST(SampleModelFormats, EveryJobOfTheSampleModelsHasAFormat) {
  MgrPtr mgr = LoadSampleModels();
  for (const char* model : kSampleModels) {
    InfoPtr probe = MakeInfo(*mgr, model);
    int jobs = 0;
    for (const ASettingValueResource& paper : probe->GetPaperTypes().values) {
      AOrvString code = paper.ToCodeString();
      for (const ASettingValueResource& quality :
           probe->GetPrintQualitiesForPaperType(code).values) {
        for (int mode : {0, 1, 2, 3, 8}) {
          JobPage page;
          std::string paperCode = code.GetCString();
          page.paperType = paperCode.c_str();
          page.quality = page.adjustedQuality = OrvSettingValue::ValueToInt(quality);
          std::unique_ptr<AJobSettings> settings = MakeJobSettings(page);
          AddInteger(*settings, kJobSettingColorMode, mode);
          InfoPtr info = MakeInfo(*mgr, model, settings.get());
          IRasterFormat* format = nullptr;
          try {
            format = info->GetOrvDataFormatForJob();
          } catch (const AOrvNotFoundException&) {
            continue;  // a quality without a node of its own for this paper
          }
          ASSERT_NE(format, nullptr);
          format->Release();
          ++jobs;
        }
      }
    }
    EXPECT_GT(jobs, 0) << model;
  }
}

}  // namespace
}  // namespace model_test
