#include "devicemodel/modelinfo/ADMModelInfoImp.h"

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/modelinfo/ADMModelInfoManager.h"
#include "platform/foundation/NSString.h"

namespace {

// The text of a node's property.
std::optional<std::string> PropertyOf(const ADMInfo& info, const char* property) {
  const PlistValue::Dictionary* properties = info.Properties();
  const PlistValue* v = properties ? properties->Find(property) : nullptr;
  if (v && v->AsString()) return *v->AsString();
  return std::nullopt;
}

std::shared_ptr<ADMInfo> Named(const std::shared_ptr<ADMInfo>& info, const char* name) {
  return info ? info->InfoNamed(name) : nullptr;
}

std::shared_ptr<ADMInfo> Named(const std::shared_ptr<ADMInfo>& info, const char* name,
                               const std::string& value, const char* property) {
  return info ? info->InfoNamedWithPropertyValue(name, value, property) : nullptr;
}

}  // namespace

// --- protocols ---

std::shared_ptr<ADMProtocolInfo> ADMProtocolInfo::New(std::shared_ptr<ADMInfo> info) {
  return info ? std::make_shared<ADMProtocolInfo>(std::move(info)) : nullptr;
}

std::optional<std::string> ADMProtocolInfo::ImplementorClassName() const {
  auto node = Named(fInfo, kDMProtocolImplementorKey);
  return node ? node->StringValue() : std::nullopt;
}

std::optional<PlistValue::Dictionary> ADMProtocolInfo::SupportedFeatures() const {
  auto list = Named(fInfo, kDMFeaturesListKey);
  if (!list) return std::nullopt;
  PlistValue::Dictionary features;
  const std::uint32_t count = list->Count();
  for (std::uint32_t i = 0; i < count; ++i) {
    auto feature = list->InfoNamedAtIndex(kDMFeatureKey, i);
    if (!feature) continue;
    const std::optional<std::string> name = PropertyOf(*feature, kDMName);
    if (!name) continue;
    if (feature->AllInfos()) {
      features.Set(*name, "");
    } else if (const std::optional<std::string> text = feature->StringValue()) {
      features.Set(*name, *text);
    }
  }
  if (features.empty()) return std::nullopt;
  return features;
}

std::optional<PlistValue::Dictionary> ADMProtocolInfo::SupportedPropertiesForFeature(
    const std::string& feature) const {
  auto node = Named(Named(fInfo, kDMFeaturesListKey), kDMFeatureKey, feature, kDMName);
  const std::optional<ADMInfoList> children = node ? node->AllInfos() : std::nullopt;
  if (!children) return std::nullopt;
  PlistValue::Dictionary properties;
  for (const auto& child : *children) {
    if (child->Name() != kDMPropertyKey) continue;
    const std::optional<std::string> name = PropertyOf(*child, kDMName);
    const std::optional<std::string> text = child->StringValue();
    if (name && text) properties.Set(*name, *text);
  }
  if (properties.empty()) return std::nullopt;
  return properties;
}

// --- communication services ---

std::shared_ptr<ADMCommunicationInfo> ADMCommunicationInfo::New(std::shared_ptr<ADMInfo> info) {
  return info ? std::make_shared<ADMCommunicationInfo>(std::move(info)) : nullptr;
}

std::shared_ptr<ADMInfo> ADMCommunicationInfo::SpecificInfo() const {
  return Named(fInfo, kDMSpecificInfoKey);
}

std::shared_ptr<ADMProtocolInfo> ADMCommunicationInfo::ProtocolInfoNamed(const std::string& name) {
  std::lock_guard<std::mutex> guard(fLock);
  if (const auto it = fProtocolsCache.find(name); it != fProtocolsCache.end()) return it->second;
  auto protocol = ADMProtocolInfo::New(
      Named(Named(SpecificInfo(), kDMProtocolsListKey), kDMProtocolKey, name, kDMName));
  if (protocol) fProtocolsCache.emplace(name, protocol);
  return protocol;
}

