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
    : fStubPort(NSPort::Port()), fContainer(std::move(container)) {}

ADMServiceInfoImp::~ADMServiceInfoImp() {
  std::shared_ptr<ADMServiceResolver> resolver;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    fDelegate.reset();
    fFlags &= ~(kWillResolveFlag | kDidResolveFlag | kNotResolveFlag);
    if (fFlags & kResolvingFlag) resolver = fResolver;
    fFlags &= ~kResolvingFlag;
  }
  if (resolver) resolver->Stop();
  fStubPort->Invalidate();
}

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
  // The record keeps no user information (a password) of the URI.
  const std::string kept = orv::dm::WithoutUserInfo(*uri);
  ADMServiceURIParser parser;
  if (!parser.ParseURI(kept)) {
    if (DMIsLoggingEnabled()) {
      ZMFLog("warnings", "ServiceInfo: service info cannot be created with invalid URI '%@'.",
             kept);
    }
    return nullptr;
  }
  Dictionary container{{kURIProp, kept}, {kDeviceClassProp, *deviceClass}};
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
  return (fFlags & kStateMask) >> kStateShift;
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
  fFlags = (fFlags & ~kStateMask) | ((state << kStateShift) & kStateMask);
}

void ADMServiceInfoImp::SetConnectionParams(const std::optional<Dictionary>& params) {
  if (!params) return;
  std::lock_guard<std::recursive_mutex> hold(fLock);
  Dictionary merged = ConnectionParams().value_or(Dictionary());
  for (const auto& [key, value] : *params) merged.Set(key, value);
  fContainer.Set(kParamsProp, std::move(merged));
}

std::shared_ptr<ADMServiceInfoDelegate> ADMServiceInfoImp::Delegate() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fDelegate.lock();
}

void ADMServiceInfoImp::SetDelegate(const std::shared_ptr<ADMServiceInfoDelegate>& delegate) {
  const std::uint32_t methods = delegate ? delegate->ImplementedMethods() : 0;
  std::lock_guard<std::recursive_mutex> hold(fLock);
  fDelegate = delegate;
  fFlags &= ~(kWillResolveFlag | kDidResolveFlag | kNotResolveFlag);
  if (methods & ADMServiceInfoDelegate::kServiceInfoWillResolve) fFlags |= kWillResolveFlag;
  if (methods & ADMServiceInfoDelegate::kServiceInfoDidResolve) fFlags |= kDidResolveFlag;
  if (methods & ADMServiceInfoDelegate::kServiceInfoDidNotResolve) fFlags |= kNotResolveFlag;
}

void ADMServiceInfoImp::ScheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                          const std::optional<std::string>& mode) {
  const auto loop = runLoop ? runLoop : NSRunLoop::CurrentRunLoop();
  const std::string inMode = mode.value_or(NSDefaultRunLoopMode);
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fRunLoop && fRunLoop != loop) {
    for (const std::string& old : fRunLoopModes) fRunLoop->RemovePort(*fStubPort, old);
    fRunLoopModes.clear();
  }
  fRunLoop = loop;
  fRunLoopModes.insert(inMode);
  fRunLoop->AddPort(*fStubPort, inMode);
}

void ADMServiceInfoImp::RemoveFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop,
                                          const std::optional<std::string>& mode) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (!fRunLoop || runLoop != fRunLoop || !mode || fRunLoopModes.count(*mode) == 0) return;
  fRunLoop->RemovePort(*fStubPort, *mode);
  fRunLoopModes.erase(*mode);
  if (fRunLoopModes.empty()) fRunLoop = nullptr;
}

std::shared_ptr<NSRunLoop> ADMServiceInfoImp::ScheduledRunLoop() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fRunLoop;
}

std::set<std::string> ADMServiceInfoImp::ScheduledModes() const {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  return fRunLoopModes;
}

void ADMServiceInfoImp::ResolveWithTimeout(double seconds) {
  std::lock_guard<std::recursive_mutex> hold(fLock);
  if (fFlags & kResolvingFlag) return;
  fFlags |= kResolvingFlag;
  if (!fRunLoop) ScheduleInRunLoop(nullptr, std::nullopt);
  if (fFlags & kWillResolveFlag) {
    if (auto delegate = fDelegate.lock()) delegate->ServiceInfoWillResolve(*this);
  }
  const auto self = std::static_pointer_cast<ADMServiceInfoImp>(shared_from_this());
  if (!fResolver) {
    fResolver =
        ADMServiceResolver::SharedFactory().NewServiceResolverWithConnectionType(ConnectionType());
    if (!fResolver) {
      fFlags &= ~kResolvingFlag;
      return;
    }
    fResolver->SetDelegate(self);
  }
  fResolver->ResolveService(self, seconds, fRunLoop, fRunLoopModes);
}

void ADMServiceInfoImp::Stop() {
  std::shared_ptr<ADMServiceResolver> resolver;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    if (!(fFlags & kResolvingFlag)) return;
    fFlags &= ~kResolvingFlag;
    resolver = fResolver;
  }
  if (resolver) resolver->Stop();
}

void ADMServiceInfoImp::ServiceResolverDidFinish(ADMServiceResolver& resolver) {
  Stop();
  const auto error = resolver.LastError();
  const auto resolved = resolver.ResolvedInfo().value_or(Dictionary());
  auto text = [&](const char* key) -> std::optional<std::string> {
    const PlistValue* value = resolved.Find(key);
    if (!value || !value->AsString()) return std::nullopt;
    return *value->AsString();
  };
  const auto vendor = text(kVendorNameProp);
  const auto lowered = Lowered(vendor);
  const bool resolvedOurs = !error && (lowered == "orvane" || lowered == "orv");
  std::shared_ptr<ADMServiceInfoDelegate> delegate;
  bool tell;
  {
    std::lock_guard<std::recursive_mutex> hold(fLock);
    SetServiceState(resolvedOurs ? kDMServiceResolved : kDMServiceResolvingFailed);
    if (resolvedOurs) {
      SetModelName(text(kModelNameProp));
      SetVendorName(vendor);
      const PlistValue* params = resolved.Find(kParamsProp);
      if (params && params->AsDictionary()) {
        // The device reports no port: the record's own (of its URI) stays.
        Dictionary reported = *params->AsDictionary();
        const auto own = ConnectionParams();
        const PlistValue* port = own ? own->Find(kIPPortParam) : nullptr;
        if (port && !reported.Find(kIPPortParam)) reported.Set(kIPPortParam, *port);
        SetConnectionParams(std::move(reported));
      }
      // A name the device did not report leaves the record's own.
      if (auto name = text(kDeviceNameProp)) SetDeviceName(name);
    }
    delegate = fDelegate.lock();
    tell = fFlags & (resolvedOurs ? kDidResolveFlag : kNotResolveFlag);
  }
  if (resolvedOurs) {
    if (delegate && tell) delegate->ServiceInfoDidResolve(*this);
    if (DMIsLoggingEnabled()) {
      ZMFLog("debug", "ServiceInfo: resolved service info for device '%@' device", Uri());
    }
  } else {
    if (delegate && tell) delegate->ServiceInfoDidNotResolve(*this, error);
    if (DMIsLoggingEnabled()) {
      ZMFLog("debug", "ServiceInfo: cannot resolve service info for device '%@' (error %@)", Uri(),
             error ? PlistValue(*error) : PlistValue());
    }
  }
}
