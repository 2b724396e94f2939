// Media codes, paper dimensions, custom paper sizes and the raster
// geometry of the job's page.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/orvutils/AOrvException.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// --- media codes of the sample models

TEST(SampleMediaCodes, PaperTypeCodesWhateverThePens) {
  // Each row gives one paper type and the code that each of four getters returns for it. The
  // expectations hold for every model in kSampleModels, so changing a code in one sample model
  // breaks the row for that model.
  MgrPtr mgr = LoadSampleModels();
  struct {
    const char* type;
    long pcl, kcmy, tpv, tvx;
  } const cases[] = {
      {"Plain", 0, 0, 1, 0},       {"Premium", 2, 2, 9, 2},      {"PhotoGlossy", 4, 4, 10, 4},
      {"PhotoMatte", 9, 9, 11, 9}, {"Transparency", 3, 3, 0, 3},
  };
  for (const char* model : kSampleModels) {
    InfoPtr info = MakeInfo(*mgr, model);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(model) + " " + c.type);
      AOrvString type(c.type);
      // The loop asks with one and with three installed pens and expects the same codes, so the
      // pens argument must not influence these two lookups for the sample types.
      for (InstalledPensType pens : {kInstalledPens1, kInstalledPens3}) {
        EXPECT_EQ(info->GetPCLMediaType(type, pens), c.pcl);
        EXPECT_EQ(info->GetKCMYMediaType(type, pens), c.kcmy);
      }
      EXPECT_EQ(info->GetTPVMediaType(type), c.tpv);
      EXPECT_EQ(info->GetPCLTVXMediaDriverwareType(type), c.tvx);
    }
    EXPECT_EQ(info->GetPCLMediaSize(AOrvString("Letter")), 2);
    EXPECT_EQ(info->GetPCLMediaSize(AOrvString("A4")), 26);
    // The rectangle comes back in the model's own units, with the length as bottom and the width
    // as right. Letter is 11 by 8.5 inches, so 26400 and 20400 mean 2400 units to the inch.
    ExpectRect(info->GetPaperWidthHeight(AOrvString("Letter")), 0, 0, 26400, 20400);
    // Plain already has the code 0, so a zero result could not tell an unknown type from a known
    // one. The lookup throws instead.
    EXPECT_THROW(info->GetPCLMediaType(AOrvString("Cardboard"), kInstalledPens3),
                 AOrvNotFoundException);
  }
}

TEST(SampleMediaCodes, NodeAccessorsAndUnprovidedCodes) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  // The calls are wrapped in functions so that each one runs inside ErrorOf in the loop below. The
  // texts are compared whole, so rewording a message in the model object also means changing it
  // here.
  const std::pair<std::function<void()>, const char*> cases[] = {
      {[&] { info->GetMediaTypeAttr(AOrvString()); }, "Bad media type code name"},
      {[&] { info->GetMediaSizeAttr(AOrvString()); }, "Bad media size code name"},
      {[&] { info->GetMediaTypeIDForPrinter(); },
       "APrinterInformation::GetMediaTypeIDForPrinter called"},
      {[&] { info->GetPCLXLMediaType(AOrvString("Plain")); },
       "APrinterInformation::GetPCLXLMediaType called"},
      {[&] { info->GetPCLXLForPaperSource(AOrvString("Tray1"), false); },
       "APrinterInformation::GetPCLXLMediaType called"},
      {[&] { info->GetPCLMediaTypeForPrinter(); },
       "No job settings attached in APrinterInformation::GetPCLMediaTypeForPrinter"},
      {[&] {
         std::vector<AOrvString> out;
         info->GetDisallowedPaperTypeList(AOrvString(), out);
       },
       "Empty codename passed to APrinterInformation::GetDisallowedPaperTypeList"},
      {[&] {
         std::vector<AOrvString> out;
         info->GetDisallowedQualitiesForPaperSize(AOrvString(), out);
       },
       "Empty codename passed to APrinterInformation::GetDisallowedQualitiesForPaperSize"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.first), c.second);
  // The two accessors stop at different depths: for a paper type the result is a node called data,
  // for a paper size it is the node that bears the size's name.
  EXPECT_EQ(info->GetMediaTypeAttr(AOrvString("Plain"))->GetName(), AOrvString("data"));
  EXPECT_EQ(info->GetMediaSizeAttr(AOrvString("Letter"))->GetName(), AOrvString("Letter"));
}

