// Rendering parameters of the model: the media-type resolution nodes and
// the print-quality mapping, resolutions, raster parameters, quality lists
// and codes, command strings and Dallow values.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/orvutils/AOrvException.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// Checks the axes separately, since the two values of a resolution may differ.
void ExpectRes(const PMResolution& res, double h, double v) {
  EXPECT_DOUBLE_EQ(res.hRes, h);
  EXPECT_DOUBLE_EQ(res.vRes, v);
}

class SampleRendering : public ::testing::Test {
 protected:
  // Makes a model object with a job of its own. Asked and adjusted quality start out equal, so a
  // difference seen later comes from the model's mapping. Each call replaces the settings member
  // and so destroys the settings made for the previous object.
  InfoPtr Job(const char* paperType, int quality, int pens = 3, const char* model = "Tessel_C620") {
    JobPage page;
    page.paperType = paperType;
    page.quality = quality;
    page.adjustedQuality = quality;
    page.pens = pens;
    settings = MakeJobSettings(page);
    return MakeInfo(*mgr, model, settings.get());
  }
  // Manager and settings belong to the fixture and so outlive the model objects, which are locals
  // of the tests.
  MgrPtr mgr = LoadSampleModels();
  std::unique_ptr<AJobSettings> settings;
};

TEST_F(SampleRendering, JobResolutionsComeFromTheMediaTypeAndQualityNode) {
  InfoPtr draft = Job("Plain", 1);
  ExpectRes(draft->GetInputResolutionForJob(), 300, 300);
  ExpectRes(draft->GetRGBRendererResolutionForJob(), 300, 300);
  // In draft quality black is rendered and printed at 600 while colour stays at 300, so one job
  // has two resolutions and neither may stand in for the other.
  ExpectRes(draft->GetBlackRendererResolutionForJob(), 600, 600);
  ExpectRes(draft->GetCMYOutputResolutionForJob(), 300, 300);
  ExpectRes(draft->GetBlackOutputResolutionForJob(), 600, 600);
  EXPECT_EQ(draft->GetCMYOutputLevelsForJob(), 256);
  EXPECT_EQ(draft->GetBlackOutputLevelsForJob(), 256);
  EXPECT_DOUBLE_EQ(draft->GetBlackExtractionAccuracyForJob(), 0.85);
  EXPECT_EQ(draft->GetVertSkipUnitForPCL(), 300);
  // The explicit forms ignore the job: media type 0 in normal quality.
  ExpectRes(draft->GetInputResolution(0, static_cast<PrintQualityMode>(4), kInstalledPens1), 600,
            600);
  ExpectRes(draft->GetInputResolution(0, static_cast<PrintQualityMode>(4), kInstalledPens3), 600,
            600);
  // A media type without a node throws; the explicit form does not fall back to another type's
  // resolution.
  EXPECT_THROW(draft->GetInputResolution(77, static_cast<PrintQualityMode>(4), kInstalledPens3),
               AOrvNotFoundException);
  // The number is written after "media-type-" as it is, so -1 gives the double hyphen in
  // "media-type--1". Quality 1 supplies the last step, draft.
  AAttributePath path =
      draft->GetMediaTypeResolutionPath(static_cast<PrintQualityMode>(1), -1, kInstalledPens3);
  EXPECT_EQ(std::string(path.GetPathString().GetCString()),
            "renderer-info resolutions media-type--1 draft");
}

TEST_F(SampleRendering, QualitiesAreMappedOncePerMediaType) {
  // maxdpi on Premium maps to best.
  InfoPtr mapped = Job("Premium", 15);
  EXPECT_EQ(mapped->GetPrintQualityForJob(), 8);
  EXPECT_EQ(mapped->GetAdjustedPrintQualityForPCL(), 8);
  EXPECT_FALSE(mapped->NeedsTurnONMaxDetailPJL());
  // The node is looked up with the mapped quality, so a job that asked for 15 reads the settings
  // of best.
  EXPECT_EQ(mapped->GetMediaTypeResolutionAttribForJob()->GetName(), AOrvString("best"));
  // A quality that is already best stays at 8 and is not mapped further.
  InfoPtr plainBest = Job("Plain", 8);
  EXPECT_EQ(plainBest->GetPrintQualityForJob(), 8);
  // A quality the model lacks stays as asked.
  InfoPtr unknown = Job("Plain", 3);
  EXPECT_EQ(unknown->GetPrintQualityForJob(), 3);
  // Quality 3 is passed through unchanged, but there is no node for it, so the failure shows up at
  // the node lookup. The flag below still answers false.
  EXPECT_THROW(unknown->GetMediaTypeResolutionAttribForJob(), AOrvNotFoundException);
  EXPECT_FALSE(unknown->NeedsTurnONOptimizePJL());
}

