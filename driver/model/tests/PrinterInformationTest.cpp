// The printer model object: its facts, identity strings, capability
// flags, code maps, PPD updaters and print-ticket mapping.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "driver/ppd/model/APPDAttribute.h"
#include "driver/ppd/model/PPDAttributeProviderHook.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"
#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

// Used throughout so that comparisons are made on content and failures show the text.
std::string Text(const AOrvString& s) { return s.GetCString(); }

// --- the shipped sample models

struct SampleFacts {
  // The name passed to MakeInfo need not equal the node's tag: the second row asks for "Tessel
  // H840 series" and still gets the facts of Tessel_H840.
  const char* model;
  // Serves three checks: the long name, the short name, and the nickname, which is this text
  // followed by ", Tessel1 driver".
  const char* makeAndModel;
  const char* icon;
  // Searched for inside the settings file name, so the path in front of it is not checked.
  const char* file;
  // This code and the next come from separate maps with different starting points: the H840 is 1
  // here and 2 in pvProduct.
  long productType;
  long pvProduct;
  std::vector<std::string> connections;
  const char* repository;
  // The rows are filled by position, so these nine flags must stay in the order of the values in
  // the table. A swap would still compile, as all of them are bool.
  bool duplex, reversePages, optimization, maxDetail, duplexerCustom, dynamicCounter,
      resolutionReporting, persistentDryTime, skipDallow;
};

TEST(SampleModels, AnswerTheirIdentityAndCapabilities) {
  MgrPtr mgr = LoadSampleModels();
  const SampleFacts cases[] = {
      {"Tessel_C620",
       "Orv Tessel C620",
       "Tessel_C620.icns",
       "Tessel_C620.xml",
       0,
       1,
       {"Generic", "USB", "Network", "Vessik"},
       "",
       false,
       false,
       false,
       false,
       false,
       true,
       false,
       true,
       false},
      {"Tessel H840 series",
       "Orv Tessel H840",
       "Tessel_H840.icns",
       "Tessel_H840.xml",
       1,
       2,
       {"Generic", "USB", "Network", "Vessik", "Bluetooth"},
       "$(PMResources)/Halftoning/Tessel_H840",
       true,
       true,
       true,
       true,
       true,
       false,
       true,
       false,
       true},
  };
  for (const SampleFacts& c : cases) {
    SCOPED_TRACE(c.model);
    InfoPtr info = MakeInfo(*mgr, c.model);
    EXPECT_EQ(Text(info->GetMakeAndModelName()), c.makeAndModel);
    EXPECT_EQ(Text(info->GetShortName()), c.makeAndModel);
    EXPECT_EQ(Text(info->GetNickName()), std::string(c.makeAndModel) + ", Tessel1 driver");
    EXPECT_EQ(Text(info->GetIconFileName()), c.icon);
    EXPECT_NE(Text(info->GetSettingsFileName()).find(c.file), std::string::npos);
    EXPECT_EQ(info->GetOrvProductType(), c.productType);
    EXPECT_EQ(info->GetPVProduct(), c.pvProduct);
    // The leftover entry shows that the getter replaces the contents of the list and does not
    // append to them.
    std::vector<AOrvString> connections{AOrvString("stale")};
    info->GetSupportedConnectionTypes(connections);
    EXPECT_EQ(Texts(connections), c.connections);
    // No special location is registered here: the name stays unresolved.
    EXPECT_EQ(Text(info->GetVMTResourceRepositoryName()), c.repository);
    EXPECT_FALSE(info->GetRegisteredClass(AOrvString("ARenderer")).IsEmpty());
    // An unregistered role is answered with an empty string and no exception, so a caller has to
    // test for emptiness.
    EXPECT_TRUE(info->GetRegisteredClass(AOrvString("ANoSuchRole")).IsEmpty());
    // A key with a blank is a path: it reaches the Generic entry nested below
    // io-interface-factories.
    EXPECT_FALSE(info->GetRegisteredClass(AOrvString("io-interface-factories Generic")).IsEmpty());

    EXPECT_TRUE(info->ModelSupportsColor());
    EXPECT_EQ(info->ModelSupportsAutoDuplex(), c.duplex);
    EXPECT_EQ(info->GetReversePageOrderDefault(), c.reversePages);
    EXPECT_EQ(info->ModelSupportsOptimization(), c.optimization);
    EXPECT_EQ(info->ModelSupportsMaxDetail(), c.maxDetail);
    EXPECT_EQ(info->DuplexerSupportsCustomPaperSize(), c.duplexerCustom);
    EXPECT_EQ(info->IsDynamicCounterSupported(), c.dynamicCounter);
    EXPECT_EQ(info->ModelSupportsResolutionReporting(), c.resolutionReporting);
    EXPECT_EQ(info->PersistentDryTime(), c.persistentDryTime);
    EXPECT_EQ(info->NeedsSkipDallow(), c.skipDallow);
    EXPECT_TRUE(info->ModelSupportsBornOnDate());
    EXPECT_FALSE(info->DontValidateCustomPaperSize());
    EXPECT_FALSE(info->NeedsSkipImageAccess());
  }
}

