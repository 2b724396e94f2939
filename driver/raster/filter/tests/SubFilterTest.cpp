// The sub-filters' options: what the rasteriser and the pre-filter get from
// the job settings and the model, how the rasteriser is found, and when the
// pre-filter is not wanted.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/process/AFilterChain.h"
#include "driver/raster/filter/AImager.h"
#include "driver/raster/filter/ARasterizer.h"
#include "driver/raster/filter/SubFilterChain.h"
#include "driver/raster/formats/ARasterFormat.h"
#include "platform/orvutils/settings/AJobSettings.h"
#include "platform/orvutils/settings/AJobSettingsServer.h"
#include "tests/support/CupsVariables.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/JobSettingsFromOptions.h"
#include "tests/support/PrinterInformationDouble.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace com_orv_cups_tessel1_util_1_0;
using Options = std::vector<std::pair<const char*, const char*>>;

// The model these tests read their settings from. Sizes count 2400 to the inch, so Letter's 20400
// by 26400 is 612 by 792 points. Each Default is what a job gets when it names no value: media
// Plain, quality normal (8), duplex None. The media type picks the profile, Plain giving id 1 and
// PhotoGlossy id 7. Quality "odd" (5) is there because the pre-filter has no name of its own for
// that number.
const char kModel[] = R"(<orv-attributes><printer-info><Filter_Test>
  <media-sizes>
    <Letter><size-info><width type="int">20400</width><length type="int">26400</length></size-info></Letter>
    <Letter_Borderless>
      <size-info><width type="int">20400</width><length type="int">26400</length></size-info>
      <borderless type="bool">true</borderless>
    </Letter_Borderless>
    <Custom><custom type="bool">true</custom></Custom>
    <Default>Letter</Default>
  </media-sizes>
  <media-types><Plain/><PhotoGlossy/><Default>Plain</Default></media-types>
  <media-sources><Tray1/><Default>Tray1</Default></media-sources>
  <print-qualities>
    <draft type="int">4</draft><normal type="int">8</normal><best type="int">13</best>
    <odd type="int">5</odd><Default>normal</Default>
  </print-qualities>
  <color-sync-profiles matrix-axes="MediaType OutputMode">
    <Plain._ANY_>
      <sRGBPlain><profile-id type="int">1</profile-id></sRGBPlain>
      <Default>sRGBPlain</Default>
    </Plain._ANY_>
    <PhotoGlossy._ANY_>
      <AdobeRGBGlossy><profile-id type="int">7</profile-id></AdobeRGBGlossy>
      <Odd><profile-id type="int">9</profile-id></Odd>
      <Default>AdobeRGBGlossy</Default>
    </PhotoGlossy._ANY_>
  </color-sync-profiles>
  <job-settings>
    <PageSize value-type="paper-size" values="media-sizes" custom-sizes="true"/>
    <MediaType value-type="paper-type" values="media-types"/>
    <OrvPhysicalMediaSize value-type="paper-size" values="media-sizes" custom-sizes="true" follows="PageSize" synthetic="true"/>
    <OrvPaperSource value-type="paper-source" values="media-sources"/>
    <OutputMode value-type="int" values="print-qualities"/>
    <OrvColorSyncProfile>
      <matrix-values matrix-axes="MediaType OutputMode">
        <Plain._ANY_>sRGBPlain</Plain._ANY_>
        <PhotoGlossy._ANY_>AdobeRGBGlossy</PhotoGlossy._ANY_>
      </matrix-values>
    </OrvColorSyncProfile>
    <OrvDuplex value-type="int">
      <None type="int">1</None><OrvDuplexOnSide type="int">2</OrvDuplexOnSide>
      <OrvDuplexOnTop type="int">3</OrvDuplexOnTop><Default>None</Default>
    </OrvDuplex>
    <OrvAMCColorMode value-type="int">
      <Auto type="int">0</Auto><Manual type="int">1</Manual><Default>Auto</Default>
    </OrvAMCColorMode>
    <OrvColorMatchingMode value-type="int">
      <Vendor type="int">0</Vendor><None type="int">3</None><Default>Vendor</Default>
    </OrvColorMatchingMode>
    <OrvDigitalFlash value-type="int">
      <off type="int">0</off><low type="int">1</low><automatic type="int">4</automatic><Default>off</Default>
    </OrvDigitalFlash>
    <OrvSmartFocus value-type="int"><off type="int">0</off><on type="int">1</on><Default>off</Default></OrvSmartFocus>
    <OrvOversprayScale value-type="int"><scale-1 type="int">1</scale-1><Default>scale-1</Default></OrvOversprayScale>
  </job-settings>
