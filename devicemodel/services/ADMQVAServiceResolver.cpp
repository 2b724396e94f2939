#include "devicemodel/services/ADMBaseServiceResolver.h"
#include "devicemodel/services/ADMQVAProvider.h"
#include "devicemodel/services/DMServiceKeys.h"

namespace {

using Dictionary = PlistValue::Dictionary;

// The services-interface resolver joins the factory when the library is
// loaded (the library is linked whole, so the linker keeps this object).
const bool gQVAResolverRegistered = [] {
  Class resolverClass = NSRegisterClass("ADMQVAServiceResolver", [] {
    return std::static_pointer_cast<NSObject>(std::make_shared<ADMQVAServiceResolver>());
  });
  ADMServiceResolver::SharedFactory().AddResolverClass(resolverClass,
                                                       ADMQVAServiceResolver::ConnectionType());
  return true;
}();

}  // namespace

void ADMQVAServiceResolver::FindService() {
  const auto info = ServiceInfo();
  if (!info) return;
  const auto provider = ADMQVAProvider::SharedQVAProvider();
  SIDevice device = provider->NewQVADeviceFromServiceInfo(info.get());
  if (!IsResolving()) {
    provider->ReleaseQVADevice(device);
    return;
  }
  if (device == nullptr) {
    SetLastError(Dictionary{{kDMErrorCode, -1},
                            {kDMErrorDescription, "Cannot resolve device under specified URI."}});
    return;
  }
  Dictionary collected;
  if (provider->CollectInfoForConnection(info->ConnectionType(), device, &collected) &&
      IsResolving()) {
    SetResolvedInfo(collected);
  }
  SIDeviceRelease(device);
}
