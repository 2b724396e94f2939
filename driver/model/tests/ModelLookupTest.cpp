// Finding a model's node by name (cache, MDL value, default name, element
// name) and creating its printer model object through the registry.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "driver/model/PrinterInfoXMLUtility.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/APMCacheDefaults.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/ModelTestSupport.h"
#include "tests/support/TempFolder.h"

namespace model_test {

using namespace orv_test;
namespace {

// The order of the nodes is part of the data. Alpha_One carries Beta as an MDL value and has to
// precede the Beta node. The nodes with a missing, wrongly typed or unregistered class have to
// precede BadMDL, because the search stops there and After is out of reach.
const char kLookupModels[] = R"(
<Alpha_One>
  <class-registry><APrinterInformation>APrinterInformation</APrinterInformation></class-registry>
  <pbm-info><USB><MDL><name>Beta</name><name>Alpha USB</name></MDL></USB></pbm-info>
</Alpha_One>
<Beta>
  <class-registry><APrinterInformation>APrinterInformation</APrinterInformation></class-registry>
</Beta>
<Gamma_Two>
  <class-registry><APrinterInformation>APrinterInformation</APrinterInformation></class-registry>
  <pbm-info><Default/></pbm-info>
</Gamma_Two>
<Delta>
  <class-registry><APrinterInformation>APrinterInformation</APrinterInformation></class-registry>
</Delta>
<NoClass/>
<WrongClassType>
  <class-registry><APrinterInformation type="int">3</APrinterInformation></class-registry>
</WrongClassType>
<Unregistered>
  <class-registry><APrinterInformation>ANoSuchPrinterInformation</APrinterInformation></class-registry>
</Unregistered>
<BadMDL>
  <pbm-info><USB><MDL><name type="int">7</name></MDL></USB></pbm-info>
</BadMDL>
<After>
  <class-registry><APrinterInformation>APrinterInformation</APrinterInformation></class-registry>
</After>
)";

struct LookupCase {
  // The name a caller asks for, and the element name of the node expected for it.
  const char* model;
  const char* codeName;  // "" for none
};

// Each test gets a fixture of its own and so a freshly loaded set of models.
class ModelLookup : public ::testing::Test {
 protected:
  MgrPtr mgr = LoadModels(kLookupModels);
};

TEST_F(ModelLookup, FindsTheFirstNodeByMDLThenDefaultNameThenElementName) {
  const LookupCase cases[] = {
      {"Alpha_One", "Alpha_One"},  // element name
      {"Alpha One", "Alpha_One"},  // blanks for underscores
      {"Alpha USB", "Alpha_One"},  // MDL value
      {"Beta", "Alpha_One"},       // an earlier node's MDL value beats a later element name
      {"Gamma Two", "Gamma_Two"},
      {"Delta", "Delta"},
      {"delta", ""},  // case-sensitive
      {"Nowhere", ""},
      {"After", ""},  // a malformed MDL value ends the search
  };
  for (const LookupCase& c : cases) {
    AOrvString name;
    // A miss is reported by an empty name and not by an exception; _GetPrinterRootTag, tested
    // further down, throws for the same unknown model.
    PrinterInfoXMLUtility::GetPrinterRootTagName(*mgr, AOrvString(c.model), name);
    EXPECT_EQ(std::string(name.GetCString()), c.codeName) << c.model;
  }
}

TEST_F(ModelLookup, CreatesTheRegisteredClassForTheFoundNode) {
  // Create returns a bare pointer to a base type; InfoPtr takes over the reference that comes with
  // it.
  InfoPtr info(static_cast<APrinterInformation*>(
      ACRPrinterInformation::Create(AOrvString("Alpha USB"), *mgr, nullptr)));
  // A count of one shows that creation hands over a single reference and that wrapping it adds no
  // second one.
  EXPECT_EQ(info->GetRetainCount(), 1);
  // The object keeps both names: the model name as the caller gave it, and the element name of the
  // node that the search settled on.
  EXPECT_EQ(std::string(info->GetModel().GetCString()), "Alpha USB");
  EXPECT_EQ(std::string(info->GetCodeName().GetCString()), "Alpha_One");
  EXPECT_EQ(info->GetJSServer(), nullptr);
}

TEST_F(ModelLookup, CreationAttachesJobSettingsWhenGiven) {
  // The settings are declared before the model object and so outlive it; Create receives only a
  // bare pointer to them.
  std::unique_ptr<AJobSettings> settings = MakeJobSettings(JobPage{});
  InfoPtr info(static_cast<APrinterInformation*>(
      ACRPrinterInformation::Create(AOrvString("Delta"), *mgr, settings.get())));
  // This has to be an ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(info->GetJSServer(), nullptr);
  EXPECT_EQ(std::string(info->GetJSServer()->GetMediaTypeCodeName().GetCString()), "Plain");
}

// A node that exists but names no class as text fails with the same message as a node that does
// not exist. Once a class name has been read and the registry does not know it, the message names
// the class and not the model.
TEST_F(ModelLookup, CreationFailuresNameTheModelOrTheClass) {
  struct FailureCase {
    const char* model;
    const char* message;
  } const cases[] = {
      {"Nowhere", "Unknown printer model passed to ACRPrinterInformation::Create: Nowhere"},
      {"NoClass", "Unknown printer model passed to ACRPrinterInformation::Create: NoClass"},
      {"WrongClassType",
       "Unknown printer model passed to ACRPrinterInformation::Create: WrongClassType"},
      {"Unregistered", "ACRPrinterInformation::Create - not registered: ANoSuchPrinterInformation"},
  };
  for (const FailureCase& c : cases) {
    try {
      // Should creation succeed against expectation, Release gives the object back before the
      // failure is reported, and the loop goes on with the other cases.
      ACRPrinterInformation::Create(AOrvString(c.model), *mgr, nullptr)->Release();
      ADD_FAILURE() << c.model << " was created";
    } catch (const AOrvException& error) {
      EXPECT_STREQ(error.what(), c.message);
      // The exception type separates the two kinds of failure: only the unregistered class raises
      // AOrvNotFoundException. The cast is made on a pointer so that another type gives null
      // instead of throwing.
      EXPECT_EQ(dynamic_cast<const AOrvNotFoundException*>(&error) != nullptr,
                std::string(c.model) == "Unregistered")
          << c.model;
    }
  }
}

TEST_F(ModelLookup, UnknownModelRootTagIsNotFound) {
  try {
    ACRPrinterInformation::_GetPrinterRootTag(*mgr, AOrvString("Nowhere"));
    FAIL();
  } catch (const AOrvNotFoundException& error) {
    EXPECT_STREQ(error.what(), "Printer root tag is not found.");
  }
  // Delta registers a class for APrinterInformation only. Asking for any other kind, such as
  // ARenderer, gives an empty name and no exception.
  EXPECT_TRUE(
      ACRPrinterInformation::_GetRegisteredClass(*mgr, AOrvString("ARenderer"), AOrvString("Delta"))
          .IsEmpty());
}

// The sample models answer to their names with and without "series". A name with a word in front
// of it matches nothing, so the comparison is with the whole name and not with a part of it.
TEST(ModelLookupSamples, DeviceNamesFindTheShippedModels) {
  MgrPtr mgr = LoadSampleModels();
  const LookupCase cases[] = {
      {"Tessel C620", "Tessel_C620"}, {"Tessel C620 series", "Tessel_C620"},
      {"Tessel_H840", "Tessel_H840"}, {"Tessel H840 series", "Tessel_H840"},
      {"Orv Tessel H840", ""},
  };
  for (const LookupCase& c : cases) {
    AOrvString name;
    PrinterInfoXMLUtility::GetPrinterRootTagName(*mgr, AOrvString(c.model), name);
    EXPECT_EQ(std::string(name.GetCString()), c.codeName) << c.model;
  }
}

// The fallback works for each child by itself. USB has its own icon-file but takes only-default
// from the Default section, and Network, which has no section at all, takes everything from there.
// A child missing from both gives null.
TEST(PBMInfo, SectionValueFallsBackToTheDefaultSection) {
  MgrPtr mgr = LoadModels(R"(<M><pbm-info>
      <Default><icon-file>d.icns</icon-file><only-default>x</only-default></Default>
      <USB><icon-file>u.icns</icon-file></USB></pbm-info></M>)");
  const AAttribute& pbm = *mgr->GetAttribute("printer-info M pbm-info");
  struct {
    const char* section;
    const char* child;
    const char* value;  // null for none
  } const cases[] = {
      {"USB", "icon-file", "u.icns"},
      {"USB", "only-default", "x"},
      {"Network", "icon-file", "d.icns"},
      {"USB", "absent", nullptr},
  };
  for (const auto& c : cases) {
    const AAttribute* found =
        PrinterInfoXMLUtility::GetPBMInfoAttribute(pbm, AOrvString(c.section), AOrvString(c.child));
    if (c.value == nullptr) {
      EXPECT_EQ(found, nullptr) << c.section << "/" << c.child;
    } else {
      ASSERT_NE(found, nullptr) << c.section << "/" << c.child;
      EXPECT_EQ(std::string(found->GetValueText().GetCString()), c.value);
    }
  }
  EXPECT_EQ(
      std::string(PrinterInfoXMLUtility::MakeDefaultModelName(*mgr->GetAttribute("printer-info M"))
                      .GetCString()),
      "M");
}

// The printers-information cache, written where the cache defaults store
// reads it.
class ModelCache : public ::testing::Test {
 protected:
  // The file is written first, then ORV_ROOT is pointed at the folder, then the store is reloaded.
  // The store is a shared instance, so without the reload it would go on answering from what it
  // read earlier.
  void SetUp() override {
    root.Write(std::string("Library/Caches/") + APMCacheDefaults::kFileName,
               R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
  <key>com.orv.print.defaults.OrvPrintersInfoCache</key>
  <dict>
    <key>Delta</key><dict><key>OrvPrinterRoot</key><string>Gamma_Two</string>
                          <key>OrvPrinterFileName</key><string>Gamma.xml</string></dict>
    <key>Beta</key><dict><key>OrvPrinterRoot</key><string>Removed_Model</string></dict>
  </dict>
</dict></plist>
)");
    environment.emplace("ORV_ROOT", root.Path());
    APMCacheDefaults::Instance().Reload();
  }
  // The variable is restored before the reload; in the other order the store would read this
  // test's file again and pass its entries on to later tests.
  void TearDown() override {
    environment.reset();
    APMCacheDefaults::Instance().Reload();
  }