</Filter_Test></printer-info></orv-attributes>)";

// Job settings of the model above with `options` laid over its defaults; an empty list gives the
// defaults alone. The second argument is the path of the model's node inside kModel, so the two
// must change together.
std::unique_ptr<AJobSettings> Settings(const Options& options) {
  return orv_test::JobSettingsFromOptions(kModel, "printer-info Filter_Test", options);
}

// Gives each test the variables of a CUPS job and a mock printer with two standing answers. Tests
// add answers or replace these, and a later answer for the same question takes the place of the
// earlier one.
struct SubFilterFixture : testing::Test {
  SubFilterFixture() {
    for (const auto& [name, value] :
         orv_test::CupsJobVariables("/tmp/orv-filter-test/q.ppd", "file:///dev/null")) {
      env.Set(name, value);
    }
    // The two resolutions differ so that swapped axes would show in "600x300dpi". The format comes
    // from a function, so each question gets a newly made object instead of one shared between
    // calls.
    info.Answer("GetInputResolutionForJob", PMResolution{600, 300})
        .AnswerWith("GetOrvDataFormatForJob", [] { return CreateRasterFormatRGB24(); });
  }
  // The argument order is that of a CUPS filter: program, job id, user, title, copies, options,
  // file. The count of 7 leaves out the closing null.
  AJob Job(const char* options) {
    const char* argv[] = {"Tessel1", "42", "alice", "title", "1", options, "/tmp/doc.pdf", nullptr};
    return AJob(argv, 7);
  }
  // The options the filter keeps after adopting `settings`.
  template <class Filter>
  std::string Adopted(Filter& filter, const Options& settings, bool* wanted = nullptr) {
    // The server is built on *job, so the settings are declared first and are destroyed after it.
    std::unique_ptr<AJobSettings> job = Settings(settings);
    const AJobSettingsServer server(*job);
    // Adoption does two things: it rewrites the options of the filter's own job, and it answers
    // whether the filter is to run at all. Callers interested in the second pass `wanted`.
    const bool result = filter.AdoptJobSettings(&server, &info);
    if (wanted != nullptr) {
      *wanted = result;
    }
    // The text is copied into the returned string within this statement, while the temporaries it
    // may come from still live.
    return filter.GetJob().GetOptions().GetStringRepresentation().GetCString();
  }

  orv_test::EnvironmentScope env;
  testing::NiceMock<MockPrinterInformation> info;
};