std::optional<std::string> ADMCommunicationInfo::ImplementorClassName() const {
  auto node = Named(fInfo, kDMClassNameKey);
  return node ? node->StringValue() : std::nullopt;
}

// --- functional interfaces ---

std::shared_ptr<ADMFunctionalInfo> ADMFunctionalInfo::New(
    std::shared_ptr<ADMInfo> info, const std::optional<std::string>& connectionType) {
  if (!info || !connectionType) return nullptr;
  return std::make_shared<ADMFunctionalInfo>(std::move(info), *connectionType);
}

ADMFunctionalInfo::ADMFunctionalInfo(std::shared_ptr<ADMInfo> info, std::string connectionType)
    : fConnectionType(LowercaseString(connectionType)), fInfo(std::move(info)) {}

std::shared_ptr<ADMInfo> ADMFunctionalInfo::SpecificInfo() const {
  return Named(fInfo, kDMSpecificInfoKey);
}

std::shared_ptr<ADMCommunicationInfo> ADMFunctionalInfo::CommunicationInfoNamed(
    const std::string& name) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (const auto it = fCommunicationInfoCache.find(name); it != fCommunicationInfoCache.end()) {
    return it->second;
  }
  auto service = ADMCommunicationInfo::New(
      Named(Named(fInfo, kDMServiceListKey), kDMServiceKey, name, kDMName));
  if (service) fCommunicationInfoCache.emplace(name, service);
  return service;
}

std::optional<ADMCommunicationInfoList> ADMFunctionalInfo::CommunicationInfoListForInterfacesList(
    const std::shared_ptr<ADMInfo>& list) {
  const std::optional<ADMInfoList> entries = list ? list->AllInfos() : std::nullopt;
  if (!entries) return std::nullopt;
  ADMCommunicationInfoList services;
  for (const auto& entry : *entries) {
    if (entry->Name() != kDMServiceKey) continue;
    const std::optional<std::string> name = PropertyOf(*entry, kDMName);
    if (!name) continue;
    if (auto service = CommunicationInfoNamed(*name)) services.push_back(std::move(service));
  }
  if (services.empty()) return std::nullopt;
  return services;
}

std::optional<ADMCommunicationInfoList> ADMFunctionalInfo::CommunicationInfoList() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!fCommunicationInfoList) {
    fCommunicationInfoList = CommunicationInfoListForInterfacesList(
        Named(Named(fInfo, kDMConnectionListKey), kDMConnectionKey, fConnectionType, kDMType));
  }
  return fCommunicationInfoList;
}

std::optional<ADMCommunicationInfoList>
ADMFunctionalInfo::PrefferedCommunicationInfosForProtocolName(
    const std::optional<std::string>& protocol) {
  if (!protocol) return std::nullopt;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const std::string key = StringWithFormat("%@_PreferredInfos", *protocol);
  auto it = fPreferredCache.find(key);
  if (it == fPreferredCache.end()) {
    auto connection = Named(Named(fInfo, kDMProtocolSpecificConnectionList), kDMConnectionKey,
                            fConnectionType, kDMType);
    std::optional<ADMCommunicationInfoList> services = CommunicationInfoListForInterfacesList(
        Named(connection, kDMProtocolKey, *protocol, kDMName));
    it = fPreferredCache.emplace(key, services.value_or(ADMCommunicationInfoList())).first;
  }
  if (it->second.empty()) return CommunicationInfoList();
  return it->second;
}

// --- model objects ---

std::shared_ptr<ADMModelInfoImp> ADMModelInfoImp::New(std::string modelName) {
  auto model = std::make_shared<ADMModelInfoImp>(std::move(modelName));
  NSNotificationCenter::DefaultCenter().AddObserver(
      model, &ADMModelInfoImp::TableLocationDidChange,
      std::string(kDMModelInfoTableLocationDidChangeNotification));
  return model;
}

