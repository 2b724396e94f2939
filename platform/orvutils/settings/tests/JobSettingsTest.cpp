// Settings built from a model file: the parser, validity, values read from
// a job's options, dependencies, followers and the default matrix.

#include "SettingsTestSupport.h"

#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "platform/orvutils/settings/AJobSettingsParser.h"
#include "platform/orvutils/settings/SettingsCF.h"
#include "platform/orvutils/settings/SettingsContainers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace settings_test;
namespace cf = com_orv_cups_tessel1_util_1_0::settings_cf;

namespace {

std::string CodeOf(const AJobSettings& settings, const char* code) {
  return Str(settings.GetSettingValue(AOrvString(code)).ToCodeString());
}

// A job dictionary of option texts, as the job's options give it.
struct AJobOptions {
  // Shared on purpose: the test table is filled with copies of temporaries, because Set returns a
  // reference to the object it was called on. The copy shares the dictionary and keeps it alive
  // after the temporary is gone.
  std::shared_ptr<CF_auto_ptr<CFMutableDictionaryRef>> dict =
      std::make_shared<CF_auto_ptr<CFMutableDictionaryRef>>(cf::CreateDictionary());
  AJobOptions& Set(const char* key, const char* text) {
    cf::SetString(dict->get(), key, AOrvString(text));
    return *this;
  }
  AJobOptions& SetCF(const char* key, CFTypeRef value) {
    cf::SetValue(dict->get(), key, value);
    return *this;
  }
  // Builds a new read-only container over the dictionary for each call, so one set of options can
  // be read into several settings, tolerantly and strictly.
  void ReadInto(AJobSettings& settings, bool tolerant = true) const {
    AutoResource<ISettingsContainer> container(
        APPDDictionarySettingsContainer::Create(dict->get()));
    settings.ReadFromContainer(*container, tolerant);
  }
};

TEST(JobSettingsParser, FixtureGivesValidSettingsWithTheModelDefaults) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  ASSERT_EQ(19u, settings->size());
  for (const auto& setting : *settings) {
    // Settings such as the job title take free text and list no values, so there is nothing to
    // hold their value against.
    const bool hasValues = !setting->GetAllValidValues(true).empty();
    if (hasValues) {
      EXPECT_TRUE(setting->IsValueValid(setting->GetValue())) << Str(setting->GetCodeName());
    }
  }
  const struct {
    const char* code;
    const char* value;
  } defaults[] = {
      {"PageSize", "Letter"},  // the marker's first region child
      {"OrvPhysicalMediaSize", "Letter"},
      {"OrvSelectedMediaSize", "Letter"},
      {"MediaType", "Plain"},
      {"OrvPaperSource", "AutoSelect"},
      {"OutputMode", "normal"},  // the refining node's marker
      {"OrvColorMode", "Color"},
      {"OrvPenConfiguration", "BlackAndTriColor"},
      {"OrvColorSyncProfile", "sRGBPlain"},  // from the matrix for Plain
      {"OrvAutoDuplexer", "True"},
      {"OrvDuplex", "None"},
      {"OrvMirrorPrinting", "False"},
      {"OrvOversprayScale", "scale-2"},
      {"OrvJobTitle", ""},
  };
  for (const auto& row : defaults) EXPECT_EQ(row.value, CodeOf(*settings, row.code)) << row.code;

  // A job that changes them, then MakeValid(true, ...): every setting is
  // back at its default, followers too.
  std::unique_ptr<AJobSettings> reset = FixtureSettings();
  AJobOptions()
      .Set("PageSize", "A4")
      .Set("MediaType", "PhotoGlossy")
      .Set("OutputMode", "best")
      .Set("OrvAutoDuplexer", "False")
      .Set("OrvMirrorPrinting", "True")
      .Set("OrvJobTitle", "report")
      .ReadInto(*reset);
  // Shows that the job really changed a follower. Otherwise the checks after the reset would pass
  // even if MakeValid did nothing.
  ASSERT_EQ("A4", CodeOf(*reset, "OrvPhysicalMediaSize"));
  // The first argument asks for the defaults even where the current value is valid; the second,
  // false, asks for repair instead of an exception.
  reset->MakeValid(true, false);
  for (const auto& row : defaults)
    EXPECT_EQ(row.value, CodeOf(*reset, row.code)) << "after the reset: " << row.code;
  // Covers the settings that the table above leaves out as well, by comparing each with its own
  // default.
  for (const auto& setting : *reset)
    EXPECT_TRUE(setting->GetValue() == setting->GetDefaultValue()) << Str(setting->GetCodeName());

