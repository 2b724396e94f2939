// The settings value lists of a model (with their defaults, the paper-size
// default by region) and its colour profiles.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/settings/SettingValues.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// Runs the same checks on each name in kSampleModels, and SCOPED_TRACE puts the model's name into
// a failure message. The list sizes 11 and 5 are exact, so adding a paper size or type to a sample
// model means changing them here too.
TEST(SampleSettingsLists, ListsAndDefaultsOfEachModel) {
  MgrPtr mgr = LoadSampleModels();
  // The locale is set before a size list is read because the default size depends on the region.
  // Without it the "Letter" check would depend on the machine running the test; under de_DE, for
  // instance, Tessel_C620 answers A4.
  ScopedLocale locale("en_US.UTF-8");
  for (const char* model : kSampleModels) {
    SCOPED_TRACE(model);
    InfoPtr info = MakeInfo(*mgr, model);
    auto sizes = info->GetPaperSizes();
    EXPECT_EQ(sizes.values.size(), 11u);
    EXPECT_EQ(Code(sizes.value), "Letter");
    auto types = info->GetPaperTypes();
    EXPECT_EQ(types.values.size(), 5u);
    EXPECT_EQ(Code(types.value), "Plain");
    auto sources = info->GetPaperSources();
    EXPECT_FALSE(sources.values.empty());
    EXPECT_EQ(Code(sources.value), "Autoselect");
    auto pens = info->GetPenConfigurations();
    EXPECT_FALSE(pens.values.empty());
    EXPECT_FALSE(pens.value.empty());
    // The default can be read on its own or as part of the list. Comparing the two resources keeps
    // both ways in step.
    EXPECT_EQ(info->GetDefaultPenConfiguration(), pens.value);
    EXPECT_FALSE(info->ModelSupportsCustomPaperSizes());
  }
}

// One info object serves all six locales, so a default kept from the first call would fail at
// en_GB. The pairs show that the region decides and not the language: en_US gives Letter but en_GB
// gives A4, and fr_CA gives Letter although it is French.
TEST(SampleSettingsLists, PaperSizeDefaultFollowsTheRegion) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "Letter"}, {"fr_CA.UTF-8", "Letter"}, {"en_GB.UTF-8", "A4"},
      {"ja_JP.UTF-8", "A4"},     {"pt_BR.UTF-8", "A4"},     {"de_DE.UTF-8", "A4"},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so one locale object is destroyed before the next is created.
    ScopedLocale locale(c.first);
    ASettingValueResource value = info->GetPaperSizes().value;
    EXPECT_EQ(Code(value), c.second) << c.first;
    // The default is a separate value whose position is 0, whatever place the chosen size has in
    // the list.
    EXPECT_EQ(value.get()->GetPosition(), 0) << c.first;
  }
}

// Each list breaks a different rule: media-types holds only a marker, media-sources has none, and
// color-modes and media-sizes have two each. The order of the children matters, since the tests
// check positions: moving a marker changes the expected numbers.
const char kListModels[] = R"(
<Lists>
  <media-types><Default>Default</Default></media-types>
  <media-sources><Tray/><Manual/></media-sources>
  <color-modes>
    <Color type="int">0</Color><Gray type="int">2</Gray><Default>Gray</Default><Default>Color</Default>
    <Mono type="int">3</Mono>
  </color-modes>
  <media-sizes>
    <First><size-info><width type="int">2400</width><length type="int">2400</length></size-info></First>
    <Second><size-info><width type="int">4800</width><length type="int">4800</length></size-info></Second>
    <Default><Other>Second</Other><US></US></Default>
    <Third><size-info><width type="int">7200</width><length type="int">7200</length></size-info></Third>
    <Fourth><custom type="bool">true</custom><size-info><width type="int">9600</width><length type="int">9600</length></size-info></Fourth>
    <Default><Other>First</Other><Japan>Fourth</Japan></Default>
  </media-sizes>
  <media-types-again/>
</Lists>
<NoMarker>
  <media-sizes>
    <First><size-info><width type="int">2400</width><length type="int">2400</length></size-info></First>
  </media-sizes>
  <pen-configurations><Black type="int">1</Black></pen-configurations>
</NoMarker>
<NoSizes/>
)";

