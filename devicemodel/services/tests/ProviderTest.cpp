#include <gtest/gtest.h>

#include <filesystem>

#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "tests/support/DMTestSupport.h"
#include "tests/support/FakeServicesInterface.h"

namespace {

using Dictionary = PlistValue::Dictionary;
using orv_test::FakeServices;

const std::string kInterfaceOf5 = std::string(kDMInterfaceOID) + "10.0.0.5";
const std::string kMACOf3 = std::string(kDMMacAddressOID) + "3";

// A network printer at 10.0.0.5 (and .6) that answers PML: interface 3,
// MAC 00:1b:78:0a:05:ff, serial "NET1".
FakeServices::Device NetworkPrinter(const char* networkAddress) {
  FakeServices::Device d;
  d.vendor = "Orv";
  d.model = "Tessel 1";
  d.networkAddress = networkAddress;
  d.addresses = {"10.0.0.5", "10.0.0.6"};
  d.reachable = true;
  d.pml[kDeviceSerialOID] = {"NET1", {}};
  d.pml[kInterfaceOf5] = {"3", {}};
  d.pml[kMACOf3] = {"", {0x00, 0x1b, 0x78, 0x0a, 0x05, 0xff}};
  return d;
}

class ProviderTest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    SetLevel("debug");
    FakeServices::Reset();
    ADMQVAProvider::ResetForTesting();
    fEnvironment.Set("ORV_ROOT", fFolder.PathOf("root"));
  }
  void TearDown() override {
    ADMQVAProvider::ResetForTesting();
    FakeServices::Reset();
    DMTest::TearDown();
  }
  void InstallServiceMap() {
    const std::string resources =
        fFolder.PathOf("root/Library/Frameworks/Core.framework/Contents/Resources");
    std::filesystem::create_directories(resources);
    std::filesystem::copy_file(std::string(ORV_SOURCE_DIR) +
                                   "/resources/devicemodel/Core.framework/Contents/Resources/"
                                   "SpecificInfo.plist",
                               resources + "/SpecificInfo.plist");
  }
  static std::shared_ptr<ADMServiceInfoImp> Record(const char* type, FakeServices::Device device,
                                                   const char* protocol = "Print") {
    FakeServices::AddDevice("test://device", std::move(device));
    SIDevice handle = nullptr;
    EXPECT_EQ(SIDeviceCreateWithAddress("test://device", &handle), kSINoError);
    auto provider = ADMQVAProvider::SharedQVAProvider();
    auto record =
        provider->ServiceInfoFromQVADevice(handle, std::string(type), std::string(protocol));
    provider->ReleaseQVADevice(handle);
    return record;
  }
};