TEST(SampleMediaCodes, PaperSourcesAndDisallowedLists) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  EXPECT_EQ(std::string(info->GetPclKeyForPaperSource(AOrvString("Tray1"), false).GetCString()),
            "pdl-media-source-tray-one");
  // The second argument chooses the banner variant: the same tray gives the same key with
  // "-banner" at its end.
  EXPECT_EQ(std::string(info->GetPclKeyForPaperSource(AOrvString("Tray1"), true).GetCString()),
            "pdl-media-source-tray-one-banner");
  // An unknown source gives an empty key and no exception, unlike an unknown paper type in
  // GetPCLMediaType.
  EXPECT_TRUE(info->GetPclKeyForPaperSource(AOrvString("Nowhere"), false).IsEmpty());
  EXPECT_TRUE(info->PaperSourceSupportsCustomPaperSize(AOrvString("Autoselect")));
  EXPECT_FALSE(info->PaperSourceSupportsCustomPaperSize(AOrvString("ManualFeed")));

  // The stale entry shows that the call replaces the contents of the vector and does not append to
  // them.
  std::vector<AOrvString> out{AOrvString("stale")};
  info->GetDisallowedPaperTypeList(AOrvString("Envelope10"), out);
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"PhotoGlossy", "PhotoMatte", "Transparency"}));
  info->GetDisallowedQualitiesForPaperSize(AOrvString("Envelope10"), out);
  EXPECT_EQ(Texts(out), std::vector<std::string>{"maxdpi"});
  // The vector still holds "maxdpi" from the call before, so an empty result proves that it is
  // cleared even for a size with nothing disallowed.
  info->GetDisallowedPaperTypeList(AOrvString("Letter"), out);
  EXPECT_TRUE(out.empty());
  // The last call left the vector empty, so it needs a new stale entry before the next check can
  // show any clearing.
  out = {AOrvString("stale")};
  // An unknown size name yields an empty list, while an empty name is refused with an exception,
  // as the table of messages in the test above shows.
  info->GetDisallowedQualitiesForPaperSize(AOrvString("NoSuchSize"), out);
  EXPECT_TRUE(out.empty());
}

// --- a model of the tests' own for the geometry

const char kGeometryModel[] = R"(
<Geo>
  <max-print-swath-width type="int">19200</max-print-swath-width>
  <media-sizes>
    <Letter>
      <size-info><width type="int">20400</width><length type="int">26400</length></size-info>
      <overspray><left type="int">300</left><right type="int">300</right><top type="int">360</top><bottom type="int">600</bottom></overspray>
      <top-left-extra-skip><top-margin type="int">240</top-margin><left-margin type="int">120</left-margin></top-left-extra-skip>
      <disallowed-media-types><Plain/><Vellum/></disallowed-media-types>
      <disallowed-qualities><draft/><imaginary/></disallowed-qualities>
    </Letter>
    <Tabloid><size-info><width type="int">26400</width><length type="int">40800</length></size-info></Tabloid>
    <Empty><size-info><width type="int">0</width><length type="int">0</length></size-info></Empty>
  </media-sizes>
  <media-types><Plain/></media-types>
  <overspray-multipliers>
    <scale-2><left type="float">1.5</left><bottom type="float">0.5</bottom></scale-2>
  </overspray-multipliers>
  <media-sources>
    <Limited><custom-paper-info>
      <minimum><width type="int">12000</width><length type="int">18000</length></minimum>
      <maximum><width type="int">20400</width><length type="int">31200</length></maximum>
    </custom-paper-info></Limited>
    <NoMaximum><custom-paper-info>
      <minimum><width type="int">12000</width><length type="int">18000</length></minimum>
    </custom-paper-info></NoMaximum>
    <NoInfo/>
    <M0><custom-paper-info><margins><top-margin type="int">0</top-margin><left-margin type="int">0</left-margin>
      <bottom-margin type="int">0</bottom-margin><right-margin type="int">0</right-margin></margins></custom-paper-info></M0>
    <M12><custom-paper-info><margins><top-margin type="int">300</top-margin><left-margin type="int">400</left-margin>
      <bottom-margin type="int">600</bottom-margin><right-margin type="int">400</right-margin></margins></custom-paper-info></M12>
    <M30><custom-paper-info><margins><top-margin type="int">0</top-margin><left-margin type="int">1000</left-margin>
      <bottom-margin type="int">0</bottom-margin><right-margin type="int">0</right-margin></margins></custom-paper-info></M30>
  </media-sources>