// GoogleTest builds a new fixture for each test. Members are initialised in the order they are
// declared, so mgr has to stay first: the three info objects are made from *mgr.
class OwnLists : public ::testing::Test {
 protected:
  MgrPtr mgr = LoadModels(kListModels);
  InfoPtr lists = MakeInfo(*mgr, "Lists");
  InfoPtr noMarker = MakeInfo(*mgr, "NoMarker");
  InfoPtr noSizes = MakeInfo(*mgr, "NoSizes");
};

TEST_F(OwnLists, MarkerRulesOfTheGenericReader) {
  // No node: empty, no error.
  EXPECT_TRUE(lists->GetPenConfigurations().values.empty());
  EXPECT_TRUE(lists->GetPenConfigurations().value.empty());
  EXPECT_TRUE(lists->GetDefaultPenConfiguration().empty());
  // Only the marker: no values, a default.
  auto types = lists->GetPaperTypes();
  // media-types exists but has only its Default child, so the marker is left out of the values and
  // still supplies the default.
  EXPECT_TRUE(types.values.empty());
  EXPECT_FALSE(types.value.empty());
  // No marker.
  try {
    // FAIL() is reached only if nothing is thrown. It records the failure and returns from the
    // test without throwing, so the handler below cannot hide it.
    lists->GetPaperSources();
    FAIL();
  } catch (const AOrvInternalException& error) {
    EXPECT_STREQ(error.what(), "No default found in APrinterInformation::GetValueTypeList");
  }
  try {
    // Here the pen-configurations node exists without a marker, which is an error, while a model
    // lacking the node gets an empty answer. The text names GetDefaultValueType, which shows that
    // this call does not go through the list reader checked above.
    noMarker->GetDefaultPenConfiguration();
    FAIL();
  } catch (const AOrvInternalException& error) {
    EXPECT_STREQ(error.what(), "No default found in APrinterInformation::GetDefaultValueType");
  }
  // The first marker names the default; a second one is an ordinary value;
  // positions count every child.
  auto modes = lists->GetValueTypeList(AOrvString(AIntegerValue::kTypeName),
                                       *mgr->GetAttribute("printer-info Lists"),
                                       AAttributePath("color-modes"));
  // The children count as Color 0, Gray 1, Default 2, Default 3, Mono 4. Only the first marker
  // leaves the list, so Mono is values[3] but keeps position 4. The default has the marker's
  // position 2, not Gray's own 1.
  EXPECT_EQ(Codes(modes.values), (std::vector<std::string>{"Color", "Gray", "Default", "Mono"}));
  EXPECT_EQ(Code(modes.value), "Gray");
  EXPECT_EQ(modes.value.get()->GetPosition(), 2);
  EXPECT_EQ(modes.values[3].get()->GetPosition(), 4);
  EXPECT_EQ(modes.values[0].get()->GetPosition(), 0);
  // An empty path names the parent node itself.
  const AAttribute& modesNode = *mgr->GetAttribute("printer-info Lists color-modes");
  EXPECT_EQ(Code(lists->GetDefaultValueType(AOrvString(AIntegerValue::kTypeName), modesNode,
                                            AAttributePath())),
            "Gray");
}

// Paper sizes follow other rules than the generic reader: neither marker appears among the values,
// the last marker supplies the default, and that default has position 0.
TEST_F(OwnLists, PaperSizesTakeTheLastMarkerAndTheirRealPositions) {
  struct {
    const char* locale;
    const char* size;
  } const cases[] = {
      {"ja_JP.UTF-8", "Fourth"},  // the region's own child of the last marker
      {"en_US.UTF-8", "First"},   // no child of its own: the first child
      {"de_DE.UTF-8", "First"},
  };
  for (const auto& c : cases) {
    ScopedLocale locale(c.locale);
    // The last marker holds Other=First and Japan=Fourth. de_DE has no child there and takes
    // First; the earlier marker would have given Second. Its US child does not count for en_US
    // either.
    auto sizes = lists->GetPaperSizes();
    EXPECT_EQ(Codes(sizes.values),
              (std::vector<std::string>{"First", "Second", "Third", "Fourth"}));
    // Third has index 2 in the list but position 3, because the first marker stands between Second
    // and Third.
    EXPECT_EQ(sizes.values[2].get()->GetPosition(), 3);
    EXPECT_EQ(Code(sizes.value), c.size) << c.locale;
    EXPECT_EQ(sizes.value.get()->GetPosition(), 0);
  }
  // The answer comes from the custom flag on Fourth; the only size of NoMarker has no such flag.
  EXPECT_TRUE(lists->ModelSupportsCustomPaperSizes());
  // Without a marker: the sizes and an empty default.
  auto unmarked = noMarker->GetPaperSizes();
  EXPECT_EQ(unmarked.values.size(), 1u);
  // Paper sources without a marker throw, whereas paper sizes without one are still listed.
  EXPECT_TRUE(unmarked.value.empty());
  EXPECT_FALSE(noMarker->ModelSupportsCustomPaperSizes());
  // Without the node at all: an error.
  EXPECT_THROW(noSizes->GetPaperSizes(), AOrvNotFoundException);
}