TEST_F(SampleRendering, PensInUseOfEachInstalledPenSet) {
  // Each pair is the installed-pens code and the expected pens in use. The relation is not one to
  // one: 14 and 18 both give 7. The codes 19 and -1 give 3 and raise no error.
  const std::pair<int, int> cases[] = {{0, 2},  {1, 0},  {2, 1},  {3, 3},  {4, 3},
                                       {5, 0},  {8, 4},  {9, 5},  {11, 6}, {14, 7},
                                       {17, 8}, {18, 7}, {19, 3}, {-1, 3}};
  for (const auto& [installed, inUse] : cases) {
    // The installed pens are read from the job, so each row needs a new job.
    EXPECT_EQ(Job("Plain", 4, installed)->GetPensInUseForJob(), inUse) << installed;
  }
}

TEST_F(SampleRendering, ModelResolutionListsAndRasterParameters) {
  InfoPtr info = Job("Plain", 4);
  // The list keeps an order of its own, with 600 before 300; it is not sorted upwards.
  std::vector<PMResolution> suggested = info->GetSuggestedRes();
  ASSERT_EQ(suggested.size(), 2u);
  ExpectRes(suggested[0], 600, 600);
  ExpectRes(suggested[1], 300, 300);
  ASSERT_EQ(info->GetMinimumRes().size(), 1u);
  ExpectRes(info->GetMaximumRes().at(0), 1200, 1200);
  // Starts with a resolution that no model would list, to show that the set is replaced and not
  // merely added to.
  std::set<PMResolution> max{PMResolution{1, 1}};
  info->GetRendererMaxResolutions(max);
  EXPECT_FALSE(max.empty());
  EXPECT_EQ(max.count(PMResolution{1, 1}), 0u);
  EXPECT_EQ(info->GetRasterFlushBufferSize(), 65536);
  EXPECT_EQ(info->GetBandHeight(), 64);
  EXPECT_EQ(info->GetBandHeightMultiply(), 8);
  EXPECT_EQ(info->GetKFortificationForMediaType(), 0);
  // The value depends on the job's paper: 1 on Premium, 0 on Plain, with the same model and
  // quality.
  EXPECT_EQ(Job("Premium", 4)->GetKFortificationForMediaType(), 1);
  EXPECT_TRUE(info->ModelNeedsDallowProcessing());
  EXPECT_FALSE(info->ModelNeedsMHCompression());
  EXPECT_FALSE(info->TarnwickIsActive());
  // Here and in the next two checks -1 stands for no value, so it must not be passed on as a code
  // or a pen.
  EXPECT_EQ(info->GetLDLProductTypeCode(), -1);
  EXPECT_EQ(info->GetLDLProductVariantCode(kInstalledPens3, 7), -1);
  EXPECT_EQ(info->GetRequiredPen(), -1);
}

TEST_F(SampleRendering, QualityListsAndCodes) {
  InfoPtr info = Job("Plain", 4);
  auto qualities = info->GetPrintQualities();
  EXPECT_EQ(Codes(qualities.values),
            (std::vector<std::string>{"draft", "normal", "best", "maxdpi"}));
  EXPECT_EQ(Code(qualities.value), "draft");
  auto plain = info->GetPrintQualitiesForPaperType(AOrvString("Plain"));
  // The paper offers a part of the model's list, without maxdpi, and has its own default: normal,
  // where the model's is draft.
  EXPECT_EQ(Codes(plain.values), (std::vector<std::string>{"draft", "normal", "best"}));
  EXPECT_EQ(Code(plain.value), "normal");
  // Both lists have normal at index 1, and the entries compare equal.
  EXPECT_EQ(plain.values[1], qualities.values[1]);
  EXPECT_EQ(Code(info->GetColorModes().value), "Color");
  struct {
    // The mode number and the two codes are different scales: maxdpi is mode 15 but has code 4 in
    // both of the others.
    int quality;
    long orv, pv;
    const char* key;
  } const cases[] = {{1, 1, 1, "pdl-print-quality-draft"}, {15, 4, 4, "pdl-print-quality-maxdpi"}};
  for (const auto& c : cases) {
    PrintQualityMode mode = static_cast<PrintQualityMode>(c.quality);
    EXPECT_EQ(info->GetOrvQualityForPrintQualityForJob(mode), c.orv);
    EXPECT_EQ(info->GetPVQualityForPrintQuality(mode), c.pv);
    EXPECT_EQ(std::string(info->GetPDLCommandKeyForPrintQuality(mode).GetCString()), c.key);
  }
  PrintQualityMode missing = static_cast<PrintQualityMode>(99);
  // For an unknown quality the command key comes back empty, while the code lookup below throws,
  // so callers need a different check for each.
  EXPECT_TRUE(info->GetPDLCommandKeyForPrintQuality(missing).IsEmpty());
  EXPECT_THROW(info->GetOrvQualityForPrintQualityForJob(missing), AOrvNotFoundException);
  EXPECT_EQ(ErrorOf([&] { info->GetLIDILQualityForPrintQuality(kPrintQualityMaxDetail); }),
            "APrinterInformation::GetLIDILQualityForPrintQuality called");
}