// Each case adopts a few settings and looks up single options, so options it does not list are not
// checked. The custom size shows the rounding to two decimals, 595.276 becoming 595.28. The duplex
// cases show that two options move together: None gives "one-sided" and "Off", while the other
// values set `sides` and keep their own name in OrvDuplex.
TEST_F(SubFilterFixture, RasterizerOptionsFromTheJob) {
  struct Case {
    const char* name;
    const char* argv5;
    Options settings;
    std::vector<std::pair<const char*, const char*>> expected;  // value "" : absent
  } const cases[] = {
      {"plain page: private options dropped, others kept",
       "com.orv.print.PrintSettingsST.Secret=1 keep=yes",
       {},
       {{"Resolution", "600x300dpi"},
        {"sides", "one-sided"},
        {"OrvDuplex", "Off"},
        {"ColorModel", "RGB"},
        {"keep", "yes"},
        {"com.orv.print.PrintSettingsST.Secret", ""},
        {"media", ""},
        {"cupsBorderlessScalingFactor", ""}}},
      {"custom size, width first",
       "",
       {{"PageSize", "Custom.595.276x841.89"}},
       {{"media", "Custom.595.28x841.89"}}},
      {"long edge",
       "",
       {{"OrvDuplex", "OrvDuplexOnTop"}},
       {{"sides", "two-sided-long-edge"}, {"OrvDuplex", "OrvDuplexOnTop"}}},
      {"short edge",
       "",
       {{"OrvDuplex", "OrvDuplexOnSide"}},
       {{"sides", "two-sided-short-edge"}, {"OrvDuplex", "OrvDuplexOnSide"}}},
      // Across (200 + 200) * 0.03 = 12 pt: (612 + 12) / 612.
      {"borderless scaling",
       "",
       {{"PageSize", "Letter_Borderless"}},
       {{"cupsBorderlessScalingFactor", "1.0196"}}},
      {"sRGB profile",
       "",
       {},
       {{"OrvICCProfileId", "1"},
        {"AP_ColorMatchingMode", "AP_VendorColorMatching"},
        {"APCustomColorMatchingProfile", "sRGB"}}},
      {"Adobe RGB profile",
       "",
       {{"MediaType", "PhotoGlossy"}},
       {{"OrvICCProfileId", "7"}, {"APCustomColorMatchingProfile", "AdobeRGB"}}},
      {"no colour matching",
       "",
       {{"OrvColorMatchingMode", "None"}},
       {{"OrvICCProfileId", "1"},
        {"AP_ColorMatchingMode", ""},
        {"APCustomColorMatchingProfile", ""}}},
      {"manual colour: the job's profile choice removed",
       "APCustomColorMatchingProfile=mine",
       {{"OrvAMCColorMode", "Manual"}},
       {{"OrvICCProfileId", ""},
        {"AP_ColorMatchingMode", "AP_VendorColorMatching"},
        {"APCustomColorMatchingProfile", ""}}},
  };
  // In a PMRect the order is top, left, bottom, right, so across is 200 + 200 and down is 100 +
  // 100. Across gives 12 points and 624 / 612 = 1.0196; taking the down values by mistake would
  // give 618 / 612 = 1.0098. The answer stands for all cases, yet the plain page gets no factor,
  // since only a borderless size asks for one.
  info.Answer("GetOverspraySizes", PMRect{100, 200, 100, 200});
  for (const Case& c : cases) {
    // A new rasteriser for each case, so that no option adopted by one case is still there in the
    // next.
    ARasterizer rasterizer(Job(c.argv5), AOrvString("/bin/true"));
    bool wanted = false;
    Adopted(rasterizer, c.settings, &wanted);
    EXPECT_TRUE(wanted) << c.name;
    const ACupsOptions& options = rasterizer.GetJob().GetOptions();
    for (const auto& [key, value] : c.expected) {
      // Get answers null for an option that is absent; turning that into "" lets the table list
      // absent options beside present ones.
      const char* got = options.Get(key);
      EXPECT_EQ(std::string(got != nullptr ? got : ""), value) << c.name << ": " << key;
    }
  }
}