  const ASetting* pageSize = settings->SettingFromCodeName(AOrvString("PageSize"));
  EXPECT_EQ("Paper Size", Str(pageSize->GetUserName()));
  EXPECT_EQ("paper-size", Str(pageSize->GetTypeTag()));
  EXPECT_EQ(5u, pageSize->GetAllValidValues(true).size());
  const APaperSize& letter = OrvSettingValue::ValueToPaperSize(pageSize->GetValue());
  // Sizes are in points, 72 to the inch: Letter is 11 x 72 = 792 high and 8.5 x 72 = 612 wide. The
  // printable page ends at 756, which leaves a bottom margin of 36, and starts 9 from the left.
  EXPECT_DOUBLE_EQ(792, letter.GetPaperRect().bottom);
  EXPECT_DOUBLE_EQ(612, letter.GetPaperRect().right);
  EXPECT_DOUBLE_EQ(756, letter.GetPageRect().bottom);
  EXPECT_DOUBLE_EQ(9, letter.GetPageRect().left);

  // The excluded profile is no choice; the others of every cell are.
  const ASetting* profile = settings->SettingFromCodeName(AOrvString("OrvColorSyncProfile"));
  EXPECT_EQ(3u, profile->GetAllValidValues(true).size());
  // Looking for a value that is not offered gives an empty value and no exception.
  EXPECT_TRUE(profile->FindValue(AOrvString("Hidden")).empty());
  // An assertion and not an expectation, because the next line indexes the first element.
  ASSERT_EQ(2u, profile->GetDependencies().size());
  EXPECT_EQ("MediaType", Str(profile->GetDependencies()[0]->GetCodeName()));

  const std::vector<ASetting*> installable = settings->GetInstallableOptionSettings();
  ASSERT_EQ(1u, installable.size());
  EXPECT_EQ("OrvAutoDuplexer", Str(installable[0]->GetCodeName()));
  // Dependencies are kept in both directions: GetDependencies names the settings this one depends
  // on, GetOutDependencies those that depend on it. Here the duplexer option leads to OrvDuplex,
  // which is disabled when the option is False.
  ASSERT_EQ(1u, installable[0]->GetOutDependencies().size());
  EXPECT_EQ("OrvDuplex", Str(installable[0]->GetOutDependencies()[0]->GetCodeName()));
}

TEST(JobSettingsParser, BadSettingNodesAreReportedByName) {
  const struct {
    const char* node;
    const char* message;
  } cases[] = {
      {"<A/>", "Bad job setting \"A\" in the model: no type"},
      {"<A value-type=\"float\"/>", "Bad job setting \"A\" in the model: unknown type \"float\""},
      {"<A value-type=\"int\" values=\"nowhere\"/>",
       "Bad job setting \"A\" in the model: no values node \"nowhere\""},
      {"<A value-type=\"int\" follows=\"B\"><x type=\"int\">1</x></A>",
       "Bad job setting \"A\" in the model: it follows a setting the model does not have"},
      {"<A value-type=\"bool\"><Default>maybe</Default></A>",
       "Bad job setting \"A\" in the model: bad boolean default \"maybe\""},
      {"<A value-type=\"int\"><x type=\"int\">1</x><Default>y</Default></A>",
       "Bad job setting \"A\" in the model: the default is none of its values"},
      {"<A value-type=\"int\"><x type=\"int\">1</x><Default/></A>",
       "Bad job setting \"A\" in the model: the default is none of its values"},
      {"<A value-type=\"int\"><x><value type=\"bool\">true</value></x></A>",
       "Bad job setting \"A\" in the model: Invalid type in AAttribVal::GetInteger"},
      {"<OutputMode><Default>fast</Default></OutputMode>",
       "Bad job setting \"OutputMode\" in the model: the default is none of its values"},
  };
  for (const auto& c : cases) {
    // Puts the node into a model with just one print quality, draft. That is what the OutputMode
    // row relies on: it names no type and no values, still gets as far as the default check, and
    // fails there because fast is not in the list.
    const std::string xml = std::string(
                                "<orv-attributes><printer-info><M><print-qualities>"
                                "<draft type=\"int\">1</draft></print-qualities><job-settings>") +
                            c.node + "</job-settings></M></printer-info></orv-attributes>";
    ALoadedModel model = LoadModelText(xml);
    try {
      // Deletes the result so that a row which wrongly succeeds does not leak its settings before
      // the failure is recorded.
      delete AJobSettingsParser().CreateJobSettings(*model.node);
      ADD_FAILURE() << "no exception for " << c.node;
    } catch (const AOrvException& e) {
      // The whole text is compared, since the name of the setting and the reason are what lets
      // someone find the bad node in a model file.
      EXPECT_STREQ(c.message, e.what());
    }
  }
  ALoadedModel bare =
      LoadModelText("<orv-attributes><printer-info><M/></printer-info></orv-attributes>");
  // A model without a job-settings node is a different error from a bad node: not found.
  EXPECT_THROW(AJobSettingsParser().CreateJobSettings(*bare.node), AOrvNotFoundException);
}

