#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "driver/io/AConnectionInfo.h"
#include "driver/io/AIOConnection.h"
#include "driver/io/AIODeviceInterfaces.h"
#include "platform/cf/CFData.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/AUrl.h"

namespace {

using com_orv_cups_tessel1_util_1_0::ABucket;
using com_orv_cups_tessel1_util_1_0::ABundle;
using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;
using com_orv_cups_tessel1_util_1_0::AOrvString;
using com_orv_cups_tessel1_util_1_0::AUrl;

struct Entry {
  std::string name, key, scheme;
  bool withTemplate = true;
};

std::string EntryXML(const Entry& e) {
  std::string xml = "<key>" + e.name + "</key><dict><key>key</key><string>" + e.key +
                    "</string><key>description</key><string>" + e.name +
                    " link</string><key>model-key</key><string>=</string>";
  if (e.withTemplate) {
    xml += "<key>device-id-template</key><string>MFG:Orv;MDL:%@;</string>";
  }
  xml += "<key>uri-scheme</key><string>" + e.scheme +
         "</string><key>type</key><integer>7</integer></dict>";
  return xml;
}

// A driver bundle whose Info.plist lists the given connection types.
class Bundles {
 public:
  Bundles() {
    char pattern[] = "/tmp/io-connections-XXXXXX";
    fRoot = ::mkdtemp(pattern);
  }
  ~Bundles() { std::filesystem::remove_all(fRoot); }
  ABundle Make(const std::string& name, const std::vector<Entry>& entries) {
    std::string dir = fRoot + "/" + name + ".driver";
    std::filesystem::create_directories(dir + "/Contents");
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>com.orv.test." +
        name + "</string><key>Connections</key><dict>";
    for (const Entry& e : entries) xml += EntryXML(e);
    xml += "</dict></dict></plist>";
    std::ofstream(dir + "/Contents/Info.plist") << xml;
    return ABundle(AUrl(AOrvString(dir.c_str()), true));
  }

 private:
  std::string fRoot;
};

const Entry kGeneric{"Generic", "Generic", "file"};
const Entry kUSB{"USB", "USB", "usb"};
const Entry kNetwork{"Network", "Network", "mdns"};

class ConnectionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    fBundles = new Bundles;
    (*fFixtures)["full"] = fBundles->Make("full", {kGeneric, kUSB, kNetwork});
    (*fFixtures)["missing-field"] =
        fBundles->Make("missing", {kGeneric, Entry{"USB", "USB", "usb", false}});
    (*fFixtures)["empty-scheme"] = fBundles->Make("empty", {kGeneric, kUSB, {"Path", "Path", ""}});
    (*fFixtures)["no-generic"] = fBundles->Make("nogeneric", {kUSB, kNetwork});
  }
  static void TearDownTestSuite() {
    fFixtures->clear();
    delete fBundles;
  }
  static IIOConnection* Connect(const char* fixture, const char* uri,
                                const std::vector<AOrvString>& supported = {}) {
    return ACRIOConnection::CreateForCUPSPrinter(AOrvString("Tessel H840"), AOrvString(uri),
                                                 supported, fFixtures->at(fixture));
  }

  static Bundles* fBundles;
  static std::map<std::string, ABundle>* fFixtures;
};
Bundles* ConnectionTest::fBundles = nullptr;
std::map<std::string, ABundle>* ConnectionTest::fFixtures = new std::map<std::string, ABundle>;