// Missing overspray sizes are tolerated, a missing input format is not: the first leaves a neutral
// factor, the second ends adoption with an exception.
TEST_F(SubFilterFixture, RasterizerFailuresAndFallbacks) {
  // A model without overspray sizes scales by 1.
  info.AnswerWith("GetOverspraySizes", []() -> PMRect { throw AOrvNotFoundException("none"); });
  // The lookup now throws, and adoption must absorb that and still write the factor, with its four
  // decimals.
  ARasterizer borderless(Job(""), AOrvString("/bin/true"));
  Adopted(borderless, {{"PageSize", "Letter_Borderless"}});
  EXPECT_STREQ(borderless.GetJob().GetOptions().Get("cupsBorderlessScalingFactor"), "1.0000");

  // A format without description, and none at all.
  info.AnswerWith("GetOrvDataFormatForJob", []() -> IRasterFormat* {
    // The factory returns the interface, while the description is set through the concrete class,
    // hence the cast. An empty description leaves nothing to name the colour model with.
    IRasterFormat* format = CreateRasterFormatRGB24();
    dynamic_cast<ARasterFormat*>(format)->SetDescription(AOrvString(""));
    return format;
  });
  // One rasteriser serves both checks: the answer is replaced between them, and each adoption asks
  // for the format again.
  ARasterizer rasterizer(Job(""), AOrvString("/bin/true"));
  EXPECT_EQ(MessageOf([&] { Adopted(rasterizer, {}); }), "Unsupported input format");
  info.AnswerWith("GetOrvDataFormatForJob", [] { return CreateEmptyRasterFormat(); });
  EXPECT_EQ(MessageOf([&] { Adopted(rasterizer, {}); }), "Unsupported input format");
}

// A variable that is set but names something unusable gives no rasteriser; it does not fall back
// to the default path. Only an empty or unset variable does. The folder case matters because /tmp
// has execute bits too, so testing for those bits alone would accept it.
TEST_F(SubFilterFixture, RasterizerIsTheConfiguredExecutable) {
  struct Case {
    const char* variable;  // null: unset
    const char* path;      // null: not created
  } const cases[] = {
      {"/bin/true", "/bin/true"},
      {"/nonexistent/pdftoraster", nullptr},
      {"plain", nullptr},  // a file without execute bits
      {"/tmp", nullptr},   // a folder
      {"", ARasterizer::kDefaultRasterizerPath},
      {nullptr, ARasterizer::kDefaultRasterizerPath},
  };
  orv_test::TempFolder folder;
  // The folder's name is known only at run time, so the table holds the word "plain" and the loop
  // puts this path in its place.
  std::string const plain = folder.Path() + "/plain";
  std::ofstream(plain) << "#!/bin/sh\n";
  ::chmod(plain.c_str(), 0644);
  for (const Case& c : cases) {
    // Each case sets or unsets the variable within its own scope, before Create reads it.
    orv_test::EnvironmentScope scope;
    if (c.variable != nullptr) {
      scope.Set(ARasterizer::kRasterizerVariable,
                std::string(c.variable) == "plain" ? plain : c.variable);
    } else {
      scope.Unset(ARasterizer::kRasterizerVariable);
    }
    std::unique_ptr<ARasterizer> made(ARasterizer::Create(Job("")));
    // The default rasteriser may or may not be installed on the machine running the test, so the
    // expected result for the default cases is worked out here.
    const bool defaultMissing = ::access(ARasterizer::kDefaultRasterizerPath, X_OK) != 0;
    // This compares pointers, not text, which works because the table holds the constant itself.
    if (c.path == nullptr || (c.path == ARasterizer::kDefaultRasterizerPath && defaultMissing)) {
      EXPECT_EQ(made, nullptr) << (c.variable ? c.variable : "(unset)");
    } else {
      ASSERT_NE(made, nullptr) << (c.variable ? c.variable : "(unset)");
      EXPECT_STREQ(made->GetExecutablePath().GetCString(), c.path);
    }
  }
}

