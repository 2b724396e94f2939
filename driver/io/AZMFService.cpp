/*
 * Builds a chain of handles on demand, each from the one before: accessor, service information,
 * device-ID engine. GetStatus runs through the whole chain, while the destructors give the handles
 * back in reverse order.
 */
#include "driver/io/AZMFService.h"

#include "platform/cf/CFBase.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"

using namespace com_orv_cups_tessel1_util_1_0;

AZMFService::AZMFService(const AOrvString& printerURI, const ABundle& driverBundle)
    : fPrinterURI(printerURI), fBundle(driverBundle) {}

AZMFService::~AZMFService() {
  // The accessor goes last because releasing the service information needs it. Exceptions are
  // swallowed, since one leaving a destructor would end the process.
  if (fAccessor) {
    if (fServiceInfo != nullptr) {
      try {
        fAccessor->DMEngineRelease(fServiceInfo);
      } catch (...) {
      }
    }
    fAccessor.reset();
  }
}

AZMFAccessorBundle& AZMFService::GetZMFAccessor() const {
  if (!fAccessor) fAccessor = std::make_unique<AZMFAccessorBundle>(fBundle);
  return *fAccessor;
}

DMEngineRef AZMFService::GetServiceInfo() const {
  if (fServiceInfo == nullptr) {
    DMEngineRef info = GetZMFAccessor().DMCreateServiceInfo(fPrinterURI.GetCFString());
    if (info == nullptr) throw AOrvInternalException("Failed to create ServiceInfo");
    fServiceInfo = info;
  }
  return fServiceInfo;
}

ADeviceIDService::~ADeviceIDService() {
  // This runs before the base destructor, so the accessor and the service information the engine
  // was made from still exist.
  if (fEngine != nullptr) {
    try {
      GetZMFAccessor().DMEngineRelease(fEngine);
    } catch (...) {
    }
  }
}

DMEngineRef ADeviceIDService::GetDeviceIDEngine() const {
  if (fEngine == nullptr) {
    DMEngineRef info = GetServiceInfo();
    // The template has to be on the service information before the engine is made from it; an
    // empty one is not passed.
    if (!fTemplate.IsEmpty()) GetZMFAccessor().SetDeviceIDTemplate(info, fTemplate.GetCFString());
    DMEngineRef engine = GetZMFAccessor().DMCreateDeviceIDEngine(info);
    if (engine == nullptr) throw AOrvInternalException("Failed to retrieve DeivceIDEngine");
    fEngine = engine;
  }
  return fEngine;
}

void ADeviceIDService::GetStatus(AOrvString& deviceID) const {
  // Clearing first means a caller that catches the exception finds an empty ID, not an earlier
  // answer.
  deviceID = AOrvString();
  CF_auto_ptr<CFStringRef> text;
  try {
    text.reset(GetZMFAccessor().DMCreateDeviceIDString(GetDeviceIDEngine(), kCFAllocatorDefault));
  } catch (...) {
    throw AOrvException(-9786, "No DeviceIDService was created for this connection type");
  }
  if (!text) throw AOrvException(-9786, "Failed to retrieve device ID");
  const AOrvString value(text.get());
  deviceID = AOrvString(value.GetCString(AOrvString::GetDefaultEncoding()));
}