TEST(SampleModels, SelectingTheModelSetsTheManagersKeywords) {
  MgrPtr mgr = LoadSampleModels();
  // Set before the model is selected, because the region keyword checked below follows the locale:
  // fr_CA gives FrenchCanada.
  ScopedLocale locale("fr_CA.UTF-8");
  InfoPtr info = MakeInfo(*mgr, "Tessel C620");
  AOrvString value;
  // Selection stores the path of the chosen node in the manager, so the keyword holds
  // "printer-info" and the tag, not the bare model name.
  ASSERT_TRUE(mgr->GetKeyword(AOrvString(kPrinterRootKeyword), value));
  EXPECT_EQ(Text(value), "printer-info Tessel_C620");
  ASSERT_TRUE(mgr->GetKeyword(AOrvString(kRegionKeyword), value));
  EXPECT_EQ(Text(value), "FrenchCanada");
  // The model name stays as it was asked for, with its blank, while the code name is the tag of
  // the node that was found.
  EXPECT_EQ(Text(info->GetModel()), "Tessel C620");
  EXPECT_EQ(Text(info->GetCodeName()), "Tessel_C620");
}

TEST(SampleModels, ASecondModelFindsItsOwnNode) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  // The same object changes model, so whatever it answers afterwards has to come from the new node
  // and not from values remembered for the first.
  info->SetPrinterModel(AOrvString("Tessel_H840"));
  EXPECT_EQ(Text(info->GetCodeName()), "Tessel_H840");
  EXPECT_EQ(Text(info->GetMakeAndModelName()), "Orv Tessel H840");
  EXPECT_TRUE(info->ModelSupportsAutoDuplex());
  AOrvString root;
  ASSERT_TRUE(mgr->GetKeyword(AOrvString(kPrinterRootKeyword), root));
  EXPECT_EQ(Text(root), "printer-info Tessel_H840");

  // A model the tree lacks leaves no node to answer from, not the old one.
  EXPECT_EQ(ErrorOf([&] { info->SetPrinterModel(AOrvString("Nowhere")); }),
            "Printer root tag is not found.");
  // After the failed selection the getters report differently: a flag says not ready, the code
  // name says not found. A caller that handles one of these types does not cover the other.
  EXPECT_THROW(info->ModelSupportsAutoDuplex(), AOrvNotReadyException);
  EXPECT_THROW(info->GetCodeName(), AOrvNotFoundException);
}

TEST(SampleModels, PPDUpdatersAndTicketMapping) {
  MgrPtr mgr = LoadSampleModels();
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"Tessel_C620", {"OrvPenConfiguration"}},
      {"Tessel_H840", {"OrvAutoDuplexer", "OrvLowerTray", "OrvPenConfiguration"}},
  };
  for (const auto& [model, keywords] : cases) {
    SCOPED_TRACE(model);
    InfoPtr info = MakeInfo(*mgr, model);
    std::vector<AOrvString> names;
    info->GetPPDUpdaters(names);
    EXPECT_EQ(Texts(names), std::vector<std::string>{"AInstallableOptionsUpdater"});
    // The list still holds the updater's name from the call above, so the exact match also shows
    // that it is replaced.
    info->GetPPDUpdaterKeywords(AOrvString("AInstallableOptionsUpdater"), names);
    EXPECT_EQ(Texts(names), keywords);
    // The number picks the entry within the group named by the second argument: 8 under OutputMode
    // gives the ticket key for best quality.
    EXPECT_EQ(Text(info->GetTicketMapping(8, AOrvString("OutputMode"))),
              "com.orv.print.quality.best");
  }
}