// A stand-in rasteriser started by the chain writes back its arguments (the
// options it received as its fifth and the document as its sixth) and the
// Ghostscript options of its environment, on a line of their own.
TEST_F(SubFilterFixture, TheRasterizerChildReceivesItsOptions) {
  orv_test::TempFolder folder;
  std::string const script = folder.PathOf("rasterizer");
  // The stream is a temporary, closed at the end of the statement. The script is therefore
  // complete, and no longer open for writing, when the chain starts it; Linux refuses to execute a
  // file that is open for writing.
  std::ofstream(script)
      << "#!/bin/sh\nprintf '%s|%s|%s\\n%s' \"$4\" \"$5\" \"$6\" \"$GS_OPTIONS\"\n";
  ::chmod(script.c_str(), 0755);
  orv_test::EnvironmentScope scope(ARasterizer::kRasterizerVariable, script);

  const char* argv[] = {"Tessel1",      "42",   "alice",
                        "title",        "2",    "com.orv.print.PrintSettingsST.Secret=1 keep=yes",
                        "/tmp/doc.pdf", nullptr};
  const AJob job(argv, 7);
  std::unique_ptr<ARasterizer> rasterizer(ARasterizer::Create(job));
  ASSERT_NE(rasterizer, nullptr);
  // The settings are adopted before the chain gets the rasteriser, because the child's arguments
  // are made from the adopted options.
  Adopted(*rasterizer, {{"OrvDuplex", "OrvDuplexOnTop"}});
  AFilterChain chain;
  // release gives up the pointer to the chain, so `rasterizer` is null from here on and must not
  // be used again.
  chain.push_back(rasterizer.release());
  chain.SetJobFilePath(AOrvString("/tmp/doc.pdf"));
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[1]);
  // With ends[1] closed, the test itself holds no write end that would keep the loop below from
  // seeing the end. The child's output is read from ends[0] once Process has returned.
  chain.Process(ends[0], 1, 2);
  std::string output;
  char chunk[4096];
  // Reads to the end before joining, so that a child with more output than a pipe holds is not
  // left blocked in its write.
  for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) output.append(chunk, n);
  ::close(ends[0]);
  chain.Join();
  EXPECT_EQ(chain.GetExitReason(), 0);

  std::size_t const newline = output.find('\n');
  ASSERT_NE(newline, std::string::npos) << output;
  // The constant holds the whole "NAME=value" text, while the script prints only the value, so the
  // name is put back before comparing.
  EXPECT_EQ("GS_OPTIONS=" + output.substr(newline + 1), ARasterizer::kCompressedStreamVariable);
  output.resize(newline);
  // The fields are cut at the first and the last bar, so a bar inside the options would do no
  // harm.
  std::size_t const bar = output.find('|');
  ASSERT_NE(bar, std::string::npos) << output;
  EXPECT_EQ(output.substr(0, bar), "2");
  EXPECT_EQ(output.substr(output.rfind('|') + 1), "/tmp/doc.pdf");
  // The options lie between the two bars. In "2|a=1|/tmp/doc.pdf" the bars are at 1 and 5, so 5 -
  // 1 - 1 = 3 characters from position 2 give "a=1".
  const ACupsOptions got(AOrvString(output.substr(bar + 1, output.rfind('|') - bar - 1).c_str()));
  EXPECT_STREQ(got.Get("Resolution"), "600x300dpi");
  EXPECT_STREQ(got.Get("ColorModel"), "RGB");
  EXPECT_STREQ(got.Get("sides"), "two-sided-long-edge");
  EXPECT_STREQ(got.Get("keep"), "yes");
  // The private option was in the job's own arguments, so its absence here shows that the child
  // gets the adopted options and not the original ones.
  EXPECT_EQ(got.Get("com.orv.print.PrintSettingsST.Secret"), nullptr);
}