</Geo>
<WideHead>
  <max-print-swath-width type="int">20400</max-print-swath-width>
  <media-sources><M0><custom-paper-info><margins><top-margin type="int">0</top-margin><left-margin type="int">0</left-margin>
      <bottom-margin type="int">0</bottom-margin><right-margin type="int">0</right-margin></margins></custom-paper-info></M0></media-sources>
</WideHead>
)";

// Holds the loaded geometry models and the settings of the latest job page. The model objects are
// locals of the tests, so they are gone before the settings and the manager are destroyed with the
// fixture.
class Geometry : public ::testing::Test {
 protected:
  // Without a page the model object gets no job settings. With one, the new settings replace those
  // of the previous call, which are destroyed. A test therefore finishes its job questions to one
  // object before it asks for the next with another page.
  InfoPtr Info(const JobPage* page = nullptr, const char* model = "Geo") {
    if (page != nullptr) settings = MakeJobSettings(*page);
    return MakeInfo(*mgr, model, page != nullptr ? settings.get() : nullptr);
  }
  MgrPtr mgr = LoadModels(kGeometryModel);
  // Owns the settings whose bare pointer Info passes on, so that they outlive the call.
  std::unique_ptr<AJobSettings> settings;
};

TEST_F(Geometry, CustomSizeLimitsAtAResolution) {
  InfoPtr info = Info();
  // The limits are packed into a rectangle as least length, least width, greatest length, greatest
  // width. At 72 dpi a value is multiplied by 72/2400: 18000 gives 540, 12000 gives 360, 31200
  // gives 936 and 20400 gives 612.
  ExpectRect(info->GetPhysicalCustomPaperSizeConstraints(AOrvString("Limited"), k72DPIRes), 540,
             360, 936, 612);
  // Unequal resolutions show which one scales which side. Lengths use the vertical 300, so 18000 *
  // 300 / 2400 = 2250, and widths use the horizontal 600, so 12000 * 600 / 2400 = 3000.
  ExpectRect(
      info->GetPhysicalCustomPaperSizeConstraints(AOrvString("Limited"), PMResolution{600, 300}),
      2250, 3000, 3900, 5100);
  // Without a maximum the largest listed size bounds custom sizes.
  ExpectRect(info->GetPhysicalCustomPaperSizeConstraints(AOrvString("NoMaximum"), k72DPIRes), 540,
             360, 1224, 792);
  // The limits read straight below the source hold none here.
  ExpectRect(info->GetCustomPaperSizeMinMax(AOrvString("Limited"), k72DPIRes), 0, 0, 1224, 792);
  // A source without custom paper information has neither limits nor margins to report, and both
  // getters throw instead of returning zeros.
  EXPECT_THROW(info->GetPhysicalCustomPaperSizeConstraints(AOrvString("NoInfo"), k72DPIRes),
               AOrvNotFoundException);
  EXPECT_THROW(
      info->GetCustomPaperSizeMargins(AOrvString("NoInfo"), PMRect{0, 0, 792, 612}, k72DPIRes),
      AOrvNotFoundException);
}