// --- a model node of the tests' own

const char kFlagModels[] = R"(
<Bare><class-registry><APrinterInformation>APrinterInformation</APrinterInformation></class-registry></Bare>
<Odd>
  <class-registry><APrinterInformation>APrinterInformation</APrinterInformation><ARenderer type="int">4</ARenderer></class-registry>
  <supports-color>yes</supports-color>
  <supports-auto-duplex>yes</supports-auto-duplex>
  <skip-image-access>yes</skip-image-access>
  <supports-max-detail/>
  <persistent-dry-time type="bool">false</persistent-dry-time>
  <product-type>kOrvtesselc620</product-type>
  <ppd><updaters><U1><k1/><k2/></U1><U2/><U3/></updaters></ppd>
  <ticket-mapping>
    <Empty/>
    <Quality>
      <first><sarnet-value type="int">0</sarnet-value><ticket-key>zero</ticket-key></first>
      <second><sarnet-value type="int">4</sarnet-value><ticket-key>four-first</ticket-key></second>
      <third><sarnet-value type="int">4</sarnet-value><ticket-key>four-second</ticket-key></third>
      <broken><ticket-key>no value</ticket-key></broken>
      <last><sarnet-value type="int">9</sarnet-value><ticket-key>nine</ticket-key></last>
    </Quality>
  </ticket-mapping>
</Odd>
)";

// Holds two models in one manager. Odd is selected last, so the manager's root keyword names Odd,
// yet bare must go on answering from its own node in the tests below.
class OwnModel : public ::testing::Test {
 protected:
  // Declared first because members are built in order and destroyed in reverse: both model objects
  // are made from this manager and must go before it.
  MgrPtr mgr = LoadModels(kFlagModels);
  InfoPtr bare = MakeInfo(*mgr, "Bare");
  InfoPtr odd = MakeInfo(*mgr, "Odd");
};

TEST_F(OwnModel, FlagsOfANodeWithoutAttributes) {
  // Colour support has no default. Where the element is missing the getter throws, unlike the
  // flags that follow.
  EXPECT_THROW(bare->ModelSupportsColor(), AOrvNotFoundException);
  // These two default to true, so a model has to say so explicitly to turn them off.
  EXPECT_TRUE(bare->ModelSupportsBornOnDate());
  EXPECT_TRUE(bare->GetReversePageOrderDefault());
  // For these getters a missing attribute means false and raises nothing. The calls run while the
  // array is being filled, so an exception from one of them would end the test here.
  const bool attributeFlags[] = {
      bare->ModelSupportsAutoDuplex(),
      bare->ModelSupportsAutoWidthSensor(),
      bare->DontValidateCustomPaperSize(),
      bare->PersistentDryTime(),
      bare->ModelNeedsFixImageOverBlack(),
      bare->DuplexerSupportsCustomPaperSize(),
      bare->ModelSupportsAutoCutter(),
      bare->ModelSupportsOptimization(),
      bare->ModelSupportsMaxDetail(),
      bare->IsDynamicCounterSupported(),
      bare->ModelSupportsResolutionReporting(),
      bare->NeedsSkipImageAccess(),
      bare->NeedsSkipKestrun(),
      bare->NeedsSkipDallow(),
  };
  for (bool flag : attributeFlags) EXPECT_FALSE(flag);
  // These five are answered without an attribute on the node too, and their defaults differ, so a
  // caller cannot take false as the general default.
  EXPECT_TRUE(bare->ModelCanSupportIOSuspended());
  EXPECT_FALSE(bare->ModelSupportsIODuringErrors());
  EXPECT_FALSE(bare->GetNeedsToSendMargins());
  EXPECT_TRUE(bare->SupportsConcurrentDeviceIDQueries());
  EXPECT_TRUE(bare->NeedsSendAutoCutterCommand());
}