TEST_F(SubFilterFixture, ChainOfTheRasterizerAloneWithoutPreFilter) {
  for (bool skip : {false, true}) {
    orv_test::EnvironmentScope scope(ARasterizer::kRasterizerVariable, "/bin/true");
    // CreateFilterChain writes its decision back into this variable: false comes back as true when
    // no pre-filter can be made, and true stays true.
    bool skipPreFilter = skip;
    std::unique_ptr<AFilterChain> chain(
        orv_filter::CreateFilterChain(Job(""), AOrvString("/tmp/doc.pdf"), skipPreFilter));
    EXPECT_TRUE(skipPreFilter);  // the test bundle has no pre-filter
    // Asserted, not merely expected, because the next line takes the first element.
    ASSERT_EQ(chain->size(), 1u);
    EXPECT_NE(dynamic_cast<ARasterizer*>(chain->at(0)), nullptr);
    EXPECT_STREQ(chain->GetJobFilePath().GetCString(), "/tmp/doc.pdf");
  }
  orv_test::EnvironmentScope scope(ARasterizer::kRasterizerVariable, "/nonexistent");
  bool skipPreFilter = false;
  // The pre-filter may be missing, but a chain without a rasteriser is an error. The delete runs
  // only if a chain is returned after all, so that a failing test does not leak it.
  EXPECT_EQ(MessageOf([&] {
              delete orv_filter::CreateFilterChain(Job(""), AOrvString(""), skipPreFilter);
            }),
            "Unable to create filters chain");
}

// Shows what makes the pre-filter wanted and which request wins. Enhancements count unless the
// model skips them; black extraction counts either way; the image-over-black fix needs an RGBW
// format and gives way to black extraction. A profile id is passed along but does not make the
// filter wanted by itself, and manual colour removes it.
TEST_F(SubFilterFixture, PreFilterOnlyWhenSomethingAsksForIt) {
  struct Case {
    const char* name;
    Options settings;
    bool skipEnhancements;
    bool blackExtraction;
    bool overBlack;
    bool rgbw;
    bool wanted;
    const char* options;
  } const cases[] = {
      {"nothing asked: not wanted", {}, false, false, false, false, false, ""},
      {"digital flash",
       {{"OrvDigitalFlash", "automatic"}, {"OutputMode", "best"}},
       false,
       false,
       false,
       false,
       true,
       R"(MHCompression="false" OrvContrastEnhance="off" OrvDigitalFlash="automatic" )"
       R"(OrvICCProfileId="1" OrvImager="AOrvImager" OrvRedEye="off" OrvSharpness="off" )"
       R"(OrvSmartFocus="off" OrvSmoothing="off" OrvTarnwickRendering="false" OutputMode="best" )"},
      {"smart focus at an odd quality",
       {{"OrvSmartFocus", "on"}, {"OutputMode", "odd"}},
       false,
       false,
       false,
       false,
       true,
       nullptr},
      {"model skips enhancements",
       {{"OrvDigitalFlash", "low"}},
       true,
       false,
       false,
       false,
       false,
       ""},
      {"black extraction without enhancements",
       {{"OrvDigitalFlash", "low"}},
       true,
       true,
       false,
       false,
       true,
       R"(OrvBlackExtractionAccuracy="0.75" OrvICCProfileId="1" OrvSmartBlackExtraction="true" )"},
      {"image over black on RGBW",
       {},
       false,
       false,
       true,
       true,
       true,
       R"(OrvFixImageOverBlackIssue="true" OrvICCProfileId="1" )"},
      {"smart black extraction first: no image-over-black fix",
       {},
       false,
       true,
       true,
       true,
       true,
       R"(OrvBlackExtractionAccuracy="0.75" OrvICCProfileId="1" OrvSmartBlackExtraction="true" )"},
      {"image over black needs RGBW", {}, false, false, true, false, false, ""},
      {"manual colour: no profile id",
       {{"OrvAMCColorMode", "Manual"}},
       false,
       false,
       true,
       true,
       true,
       R"(OrvFixImageOverBlackIssue="true" )"},
  };
  for (const Case& c : cases) {
    // Every answer is given again for each case, since the mock is shared by the whole loop and
    // would otherwise keep those of the case before.
    info.Answer("NeedsSkipKestrun", c.skipEnhancements)
        .Answer("ModelRequiresBlackExtractionForJob", c.blackExtraction)
        .Answer("GetBlackExtractionAccuracyForJob", 0.75)
        .Answer("ModelNeedsFixImageOverBlack", c.overBlack)
        .Answer("ModelNeedsMHCompression", false)
        .Answer("TarnwickIsActive", false);
    if (c.rgbw) {
      info.AnswerWith("GetOrvDataFormatForJob", [] { return CreateRasterFormatRGBX32SepGray8(); });
    } else {
      info.AnswerWith("GetOrvDataFormatForJob", [] { return CreateRasterFormatRGB24(); });
    }
    // The class name registered here is the value that comes out as OrvImager in the digital flash
    // case.
    info.Registers("AImager", "AOrvImager");
    // The job starts with keep=yes, which is in none of the expected texts: unlike the rasteriser,
    // the pre-filter drops the job's other options, and when it is not wanted it keeps none.
    AImager imager(Job("keep=yes"), AOrvString("/bin/true"));
    bool wanted = false;
    std::string const options = Adopted(imager, c.settings, &wanted);
    EXPECT_EQ(wanted, c.wanted) << c.name;
    // The whole text is compared, with its order and closing blank, so an extra option fails the
    // case too. A null text stands for the odd quality case, which looks at two options only.
    if (c.options != nullptr) {
      EXPECT_EQ(options, c.options) << c.name;
    } else {
      // Quality 5 has no name and becomes the fastest mode. Smart focus is a switch, so its 1
      // reads "on", where the same number as a level would read "low".
      EXPECT_STREQ(imager.GetJob().GetOptions().Get("OutputMode"), "high-speed-draft") << c.name;
      EXPECT_STREQ(imager.GetJob().GetOptions().Get("OrvSmartFocus"), "on") << c.name;
    }
  }
}