// Geo's head spans 19200 units, or 576 points, and WideHead's 20400 units, or 612. If the page
// less its side margins is wider than the head, each side is raised to at least half of page width
// minus head width. For a 612-point page on Geo that is (612 - 576) / 2 = 18. Top and bottom
// margins are only converted to points.
TEST_F(Geometry, MarginsKeepAPrintAreaNoWiderThanTheHead) {
  struct {
    const char* model;
    const char* source;
    // Page width in points. For M30 the left margin is 30, so a 606-point page leaves exactly 576
    // and nothing changes, while a 612-point page leaves 582 and the right side grows from 0 to
    // 18.
    double pageWidth;
    double top, left, bottom, right;
  } const cases[] = {
      {"Geo", "M0", 612, 0, 18, 0, 18},     // centred swath on a letter page
      {"WideHead", "M0", 612, 0, 0, 0, 0},  // the head covers the page
      {"Geo", "M12", 612, 9, 18, 18, 18},   // 12-point sides grow to 18, never shrink
      {"Geo", "M30", 612, 0, 30, 0, 18},    // a side wider than needed stays
      // A print area that already fits the head keeps the model's margins.
      {"Geo", "M30", 606, 0, 30, 0, 0},       // as wide as the head
      {"Geo", "M30", 600, 0, 30, 0, 0},       // narrower than the head
      {"Geo", "M0", 500, 0, 0, 0, 0},         // a narrow page
      {"Geo", "NoMaximum", 612, 0, 0, 0, 0},  // no margins stored: no adjustment
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.source + " " + std::to_string(c.pageWidth));
    InfoPtr info = Info(nullptr, c.model);
    ExpectRect(info->GetCustomPaperSizeMargins(AOrvString(c.source), PMRect{0, 0, 792, c.pageWidth},
                                               k72DPIRes),
               c.top, c.left, c.bottom, c.right);
  }
}

// Follows one Letter page through the three kinds of raster at 600 dpi, where four model units
// make one dot. The adjusted rectangle takes the extra skip for a page with borders and the
// overspray for a borderless one, never both.
TEST_F(Geometry, RasterRectanglesOfTheJobsPage) {
  JobPage plain;
  InfoPtr info = Info(&plain);
  const PMResolution dpi600{600, 600};
  // The bare page: 26400 / 4 = 6600 rows and 20400 / 4 = 5100 dots across.
  ExpectRect(info->GetRasterRectForResolution(dpi600), 0, 0, 6600, 5100);
  // The skip enlarges the page at the top by 240 / 4 = 60 rows and at the left by 120 / 4 = 30
  // dots.
  ExpectRect(info->GetRasterRectWithExtraSkip(dpi600), 0, 0, 6660, 5130);
  ExpectRect(info->GetRasterRectAdjusted(dpi600), 0, 0, 6660, 5130);
  EXPECT_EQ(info->GetMaxRasterWidthForResolution(dpi600), 5130u);

  JobPage borderless;
  borderless.borderless = true;
  InfoPtr full = Info(&borderless);
  // Overspray counts on both sides of each direction: (360 + 600) / 4 = 240 rows and (300 + 300) /
  // 4 = 150 dots more than the bare page.
  ExpectRect(full->GetRasterRectWithOverspray(dpi600), 0, 0, 6840, 5250);
  ExpectRect(full->GetRasterRectAdjusted(dpi600), 0, 0, 6840, 5250);
  EXPECT_EQ(full->GetMaxRasterWidthForResolution(dpi600), 5250u);
  // The factor is taken along the length: page length plus top and bottom overspray, over page
  // length, here about 1.036.
  EXPECT_NEAR(full->GetOversprayScalingFactor(), (26400.0 + 960) / 26400, 1e-12);

  JobPage manual = borderless;
  manual.manualBorderless = true;
  InfoPtr manualInfo = Info(&manual);
  // The job settings' adjustment of the overspray totals in points.
  EXPECT_NEAR(manualInfo->GetOversprayScalingFactor(), (792.0 + 960 * 0.03) / 792, 1e-12);
}

