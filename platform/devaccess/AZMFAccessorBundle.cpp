/*
 * Turns opaque handles back into the devaccess objects behind them and forwards the calls. Service
 * information made from a device URI is the source for data channels and device-ID engines, while
 * a status processor makes and releases its own. When a handle does not yield the wanted object,
 * the call does nothing or returns null, false or -1. Only the status calls throw exceptions of
 * their own.
 */
#include "platform/devaccess/AZMFAccessorBundle.h"

#include <atomic>

#include "platform/devaccess/DMHandles.h"
#include "platform/orvutils/AOrvException.h"

namespace com_orv_cups_tessel1_util_1_0 {

namespace {
// One value for the whole process, shared by all accessor objects. DMCreateServiceInfo passes it
// on by value, so the mode has to be set before the service information is made.
std::atomic<DMRunMode> gRunMode{DMRunMode::kTool};
}  // namespace

AZMFAccessorBundle::AZMFAccessorBundle(const ABundle& driverBundle) : fBundle(driverBundle) {}

AZMFAccessorBundle::~AZMFAccessorBundle() = default;

void AZMFAccessorBundle::SetRunMode(DMRunMode mode) { gRunMode.store(mode); }
DMRunMode AZMFAccessorBundle::GetRunMode() { return gRunMode.load(); }

DMEngineRef AZMFAccessorBundle::DMCreateServiceInfo(CFStringRef deviceURI) {
  return devaccess::CreateServiceInfo(deviceURI, GetRunMode());
}

void AZMFAccessorBundle::SetDeviceIDTemplate(DMEngineRef serviceInfo, CFStringRef idTemplate) {
  if (auto* info = devaccess::AsServiceInfo(serviceInfo)) info->SetIDTemplate(idTemplate);
}

DMEngineRef AZMFAccessorBundle::DMCreateDataChannelEngine(DMEngineRef serviceInfo, int) {
  auto* info = devaccess::AsServiceInfo(serviceInfo);
  return info != nullptr ? devaccess::CreateDataChannel(*info) : nullptr;
}

void AZMFAccessorBundle::DMOpenDataChannel(DMEngineRef channel) {
  if (auto* engine = devaccess::AsDataChannel(channel)) engine->Open();
}

void AZMFAccessorBundle::DMCloseDataChannel(DMEngineRef channel) {
  if (auto* engine = devaccess::AsDataChannel(channel)) engine->Close();
}

bool AZMFAccessorBundle::DMIsOpenedDataChannel(DMEngineRef channel) {
  auto* engine = devaccess::AsDataChannel(channel);
  return engine != nullptr && engine->IsOpen();
}

CFIndex AZMFAccessorBundle::DMWriteDataDataChannel(DMEngineRef channel, CFDataRef data,
                                                   CFIndex length) {
  auto* engine = devaccess::AsDataChannel(channel);
  // `length` may be shorter than the data but not longer, or the write would run past its bytes:
  // 12 with 10 bytes of data gives -1.
  if (engine == nullptr || data == nullptr || length < 0 || length > CFDataGetLength(data)) {
    return -1;
  }
  return engine->Write(CFDataGetBytePtr(data), length);
}

CFIndex AZMFAccessorBundle::DMReadDataDataChannel(DMEngineRef channel, CFMutableDataRef buffer,
                                                  CFIndex length, double timeout) {
  auto* engine = devaccess::AsDataChannel(channel);
  if (engine == nullptr || buffer == nullptr || length < 0) return -1;
  // The buffer gets its full length before its pointer is taken, because Read needs the room and
  // resizing may move the bytes.
  CFDataSetLength(buffer, length);
  CFIndex count = engine->Read(CFDataGetMutableBytePtr(buffer), length, timeout);
  // Cuts the buffer to what arrived: 20 bytes read of 512 leave a length of 20. An error leaves it
  // empty, and the negative count still reaches the caller.
  CFDataSetLength(buffer, count > 0 ? count : 0);
  return count;
}

DMEngineRef AZMFAccessorBundle::DMCreateDeviceIDEngine(DMEngineRef serviceInfo) {
  auto* info = devaccess::AsServiceInfo(serviceInfo);
  return info != nullptr ? devaccess::CreateDeviceIDEngine(*info) : nullptr;
}

CFStringRef AZMFAccessorBundle::DMCreateDeviceIDString(DMEngineRef engine, CFAllocatorRef) {
  auto* ids = devaccess::AsDeviceIDEngine(engine);
  return ids != nullptr ? ids->CreateDeviceID() : nullptr;
}

DMEngineRef AZMFAccessorBundle::DMCreateStatusTemplateProcessor(CFStringRef deviceURI,
                                                                CFDictionaryRef configuration,
                                                                CFDictionaryRef) {
  CFTypeRef protocol = configuration != nullptr
                           ? CFDictionaryGetValue(configuration, CFSTR("status-protocol"))
                           : nullptr;
  // The type is checked before the cast, since a configuration may hold a number or another object
  // under this key.
  if (protocol == nullptr || CFGetTypeID(protocol) != CFStringGetTypeID() ||
      CFStringCompare(static_cast<CFStringRef>(protocol), CFSTR("pjl-ustatus"), 0) !=
          kCFCompareEqualTo) {
    throw AOrvInternalException("Unknown status protocol");
  }
  DMEngineRef info = DMCreateServiceInfo(deviceURI);
  auto* service = devaccess::AsServiceInfo(info);
  // A "file" URI does have service information but no device behind it, so it is refused in the
  // same way as a URI without any.
  if (service == nullptr || service->Address().scheme == "file") {
    // The handle has no owning wrapper, so it must be released before the throw. It may be null
    // here, which DMEngineRelease accepts.
    DMEngineRelease(info);
    throw AOrvInternalException("No status for this device");
  }
  // The processor is given the address and the mode, not the handle. `info` is released right
  // after, so the processor must not refer back into it.
  auto* processor = new devaccess::StatusProcessor(service->Address(), service->Mode());
  DMEngineRelease(info);
  // The cast to DMHandle* must come before the pointer becomes a void*, because DMEngineRelease
  // casts back to exactly that type.
  return static_cast<devaccess::DMHandle*>(processor);
}

void AZMFAccessorBundle::DMStatusTemplateStartNewSession(DMEngineRef processor, bool) {
  auto* status = devaccess::AsStatusProcessor(processor);
  if (status != nullptr && !status->StartNewSession()) {
    throw AOrvException(-9782, "The printer's status answer does not parse");
  }
}

CFTypeRef AZMFAccessorBundle::DMCreateStatusTemplateValueForKey(DMEngineRef processor,
                                                                CFStringRef key) {
  auto* status = devaccess::AsStatusProcessor(processor);
  if (status == nullptr || key == nullptr) return nullptr;
  char name[256];
  // The buffer holds 255 bytes of UTF-8 and the terminator; a longer key gives null, as an unknown
  // one does.
  if (!CFStringGetCString(key, name, sizeof name, kCFStringEncodingUTF8)) return nullptr;
  std::string value;
  if (!status->Value(name, value)) return nullptr;
  // The length is passed explicitly, so null bytes inside the value are kept. A value that is not
  // UTF-8 gives null.
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(value.data()),
                                 static_cast<CFIndex>(value.size()), kCFStringEncodingUTF8, false);
}

void AZMFAccessorBundle::DMEngineRelease(DMEngineRef handle) {
  // Deletes through the base type, so DMHandle needs a virtual destructor for the derived part to
  // be destroyed. Null is allowed.
  delete static_cast<devaccess::DMHandle*>(handle);
}

}  // namespace com_orv_cups_tessel1_util_1_0