TEST_F(SampleRendering, CommandStringsAndDallowValues) {
  InfoPtr info = Job("Plain", 1);
  ABuffer end = info->GetPDLString(AOrvString("pdl-raster-end"));
  // Fatal, because exactly four bytes are read below. They are raw data, so the length is passed
  // along instead of relying on a terminator.
  ASSERT_EQ(end.size(), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(end.data()), 4),
            "\x1b"
            "*rC");
  // An unknown command key throws and does not give an empty buffer that would be sent as nothing.
  EXPECT_THROW(info->GetPDLString(AOrvString("pdl-no-such-key")), AOrvNotFoundException);
  struct {
    const char* paperType;
    // Slope and intercept are read by separate calls but must come from the same entry, so each
    // row checks the pair.
    long slope, intercept;
  } const cases[] = {
      {"PhotoGlossy", 2500, 150000},  // the media entry
      {"PhotoMatte", 2000, 100000},   // the number entry of its PCL media type
      {"Plain", 1000, 50000},         // the default entry
      {"NoSuchPaper", 1000, 50000},   // a media type the model lacks still gets the default
  };
  for (const auto& c : cases) {
    InfoPtr job = Job(c.paperType, 1);
    EXPECT_EQ(job->GetDallowCompressionSlope(static_cast<PrintQualityMode>(1)), c.slope)
        << c.paperType;
    EXPECT_EQ(job->GetDallowCompressionIntercept(static_cast<PrintQualityMode>(1)), c.intercept)
        << c.paperType;
  }
  // A quality without any entry gives 0 and no exception, even though the paper is known.
  EXPECT_EQ(info->GetDallowCompressionSlope(static_cast<PrintQualityMode>(99)), 0);
}

TEST(RenderingEveryModel, JobParametersAnswerForEachSampleModel) {
  MgrPtr mgr = LoadSampleModels();
  for (const char* model : kSampleModels) {
    SCOPED_TRACE(model);
    // One object serves every paper and quality of the model, so each answer must follow the job
    // set last and not an earlier one.
    InfoPtr info = MakeInfo(*mgr, model);
    for (const ASettingValueResource& type : info->GetPaperTypes().values) {
      auto qualities = info->GetPrintQualitiesForPaperType(type.ToCodeString());
      for (const ASettingValueResource& quality : qualities.values) {
        JobPage page;
        std::string code = type.ToCodeString().GetCString();
        page.paperType = code.c_str();
        // The code string of a quality is its name; the number that the job needs has to be taken
        // from the integer value inside.
        page.quality = static_cast<int>(value_cast<AIntegerValue>(quality)->GetValue());
        std::unique_ptr<AJobSettings> settings = MakeJobSettings(page);
        info->SetJSServer(AJobSettingsServer(*settings));
        SCOPED_TRACE(code + " " + std::to_string(page.quality));
        // A missing resolution node makes these calls throw, so the loop shows that each quality
        // offered for a paper really has its parameters.
        EXPECT_GT(info->GetInputResolutionForJob().hRes, 0);
        EXPECT_GT(info->GetRGBRendererResolutionForJob().vRes, 0);
        EXPECT_GT(info->GetCMYOutputResolutionForJob().hRes, 0);
        EXPECT_GT(info->GetBlackOutputResolutionForJob().hRes, 0);
        EXPECT_GT(info->GetBlackOutputLevelsForJob(), 0);
        // Zero is a valid answer here, unlike for the resolutions and levels above.
        EXPECT_GE(info->GetKFortificationForMediaType(), 0);
      }
    }
  }
}