TEST_F(ProviderTest, DevicesBecomeRecordsByConnectionType) {
  FakeServices::Device usb;
  usb.vendor = "Orv";
  usb.model = "Tessel 1";
  usb.serial = "USB1";
  usb.friendlyName = "Office";
  usb.reachable = true;
  FakeServices::Device usbAskingPML = usb;
  usbAskingPML.serial.reset();
  usbAskingPML.pml[kDeviceSerialOID] = {"PML1", {}};
  FakeServices::Device unreachable = NetworkPrinter("printer.example");
  unreachable.reachable = false;
  FakeServices::Device noAddress = NetworkPrinter("printer.example");
  noAddress.addresses.clear();
  FakeServices::Device bluetooth;
  bluetooth.model = "Tessel 1";
  bluetooth.bluetoothAddress = "00:11:22:33:44:55";

  const PlistValue::Array both{"10.0.0.5", "10.0.0.6"};
  const Dictionary network{{kSerialNumberParam, "NET1"},
                           {kIPAddressParam, "10.0.0.5"},
                           {kAllIPAddressesParam, both},
                           {kInterfaceNumberParam, "3"},
                           {kMACAddressParam, "00.1b.78.0a.05.ff"}};
  auto with = [&](Dictionary d, std::initializer_list<Dictionary::Entry> more) {
    for (const auto& [key, value] : more) d.Set(key, value);
    return d;
  };
  struct Row {
    const char* name;
    const char* type;
    FakeServices::Device device;
    std::optional<Dictionary> params;  // nothing: no record
    std::optional<std::string> deviceName;
    int pmlProtocols;
  };
  const Row rows[] = {
      {"USB with a serial asks no PML", kUSBConnectionType, usb,
       Dictionary{{kSerialNumberParam, "USB1"}}, "Office", 0},
      {"USB without one asks it", kUSBConnectionType, usbAskingPML,
       Dictionary{{kSerialNumberParam, "PML1"}}, "Office", 1},
      {"IP", kSocketConnectionType, NetworkPrinter("printer.example"), network, "printer.example",
       2},
      {"IP unreachable", kSocketConnectionType, unreachable,
       Dictionary{{kIPAddressParam, "10.0.0.5"}, {kAllIPAddressesParam, both}}, "printer.example",
       2},
      {"IP without an address", kSocketConnectionType, noAddress, std::nullopt, std::nullopt, 1},
      {"unknown type filled as IP", "Carrier", NetworkPrinter("printer.example"), network,
       "printer.example", 2},
      {"Rendezvous of one part", kRendezvousConnectionType, NetworkPrinter("Office"),
       with(network, {{kRendezvousAddressParam, "Office"}}), "Office", 2},
      {"Rendezvous of two parts", kRendezvousConnectionType, NetworkPrinter("Office.local"),
       with(network, {{kRendezvousAddressParam, "Office.local"}}), "Office.local", 2},
      {"Rendezvous with the trailing dot", kRendezvousConnectionType,
       NetworkPrinter("Office.local."),
       with(network,
            {{kRendezvousAddressParam, "Office.local."}, {kRendezvousDomainParam, "local"}}),
       "Office", 2},
      {"Rendezvous of four parts", kRendezvousConnectionType, NetworkPrinter("My Office.b.local."),
       with(network,
            {{kRendezvousAddressParam, "My%20Office.b.local."}, {kRendezvousDomainParam, "local"}}),
       "My Office.b", 2},
      {"ORVIP", kORVIPConnectionType, NetworkPrinter("printer.example"), network, "printer.example",
       2},
      {"ORVIP without a MAC", kORVIPConnectionType, unreachable, std::nullopt, std::nullopt, 2},
      {"Bluetooth", kBluetoothConnectionType, bluetooth,
       Dictionary{{kMACAddressParam, "00:11:22:33:44:55"}}, "Tessel 1", 1},
      {"Bluetooth without an address", kBluetoothConnectionType, FakeServices::Device(),
       std::nullopt, std::nullopt, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeServices::Reset();
    const auto record = Record(row.type, row.device);
    EXPECT_EQ(FakeServices::Count("PmlProtocolCreate"), row.pmlProtocols);
    EXPECT_EQ(FakeServices::Count("PmlProtocolCreate"), FakeServices::Count("PmlProtocolDestroy"));
    EXPECT_EQ(FakeServices::Count("PmlOidCreateWithCString"), FakeServices::Count("PmlOidDestroy"));
    if (!row.params) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ConnectionParams(), row.params);
    EXPECT_EQ(record->DeviceName(), row.deviceName);
    EXPECT_EQ(record->DeviceClass(), "com.orv.printer");
    EXPECT_EQ(record->ConnectionType(), row.type);
    EXPECT_EQ(record->ServiceName(), "Print");
    EXPECT_EQ(record->ModelName(), "Tessel 1");
  }
  EXPECT_EQ(FakeServices::LiveDevices(), 0);
}