// US is present but holds no size name, so it is treated as if it were absent. Other names B, the
// second size, which shows that the fallback is the marker's first child and not the first size in
// the list.
TEST_F(OwnLists, AnEmptyRegionEntryFallsBackToTheFirstChild) {
  MgrPtr own = LoadModels(R"(<M><media-sizes>
      <A><size-info><width type="int">1</width><length type="int">1</length></size-info></A>
      <B><size-info><width type="int">2</width><length type="int">2</length></size-info></B>
      <Default><Other>B</Other><US></US></Default></media-sizes></M>)");
  InfoPtr info = MakeInfo(*own, "M");
  ScopedLocale locale("en_US.UTF-8");
  EXPECT_EQ(Code(info->GetPaperSizes().value), "B");
}

// --- colour profiles

std::vector<std::pair<std::string, int>> Profiles(const std::set<ASettingValueResource>& set) {
  std::vector<std::pair<std::string, int>> out;
  for (const ASettingValueResource& value : set) {
    // The cast result is used at once, so the set passed in must hold only AColorSyncProfile
    // values.
    const AColorSyncProfile* profile = value_cast<AColorSyncProfile>(value);
    out.emplace_back(Code(value), profile->GetProfileID());
  }
  // The set has its own order, so the pairs are sorted by profile ID to match expectations written
  // that way. IDs should differ within a set, as std::sort leaves the order of equal ones open.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return out;
}

TEST(SampleColorProfiles, ProfilesMappingsAndPaperTypes) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  EXPECT_EQ(Profiles(info->GetAllColorSyncProfiles()),
            (std::vector<std::pair<std::string, int>>{{"sRGBPlain", 1},
                                                      {"sRGBGlossy", 3},
                                                      {"sRGBGeneric", 5},
                                                      {"AdobeRGBGlossy", 7},
                                                      {"Custom 0", 100},
                                                      {"Custom 1", 101}}));
  auto mappings = info->GetColorSyncProfileMappings();
  ASSERT_EQ(mappings.size(), 3u);
  // A mapping key has one code name per matrix axis, in axis order; _ANY_ fills an axis that does
  // not matter.
  std::vector<AOrvString> glossy{AOrvString("PhotoGlossy"), AOrvString("_ANY_")};
  // This has to stop the test before mappings[glossy] is used, because operator[] would insert an
  // empty entry for an absent key.
  ASSERT_EQ(mappings.count(glossy), 1u);
  EXPECT_EQ(Code(mappings[glossy].value), "sRGBGlossy");
  EXPECT_EQ(mappings[glossy].values.size(), 2u);
  std::vector<AOrvString> paperTypes;
  info->GetPaperTypesCodeNamesForColorSync(paperTypes);
  ASSERT_EQ(paperTypes.size(), 2u);
  EXPECT_EQ(std::string(paperTypes[0].GetCString()), "Plain");
  EXPECT_EQ(std::string(paperTypes[1].GetCString()), "PhotoGlossy");
  for (const char* model : kSampleModels) {
    InfoPtr each = MakeInfo(*mgr, model);
    EXPECT_FALSE(each->GetAllColorSyncProfiles().empty()) << model;
  }
}

// Custom3 has an excluded profile, three custom slots and a job matrix with a MediaType axis.
// Custom0 has zero slots and a job matrix without that axis. NoProfiles has none of the nodes.
const char kProfileModels[] = R"(
<Custom3>
  <color-sync-profiles matrix-axes="MediaType">
    <Plain><p1><profile-id type="int">1</profile-id></p1>
           <hidden><profile-id type="int">2</profile-id><excluded type="bool">true</excluded></hidden>
           <Default>p1</Default></Plain>
  </color-sync-profiles>
  <custom-profiles><count type="int">3</count><first-id type="int">100</first-id><url>/icc/custom</url></custom-profiles>
  <job-settings><OrvColorSyncProfile><matrix-values matrix-axes="MediaType OutputMode">
    <plain.normal>p1</plain.normal><photo._ANY_>p1</photo._ANY_><_ANY_.best>p1</_ANY_.best><plain.best>p1</plain.best>
  </matrix-values></OrvColorSyncProfile></job-settings>