// A model with deliberate irregularities: a band height that is text, a quality name used twice,
// two modes with the value 4, incomplete resolution nodes, and a paper that names a quality the
// model lacks.
const char kRenderingModel[] = R"(
<Render>
  <band-height>tall</band-height>
  <print-qualities><A type="int">1</A><B type="int">2</B><A type="int">3</A><C type="int">4</C></print-qualities>
  <quality-modes>
    <q1><print-quality-mode type="int">1</print-quality-mode></q1>
    <q2><print-quality-mode type="int">2</print-quality-mode></q2>
    <first4><print-quality-mode type="int">4</print-quality-mode></first4>
    <second4><print-quality-mode type="int">4</print-quality-mode></second4>
  </quality-modes>
  <media-types><Plain><data><pcl-media-type type="int">0</pcl-media-type></data>
    <paper-print-qualities><C type="int">4</C><A type="int">1</A><C type="int">4</C><Default>A</Default></paper-print-qualities>
  </Plain><Odd><data><pcl-media-type type="int">0</pcl-media-type></data>
    <paper-print-qualities><Z type="int">9</Z></paper-print-qualities></Odd></media-types>
  <renderer-info>
    <resolutions>
      <media-type-0>
        <q1><mapped-print-quality><print-quality-mode>two</print-quality-mode></mapped-print-quality>
          <to-renderer><rgb-horizontal-res type="int">600</rgb-horizontal-res><rgb-vertical-res type="int">600</rgb-vertical-res>
            <k-horizontal-res type="int">600</k-horizontal-res><k-vertical-res type="int">600</k-vertical-res></to-renderer></q1>
        <q2><to-renderer><rgb-horizontal-res type="int">600</rgb-horizontal-res><rgb-vertical-res type="int">300</rgb-vertical-res>
            <k-horizontal-res type="int">300</k-horizontal-res><k-vertical-res type="int">1200</k-vertical-res></to-renderer></q2>
        <first4><to-renderer><rgb-horizontal-res type="int">300</rgb-horizontal-res></to-renderer></first4>
        <second4/>
      </media-type-0>
    </resolutions>
    <resolutions-k><x><y><to-renderer><rgb-horizontal-res type="int">300</rgb-horizontal-res><rgb-vertical-res type="int">300</rgb-vertical-res>
      <k-horizontal-res type="int">300</k-horizontal-res><k-vertical-res type="int">300</k-vertical-res></to-renderer></y></x></resolutions-k>
  </renderer-info>
</Render>
)";

TEST(OwnRendering, MaximumRendererResolutionsByBothAxesSkippingBadNodes) {
  MgrPtr mgr = LoadModels(kRenderingModel);
  InfoPtr info = MakeInfo(*mgr, "Render");
  std::set<PMResolution> max;
  info->GetRendererMaxResolutions(max);
  std::vector<std::pair<double, double>> got;
  for (const PMResolution& r : max) got.emplace_back(r.hRes, r.vRes);
  // Each node gives the larger value per axis. In q2 colour is 600x300 and black 300x1200, which
  // makes 600x1200, a pair that neither has. first4 lacks its other values and second4 is empty,
  // so both are left out. The 300x300 comes from resolutions-k.
  EXPECT_EQ(got, (std::vector<std::pair<double, double>>{{300, 300}, {600, 600}, {600, 1200}}));
  // "tall" is no number, so the default 75 is used; the missing multiplier below defaults to 1.
  EXPECT_EQ(info->GetBandHeight(), 75);
  EXPECT_EQ(info->GetBandHeightMultiply(), 1);
  // Two modes have the value 4, and the one that stands first in the document gives the name.
  EXPECT_EQ(
      std::string(info->GetNameForPrintQuality(static_cast<PrintQualityMode>(4)).GetCString()),
      "first4");
}

