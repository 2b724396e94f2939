#include "devicemodel/services/ADMServiceInfoImp.h"

#include <functional>
#include <set>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/modelinfo/ADMModelInfoManager.h"
#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/ADMServiceURIParser.h"
#include "devicemodel/services/DMServiceKeys.h"
#include "platform/foundation/NSString.h"

namespace {

using Dictionary = PlistValue::Dictionary;

std::optional<std::string> ParamText(const std::optional<Dictionary>& params, const char* key) {
  if (!params) return std::nullopt;
  const PlistValue* value = params->Find(key);
  if (!value || !value->AsString()) return std::nullopt;
  return *value->AsString();
}

std::optional<std::set<std::string>> ParamAddresses(const std::optional<Dictionary>& params) {
  if (!params) return std::nullopt;
  const PlistValue* value = params->Find(kAllIPAddressesParam);
  if (!value || !value->AsArray()) return std::nullopt;
  std::set<std::string> addresses;
  for (const PlistValue& address : *value->AsArray()) {
    if (address.AsString()) addresses.insert(*address.AsString());
  }
  return addresses;
}

std::optional<std::string> Lowered(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return LowercaseString(*text);
}

}  // namespace

ADMServiceInfoImp::ADMServiceInfoImp(Private, Dictionary container)
    : fContainer(std::move(container)) {}

std::shared_ptr<ADMServiceInfoImp> ADMServiceInfoImp::ServiceInfoWithURI(
    const std::optional<std::string>& uri, const std::optional<std::string>& deviceClass) {
  if (!uri || !deviceClass) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("debug",
             "ServiceInfo: cannot create a service info with unknown URI or device class (URI "
             "'%@', device class '%@')",
             uri, deviceClass);
    }
    return nullptr;
  }
  ADMServiceURIParser parser;
  if (!parser.ParseURI(*uri)) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings", "ServiceInfo: service info cannot be created with invalid URI '%@'.",
             *uri);
    }
    return nullptr;
  }
  Dictionary container{{kURIProp, *uri}, {kDeviceClassProp, *deviceClass}};
  const Dictionary components = parser.Components().value_or(Dictionary());
  for (const auto& [key, value] : components) container.Set(key, value);
  return std::make_shared<ADMServiceInfoImp>(Private(), std::move(container));
}

std::shared_ptr<ADMServiceInfoImp> ADMServiceInfoImp::ServiceInfoWithData(
    const std::optional<NSData>& data) {
  if (!data) return nullptr;
  Dictionary container;
  if (auto read = PlistValue::FromPropertyListData(*data); read && read->AsDictionary()) {
    container = *read->AsDictionary();
  }
  return std::make_shared<ADMServiceInfoImp>(Private(), std::move(container));
}

std::shared_ptr<ADMServiceInfoImp> ADMServiceInfoImp::ServiceInfoWithSpec(Dictionary spec) {
  return std::make_shared<ADMServiceInfoImp>(Private(), std::move(spec));
}

std::shared_ptr<ADMServiceInfoImp> ADMServiceInfoImp::Copy() const {
  return ServiceInfoWithData(DataRepresentation().value_or(NSData()));
}

bool ADMServiceInfoImp::IsEqual(const NSObject& other) const {
  const auto* record = dynamic_cast<const ADMServiceInfoImp*>(&other);
  return record && typeid(*record) == typeid(*this) && IsEqualToServiceInfo(*record);
}

std::size_t ADMServiceInfoImp::Hash() const {
  const std::size_t uri = std::hash<std::string>()(Lowered(Uri()).value_or(std::string(1, '\0')));
  const std::size_t service = std::hash<std::string>()(ServiceName().value_or(std::string()));
  return uri ^ (service + 0x9e3779b97f4a7c15ULL + (uri << 6) + (uri >> 2));
}

std::optional<std::string> ADMServiceInfoImp::Text(const char* key) const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  const PlistValue* value = fContainer.Find(key);
  if (!value || !value->AsString()) return std::nullopt;
  return *value->AsString();
}

void ADMServiceInfoImp::SetText(const char* key, const std::optional<std::string>& value) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (value) {
    fContainer.Set(key, *value);
  } else {
    fContainer.Remove(key);
  }
}

std::optional<std::string> ADMServiceInfoImp::DeviceName() const {
  auto name = Text(kDeviceNameProp);
  return name ? name : ModelName();
}

std::optional<std::string> ADMServiceInfoImp::DeviceClass() const { return Text(kDeviceClassProp); }

