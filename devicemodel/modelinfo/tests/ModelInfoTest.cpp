// The manager and model objects on the tests' database.
#include <gtest/gtest.h>

#include "devicemodel/modelinfo/ADMModelInfoImp.h"
#include "tests/support/ModelInfoTestSupport.h"

namespace dmmodelinfo_test {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

std::shared_ptr<ADMModelInfoImp> Model(const std::string& name) {
  return std::dynamic_pointer_cast<ADMModelInfoImp>(
      ADMModelInfoManager::SharedManager()->ModelInfoWithModelName(name));
}

std::vector<std::string> NamesOf(const std::optional<ADMCommunicationInfoList>& services) {
  std::vector<std::string> names;
  if (services) {
    for (const auto& s : *services)
      names.push_back(*s->Info()->Properties()->Find("name")->AsString());
  }
  return names;
}

TEST_F(ModelInfoTest, ModelsAnswerFromModelFamilyOrDefaultFiles) {
  using T = std::optional<std::string>;
  struct Row {
    std::string model;
    T vendor, family, icon, codeName;
  };
  const Row rows[] = {
      {"Model 9999", "Orv", "Orv devices", "/Library/Icons/OrvDevice.icns", "Zephyr"},
      {"Orv Model 9999 (USB)", "Orv", "Orv devices", "/Library/Icons/OrvDevice.icns", "Zephyr"},
      {"Model 9999_BT", "Orv", "Orv devices", "/Library/Icons/OrvDevice.icns", "Zephyr"},
      {"Model 9999 Mini", "Orv", "Model 9999 mini family", "/Library/Icons/Model9999.icns",
       "Aster Mini"},
      {"Model 9999 Max", "Orv", "Model 9999 family", "/Library/Icons/Model9999.icns", "Aster"},
      {"Unknown 1234", "Orv", "Orv devices", "/Library/Icons/OrvDevice.icns", "Generic"},
      {"Self", "Orv Self", std::nullopt, std::nullopt, std::nullopt},
      {"Ping", "Orv Ping", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.model);
    auto model = Model(row.model);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->ModelName(), row.model);
    EXPECT_EQ(model->VendorName(), row.vendor);
    EXPECT_EQ(model->FamilyName(), row.family);
    EXPECT_EQ(model->PathToIcon(), row.icon);
    EXPECT_EQ(model->ModelCodeName(), row.codeName);
  }
  // The plist chain: inherited, overridden and removed keys.
  auto model = Model("Model 9999");
  EXPECT_EQ(model->UtilityName(), "Orv Utility");
  EXPECT_EQ(model->UtilitySignature(), std::nullopt);
  EXPECT_EQ(model->ModelId(), "9999");
  EXPECT_EQ(model->ValueForInfoPath("Information/Limits", kZMFTableName),
            PlistValue(PlistValue::Dictionary{{"Pages", 500}}));
  EXPECT_EQ(model->ValueForInfoPath("Options/Duplex", kZMFTableName), PlistValue(true));
  EXPECT_TRUE(model->ValueForInfoPath("Obsolete", kZMFTableName).IsNull());
  // XML tables answer paths too.
  EXPECT_EQ(Model("Model 9999 Mini")->ValueForInfoPath("Information/ModelId", kZMFTableName),
            PlistValue("9901"));
}

TEST_F(ModelInfoTest, NamesAndFamilies) {
  struct Row {
    std::string name, normal;
  };
  const Row rows[] = {
      {"Orv Model 9999 (USB)", "Model 9999"},  {"Model 9999_BT", "Model 9999"},
      {"ORV model 9999_bt (x)", "model 9999"}, {"Model 9999", "Model 9999"},
      {"Big Orv Thing", "Big Thing"},
  };
  for (const Row& row : rows) EXPECT_EQ(ADMModelInfoImp::NormalizeModelName(row.name), row.normal);
  EXPECT_EQ(Manager()->InfoFileManager().FamilyList(), (Texts{"model 9999 mini", "model 9999"}));
  EXPECT_EQ(Manager()->FamilyNameForModel("Model 9999 Mini"), "model 9999 mini");
  EXPECT_EQ(Manager()->FamilyNameForModel("MODEL 9999 MAX"), "model 9999");
  EXPECT_EQ(Manager()->FamilyNameForModel("Model 7000"), std::nullopt);
  EXPECT_EQ(Manager()->FamilyNameForModel(std::nullopt), std::nullopt);
}

