// The filter's job-settings update on the C620 model: a custom paper size
// is given the model's margins (a double answers them) so that its
// imageable area starts at the origin and the sheet reaches beyond it, in
// the paper size and both media sizes; other sizes keep their own
// rectangles; the job's title is set.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/raster/filter/tests/ModelFilter.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/attributes/AAttributePath.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;
using namespace orv_filter_test;

// Answers the margins it is given (none: throws) and records the sheets and
// paper sources it was asked about.
class MarginsFilter : public AModelFilter {
 public:
  explicit MarginsFilter(std::optional<PMRect> margins) : fMargins(margins) {}

  PMRect GetCustomPaperMargins(const AJobSettings& settings, const PMRect& sheet) const override {
    fSheets.push_back(sheet);
    fSources.push_back(AJobSettingsServer(settings).GetPaperSourceCodeName().GetCString());
    if (!fMargins) {
      throw AOrvNotFoundException("no margins");
    }
    return *fMargins;
  }

  std::optional<PMRect> fMargins;
  mutable std::vector<PMRect> fSheets;
  mutable std::vector<std::string> fSources;
};

void ExpectRect(const PMRect& rect, const PMRect& expected, const char* what) {
  EXPECT_DOUBLE_EQ(rect.top, expected.top) << what;
  EXPECT_DOUBLE_EQ(rect.left, expected.left) << what;
  EXPECT_DOUBLE_EQ(rect.bottom, expected.bottom) << what;
  EXPECT_DOUBLE_EQ(rect.right, expected.right) << what;
}

class UpdateJobSettings : public testing::Test {
 protected:
  AModelQueue fQueue;
};

TEST_F(UpdateJobSettings, CustomSizesTakeTheModelsMargins) {
  // Rectangles are top, left, bottom, right, in points.
  struct Case {
    const char* options;
    std::optional<PMRect> margins;
    PMRect sheetAsked;  // the custom size as the job asks for it
    std::string source;
    PMRect paper, page;  // what the three paper-size settings hold
  } const cases[] = {
      {"PageSize=Custom.300x500 OrvPaperSource=Tray1", PMRect{10, 20, 30, 40},
       PMRect{0, 0, 500, 300}, "Tray1", PMRect{-10, -20, 490, 280}, PMRect{0, 0, 460, 240}},
      {"PageSize=Custom.4x6in OrvPaperSource=Autoselect", PMRect{9, 4.5, 36, 13.5},
       PMRect{0, 0, 432, 288}, "Autoselect", PMRect{-9, -4.5, 423, 283.5}, PMRect{0, 0, 387, 270}},
      {"PageSize=Custom.300x500 OrvPaperSource=Tray1", PMRect{0, 0, 0, 0}, PMRect{0, 0, 500, 300},
       "Tray1", PMRect{0, 0, 500, 300}, PMRect{0, 0, 500, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    MarginsFilter filter(c.margins);
    filter.GetJob() = MakeJob(c.options);
    std::unique_ptr<AJobSettings> settings = filter.FreshSettings();
    ASSERT_NE(settings, nullptr);
    filter.UpdateJobSettings(*settings);
    ASSERT_EQ(filter.fSheets.size(), 1u);
    ExpectRect(filter.fSheets[0], c.sheetAsked, "sheet asked");
    EXPECT_EQ(filter.fSources[0], c.source);
    for (JobSetting index :
         {kJobSettingPaperSize, kJobSettingSelectedMediaSize, kJobSettingPhysicalMediaSize}) {
      SCOPED_TRACE(index);
      const auto* size = value_cast<APaperSize>(settings->GetSettingValue(index));
      ASSERT_NE(size, nullptr);
      EXPECT_TRUE(size->IsCustom());
      ExpectRect(size->GetPaperRect(), c.paper, "paper");
      ExpectRect(size->GetPageRect(), c.page, "page");
    }
  }
}

// Without the model's margins, or for a listed size, the size keeps the
// rectangles it was read with; the title is the job's all the same.
TEST_F(UpdateJobSettings, OtherSizesKeepTheirOwnRectangles) {
  struct Case {
    const char* options;
    std::optional<PMRect> margins;
    std::size_t asked;
    PMRect paper, page;
  } const cases[] = {
      // The margins cannot be had: the size as read, margins of none.
      {"PageSize=Custom.300x500", std::nullopt, 1, PMRect{0, 0, 500, 300}, PMRect{0, 0, 500, 300}},
      // Letter as the model lists it, whatever the custom margins.
      {"PageSize=Letter", PMRect{10, 20, 30, 40}, 0, PMRect{0, 0, 792, 612},
       PMRect{0, 0, 792, 612}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    MarginsFilter filter(c.margins);
    filter.GetJob() = MakeJob(c.options);
    std::unique_ptr<AJobSettings> settings = filter.FreshSettings();
    ASSERT_NE(settings, nullptr);
    filter.UpdateJobSettings(*settings);
    EXPECT_EQ(filter.fSheets.size(), c.asked);
    const auto* size = value_cast<APaperSize>(settings->GetSettingValue(kJobSettingPaperSize));
    ASSERT_NE(size, nullptr);
    ExpectRect(size->GetPaperRect(), c.paper, "paper");
    ExpectRect(size->GetPageRect(), c.page, "page");
    EXPECT_STREQ(settings->GetSettingValue(kJobSettingJobTitle).ToCodeString().GetCString(),
                 "title");
  }
}

// The filter reads the model tree with the code base its queue's PPD was
// made with: an element of another code base is absent from both.
TEST(ModelTreeOfTheFilter, TheCodeBaseOfThePPDGenerator) {
  namespace fs = std::filesystem;
  orv_test::TempFolder folder;
  const fs::path bundle = fs::path(folder.Path()) / "Tessel1.driver";
  const fs::path source = ORV_SOURCE_DIR "/resources/Tessel1.driver/Contents";
  fs::create_directories(bundle / "Contents/MacOS");
  fs::create_directories(bundle / "Contents/Resources/XMLData/Printers");
  fs::copy_file(source / "Info.plist", bundle / "Contents/Info.plist");
  std::ofstream(bundle / "Contents/MacOS/Tessel1") << "";
  std::ifstream in(source / "Resources/XMLData/Printers/Tessel_C620.xml");
  std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string anchor = "    <Tessel_C620>\n";
  ASSERT_NE(model.find(anchor), std::string::npos);
  model.insert(model.find(anchor) + anchor.size(),
               "      <orv-other-base code-bases=\"2\"><x type=\"int\">1</x></orv-other-base>\n"
               "      <orv-own-base code-bases=\"1 2\"><x type=\"int\">1</x></orv-own-base>\n");
  std::ofstream(bundle / "Contents/Resources/XMLData/Printers/Tessel_C620.xml") << model;

  AModelQueue queue;
  orv_test::EnvironmentScope executable("CFProcessPath",
                                        (bundle / "Contents/MacOS/Tessel1").string());
  struct ATreeFilter : AModelFilter {
    using AModelFilter::GetAttributeManager;
  } filter;
  auto present = [&](const char* name) {
    AAttributePath path(PrinterInfoDefs::kPrinterInfoAttr);
    path.AppendPathComponent(AOrvString("Tessel_C620"));
    path.AppendPathComponent(AOrvString(name));
    return filter.GetAttributeManager()->GetAttributeNoThrow(path) != nullptr;
  };
  EXPECT_TRUE(present("orv-own-base"));
  EXPECT_FALSE(present("orv-other-base"));
}

}  // namespace