std::optional<std::string> ADMServiceInfoImp::ModelName() const {
  if (auto name = Text(kModelNameProp)) return name;
  if (auto info = ModelInfo()) return info->ModelName();
  return std::nullopt;
}

std::optional<std::string> ADMServiceInfoImp::VendorName() const {
  if (auto name = Text(kVendorNameProp)) return name;
  if (auto info = ModelInfo()) return info->VendorName();
  return std::nullopt;
}

std::optional<std::string> ADMServiceInfoImp::ConnectionType() const {
  return Text(kConnectionTypeProp);
}

std::optional<Dictionary> ADMServiceInfoImp::ConnectionParams() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  const PlistValue* params = fContainer.Find(kParamsProp);
  if (!params || !params->AsDictionary()) return std::nullopt;
  return *params->AsDictionary();
}

bool ADMServiceInfoImp::IsReachable() const {
  const auto provider = ADMQVAProvider::SharedQVAProvider();
  SIDevice device = provider->NewQVADeviceFromServiceInfo(this);
  provider->ReleaseQVADevice(device);
  return device != nullptr;
}

std::shared_ptr<ADMModelInfo> ADMServiceInfoImp::ModelInfo() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fModelInfo) {
    if (auto name = Text(kModelNameProp)) {
      fModelInfo = ADMModelInfoManager::SharedManager()->ModelInfoWithModelName(*name);
    }
  }
  return fModelInfo;
}

bool ADMServiceInfoImp::IsEqualToDeviceInfo(const ADMDeviceInfo& other) const {
  if (&other == this) return true;
  if (ModelName() != other.ModelName()) return false;
  if (ConnectionType() != other.ConnectionType()) return false;
  const auto mine = ConnectionParams();
  const auto theirs = other.ConnectionParams();
  const auto serial = ParamText(mine, kSerialNumberParam);
  const auto otherSerial = ParamText(theirs, kSerialNumberParam);
  if (serial && otherSerial && *serial != *otherSerial) return false;
  const auto addresses = ParamAddresses(mine);
  const auto otherAddresses = ParamAddresses(theirs);
  if (addresses && otherAddresses) {
    bool shared = false;
    for (const std::string& address : *addresses) shared |= otherAddresses->count(address) > 0;
    if (!shared) return false;
  }
  const auto mac = ParamText(mine, kMACAddressParam);
  const auto otherMAC = ParamText(theirs, kMACAddressParam);
  return !(mac && otherMAC && *mac != *otherMAC);
}

std::optional<std::string> ADMServiceInfoImp::Uri() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (auto uri = Text(kURIProp)) return uri;
  auto generated = ADMServiceURIGenerator().GenerateURIForServiceInfo(this);
  if (generated) fContainer.Set(kURIProp, *generated);
  return generated;
}

std::optional<std::string> ADMServiceInfoImp::ServiceName() const { return Text(kServiceNameProp); }

bool ADMServiceInfoImp::IsEqualToServiceInfo(const ADMServiceInfo& other) const {
  if (&other == this) return true;
  return Lowered(Uri()) == Lowered(other.Uri()) && ServiceName() == other.ServiceName();
}

std::optional<NSData> ADMServiceInfoImp::DataRepresentation() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fContainer.empty()) return std::nullopt;
  return PlistValue(fContainer).PropertyListData(kCFPropertyListBinaryFormat_v1_0);
}

std::uint16_t ADMServiceInfoImp::ServiceState() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fState;
}

void ADMServiceInfoImp::SetDeviceName(const std::optional<std::string>& name) {
  SetText(kDeviceNameProp, name);
}

void ADMServiceInfoImp::SetVendorName(const std::optional<std::string>& name) {
  SetText(kVendorNameProp, name);
}

void ADMServiceInfoImp::SetModelName(const std::optional<std::string>& name) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (name == Text(kModelNameProp)) return;
  if (name) fContainer.Set(kModelNameProp, *name);
  fModelInfo = nullptr;
}

void ADMServiceInfoImp::SetModelInfo(std::shared_ptr<ADMModelInfo> info) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fModelInfo = std::move(info);
}

void ADMServiceInfoImp::SetServiceState(std::uint16_t state) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fState = state & 0x7;
}

void ADMServiceInfoImp::SetConnectionParams(const std::optional<Dictionary>& params) {
  if (!params) return;
  std::lock_guard<std::recursive_mutex> hold(fLock);
  Dictionary merged = ConnectionParams().value_or(Dictionary());
  for (const auto& [key, value] : *params) merged.Set(key, value);
  fContainer.Set(kParamsProp, std::move(merged));
}