TEST(JobSettingsParser, ModelNodeComesFromThePrinterRootKeyword) {
  ALoadedModel model = LoadFixture();
  // With no lists and no keyword there is nothing that leads to the model node. The same call
  // succeeds once the keyword holds the node's path.
  EXPECT_THROW(AJobSettingsParser().CreateJobSettings(nullptr, *model.manager),
               AOrvNotFoundException);
  model.manager->SetKeyword(AOrvString(kPrinterRootKeyword), model.node->GetPathText());
  std::unique_ptr<AJobSettings> settings(
      AJobSettingsParser().CreateJobSettings(nullptr, *model.manager));
  EXPECT_TRUE(*settings == *FixtureSettings());
}

TEST(JobSettings, JobOptionsSetValuesAndBadOnesAreLoggedAndIgnored) {
  // 8 is the number that the fixture gives to the quality best, so a numeric option selects a
  // choice by its number and not by its place in the list.
  const int eightValue = 8;
  CF_auto_ptr<CFNumberRef> eight(
      CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &eightValue));
  const struct {
    const char* name;
    AJobOptions options;
    const char* code;
    const char* expected;
    bool logged;
    // Follows logged unless a row says otherwise; it must stay declared after logged, which it
    // reads. The dump row sets it to false: the container logs the entry and withholds it, so a
    // strict read sees no value and has nothing to refuse.
    bool refused = logged;  // an error when read strictly
  } cases[] = {
      {"choice by code string", AJobOptions().Set("MediaType", "PhotoGlossy"), "MediaType",
       "PhotoGlossy", false},
      {"unknown choice", AJobOptions().Set("MediaType", "Cardboard"), "MediaType", "Plain", true},
      {"choice of another case", AJobOptions().Set("MediaType", "plain"), "MediaType", "Plain",
       true},
      {"boolean word", AJobOptions().Set("OrvMirrorPrinting", "yes"), "OrvMirrorPrinting", "True",
       false},
      {"boolean PPD keyword", AJobOptions().Set("OrvMirrorPrinting", "True"), "OrvMirrorPrinting",
       "True", false},
      {"not a boolean", AJobOptions().Set("OrvMirrorPrinting", "sometimes"), "OrvMirrorPrinting",
       "False", true},
      {"number of a choice", AJobOptions().SetCF("OutputMode", eight.get()), "OutputMode", "best",
       false},
      {"boolean for a number", AJobOptions().SetCF("OutputMode", kCFBooleanTrue), "OutputMode",
       "normal", true},
      {"free text", AJobOptions().Set("OrvJobTitle", "Quarterly \"report\""), "OrvJobTitle",
       "Quarterly \"report\"", false},
      {"size by its PPD name", AJobOptions().Set("PageSize", "A4.Borderless"), "PageSize",
       "A4_Borderless", false},
      {"custom size out of range", AJobOptions().Set("PageSize", "Custom.0x400"), "PageSize",
       "Letter", true},
      {"custom size with a bad unit", AJobOptions().Set("PageSize", "Custom.3x4ft"), "PageSize",
       "Letter", true},
      {"dumps are the queue's", AJobOptions().Set("OrvDumpRawImage", "True"), "OrvDumpRawImage",
       "False", true, false},
      {"line breaks do not reach the log", AJobOptions().Set("MediaType", "x\nERROR: forged"),
       "MediaType", "Plain", true},
      {"nested entry is no value",
       AJobOptions().SetCF("MediaType",
                           CF_auto_ptr<CFMutableDictionaryRef>(cf::CreateDictionary()).get()),
       "MediaType", "Plain", false},
  };
  for (const auto& c : cases) {
    // A new capture and new settings for each row, so neither messages nor values carry over from
    // the row before.
    ALogCapture log;
    std::unique_ptr<AJobSettings> settings = FixtureSettings();
    c.options.ReadInto(*settings);
    EXPECT_EQ(c.expected, CodeOf(*settings, c.code)) << c.name;
    EXPECT_EQ(c.logged, !log.Lines().empty()) << c.name;
    // Tests for lines again because a failed expectation does not stop the loop, and the checks
    // below index the first line.
    if (c.logged && !log.Lines().empty()) {
      EXPECT_NE(std::string::npos, log.Lines()[0].find(c.code)) << log.Lines()[0];
      // The message must stay on one line. With a raw line break, the value x, line break, ERROR:
      // forged would put a second line into the log that looks like a message of its own.
      EXPECT_EQ(std::string::npos, log.Lines()[0].find('\n')) << log.Lines()[0];
    }
    // Without tolerance the same value is an error.
    std::unique_ptr<AJobSettings> strict = FixtureSettings();
    // The strict settings are read for refused values alone; for the other rows they stay
    // untouched.
    if (c.refused) {
      try {
        c.options.ReadInto(*strict, false);
        ADD_FAILURE() << c.name;
      } catch (const AOrvBadParameterException& e) {
        // The text of the exception quotes the option too, so the rule about line breaks applies
        // to it as well.
        EXPECT_EQ(nullptr, std::strchr(e.what(), '\n')) << c.name;
      }
    }
  }
}