TEST_F(OwnModel, FlagsOfValuesOfAnotherType) {
  // The element holds the text "yes" and carries no bool type. The getter does not interpret the
  // text but lets the type error through.
  EXPECT_EQ(ErrorOf([&] { odd->ModelSupportsColor(); }), "Invalid type in AAttribVal::GetBoolean");
  EXPECT_EQ(ErrorOf([&] { odd->ModelSupportsAutoDuplex(); }),
            "Invalid type in AAttribVal::GetBoolean");
  // The same text "yes" as above, but this getter answers false and raises no type error.
  EXPECT_FALSE(odd->NeedsSkipImageAccess());
  EXPECT_TRUE(odd->ModelSupportsMaxDetail());  // an empty element is present
  EXPECT_TRUE(odd->PersistentDryTime());       // presence, whatever the value
}

TEST_F(OwnModel, IdentityStringsOfANodeWithoutThemAreEmpty) {
  // Each missing identity element is answered with an empty string, so one exception from these
  // five getters would fail the test before the loop body runs.
  for (AOrvString value : {bare->GetMakeAndModelName(), bare->GetShortName(), bare->GetNickName(),
                           bare->GetIconFileName(), bare->GetVMTResourceRepositoryName()}) {
    EXPECT_TRUE(value.IsEmpty());
  }
  std::vector<AOrvString> connections{AOrvString("stale")};
  // The list is emptied even though the node has nothing to put into it; a getter that returned
  // early would leave the old entry.
  bare->GetSupportedConnectionTypes(connections);
  EXPECT_TRUE(connections.empty());
  // The role is present, but its value is the integer 4 and not a string, and this counts as not
  // registered.
  EXPECT_TRUE(odd->GetRegisteredClass(AOrvString("ARenderer")).IsEmpty());
  // A code has no empty form, so a missing product type throws where the strings above come back
  // empty.
  EXPECT_THROW(bare->GetOrvProductType(), AOrvNotFoundException);
  // Here the element exists but its text is no key of the product map. The error comes from the
  // map lookup, which distinguishes case, and it quotes the key as read.
  EXPECT_EQ(ErrorOf([&] { odd->GetOrvProductType(); }),
            "EXCEPTION. The key [kOrvtesselc620] is not found.");
}

TEST_F(OwnModel, PPDUpdatersInDocumentOrder) {
  std::vector<AOrvString> names;
  odd->GetPPDUpdaters(names);
  // U2 and U3 have no keywords below them and are listed all the same: an updater is counted by
  // its element, not by its contents.
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"U1", "U2", "U3"}));
  odd->GetPPDUpdaterKeywords(AOrvString("U1"), names);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"k1", "k2"}));
  // The list still holds k1 and k2 at this point, so the empty result shows that an unknown
  // updater clears it.
  odd->GetPPDUpdaterKeywords(AOrvString("U9"), names);
  EXPECT_TRUE(names.empty());
  // Refilled because the last call left the list empty; without an old entry the next check would
  // pass even if nothing were cleared.
  names = {AOrvString("stale")};
  bare->GetPPDUpdaters(names);
  EXPECT_TRUE(names.empty());
  names = {AOrvString("stale")};
  bare->GetPPDUpdaterKeywords(AOrvString("U1"), names);
  EXPECT_TRUE(names.empty());
}

// The entries are walked from the top until a value matches. Values 0 and 4 match before the
// broken entry and are not disturbed by it. Value 9 stands in the last entry, but the walk meets
// the broken one first and fails there. For 4 the second entry hides the third.
TEST_F(OwnModel, TicketMappingTakesTheFirstMatchInDocumentOrder) {
  struct {
    long value;
    const char* setting;
    // Holds either the ticket key or the text of the expected error, so hits and failures share
    // one table. A group without entries and a group that is missing give different messages.
    const char* result;
  } const cases[] = {
      {0, "Quality", "zero"},
      {4, "Quality", "four-first"},
      {9, "Quality",
       "Attribute \"sarnet-value\" not found below \"printer-info Odd ticket-mapping Quality "
       "broken\""},
      {5, "Empty", "Mapping not found in APrinterInformation::GetTicketMapping"},
      {5, "Missing", "Attribute \"ticket-mapping Missing\" not found below \"printer-info Odd\""},
  };
  for (const auto& c : cases) {
    std::string result;
    // An exception is turned into its message, which is then compared in the same way as a normal
    // result.
    try {
      result = Text(odd->GetTicketMapping(c.value, AOrvString(c.setting)));
    } catch (const std::exception& error) {
      result = error.what();
    }
    EXPECT_EQ(result, c.result) << c.setting << " " << c.value;
  }
}