TEST(OwnRendering, QualityListsKeepFirstNamesAndModelValues) {
  MgrPtr mgr = LoadModels(kRenderingModel);
  InfoPtr info = MakeInfo(*mgr, "Render");
  auto model = info->GetPrintQualities();
  // The second A, with the value 3, is dropped: the first entry of a name wins.
  EXPECT_EQ(Codes(model.values), (std::vector<std::string>{"A", "B", "C"}));
  // Positions count the entries as written, dropped ones included: A 0, B 1, the second A 2, C 3.
  EXPECT_EQ(model.values[2].get()->GetPosition(), 3);
  EXPECT_EQ(Code(model.value), "A");
  auto plain = info->GetPrintQualitiesForPaperType(AOrvString("Plain"));
  // Unlike the model's list, a paper's list keeps repeated names and its own order. Default names
  // the preselected entry and is not a quality itself.
  EXPECT_EQ(Codes(plain.values), (std::vector<std::string>{"C", "A", "C"}));
  EXPECT_EQ(plain.values[0].get(), model.values[2].get());  // the model's own values
  EXPECT_EQ(Code(plain.value), "A");
  // Z is not among the model's qualities. The whole list is refused, and the unknown entry is not
  // silently left out.
  EXPECT_EQ(ErrorOf([&] { info->GetPrintQualitiesForPaperType(AOrvString("Odd")); }),
            "Invalid print quality found in a paper type's list of supported qualities in "
            "APrinterInformation::GetPrintQualitiesForPaperType");
  // A mapped quality that is no integer leaves the quality as asked.
  JobPage page;
  page.quality = 1;
  std::unique_ptr<AJobSettings> settings = MakeJobSettings(page);
  info->SetJSServer(AJobSettingsServer(*settings));
  EXPECT_EQ(info->GetPrintQualityForJob(), 1);
}

TEST(SampleOutputResolutionNames, CellsOfTheReportingMatrix) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr h840 = MakeInfo(*mgr, "Tessel_H840");
  // The starting text makes it visible whether the call writes the name at all.
  AOrvString name("kept");
  // The result is false although the name is filled in, so false does not mean that no name was
  // found.
  EXPECT_FALSE(h840->GetOutputResolutionName(0, kPrintQualityMaxDetail,
                                             {AOrvString("best"), AOrvString("Plain")}, name));
  EXPECT_EQ(std::string(name.GetCString()), "600x600");
  h840->GetOutputResolutionName(5, kPrintQualityMaxDetail,
                                {AOrvString("best"), AOrvString("PhotoGlossy")}, name);
  EXPECT_EQ(std::string(name.GetCString()), "1200x1200");
  InfoPtr c620 = MakeInfo(*mgr, "Tessel_C620");
  // The same arguments as in the first call give 1200x1200 here and 600x600 on the H840: the
  // matrix belongs to the model.
  c620->GetOutputResolutionName(0, kPrintQualityMaxDetail,
                                {AOrvString("best"), AOrvString("Plain")}, name);
  EXPECT_EQ(std::string(name.GetCString()), "1200x1200");
}

// Dyes of a pen configuration come in the order of their indexes, equal
// indexes in string order.
TEST(PenDyeOrder, ReorderArrayWithIndexes) {
  struct {
    std::vector<std::string> dyes;
    // Each index belongs to the dye at the same position. C 2, M 0, Y 1 therefore gives M, Y, C.
    // An index beyond the last dye, such as the 9 in the fourth row, is ignored.
    std::vector<unsigned int> indexes;
    std::vector<std::string> expected;
  } const cases[] = {
      {{"C", "M", "Y"}, {2, 0, 1}, {"M", "Y", "C"}},
      {{"Y", "C"}, {1, 1}, {"C", "Y"}},
      {{"K", "C", "M"}, {static_cast<unsigned int>(-1), 7, 3}, {"M", "C", "K"}},
      {{"K", "C"}, {0, 5, 9}, {"K", "C"}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<AOrvString> dyes;
    for (const std::string& dye : c.dyes) dyes.emplace_back(dye.c_str());
    // Reorders the list in place and needs no model object.
    APrinterInformation::ReorderArrayWithIndexes(dyes, c.indexes);
    std::vector<std::string> got;
    for (const AOrvString& dye : dyes) got.emplace_back(dye.GetCString());
    EXPECT_EQ(got, c.expected);
  }
  std::vector<AOrvString> dyes{AOrvString("C"), AOrvString("M")};
  EXPECT_EQ(ErrorOf([&] { APrinterInformation::ReorderArrayWithIndexes(dyes, {1}); }),
            "Fewer indexes than elements in APrinterInformation::ReorderArrayWithIndexes");
  // Too few indexes are detected before anything is moved, so the list keeps its size and order
  // after the exception.
  EXPECT_EQ(dyes.size(), 2u);
  EXPECT_EQ(dyes[0], AOrvString("C"));
}

}  // namespace
}  // namespace model_test