// MakeValid settles heavier settings first: a follower without a value
// takes the value its followed setting was settled to only when that one is
// heavier (settled before it); otherwise it falls back to its own default.
TEST(JobSettings, MakeValidSettlesHeavierSettingsFirst) {
  // With weights 10 and 0 the page size is repaired to A4 first, and the follower then takes A4.
  // With 0 and 10 the follower goes first, while the page size is still invalid, and falls back to
  // Letter. The negative pairs show that the order counts, not the sign.
  const struct {
    std::int32_t pageSizeWeight;
    std::int32_t followerWeight;
    const char* follower;
  } cases[] = {{10, 0, "A4"}, {0, 10, "Letter"}, {-1, -2, "A4"}, {-2, -1, "Letter"}};
  for (const auto& c : cases) {
    std::unique_ptr<AJobSettings> settings = FixtureSettings();
    ASetting* pageSize = settings->SettingFromCodeName(AOrvString("PageSize"));
    ASetting* follower = settings->SettingFromCodeName(AOrvString("OrvPhysicalMediaSize"));
    // Gives the page size a default other than the follower's Letter; otherwise both orders would
    // end in the same value and the test could not tell them apart.
    pageSize->SetDefaultValue(pageSize->FindValue(AOrvString("A4")));
    pageSize->SetWeight(c.pageSizeWeight);
    follower->SetWeight(c.followerWeight);
    // An invalid page size and no value for its follower.
    pageSize->SetValue(OrvSettingValue::BoolToValue(true), false, false);
    follower->SetValue(ASettingValueResource(), false, false);
    settings->MakeValid(false, false);
    EXPECT_EQ("A4", CodeOf(*settings, "PageSize")) << c.pageSizeWeight;
    EXPECT_EQ(c.follower, CodeOf(*settings, "OrvPhysicalMediaSize"))
        << c.pageSizeWeight << " " << c.followerWeight;
  }
}

