#include "devicemodel/services/ADMQVAProvider.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/ADMPlugInManager.h"
#include "devicemodel/base/DMCategories.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/servicesinterface/OrvPml.h"

// The layer may lack either address call: bound weakly, tested before use.
char** SIDeviceCopyResolvedNetworkAddresses(SIDevice device) __attribute__((weak));
char* SIDeviceCopyResolvedNetworkAddress(SIDevice device) __attribute__((weak));

namespace {

using Dictionary = PlistValue::Dictionary;

// The longest string taken from a PML value.
constexpr std::uint16_t kLongestPmlString = 65000;
constexpr std::uint16_t kMACLength = 6;

struct Tables {
  std::shared_ptr<ADMQVAProvider> shared;
  bool initialized = false;
  std::optional<std::map<std::string, ADMQVAProvider::FillSelector>> fillSelectors;
  std::optional<std::map<std::string, int>> discoveryMethods;
  std::optional<Dictionary> serviceMap;
  std::optional<std::vector<std::string>> available;
  std::optional<std::vector<std::string>> toDiscover;
};

std::recursive_mutex& ClassLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}

Tables& ClassTables() {
  static Tables* tables = new Tables;
  return *tables;
}

// The "params" of the specification, made when missing.
Dictionary& Params(Dictionary& spec) {
  PlistValue* params = spec.Find(kParamsProp);
  if (!params || !params->AsDictionary()) {
    spec.Set(kParamsProp, Dictionary());
    params = spec.Find(kParamsProp);
  }
  return *params->AsDictionary();
}

std::optional<std::string> Param(const Dictionary& spec, const char* key) {
  const PlistValue* params = spec.Find(kParamsProp);
  if (!params || !params->AsDictionary()) return std::nullopt;
  const PlistValue* value = params->AsDictionary()->Find(key);
  if (!value || !value->AsString()) return std::nullopt;
  return *value->AsString();
}

// One PML query: the value's text, or its first `binary` bytes when asked.
std::optional<std::string> Query(PmlProtocol protocol, const std::string& dotted,
                                 std::vector<std::uint8_t>* binary = nullptr) {
  PmlOid oid = PmlOidCreateWithCString(dotted.c_str());
  if (oid == nullptr) return std::nullopt;
  std::optional<std::string> answer;
  PmlResult result = nullptr;
  if (PmlProtocolGetValue(protocol, oid, &result) == 0 && result != nullptr) {
    PmlValue value = PmlResultGetValue(result);
    if (binary) {
      std::uint8_t bytes[kMACLength] = {};
      std::uint16_t length = 0;
      PmlValueGetBinary(value, kMACLength, bytes, &length);
      binary->assign(bytes, bytes + std::min(length, kMACLength));
      answer = std::string();
    } else {
      std::uint16_t length = kLongestPmlString;
      if (char* text = PmlValueCopyString(value, &length)) {
        answer = std::string(text, length);
        SIDeviceReleaseString(text);
      }
    }
  }
  if (result != nullptr) PmlResultDestroy(result);
  PmlOidDestroy(oid);
  return answer;
}

std::optional<std::string> Text(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> Described(const ADMServiceInfo* info) {
  const auto* object = dynamic_cast<const NSObject*>(info);
  if (object == nullptr) return std::nullopt;
  return object->Description();
}

std::optional<Dictionary> ReadServiceMap() {
  std::ifstream in(DMCoreBundlePath() + "/Contents/Resources/SpecificInfo.plist", std::ios::binary);
  if (!in) return std::nullopt;
  const NSData bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto root = PlistValue::FromPropertyListData(bytes);
  if (!root || !root->AsDictionary()) return std::nullopt;
  const PlistValue* provider = root->AsDictionary()->Find("QVAProvider");
  if (!provider || !provider->AsDictionary()) return std::nullopt;
  const PlistValue* map = provider->AsDictionary()->Find("ZMF2QVAServiceMap");
  if (!map || !map->AsDictionary()) return std::nullopt;
  return *map->AsDictionary();
}

}  // namespace

std::shared_ptr<ADMQVAProvider> ADMQVAProvider::SharedQVAProvider() {
  std::lock_guard<std::recursive_mutex> hold(ClassLock());
  Tables& tables = ClassTables();
  if (!tables.initialized) {
    tables.initialized = true;
    if (SIDeviceIsEnabledGenericDeviceSupport() == 0) SIDeviceEnableGenericDeviceSupport();
  }
  if (!tables.shared) tables.shared = std::make_shared<ADMQVAProvider>(Private());
  return tables.shared;
}

void ADMQVAProvider::ResetForTesting() {
  std::lock_guard<std::recursive_mutex> hold(ClassLock());
  ClassTables() = Tables();
}