  // Declared before the environment scope and therefore destroyed after it, so that ORV_ROOT does
  // not name a deleted folder.
  orv_test::TempFolder root{"model-cache"};
  // Optional because the scope has to begin in SetUp, after the file is written, and end in
  // TearDown, before the last reload.
  std::optional<orv_test::EnvironmentScope> environment;
  MgrPtr mgr = LoadModels(kLookupModels);
};

// A cached root name is used only if the loaded models contain that node. Delta is sent to
// Gamma_Two, while Beta's entry names Removed_Model, which is not there, so the ordinary search
// runs and finds Alpha_One by its MDL value.
TEST_F(ModelCache, AnEntryNamingAnExistingNodeWinsOverTheSearch) {
  const LookupCase cases[] = {
      {"Delta", "Gamma_Two"},  // the cache, although the search finds Delta
      {"Beta", "Alpha_One"},   // a stale entry: the search decides
      {"Alpha One", "Alpha_One"},
  };
  for (const LookupCase& c : cases) {
    AOrvString name;
    PrinterInfoXMLUtility::GetPrinterRootTagName(*mgr, AOrvString(c.model), name);
    EXPECT_EQ(std::string(name.GetCString()), c.codeName) << c.model;
  }
  AOrvString file("stale");
  PrinterInfoXMLUtility::GetPrinterXMLFileName(AOrvString("Delta"), file);
  EXPECT_EQ(std::string(file.GetCString()), "Gamma.xml");
  // Beta's entry has no file name. The variable still holds "Gamma.xml" from the call above, so
  // the empty result shows that the call clears it.
  PrinterInfoXMLUtility::GetPrinterXMLFileName(AOrvString("Beta"), file);
  EXPECT_TRUE(file.IsEmpty());
}

TEST(ModelCacheEmpty, AnEmptyStoreIsReported) {
  // A private root without a cache defaults file, whatever the machine has.
  APMCacheDefaults& store = APMCacheDefaults::Instance();
  orv_test::TempFolder root("model-cache-empty");
  std::optional<orv_test::EnvironmentScope> environment(std::in_place, "ORV_ROOT", root.Path());
  store.Reload();
  // The rest of the test means something only if the store really found nothing, so this is
  // checked before the lookup.
  ASSERT_TRUE(!store.IsLoaded() && store.IsEmpty());
  ADictionary entry;
  try {
    GetModelInfo(AOrvString("Delta"), entry);
    FAIL();
  } catch (const AOrvNotFoundException& error) {
    EXPECT_STREQ(error.what(), "WARNING! Unable to get data from defaults storage. It is empty.");
  }
  // The scope is ended by hand, because the reload that follows must already see the former root;
  // leaving it to the end of the function would be too late.
  environment.reset();
  store.Reload();
}

}  // namespace
}  // namespace model_test