// Numbers outside the known ones do not fail: an unknown quality such as 0 or 5 becomes
// "high-speed-draft", and a level below 0 or above 4 becomes "off".
TEST_F(SubFilterFixture, PreFilterValueNames) {
  const std::vector<std::pair<int, const char*>> qualities = {
      {4, "draft"}, {6, "fast-normal"}, {8, "normal"},           {10, "frontpanel"},
      {13, "best"}, {15, "highest"},    {5, "high-speed-draft"}, {0, "high-speed-draft"}};
  for (const auto& [quality, name] : qualities) {
    EXPECT_STREQ(AImager::OutputModeName(quality), name) << quality;
  }
  const std::vector<std::pair<int, const char*>> levels = {
      {0, "off"},       {1, "low"}, {2, "medium"}, {3, "high"},
      {4, "automatic"}, {5, "off"}, {-1, "off"}};
  for (const auto& [level, name] : levels) {
    EXPECT_STREQ(AImager::LevelName(level), name) << level;
  }
}

TEST_F(SubFilterFixture, PreFilterWithoutExecutableOrPlugInsFolder) {
  // The test executable's bundle holds neither "orvImager" nor PlugIns.
  EXPECT_EQ(std::unique_ptr<AImager>(AImager::Create(Job(""))), nullptr);
  // Built directly with a path, past Create, which gives null here; that is the way to reach the
  // failure in GetArguments.
  AImager imager(Job(""), AOrvString("/bin/true"));
  // The caller owns the returned array. The delete[] matters only if no exception comes.
  EXPECT_EQ(MessageOf([&] { delete[] imager.GetArguments(); }),
            "Plug-ins folder does not present inside filter");

  // Digital flash would make the filter wanted, so the refusal comes from the empty executable
  // path. `wanted` starts as true so that the false must have been written by the adoption.
  AImager unnamed(Job(""), AOrvString(""));
  bool wanted = true;
  Adopted(unnamed, {{"OrvDigitalFlash", "low"}}, &wanted);
  EXPECT_FALSE(wanted);
}

}  // namespace