TEST_F(OwnModel, ObjectSettersAndJobSettings) {
  bare->SetPrinterKindString(AOrvString("kind"));
  bare->SetPrinterVersionNumber(0x0302);
  bare->SetBiDirectionalConnectionEnabled(true);
  EXPECT_EQ(Text(bare->GetPrinterKindString()), "kind");
  EXPECT_EQ(bare->GetPrinterVersionNumber(), 0x0302u);
  EXPECT_TRUE(bare->IsBiDirectionalConnectionEnabled());

  // Until a server has been set the getter returns null, so a caller must check before using it.
  EXPECT_EQ(bare->GetJSServer(), nullptr);
  JobPage first;
  first.paperType = "First";
  JobPage second;
  second.paperType = "Second";
  // The settings object is a temporary that is gone at the end of this statement, while the server
  // is read further down. The test therefore relies on the server not needing that object any
  // more.
  bare->SetJSServer(AJobSettingsServer(*MakeJobSettings(first)));
  // A second call replaces the server set before; the name read below is that of the second page.
  bare->SetJSServer(AJobSettingsServer(*MakeJobSettings(second)));
  EXPECT_EQ(Text(bare->GetJSServer()->GetMediaTypeCodeName()), "Second");
}

TEST_F(OwnModel, MembersOfOtherLayersAreNotReady) {
  // The calls are wrapped in functions so that they run inside the try block. The text must be the
  // member's exact name, because the expected message is built from it.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"GetPDLProvider", [&] { bare->GetPDLProvider(); }},
  };
  for (const auto& c : cases) {
    try {
      c.second();
      // Reached when the call returns normally. An exception of another type passes the handler
      // below and fails the test as well.
      ADD_FAILURE() << c.first;
    } catch (const AOrvNotReadyException& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("APrinterInformation::") + c.first + " is not available");
    }
  }
  // These two do not throw: one gives null and the other an empty name.
  EXPECT_EQ(bare->GetColorSyncInfoSerializer(), nullptr);
  EXPECT_TRUE(bare->ColorSyncInfoSerializerClass().IsEmpty());
}

// --- the model's extra PPD attributes

const char kPPDAttributeModels[] = R"(
<Listed><ppd><attributes>
  <a1><name>OrvFirst</name><value>1</value><spec>S</spec><translation>T</translation></a1>
  <a2><name>OrvPlain</name><value>2</value></a2>
  <a3><name>OrvNoValue</name><value></value></a3>
  <a4><value>4</value></a4>
  <a5><name></name><value>5</value></a5>
  <a6><name>OrvNoValueChild</name></a6>
  <a7><name>OrvLast</name><value>7</value><translation>Last</translation></a7>
</attributes></ppd></Listed>
<Empty><ppd><attributes/></ppd></Empty>
<NoAttributes><ppd><updaters/></ppd></NoAttributes>
<NoPPD/>
)";

// Joins name, value, spec and translation with bars, leaving absent parts empty: an attribute with
// just a name and a value reads "OrvPlain|2||".
std::vector<std::string> Rows(const std::list<APPDAttribute>& attributes) {
  std::vector<std::string> rows;
  for (const APPDAttribute& a : attributes) {
    rows.push_back(Text(a.GetName()) + "|" + Text(a.GetValue()) + "|" + Text(a.GetSpec()) + "|" +
                   Text(a.GetTranslation()));
  }
  return rows;
}