const std::map<std::string, ADMQVAProvider::FillSelector>&
ADMQVAProvider::ConnectionType2ParamsFillSelectorMap() const {
  std::lock_guard<std::recursive_mutex> hold(ClassLock());
  auto& table = ClassTables().fillSelectors;
  if (!table) {
    table = std::map<std::string, FillSelector>{
        {kUSBConnectionType, &ADMQVAProvider::FillParamsForUSB},
        {kRendezvousConnectionType, &ADMQVAProvider::FillParamsForRendezvous},
        {kORVIPConnectionType, &ADMQVAProvider::FillParamsForVessik},
        {kSocketConnectionType, &ADMQVAProvider::FillParamsForNetwork},
        {kBluetoothConnectionType, &ADMQVAProvider::FillParamsForBluetooth},
    };
  }
  return *table;
}

const std::map<std::string, int>& ADMQVAProvider::ConnectionType2DiscoveryMethodMap() const {
  std::lock_guard<std::recursive_mutex> hold(ClassLock());
  auto& table = ClassTables().discoveryMethods;
  if (!table) {
    table = std::map<std::string, int>{{kUSBConnectionType, 0},
                                       {kRendezvousConnectionType, 1},
                                       {kBluetoothConnectionType, 2},
                                       {kSocketConnectionType, 4}};
  }
  return *table;
}

std::optional<Dictionary> ADMQVAProvider::Protocol2ServiceNameMap() const {
  std::lock_guard<std::recursive_mutex> hold(ClassLock());
  auto& table = ClassTables().serviceMap;
  if (!table) table = ReadServiceMap();
  return table;
}

const std::vector<std::string>& ADMQVAProvider::AvailableConnectionTypes() const {
  std::lock_guard<std::recursive_mutex> hold(ClassLock());
  auto& table = ClassTables().available;
  if (!table) {
    table = std::vector<std::string>{kUSBConnectionType, kRendezvousConnectionType,
                                     kORVIPConnectionType, kSocketConnectionType,
                                     kBluetoothConnectionType};
  }
  return *table;
}

const std::vector<std::string>& ADMQVAProvider::AvailableConnectionTypesToDiscover() const {
  std::lock_guard<std::recursive_mutex> hold(ClassLock());
  auto& table = ClassTables().toDiscover;
  if (!table) {
    std::vector<std::string> types;
    for (const std::string& type : AvailableConnectionTypes()) {
      if (DiscoveryMethodForConnectionType(type) != -1) types.push_back(type);
    }
    table = std::move(types);
  }
  return *table;
}

int ADMQVAProvider::DiscoveryMethodForConnectionType(const std::string& type) const {
  const auto& methods = ConnectionType2DiscoveryMethodMap();
  const auto found = methods.find(type);
  return found == methods.end() ? -1 : found->second;
}

std::string ADMQVAProvider::ServiceNameForProtocol(const std::string& protocol) const {
  if (const auto map = Protocol2ServiceNameMap()) {
    if (const PlistValue* name = map->Find(protocol); name && name->AsString()) {
      return *name->AsString();
    }
  }
  return protocol;
}

SIDevice ADMQVAProvider::NewQVADeviceFromServiceInfo(const ADMServiceInfo* info) const {
  const auto uri = info ? info->Uri() : std::nullopt;
  if (!uri) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings",
             "QVAProvider: could not create an SIDevice from %@ service info (service info "
             "doesn't contains all needed parameters to create a QVA URI)",
             Described(info));
    }
    return nullptr;
  }
  SIDevice device = nullptr;
  if (SIDeviceCreateWithAddress(uri->c_str(), &device) != 0) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings", "QVAProvider: not created an SIDevice with a QVA URI '%@'.", *uri);
    }
  }
  return device;
}

void ADMQVAProvider::ReleaseQVADevice(SIDevice device) const {
  if (device != nullptr) SIDeviceRelease(device);
}

std::shared_ptr<ADMServiceInfoImp> ADMQVAProvider::ServiceInfoFromQVADevice(
    SIDevice device, const std::optional<std::string>& connectionType,
    const std::optional<std::string>& protocol) const {
  Dictionary spec{{kDeviceClassProp, kPrinterDeviceClass}};
  if (protocol) spec.Set(kServiceNameProp, *protocol);
  if (connectionType) spec.Set(kConnectionTypeProp, *connectionType);
  if (!CollectInfoForConnection(connectionType, device, &spec)) return nullptr;
  return ADMServiceInfoImp::ServiceInfoWithSpec(std::move(spec));
}

bool ADMQVAProvider::CollectInfoForConnection(const std::optional<std::string>& connectionType,
                                              SIDevice device, Dictionary* spec) const {
  if (device == nullptr || spec == nullptr) return false;
  if (auto model = Text(SIDeviceGetModelName(device))) spec->Set(kModelNameProp, *model);
  if (auto vendor = Text(SIDeviceGetVendorName(device))) spec->Set(kVendorNameProp, *vendor);
  Params(*spec);
  const auto& selectors = ConnectionType2ParamsFillSelectorMap();
  const auto found = selectors.find(connectionType.value_or(std::string()));
  const FillSelector fill =
      found == selectors.end() ? &ADMQVAProvider::FillParamsForNetwork : found->second;
  return (this->*fill)(*spec, device);
}