// Only scale 2 has an entry in the model, and it names just two sides: left 300 * 1.5 = 450 and
// bottom 600 * 0.5 = 300. Sides without a multiplier, and scales without an entry, keep the stored
// values, which stay in model units.
TEST_F(Geometry, OversprayMultipliersByScale) {
  InfoPtr info = Info();
  struct {
    int scale;
    double top, left, bottom, right;
  } const cases[] = {
      {0, 360, 300, 600, 300}, {1, 360, 300, 600, 300}, {2, 360, 450, 300, 300},
      {3, 360, 300, 600, 300}, {4, 360, 300, 600, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    ExpectRect(info->GetOverspraySizes(AOrvString("Letter"), c.scale), c.top, c.left, c.bottom,
               c.right);
  }
  // A listed size without overspray gives a zero rectangle, multiplier or not; only a size missing
  // from the model throws.
  ExpectRect(info->GetOverspraySizes(AOrvString("Tabloid"), 2), 0, 0, 0, 0);
  ExpectRect(info->GetTopLeftMarginExtraSkip(AOrvString("Letter")), 240, 120, 0, 0);
  EXPECT_THROW(info->GetOverspraySizes(AOrvString("Nowhere"), 1), AOrvNotFoundException);
}

TEST_F(Geometry, AnEmptyPageIsRefusedAndJobQuestionsNeedSettings) {
  JobPage empty;
  empty.size = "Empty";
  empty.width = 0;
  empty.length = 0;
  InfoPtr info = Info(&empty);
  // The scaling factor divides by the page length, so a length of zero is refused. The raster
  // width involves no such division and simply comes out as 0.
  EXPECT_THROW(info->GetOversprayScalingFactor(), AOrvBadParameterException);
  EXPECT_EQ(info->GetMaxRasterWidthForResolution(PMResolution{600, 600}), 0u);
  // The fixture still holds settings here, but Info passes null when it gets no page, so this
  // object has no job attached.
  InfoPtr noJob = Info();
  try {
    noJob->GetRasterRectAdjusted(PMResolution{600, 600});
    FAIL();
  } catch (const AOrvNotReadyException& error) {
    EXPECT_STREQ(error.what(),
                 "No job settings attached in APrinterInformation::GetRasterRectAdjusted");
  }
}

TEST_F(Geometry, DisallowedTypesTheModelLacksAreDropped) {
  InfoPtr info = Info();
  std::vector<AOrvString> out;
  info->GetDisallowedPaperTypeList(AOrvString("Letter"), out);
  // Vellum is disallowed for Letter but missing from the model's media-types, so it is left out.
  EXPECT_EQ(Texts(out), std::vector<std::string>{"Plain"});
  // Qualities are not filtered in this way: "imaginary" comes back although the model defines no
  // such quality.
  info->GetDisallowedQualitiesForPaperSize(AOrvString("Letter"), out);
  EXPECT_EQ(Texts(out), (std::vector<std::string>{"draft", "imaginary"}));
}

// A model object whose job prints RGB at 600 by 1200 dots per inch.
class RendererResolutionInfo : public LocalInfo {
 public:
  // The two values differ so that the test below can tell which one is used: 600 is horizontal and
  // 1200 vertical.
  PMResolution GetRGBRendererResolutionForJob() const override { return PMResolution{600, 1200}; }
};

TEST_F(Geometry, VerticalSkipUnitIsTheRendererRowResolution) {
  RendererResolutionInfo info;
  info.Attach(*mgr, "Geo");
  EXPECT_EQ(info.GetVertSkipUnitForPCL(), 1200);
}

}  // namespace
}  // namespace model_test