TEST(PPDAttributes, ProviderCases) {
  MgrPtr samples = LoadSampleModels();
  MgrPtr own = LoadModels(kPPDAttributeModels);
  const std::vector<std::string> sampleRows = {
      "OrvInkCapacity|Standard||Ink capacity", "cupsIPPSupplies|true||",
      "OrvHelpURL|https://support.orv.example/tessel||Help"};
  struct Case {
    // Borrowed from one of the two managers above, which live until the test ends.
    const IAttributeMgr* mgr;
    const char* model;
    // An empty attributes element still yields a provider, which then lists nothing. If the
    // element or the whole ppd section is missing, the result is null.
    bool provider;
    // Of the seven entries in Listed three remain. a3 has an empty value, a4 has no name, a5 has
    // an empty name and a6 has no value; a missing spec or translation does no harm.
    std::vector<std::string> rows;
  } cases[] = {
      {samples.get(), "Tessel_C620", true, sampleRows},
      {samples.get(), "Tessel_H840", true, sampleRows},
      {own.get(), "Listed", true, {"OrvFirst|1|S|T", "OrvPlain|2||", "OrvLast|7||Last"}},
      {own.get(), "Empty", true, {}},
      {own.get(), "NoAttributes", false, {}},
      {own.get(), "NoPPD", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    InfoPtr info = MakeInfo(*c.mgr, c.model);
    IPPDAttributeProvider* provider = info->CreatePPDAttributeProvider();
    EXPECT_EQ(provider != nullptr, c.provider);
    if (provider != nullptr) {
      // An entry is already in the list so that the test sees where new ones go: they must come
      // before it.
      std::list<APPDAttribute> list{
          APPDAttribute(AOrvString("Held"), AOrvString("v"), AOrvString(), AOrvString())};
      provider->GetAllAttributes(list);
      // The second call adds the rows again and neither clears nor removes duplicates. Listed
      // therefore ends with three rows, the same three again, and then Held: seven in all.
      provider->GetAllAttributes(list);
      std::vector<std::string> expected = c.rows;
      expected.insert(expected.end(), c.rows.begin(), c.rows.end());
      expected.push_back("Held|v||");
      EXPECT_EQ(Rows(list), expected);
      // A count of 2 here means that the provider was created with one reference belonging to the
      // caller. The two releases give back this one and then the caller's own, after which the
      // provider must not be used.
      EXPECT_EQ(provider->AddRef(), 2);
      EXPECT_EQ(provider->Release(), 1);
      EXPECT_EQ(provider->Release(), 0);
    }
    std::list<APPDAttribute> held{
        APPDAttribute(AOrvString("Held"), AOrvString("v"), AOrvString("s"), AOrvString("t"))};
    // The direct call puts the rows before the existing entry too. Where there is no provider it
    // leaves the list as it was and does not fail.
    info->GetPPDAttributes(held);
    std::vector<std::string> expected = c.rows;
    expected.push_back("Held|v|s|t");
    EXPECT_EQ(Rows(held), expected);
  }
}

TEST(PPDAttributes, WithoutThePPDLayerTheProviderIsNotReady) {
  MgrPtr own = LoadModels(kPPDAttributeModels);
  InfoPtr info = MakeInfo(*own, "Listed");
  // The hook is shared by the whole process and can be assigned through the returned reference, so
  // its value is saved before it is cleared.
  PPDAttributeProviderMaker linked = PPDAttributeProviderHook();
  ASSERT_NE(linked, nullptr) << "the attribute provider's library was dropped by the linker";
  PPDAttributeProviderHook() = nullptr;
  // A non-fatal check, so that a mismatch does not leave the test before the hook is put back.
  EXPECT_EQ(ErrorOf([&] { info->CreatePPDAttributeProvider(); }),
            "APrinterInformation::CreatePPDAttributeProvider is not available");
  // Other tests in the same process create providers through this hook; left null, it would make
  // their calls throw as the one above does.
  PPDAttributeProviderHook() = linked;
}

TEST(PPDAttributes, ValueTypeTakesTheValueSecond) {
  // All four arguments have the same type, so the compiler cannot notice a swap of value and spec;
  // the distinct texts do.
  APPDAttribute attribute(AOrvString("keyword"), AOrvString("value"), AOrvString("spec"),
                          AOrvString("translation"));
  EXPECT_EQ(Text(attribute.GetValue()), "value");
  EXPECT_EQ(Text(attribute.GetSpec()), "spec");
  APPDAttribute copy;
  EXPECT_TRUE(copy.GetName().IsEmpty());
  copy = attribute;
  // Changes the copy after assignment to show that the two objects do not share their text.
  copy.SetTranslation(AOrvString("other"));
  EXPECT_EQ(Text(attribute.GetTranslation()), "translation");
  EXPECT_EQ(Text(copy.GetName()), "keyword");
}

TEST(Region, RegionNameFollowsTheLocale) {
  const std::pair<const char*, const char*> cases[] = {
      {"en_US.UTF-8", "US"},
      {"fr_CA.UTF-8", "FrenchCanada"},
      {"en_GB.UTF-8", "InternationalEnglish"},
      {"ja_JP.UTF-8", "Japan"},
      {"pt_BR.UTF-8", "Brazil"},
      {"de_DE.UTF-8", "Other"},
  };
  // The Bare node says nothing about a region, so the names below can come from the locale alone.
  MgrPtr mgr = LoadModels(kFlagModels);
  InfoPtr info = MakeInfo(*mgr, "Bare");
  // One object serves all the locales, so the region has to be worked out on each call. A name
  // remembered from the first row would fail at the second.
  for (const auto& c : cases) {
    ScopedLocale locale(c.first);
    EXPECT_EQ(Text(info->GetRegionName()), c.second) << c.first;
  }
}

// --- the code maps

TEST(CodeMaps, TablesHoldTheirRowsAndCodes) {
  // The expected sizes are written out, so a row added to or removed from a table has to be
  // followed here.
  struct {
    const tagMapStringToIntPair* rows;
    unsigned long size;
    unsigned long expectedSize;
    const char* prefix;
  } const tables[] = {
      {kTPVProductMap, kTPVProductMapSize, 15, "kPV"},
      {kTORVProductTypeMap, kTORVProductTypeMapSize, 31, "kOrv"},
      {kTPVMediaMap, kTPVMediaMapSize, 31, "kPV"},
      {kTORVMediaTypeMap, kTORVMediaTypeMapSize, 36, "kOrv"},
  };
  for (const auto& t : tables) {
    // Fatal, because the size is the bound of the loop that reads the rows below.
    ASSERT_EQ(t.size, t.expectedSize);
    // A fresh set for each table: keys must be unique within a table, not across tables.
    std::set<std::string> keys;
    for (unsigned long i = 0; i < t.size; ++i) {
      std::string key = AOrvString(t.rows[i].key).GetCString();
      // Searching backwards from position 0 can match at the very start and nowhere else, so this
      // tests for the prefix.
      EXPECT_EQ(key.rfind(t.prefix, 0), 0u) << key;
      EXPECT_TRUE(keys.insert(key).second) << "duplicate " << key;
    }
  }
  // Product codes are used once each: 1 to 15 and 0 to 30.
  std::set<int> pv, product;
  for (unsigned long i = 0; i < kTPVProductMapSize; ++i) pv.insert(kTPVProductMap[i].value);
  for (unsigned long i = 0; i < kTORVProductTypeMapSize; ++i)
    product.insert(kTORVProductTypeMap[i].value);
  // Fifteen different integers with a smallest of 1 and a largest of 15 leave no gap. The same
  // reasoning covers the 31 codes from 0 to 30 below.
  EXPECT_EQ(pv.size(), 15u);
  EXPECT_EQ(*pv.begin(), 1);
  EXPECT_EQ(*pv.rbegin(), 15);
  EXPECT_EQ(product.size(), 31u);
  EXPECT_EQ(*product.begin(), 0);
  EXPECT_EQ(*product.rbegin(), 30);
}

TEST(CodeMaps, LookupsByKeyAndMisses) {
  APrinterInfoMaps maps;
  // The two media maps give different codes for like-named keys, and not by a fixed distance:
  // plain is 0 and 1, while the 100PL porous paper is 31 and 27. One code cannot be computed from
  // the other.
  EXPECT_EQ(maps.GetTORVMediaTypeForKey(AOrvString("kOrvPlain")), 0);
  EXPECT_EQ(maps.GetTPVMediaForKey(AOrvString("kPVPlain")), 1);
  EXPECT_EQ(maps.GetTORVMediaTypeForKey(AOrvString("kOrvPhotoPorous_100PL")), 31);
  EXPECT_EQ(maps.GetTPVMediaForKey(AOrvString("kPVPhotoPorous_100PL")), 27);
  EXPECT_EQ(maps.GetTORVProductTypeForKey(AOrvString("kOrvTesselH840")), 1);
  EXPECT_EQ(maps.GetTPVProductForKey(AOrvString("kPVTesselH840")), 2);
  AMapStringToInt* built =
      maps.GetMapForTypeAndData(APrinterInfoMaps::kTPVMedia, kTPVMediaMap, kTPVMediaMapSize);
  // Keys are matched with regard to case. A miss throws and does not hand back a code that could
  // be taken for a real one.
  EXPECT_EQ(ErrorOf([&] { maps.GetTPVMediaForKey(AOrvString("kpvplain")); }),
            "EXCEPTION. The key [kpvplain] is not found.");
  EXPECT_EQ(maps.GetTPVMediaForKey(AOrvString("kPVCanvas")), 22);
  // Asking again after a hit and a miss gives the same map object, so it is built once for its
  // type and kept.
  EXPECT_EQ(maps.GetMapForTypeAndData(APrinterInfoMaps::kTPVMedia, kTPVMediaMap, kTPVMediaMapSize),
            built);
}

// A model object whose root-tag and PCL media-type lookups throw what the
// test chooses, once it chooses.
class FailingLookupInfo : public LocalInfo {
 public:
  const AAttribute* GetPrinterRootTag() const override {
    // An empty function counts as false, so the object acts like its base until the test sets one.
    // Attaching the model depends on this.
    if (fail) fail();
    return LocalInfo::GetPrinterRootTag();
  }
  // Throws before the base is asked, like the root-tag lookup, so operations that start from the
  // paper type fail as well.
  long GetPCLMediaType(const AOrvString& paperType, InstalledPensType pens) const override {
    if (fail) fail();
    return LocalInfo::GetPCLMediaType(paperType, pens);
  }
  std::function<void()> fail;
};

// Operations that ignore a failure to read the model still let a
// cancellation of the calling thread pass.
TEST(PrinterInformation, IgnoredFailuresLetACancellationPass) {
  MgrPtr mgr = LoadSampleModels();
  std::unique_ptr<AJobSettings> settings = MakeJobSettings(JobPage());
  FailingLookupInfo info;
  // Done while fail is still empty, so that the model is selected normally and the failures begin
  // with the operations under test.
  info.Attach(*mgr, "Tessel_C620");
  info.SetJSServer(AJobSettingsServer(*settings));
  const PrintQualityMode asked = static_cast<PrintQualityMode>(2);
  std::vector<AOrvString> types;
  // The expectations inside these functions count in the first pass, where the operation returns
  // its fallback. In the second pass the exception leaves before they are evaluated.
  const struct {
    const char* operation;
    std::function<void()> call;
  } cases[] = {
      {"GetRegisteredClass",
       [&] { EXPECT_TRUE(info.GetRegisteredClass(AOrvString("Renderer")).IsEmpty()); }},
      {"GetSupportedConnectionTypes", [&] { info.GetSupportedConnectionTypes(types); }},
      {"GetSettingsFileName", [&] { EXPECT_TRUE(info.GetSettingsFileName().IsEmpty()); }},
      {"MapPrintQualityForJob", [&] { EXPECT_EQ(info.MapPrintQualityForJob(asked), asked); }},
  };
  for (const auto& c : cases) {
    // An ordinary read failure is swallowed and the fallback returned: an empty string, or for the
    // quality mapping the quality that was asked for.
    info.fail = [] { throw AOrvInternalException("unreadable"); };
    EXPECT_NO_THROW(c.call()) << c.operation;
    // The same operation with a cancellation instead. A handler that caught everything would
    // swallow it and let the cancelled thread run on.
    info.fail = [] { throw AThreadCancelled(); };
    EXPECT_THROW(c.call(), AThreadCancelled) << c.operation;
  }
}

}  // namespace
}  // namespace model_test