ADMModelInfoImp::~ADMModelInfoImp() { NSNotificationCenter::DefaultCenter().RemoveObserver(this); }

std::string ADMModelInfoImp::NormalizeModelName(const std::string& name) {
  std::string n = name;
  if (auto r = RangeOfString(n, "orv ", NSCaseInsensitiveSearch)) n.erase(r->location, r->length);
  if (auto r = RangeOfString(n, " (", NSCaseInsensitiveSearch)) n.resize(r->location);
  if (auto r = RangeOfString(n, "_BT", NSCaseInsensitiveSearch)) n.resize(r->location);
  return n;
}

std::shared_ptr<ADMInfo> ADMModelInfoImp::InfoFromTable(const std::optional<DMTableName>& table) {
  if (!table || table->Name() == kZMFKey) return nullptr;
  const std::string key = table->IsFrameworkTable() ? std::string(kZMFKey) : table->Name();
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (const auto it = fModelInfoCache.find(key); it != fModelInfoCache.end()) return it->second;
  const std::string n = NormalizeModelName(fModelName);
  auto manager = ADMPrivateModelInfoManager::SharedManager();
  const std::string byModel = std::string(kDMModelName) + "/" + n;
  const std::string byDefault = std::string(kDMModelName) + "/" + kDMDefaultModelName;
  std::vector<std::string> candidates;
  if (table->IsFrameworkTable()) {
    candidates.push_back(byModel);
    if (auto family = manager->FamilyNameForModel(n)) {
      candidates.push_back(std::string(kDMFamilyName) + "/" + *family);
    }
    candidates.push_back(byDefault);
  } else {
    candidates = {n, kDMDefaultModelName, byModel, byDefault};
  }
  for (const std::string& file : candidates) {
    auto handler = manager->ModelInfoHandlerForFile(file, key);
    if (auto info = handler ? handler->Info() : nullptr) {
      fModelInfoCache[key] = info;
      return info;
    }
  }
  if (DMIsLoggingEnabled()) {
    ZMFLog("errors", "ModelInfo: not found %@ model info for device '%@'", key, fModelName);
  }
  return nullptr;
}

void ADMModelInfoImp::TableLocationDidChange(const NSNotification& notification) {
  const PlistValue::Dictionary* info = notification.userInfo.AsDictionary();
  const PlistValue* table = info ? info->Find(kDMModelInfoChangedTableKey) : nullptr;
  if (!table || !table->AsString()) return;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  fModelInfoCache.erase(*table->AsString());
}

std::shared_ptr<ADMInfo> ADMModelInfoImp::Information() {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (!fInformation) fInformation = Named(InfoFromTable(kZMFTableName), kDMInformationKey);
  return fInformation;
}

std::optional<std::string> ADMModelInfoImp::InformationText(const char* key) {
  auto node = Named(Information(), key);
  return node ? node->StringValue() : std::nullopt;
}

std::optional<std::string> ADMModelInfoImp::VendorName() {
  return InformationText(kDMVendorNameKey);
}
std::optional<std::string> ADMModelInfoImp::FamilyName() { return InformationText(kDMFamilyKey); }
std::optional<std::string> ADMModelInfoImp::PathToIcon() {
  return InformationText(kDMPathToIconKey);
}
std::optional<std::string> ADMModelInfoImp::UtilityName() {
  return InformationText(kDMUtilityNameKey);
}
std::optional<std::string> ADMModelInfoImp::UtilitySignature() {
  return InformationText(kDMUtilitySignatureKey);
}
std::optional<std::string> ADMModelInfoImp::ModelCodeName() {
  return InformationText(kDMModelCodeNameKey);
}
std::optional<std::string> ADMModelInfoImp::ModelId() { return InformationText(kDMModelIdKey); }