TEST(JobSettings, CustomSizeFromTheJobKeepsTheModelMarginsAndIsFollowed) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  AJobOptions().Set("PageSize", "Custom.5x7in").ReadInto(*settings);
  for (const char* code : {"PageSize", "OrvPhysicalMediaSize"}) {
    const APaperSize& size =
        OrvSettingValue::ValueToPaperSize(settings->GetSettingValue(AOrvString(code)));
    EXPECT_TRUE(size.IsCustom()) << code;
    // 7 inches are 7 x 72 = 504 points and 5 inches are 360. The margins come from the model, 36
    // at the bottom and 9 at the top, so the page ends at 504 - 36 = 468.
    EXPECT_DOUBLE_EQ(504, size.GetPaperRect().bottom);
    EXPECT_DOUBLE_EQ(360, size.GetPaperRect().right);
    EXPECT_DOUBLE_EQ(504 - 36, size.GetPageRect().bottom);
    EXPECT_DOUBLE_EQ(9, size.GetPageRect().top);
  }
  // A custom size is not in the list of sizes but still counts as valid, so the repair must leave
  // it alone and not fall back to Letter.
  settings->MakeValid(false, false);
  EXPECT_EQ("Custom.5x7in", CodeOf(*settings, "PageSize"));
  // A setting of its own in the job is not overridden by the followed one.
  std::unique_ptr<AJobSettings> both = FixtureSettings();
  AJobOptions().Set("PageSize", "A4").Set("OrvPhysicalMediaSize", "A4_Borderless").ReadInto(*both);
  EXPECT_EQ("A4", CodeOf(*both, "PageSize"));
  EXPECT_EQ("A4_Borderless", CodeOf(*both, "OrvPhysicalMediaSize"));
}

TEST(JobSettings, DependenciesDisableAndTheMatrixFollowsTheJob) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  const ASetting* duplex = settings->SettingFromCodeName(AOrvString("OrvDuplex"));
  // The state before the job, so that the disabled state below is known to come from
  // OrvAutoDuplexer False.
  EXPECT_EQ(kSettingEnabled, duplex->GetEnabledState());
  AJobOptions()
      .Set("OrvAutoDuplexer", "False")
      .Set("MediaType", "PhotoGlossy")
      .Set("OutputMode", "best")
      .ReadInto(*settings);
  EXPECT_EQ(kSettingDisabled, duplex->GetEnabledState());
  // With false a disabled setting offers nothing; with true its three values are still there.
  // Disabling hides the values and does not remove them.
  EXPECT_TRUE(duplex->GetAllValidValues(false).empty());
  EXPECT_EQ(3u, duplex->GetAllValidValues(true).size());
  // The job never names a profile. The value is what the matrix gives for PhotoGlossy with best,
  // so the matrix has to be consulted after both of those values are in.
  EXPECT_EQ("AdobeRGBGlossy", CodeOf(*settings, "OrvColorSyncProfile"));
  // A profile the job names itself wins over the matrix.
  std::unique_ptr<AJobSettings> chosen = FixtureSettings();
  AJobOptions()
      .Set("MediaType", "PhotoGlossy")
      .Set("OrvColorSyncProfile", "sRGBPlain")
      .ReadInto(*chosen);
  EXPECT_EQ("sRGBPlain", CodeOf(*chosen, "OrvColorSyncProfile"));
}