TEST_F(ConnectionTest, TheURIAndTheModelsListChooseTheConnectionType) {
  struct Case {
    const char* fixture;
    const char* uri;
    std::vector<AOrvString> supported;
    const char* expected;  // a connection name, or the error's message
  };
  const std::vector<Case> cases = {
      {"full", "usb://Orv/Tessel%20H840?serial=1", {}, "USB"},
      {"full", "usb://Orv/Tessel", {AOrvString("USB")}, "USB"},
      {"full", "usb://Orv/Tessel", {AOrvString("Network")}, "Generic"},
      {"full", "USB://Orv/Tessel", {}, "Generic"},
      {"full", "/dev/usb/lp0", {}, "Generic"},
      {"full", "socket://127.0.0.1:9100/?snmp=false", {}, "Generic"},
      {"full", "mdns://Tessel._pdl-datastream._tcp.local", {AOrvString("Network")}, "Network"},
      {"missing-field", "usb://Orv/Tessel", {}, "Generic"},
      {"empty-scheme", "/dev/usb/lp0", {}, "Path"},
      {"empty-scheme", "usb://Orv/Tessel", {}, "USB"},
      {"no-generic", "usb://Orv/Tessel", {}, "USB"},
      {"no-generic",
       "socket://127.0.0.1",
       {},
       "Cannot find connection info object for specified name"},
      {"no-generic",
       "usb://Orv/Tessel",
       {AOrvString("Network")},
       "Cannot find connection info object for specified name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.uri);
    IIOConnection* connection = Connect(c.fixture, c.uri, c.supported);
    std::string got;
    try {
      got = connection->GetConnectionInfo()->GetConnectionNameString().GetCString();
      EXPECT_EQ(std::string(connection->GetIOInterfaceXMLFactoryKey().GetCString()),
                std::string("io-interface-factories ") + c.expected);
    } catch (const AOrvException& e) {
      got = e.what();
      // Nothing is kept: the next call asks again.
      EXPECT_THROW(connection->GetConnectionInfo(), AOrvException);
    }
    EXPECT_EQ(got, c.expected);
    connection->Release();
  }
}

TEST_F(ConnectionTest, LookupsByNameSchemeAndKey) {
  const ABundle& bundle = fFixtures->at("missing-field");
  EXPECT_THROW(ACRConnectionInfo::GetConnectionInfoForName(AOrvString("USB"), bundle),
               AOrvException);
  EXPECT_THROW(ACRConnectionInfo::GetConnectionInfoForURIScheme(AOrvString("usb"), bundle),
               AOrvException);
  EXPECT_THROW(ACRConnectionInfo::GetConnectionInfoForXMLKey(AOrvString("USB"), bundle),
               AOrvException);
  auto info =
      ACRConnectionInfo::GetConnectionInfoForXMLKey(AOrvString("Network"), fFixtures->at("full"));
  EXPECT_EQ(info->GetURISchemeString(), AOrvString("mdns"));
  EXPECT_EQ(info->GetDescriptionString(), AOrvString("Network link"));
  EXPECT_EQ(info->GetModelKeyString(), AOrvString("="));
  EXPECT_EQ(info->GetType(), 7);
  EXPECT_EQ(info->DecorateModelName(AOrvString("Tessel %d H840")),
            AOrvString("MFG:Orv;MDL:Tessel %d H840;"));
  try {
    ACRConnectionInfo::GetConnectionInfoForURIScheme(AOrvString("USB"), fFixtures->at("full"));
    ADD_FAILURE() << "found";
  } catch (const AOrvException& e) {
    EXPECT_STREQ(e.what(), "Cannot find connection info object for specified URI scheme");
  }
  EXPECT_TRUE(ACRConnectionInfo::GetAvailableConnectionNames(ABundle()).empty());
}

TEST_F(ConnectionTest, AJobGetsAChainEndingInADirectLinkOnly) {
  IIOConnection* connection = Connect("full", "usb://Orv/Tessel");
  ABucket bucket;
  try {
    connection->OpenIO(bucket);
    ADD_FAILURE() << "opened";
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ(e.what(), "IO interface is not initialized.");
  }
  for (const char* refused : {"AIOBufferedInterface", "AIOInterface"}) {
    try {
      connection->InitializeForJob(bucket, AOrvString(refused), nullptr);
      ADD_FAILURE() << "accepted " << refused;
    } catch (const AOrvBadParameterException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Unable to create IOInterface for ") + refused);
    }
  }
  connection->InitializeForJob(bucket, AOrvString("AIOThreadedUSBInterfaceFactory"), nullptr);
  IIOInterface* chain = connection->GetIOInterface();
  EXPECT_NE(dynamic_cast<AIOUSBInterface*>(chain), nullptr);
  EXPECT_EQ(dynamic_cast<AIOInterface*>(chain)->GetIOConnection(), connection);
  EXPECT_THROW(connection->InitializeForJob(bucket, AOrvString("ANoSuchLink"), nullptr),
               AOrvException);
  EXPECT_EQ(connection->GetIOInterface(), chain);  // a failed call keeps the chain
  connection->Release();
}

TEST_F(ConnectionTest, TheCUPSPathHasNoPrinterAddress) {
  IIOConnection* connection = Connect("full", "");
  try {
    connection->GetPrinterURIString();
    ADD_FAILURE() << "answered";
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ(e.what(), "PrinterAddressDictionary was not set");
  }
  EXPECT_EQ(connection->GetPrinterModel(), AOrvString("Tessel H840"));
  connection->Release();
}

TEST_F(ConnectionTest, APrinterAddressGivesTheURIAndTheModelByTheTypesModelKey) {
  Entry network{"Network", "Network", "mdns"};
  ABundle bundle = fBundles->Make("address", {kGeneric, network});
  // The "Network" entry of this fixture reads its model from the URI ("=").
  std::string plist =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Printer URI</key>"
      "<string>mdns://Front%20Desk:Tessel%20H840@printer/</string></dict></plist>";
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(plist.data()),
                                static_cast<CFIndex>(plist.size()));
  IIOConnection* connection = AIOConnection::CreateForSarnetPrinter(data, bundle);
  EXPECT_EQ(connection->GetConnectionInfo()->GetConnectionNameString(), AOrvString("Network"));
  EXPECT_EQ(connection->GetPrinterURIString(),
            AOrvString("mdns://Front%20Desk:Tessel%20H840@printer/"));
  EXPECT_EQ(connection->GetPrinterModel(), AOrvString("Tessel H840"));
  EXPECT_NE(connection->GetPrinterAddressDictionary(), nullptr);
  connection->Release();
  CFRelease(data);

  try {
    AIOConnection::CreateForSarnetPrinter(nullptr, bundle);
    ADD_FAILURE() << "created";
  } catch (const AOrvBadParameterException& e) {
    EXPECT_STREQ(e.what(), "Printer address is NULL");
  }
  CFDataRef bad = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("not a plist"), 11);
  try {
    AIOConnection::CreateForSarnetPrinter(bad, bundle);
    ADD_FAILURE() << "created";
  } catch (const AOrvBadParameterException& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Error parsing printer address property list ", 0), 0u)
        << e.what();
  }
  CFRelease(bad);
}

}  // namespace