TEST_F(ModelInfoTest, PlainAndUnknownFilesAreRefused) {
  SetLevel("debug");
  EXPECT_EQ(Model("Plain")->ModelCodeName(), "Generic");  // served by the default file
  EXPECT_EQ(Model("Garbage")->ModelCodeName(), "Generic");
  const std::string log = LogText();
  EXPECT_NE(log.find("] ModelInfo: not encrypted contents of file 'ModelName/Plain' in 'ZMF' "
                     "table\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("] ModelInfo: unknown format of the model info file in 'ZMF' table\n"),
            std::string::npos);
  EXPECT_NE(log.find("] ModelInfo: cannot get an info file handler for file 'ModelName/Garbage' "
                     "in 'ZMF' table\n"),
            std::string::npos);
  // A file that failed is read again next time; a good one is kept.
  EXPECT_EQ(Manager()->ModelInfoHandlerForFile("ModelName/Garbage", "ZMF"), nullptr);
  auto kept = Manager()->ModelInfoHandlerForFile("ModelName/Default", "ZMF");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(Manager()->ModelInfoHandlerForFile("ModelName/Default", "ZMF"), kept);
  EXPECT_EQ(Manager()->ModelInfoHandlerForFile(std::nullopt, "ZMF"), nullptr);
}

TEST_F(ModelInfoTest, TablesByNameAndLocation) {
  SetLevel("debug");
  auto model = Model("Model 9999");
  EXPECT_EQ(model->InfoFromTable(std::nullopt), nullptr);
  EXPECT_EQ(model->InfoFromTable(DMTableName("ZMF")), nullptr);
  EXPECT_EQ(model->InfoFromTable(DMTableName("ZMFPrivate")), nullptr);  // an ordinary table
  EXPECT_NE(model->InfoFromTable(kZMFTableName), nullptr);
  EXPECT_EQ(model->ValueForInfoPath("Tool", "Utilities"), PlistValue("first tool of Model 9999"));
  auto other = Model("Model 7000");
  EXPECT_EQ(other->ValueForInfoPath("Tool", "Utilities"), PlistValue("first default tool"));
  EXPECT_EQ(other->ValueForInfoPath("Panel/Name", "Utilities"), PlistValue("first panel"));

  int posted = 0;
  struct Counter : NSObject {
    int* count;
    void Seen(const NSNotification& n) {
      EXPECT_EQ(n.userInfo, PlistValue(PlistValue::Dictionary{{"changedTable", "Utilities"}}));
      ++*count;
    }
  };
  auto counter = std::make_shared<Counter>();
  counter->count = &posted;
  NSNotificationCenter::DefaultCenter().AddObserver(
      counter, &Counter::Seen, std::string(kDMModelInfoTableLocationDidChangeNotification));
  const std::string second = dmbase_test::kFixtureRoot + "/tables/second";
  EXPECT_TRUE(Manager()->RegisterTable("Utilities", second));
  EXPECT_TRUE(Manager()->RegisterTable("Utilities", second));
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(Manager()->ModelInfoPathForTable("Utilities"), second);
  EXPECT_EQ(model->ValueForInfoPath("Tool", "Utilities"), PlistValue("second tool of Model 9999"));
  EXPECT_EQ(other->ValueForInfoPath("Tool", "Utilities"), PlistValue("second default tool"));
  // A model made now reads the new folder too: the old handlers went.
  EXPECT_EQ(Model("Model 7000")->ValueForInfoPath("Panel/Name", "Utilities"),
            PlistValue("second panel"));

  std::string aFile;
  for (const auto& entry : fs::directory_iterator(second + "/Utilities")) {
    if (entry.is_regular_file()) aFile = entry.path().string();
  }
  struct Refusal {
    std::optional<std::string> table, path;
    std::string line;
  };
  const Refusal refusals[] = {
      {std::nullopt, second, "ModelInfo: Invalid parameters for registering table location"},
      {"Utilities", std::nullopt, "ModelInfo: Invalid parameters for registering table location"},
      {"ZMF", second, "ModelInfo: attempt to register location of table with the reserved name."},
      {"Utilities", aFile, "ModelInfo: attempt to register invalid location '" + aFile + "'"},
      {"Utilities", second + "/missing",
       "ModelInfo: attempt to register invalid location '" + second +
           "/missing' of the table 'Utilities'"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    EXPECT_FALSE(Manager()->RegisterTable(r.table, r.path));
    EXPECT_NE(LogText().find("] " + r.line), std::string::npos) << LogText();
  }
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(Manager()->ModelInfoPathForTable("Utilities"), second);
  EXPECT_EQ(Manager()->ModelInfoPathForTable("ZMF"),
            dmbase_test::kFixtureRoot + "/Library/Frameworks/Core.framework/Contents/Resources");
  NSNotificationCenter::DefaultCenter().RemoveObserver(counter.get());
}

TEST_F(ModelInfoTest, FunctionalInterfacesServicesAndProtocols) {
  auto max = Model("Model 9999 Max");
  EXPECT_EQ(max->AvailableFunctionalInterfacesForServiceName("Printer"),
            (Texts{"print", "status"}));
  EXPECT_EQ(max->AvailableFunctionalInterfacesForServiceName("scanner"), (Texts{"scan"}));
  EXPECT_EQ(Model("Model 9999 Mini")->AvailableFunctionalInterfacesForServiceName("scanner"),
            (Texts{"copy"}));  // override="true" in the mini's file
  EXPECT_EQ(Model("Model 9999 Mini")->AvailableFunctionalInterfacesForServiceName("printer"),
            (Texts{"print", "status"}));  // from its parent
  EXPECT_EQ(max->AvailableFunctionalInterfacesForServiceName("fax"), std::nullopt);
  EXPECT_EQ(max->AvailableProtocolsForFunctionalInterface("Print"),
            (Texts{"PrintUSB", "PrintNet"}));
  EXPECT_EQ(max->AvailableProtocolsForFunctionalInterface("copy"), std::nullopt);

  EXPECT_EQ(max->FunctionalInfo("print", "usb"), nullptr);
  EXPECT_EQ(max->FunctionalInfo(std::nullopt, "usb"), nullptr);
  EXPECT_EQ(max->FunctionalInfo("com.orv.printer.fax", "usb"), nullptr);
  auto usb = max->FunctionalInfo("com.orv.printer.print", "USB");
  ASSERT_NE(usb, nullptr);
  EXPECT_EQ(max->FunctionalInfo("com.orv.printer.print", "USB"), usb);  // kept
  EXPECT_NE(max->FunctionalInfo("orv.Printer.Print", "usb"), nullptr);
  EXPECT_EQ(usb->ConnectionType(), "usb");
  EXPECT_EQ(usb->SpecificInfo()->InfoNamed("Queue")->StringValue(), "raw");
  EXPECT_EQ(NamesOf(usb->CommunicationInfoList()), (Texts{"PrintUSB"}));
  auto net = max->FunctionalInfo("com.orv.printer.print", "net");
  EXPECT_EQ(NamesOf(net->CommunicationInfoList()), (Texts{"PrintNet", "PrintUSB"}));
  EXPECT_EQ(NamesOf(net->PrefferedCommunicationInfosForProtocolName("PCL3GUI")),
            (Texts{"PrintUSB"}));
  // No preferred connection for the protocol or the type: the connection list.
  EXPECT_EQ(NamesOf(net->PrefferedCommunicationInfosForProtocolName("Other")),
            (Texts{"PrintNet", "PrintUSB"}));
  EXPECT_EQ(NamesOf(usb->PrefferedCommunicationInfosForProtocolName("PCL3GUI")),
            (Texts{"PrintUSB"}));
  EXPECT_EQ(net->PrefferedCommunicationInfosForProtocolName(std::nullopt), std::nullopt);
  EXPECT_EQ(max->FunctionalInfo("com.orv.printer.print", "bt")->CommunicationInfoList(),
            std::nullopt);

  auto service = usb->CommunicationInfoNamed("PrintUSB");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(usb->CommunicationInfoNamed("PrintUSB"), service);
  EXPECT_EQ(service->ImplementorClassName(), "ADMUSBPrintService");
  EXPECT_EQ(usb->CommunicationInfoNamed("Missing"), nullptr);
  auto protocol = service->ProtocolInfoNamed("PCL3GUI");
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(service->ProtocolInfoNamed("PCL3GUI"), protocol);
  EXPECT_EQ(service->ProtocolInfoNamed("PCL6"), nullptr);
  EXPECT_EQ(protocol->ImplementorClassName(), "ADMPCL3Protocol");
  EXPECT_EQ(protocol->SupportedFeatures(),
            (PlistValue::Dictionary{{"Duplex", "yes"}, {"Media", ""}}));
  EXPECT_EQ(protocol->SupportedPropertiesForFeature("Media"),
            (PlistValue::Dictionary{{"Letter", "yes"}, {"A4", "no"}}));
  EXPECT_EQ(protocol->SupportedPropertiesForFeature("Duplex"), std::nullopt);
  EXPECT_EQ(protocol->SupportedPropertiesForFeature("None"), std::nullopt);
  EXPECT_EQ(ADMFunctionalInfo::New(nullptr, "usb"), nullptr);
  EXPECT_EQ(ADMFunctionalInfo::New(usb->SpecificInfo(), std::nullopt), nullptr);
}

TEST_F(ModelInfoTest, WithoutSecureDataEveryLookupIsNothing) {
  const std::string root = UseRootCopy();
  fs::remove_all(PlugInsOf(root) + "/OrvTestSecureData.plugin");
  SetLevel("debug");
  auto model = Model("Model 9999");
  EXPECT_EQ(model->VendorName(), std::nullopt);
  EXPECT_EQ(model->ValueForInfoPath("Tool", "Utilities"), PlistValue());
  const std::string log = LogText();
  for (const std::string line :
       {"ADMSecureData: not found plug-in with 'ADMSecureDataImp' implementation.\n",
        "ModelInfo: unknown real file name for file with name 'modelname/model 9999'.\n",
        "ModelInfo: not found ZMF model info for device 'Model 9999'\n",
        "ModelInfo: not found Utilities model info for device 'Model 9999'\n"}) {
    EXPECT_NE(log.find("] " + line), std::string::npos) << line << log;
  }
}

}  // namespace
}  // namespace dmmodelinfo_test