TEST(JobSettings, SetValueChecksAndPropagatesAndImmutableSettingsKeepTheirForm) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  ASetting* pageSize = settings->SettingFromIndex(kJobSettingPaperSize);
  const ASettingValueResource a4 = pageSize->FindValue(AOrvString("A4"));
  // The second argument asks for the check, the third for passing the value on to followers. With
  // the third false the physical size stays at Letter.
  pageSize->SetValue(a4, true, false);
  EXPECT_EQ("Letter", CodeOf(*settings, "OrvPhysicalMediaSize"));
  // Sets the value the page size already has. The followers must be updated all the same, so an
  // unchanged value is no reason to return early.
  pageSize->SetValue(a4, true, true);
  EXPECT_EQ("A4", CodeOf(*settings, "OrvPhysicalMediaSize"));
  EXPECT_THROW(pageSize->SetValue(OrvSettingValue::BoolToValue(true), true, true),
               AOrvBadParameterException);
  // Without the check any value is stored, and MakeValid repairs it.
  pageSize->SetValue(OrvSettingValue::BoolToValue(true), false, false);
  // With true as the second argument MakeValid reports the invalid value instead of repairing it.
  // The call after it, with false, repairs it to the default, Letter, and not to the earlier A4.
  EXPECT_THROW(settings->MakeValid(false, true), AOrvBadParameterException);
  settings->MakeValid(false, false);
  EXPECT_EQ("Letter", CodeOf(*settings, "PageSize"));

  // The flow of a job: the from-job switch set to true before the read.
  settings->SettingFromIndex(kJobSettingFromPrintJob)
      ->SetValue(OrvSettingValue::BoolToValue(true), false, true);
  EXPECT_TRUE(OrvSettingValue::ValueToBool(settings->GetSettingValue(kJobSettingFromPrintJob)));

  // Immutable settings keep their form; a job still sets their values.
  settings->SetImmutable();
  // What is locked is the form: the listed values, the default and the set of settings. Each
  // attempt throws AOrvNotReadyException, while the job read further down still changes a value.
  EXPECT_THROW(pageSize->AddValidValue(a4), AOrvNotReadyException);
  EXPECT_THROW(pageSize->SetDefaultValue(a4), AOrvNotReadyException);
  EXPECT_THROW(settings->AddSetting(
                   std::make_unique<ASetting>(AOrvString("X"), AOrvString(), AOrvString("int"))),
               AOrvNotReadyException);
  AJobOptions().Set("MediaType", "PhotoGlossy").ReadInto(*settings);
  settings->MakeValid(false, true);
  EXPECT_EQ("PhotoGlossy", CodeOf(*settings, "MediaType"));
  AJobSettings copy(*settings);
  // A copy starts unlocked and still compares equal, so the flag is not part of the comparison.
  EXPECT_FALSE(copy.IsImmutable());
  EXPECT_TRUE(copy == *settings);
  copy.SettingFromIndex(kJobSettingPaperSize)->SetValue(a4, true, true);
  copy.SettingFromIndex(kJobSettingPaperSize)->AddValidValue(a4);
  EXPECT_FALSE(copy == *settings);
  // The copy was given A4 and one more listed value. That the original still says Letter shows
  // that the two do not share their setting objects.
  EXPECT_EQ("Letter", CodeOf(*settings, "PageSize"));
}

TEST(JobSettings, LookupsByCodeNameAndIndex) {
  std::unique_ptr<AJobSettings> settings = FixtureSettings();
  // The NoThrow lookup answers null for a name the model lacks; the plain one throws and names the
  // setting in its message.
  EXPECT_EQ(nullptr, settings->SettingFromCodeNameNoThrow(AOrvString("OrvQuietMode")));
  try {
    settings->SettingFromCodeName(AOrvString("OrvQuietMode"));
    FAIL();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ("Setting \"OrvQuietMode\" not found", e.what());
  }
  // Both pen-configuration positions name one setting; unused ones none.
  EXPECT_EQ(settings->SettingFromIndex(kJobSettingPenConfiguration),
            settings->SettingFromIndex(kJobSettingPenConfigurationAlias));
  // Three ways to miss: a position without a name, a negative one, and the count itself, one past
  // the last entry. Each has to give null and not read outside the table.
  EXPECT_EQ(nullptr, SettingCodeName(3 + 100));
  EXPECT_EQ(nullptr, SettingCodeName(-1));
  EXPECT_EQ(nullptr, SettingCodeName(static_cast<int>(kSettingCodeNameCount)));
  EXPECT_EQ(nullptr, settings->SettingFromIndexNoThrow(static_cast<JobSetting>(50)));
  // A second setting with a code name already present is refused, which keeps the lookup by code
  // name unambiguous.
  EXPECT_THROW(settings->AddSetting(std::make_unique<ASetting>(AOrvString("PageSize"), AOrvString(),
                                                               AOrvString("paper-size"))),
               AOrvBadParameterException);
}

}  // namespace