bool ADMQVAProvider::FillCommonParams(Dictionary& spec, SIDevice device) const {
  if (device == nullptr) return false;
  if (char* name = SIDeviceCopyUserFriendlyName(device)) {
    spec.Set(kDeviceNameProp, std::string(name));
    SIDeviceReleaseString(name);
  }
  if (auto serial = Text(SIAddressGetSerialNumber(SIDeviceGetAddress(device)))) {
    Params(spec).Set(kSerialNumberParam, *serial);
    return true;
  }
  PmlProtocol protocol = PmlProtocolCreate(device, 0);
  if (protocol != nullptr && PmlProtocolIsReachable(protocol) != 0) {
    if (auto serial = Query(protocol, kDeviceSerialOID)) {
      Params(spec).Set(kSerialNumberParam, *serial);
    }
  }
  if (protocol != nullptr) PmlProtocolDestroy(protocol);
  return true;
}

bool ADMQVAProvider::FillParamsForUSB(Dictionary& spec, SIDevice device) const {
  return FillCommonParams(spec, device);
}

bool ADMQVAProvider::FillParamsForNetwork(Dictionary& spec, SIDevice device) const {
  if (!FillCommonParams(spec, device)) return false;
  const auto networkAddress = Text(SIAddressGetNetworkAddress(SIDeviceGetAddress(device)));
  if (!spec.Find(kDeviceNameProp) && networkAddress) spec.Set(kDeviceNameProp, *networkAddress);

  if (SIDeviceCopyResolvedNetworkAddresses != nullptr) {
    if (char** addresses = SIDeviceCopyResolvedNetworkAddresses(device)) {
      PlistValue::Array all;
      for (char** address = addresses; *address != nullptr; ++address) all.emplace_back(*address);
      if (!all.empty()) {
        Params(spec).Set(kIPAddressParam, all.front());
        Params(spec).Set(kAllIPAddressesParam, std::move(all));
      }
      SIDeviceReleaseStringArray(addresses);
    }
  } else if (SIDeviceCopyResolvedNetworkAddress != nullptr) {
    if (char* address = SIDeviceCopyResolvedNetworkAddress(device)) {
      Params(spec).Set(kIPAddressParam, std::string(address));
      SIDeviceReleaseString(address);
    }
  }
  const auto ipAddress = Param(spec, kIPAddressParam);
  if (!ipAddress) return false;

  PmlProtocol protocol = PmlProtocolCreate(device, 0);
  if (protocol != nullptr && PmlProtocolIsReachable(protocol) != 0) {
    if (auto interface = Query(protocol, kDMInterfaceOID + *ipAddress)) {
      Params(spec).Set(kInterfaceNumberParam, *interface);
      std::vector<std::uint8_t> bytes;
      if (Query(protocol, kDMMacAddressOID + *interface, &bytes) && !bytes.empty()) {
        static const char kDigits[] = "0123456789abcdef";
        std::string mac;
        for (std::uint8_t byte : bytes) {
          if (!mac.empty()) mac += '.';
          mac += kDigits[byte >> 4];
          mac += kDigits[byte & 0xf];
        }
        Params(spec).Set(kMACAddressParam, mac);
      }
    }
  }
  if (protocol != nullptr) PmlProtocolDestroy(protocol);
  return true;
}

bool ADMQVAProvider::FillParamsForRendezvous(Dictionary& spec, SIDevice device) const {
  if (!FillParamsForNetwork(spec, device)) return false;
  const auto address = Text(SIAddressGetNetworkAddress(SIDeviceGetAddress(device)));
  if (!address) return false;
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t dot = address->find('.', start);
    parts.push_back(address->substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() > 2) {
    std::string name;
    for (std::size_t i = 0; i + 2 < parts.size(); ++i) name += (i ? "." : "") + parts[i];
    spec.Set(kDeviceNameProp, name);
    Params(spec).Set(kRendezvousDomainParam, parts[parts.size() - 2]);
  }
  Params(spec).Set(kRendezvousAddressParam, StringByEncodingToURLNotation(*address));
  return true;
}

bool ADMQVAProvider::FillParamsForVessik(Dictionary& spec, SIDevice device) const {
  if (!FillParamsForNetwork(spec, device)) return false;
  return Param(spec, kIPAddressParam) && Param(spec, kInterfaceNumberParam) &&
         Param(spec, kMACAddressParam);
}

bool ADMQVAProvider::FillParamsForBluetooth(Dictionary& spec, SIDevice device) const {
  if (!FillCommonParams(spec, device)) return false;
  const auto address = Text(SIAddressGetBluetoothAddress(SIDeviceGetAddress(device)));
  if (!address) return false;
  Params(spec).Set(kMACAddressParam, *address);
  return true;
}