std::optional<ADMInfoList> ADMModelInfoImp::InfoForPath(const std::string& path,
                                                        const DMTableName& table) {
  auto tree = InfoFromTable(table);
  return tree ? tree->InfoForPath(path) : std::nullopt;
}

PlistValue ADMModelInfoImp::ValueForInfoPath(const std::string& path, const DMTableName& table) {
  const std::optional<ADMInfoList> infos = InfoForPath(path, table);
  if (!infos || infos->empty()) return PlistValue();
  return infos->front()->Value();
}

std::optional<std::vector<std::string>>
ADMModelInfoImp::AvailableFunctionalInterfacesForServiceName(const std::string& service) {
  auto deviceClass =
      Named(InfoFromTable(kZMFTableName), kDMDeviceClassKey, LowercaseString(service), kDMName);
  std::vector<std::string> names;
  if (auto infos = deviceClass ? deviceClass->AllInfos() : std::nullopt) {
    for (const auto& info : *infos) {
      if (info->Name() != kDMFunctionalInterface) continue;
      if (auto name = PropertyOf(*info, kDMName)) names.push_back(*name);
    }
  }
  if (names.empty()) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("debug",
             "ModelInfo: the model info file of device '%@' doesn't contain functional interfaces "
             "for '%@' service",
             fModelName, service);
    }
    return std::nullopt;
  }
  return names;
}

std::optional<std::vector<std::string>> ADMModelInfoImp::AvailableProtocolsForFunctionalInterface(
    const std::string& interface) {
  const std::string lower = LowercaseString(interface);
  auto tree = InfoFromTable(kZMFTableName);
  std::vector<std::string> names;
  if (auto top = tree ? tree->AllInfos() : std::nullopt) {
    for (const auto& deviceClass : *top) {
      if (deviceClass->Name() != kDMDeviceClassKey) continue;
      auto list =
          Named(Named(deviceClass, kDMFunctionalInterface, lower, kDMName), kDMServiceListKey);
      auto services = list ? list->AllInfos() : std::nullopt;
      if (!services) continue;
      for (const auto& service : *services) {
        if (auto name = PropertyOf(*service, kDMName)) names.push_back(*name);
      }
    }
  }
  if (names.empty()) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("debug",
             "ModelInfo: the functional interface '%@' of device '%@' doesn't contain available "
             "protocols",
             interface, fModelName);
    }
    return std::nullopt;
  }
  return names;
}

std::shared_ptr<ADMFunctionalInfo> ADMModelInfoImp::FunctionalInfo(
    const std::optional<std::string>& name, const std::optional<std::string>& connectionType) {
  if (!name || !connectionType) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (const auto n = fFunctionalInfoCache.find(*name); n != fFunctionalInfoCache.end()) {
    if (const auto t = n->second.find(*connectionType); t != n->second.end()) return t->second;
  }
  std::shared_ptr<ADMFunctionalInfo> functional;
  const std::size_t last = name->rfind('.');
  if (last != std::string::npos) {
    const std::size_t before = last == 0 ? std::string::npos : name->rfind('.', last - 1);
    const std::size_t begin = before == std::string::npos ? 0 : before + 1;
    const std::string deviceClass = LowercaseString(name->substr(begin, last - begin));
    const std::string interface = LowercaseString(name->substr(last + 1));
    functional = ADMFunctionalInfo::New(
        Named(Named(InfoFromTable(kZMFTableName), kDMDeviceClassKey, deviceClass, kDMName),
              kDMFunctionalInterface, interface, kDMName),
        connectionType);
  }
  if (functional) {
    fFunctionalInfoCache[*name][*connectionType] = functional;
  } else if (DMIsLoggingEnabled()) {
    ZMFLog("debug",
           "ModelInfo: the model info file of device '%@' doesn't contain the functional info "
           "'%@' for '%@' connection",
           fModelName, *name, *connectionType);
  }
  return functional;
}