</Custom3>
<Custom0>
  <color-sync-profiles matrix-axes="MediaType">
    <Plain><p1><profile-id type="int">1</profile-id></p1><Default>p1</Default></Plain>
  </color-sync-profiles>
  <custom-profiles><count type="int">0</count><first-id type="int">100</first-id><url>/icc</url></custom-profiles>
  <job-settings><OrvColorSyncProfile><matrix-values matrix-axes="OutputMode">
    <normal>p1</normal></matrix-values></OrvColorSyncProfile></job-settings>
</Custom0>
<NoProfiles/>
)";

TEST(OwnColorProfiles, CustomSlotsAndExcludedProfiles) {
  MgrPtr mgr = LoadModels(kProfileModels);
  InfoPtr three = MakeInfo(*mgr, "Custom3");
  auto profiles = three->GetAllColorSyncProfiles();
  // The excluded profile with ID 2 is left out. The slots count up from first-id: a count of 3
  // starting at 100 gives "Custom 0" to "Custom 2" with IDs 100 to 102.
  EXPECT_EQ(Profiles(profiles),
            (std::vector<std::pair<std::string, int>>{
                {"p1", 1}, {"Custom 0", 100}, {"Custom 1", 101}, {"Custom 2", 102}}));
  for (const ASettingValueResource& value : profiles) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It picks out the slots, which share one URL; p1 has no url node.
    if (Code(value).rfind("Custom", 0) == 0) {
      EXPECT_EQ(std::string(value_cast<AColorSyncProfile>(value)->GetURL().GetCString()),
                "/icc/custom");
    }
  }
  // A count of 0 adds no slot, even though first-id and url are filled in.
  InfoPtr zero = MakeInfo(*mgr, "Custom0");
  EXPECT_EQ(Profiles(zero->GetAllColorSyncProfiles()),
            (std::vector<std::pair<std::string, int>>{{"p1", 1}}));
  InfoPtr none = MakeInfo(*mgr, "NoProfiles");
  EXPECT_THROW(none->GetAllColorSyncProfiles(), AOrvNotFoundException);
  EXPECT_THROW(none->GetColorSyncProfileMappings(), AOrvNotFoundException);
  // Only the profile lists need their nodes. The custom slot information is still returned for
  // this model, with a count of 0.
  EXPECT_EQ(none->GetCustomColorSyncProfilesInfo()->GetCount(), 0);
}

TEST(OwnColorProfiles, PaperTypesOfTheJobProfileMatrix) {
  MgrPtr mgr = LoadModels(kProfileModels);
  InfoPtr three = MakeInfo(*mgr, "Custom3");
  // The old entry shows that the result replaces the caller's list and is not appended to it.
  std::vector<AOrvString> out{AOrvString("stale")};
  three->GetPaperTypesCodeNamesForColorSync(out);
  std::vector<std::string> names;
  for (const AOrvString& s : out) names.push_back(s.GetCString());
  // One name comes from each matrix entry, in document order, and repeats are kept: plain.normal
  // gives plain, photo._ANY_ gives photo, and plain.best gives plain again. _ANY_.best names no
  // paper type and is skipped.
  EXPECT_EQ(names, (std::vector<std::string>{"plain", "photo", "plain"}));
  // No paper-type axis: the caller's list stays.
  InfoPtr zero = MakeInfo(*mgr, "Custom0");
  // The matrix of Custom0 has only the OutputMode axis, so there is nothing to extract, and the
  // old entry survives, unlike "stale" above.
  std::vector<AOrvString> kept{AOrvString("kept")};
  zero->GetPaperTypesCodeNamesForColorSync(kept);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(std::string(kept[0].GetCString()), "kept");
  InfoPtr none = MakeInfo(*mgr, "NoProfiles");
  EXPECT_THROW(none->GetPaperTypesCodeNamesForColorSync(kept), AOrvNotFoundException);
}

}  // namespace
}  // namespace model_test