TEST_F(ProviderTest, TablesOfTypesMethodsAndServiceNames) {
  auto provider = ADMQVAProvider::SharedQVAProvider();
  const std::vector<std::string> all{"USB", "Rendezvous", "ORVIP", "IP", "Bluetooth"};
  EXPECT_EQ(provider->AvailableConnectionTypes(), all);
  const std::vector<std::string> discovered{"USB", "Rendezvous", "IP", "Bluetooth"};
  EXPECT_EQ(provider->AvailableConnectionTypesToDiscover(), discovered);
  const std::pair<const char*, int> methods[] = {{"USB", 0}, {"Rendezvous", 1}, {"Bluetooth", 2},
                                                 {"IP", 4},  {"ORVIP", -1},     {"x", -1}};
  for (const auto& [type, method] : methods) {
    EXPECT_EQ(provider->DiscoveryMethodForConnectionType(type), method) << type;
  }
  EXPECT_EQ(provider->ConnectionType2ParamsFillSelectorMap().size(), 5u);

  // Without the resource every protocol keeps its name, and the resource is
  // looked for again.
  EXPECT_EQ(provider->ServiceNameForProtocol("Print"), "Print");
  EXPECT_FALSE(provider->Protocol2ServiceNameMap());
  InstallServiceMap();
  EXPECT_EQ(provider->ServiceNameForProtocol("Print"), "_pdl-datastream._tcp");
  EXPECT_EQ(provider->ServiceNameForProtocol("Fax"), "Fax");
}

TEST_F(ProviderTest, GenericDeviceSupportIsEnabledOnce) {
  ADMQVAProvider::SharedQVAProvider();
  ADMQVAProvider::SharedQVAProvider();
  EXPECT_EQ(FakeServices::Count("SIDeviceEnableGenericDeviceSupport"), 1);
  EXPECT_EQ(SIDeviceIsEnabledGenericDeviceSupport(), 1);
  // Already on: a provider made afresh leaves it alone.
  ADMQVAProvider::ResetForTesting();
  ADMQVAProvider::SharedQVAProvider();
  EXPECT_EQ(FakeServices::Count("SIDeviceEnableGenericDeviceSupport"), 1);
}

TEST_F(ProviderTest, DevicesOfRecordsAndReachability) {
  FakeServices::AddDevice("usb://Orv/Tessel%201?serial=1", FakeServices::Device());
  auto provider = ADMQVAProvider::SharedQVAProvider();
  const auto present = ADMServiceInfoImp::ServiceInfoWithURI(
      std::string("usb://Orv/Tessel%201?serial=1"), std::string(kPrinterDeviceClass));
  const auto absent = ADMServiceInfoImp::ServiceInfoWithURI(
      std::string("usb://Orv/Tessel%201?serial=2"), std::string(kPrinterDeviceClass));
  const auto withoutURI = ADMServiceInfoImp::ServiceInfoWithSpec({{kConnectionTypeProp, "USB"}});
  ASSERT_TRUE(present && absent);

  SIDevice device = provider->NewQVADeviceFromServiceInfo(present.get());
  EXPECT_NE(device, nullptr);
  provider->ReleaseQVADevice(device);
  EXPECT_EQ(provider->NewQVADeviceFromServiceInfo(absent.get()), nullptr);
  EXPECT_EQ(provider->NewQVADeviceFromServiceInfo(withoutURI.get()), nullptr);
  EXPECT_TRUE(present->IsReachable());
  EXPECT_FALSE(absent->IsReachable());
  EXPECT_EQ(FakeServices::LiveDevices(), 0);

  const std::string log = LogText();
  EXPECT_NE(log.find("QVAProvider: not created an SIDevice with a QVA URI "
                     "'usb://Orv/Tessel%201?serial=2'."),
            std::string::npos);
  EXPECT_NE(log.find("QVAProvider: could not create an SIDevice from <ADMServiceInfoImp: "),
            std::string::npos);
  EXPECT_NE(log.find(" service info (service info doesn't contains all needed parameters to "
                     "create a QVA URI)"),
            std::string::npos);
}

}  // namespace
