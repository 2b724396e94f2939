#include "driver/io/ABiDiZMFDataChannelService.h"

#include <cstring>

#include "platform/cf/CFBase.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"

using namespace com_orv_cups_tessel1_util_1_0;

ABiDiZMFDataChannelService::ABiDiZMFDataChannelService(const AOrvString& deviceURI,
                                                       const ABundle& driverBundle)
    : fService(std::make_unique<AZMFService>(deviceURI, driverBundle)) {}

ABiDiZMFDataChannelService::~ABiDiZMFDataChannelService() {
  {
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (fEngine != nullptr) {
      try {
        AZMFAccessorBundle& accessor = fService->GetZMFAccessor();
        if (accessor.DMIsOpenedDataChannel(fEngine)) accessor.DMCloseDataChannel(fEngine);
        accessor.DMEngineRelease(fEngine);
      } catch (...) {
      }
      fEngine = nullptr;
    }
  }
  fService.reset();
}

DMEngineRef ABiDiZMFDataChannelService::GetEngine() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fService) throw AOrvInternalException("ZMFService is not initialized");
  if (fEngine == nullptr) {
    DMEngineRef engine =
        fService->GetZMFAccessor().DMCreateDataChannelEngine(fService->GetServiceInfo(), 0);
    if (engine == nullptr) throw AOrvInternalException("Failed to retrieve DataChannelEngine");
    fEngine = engine;
  }
  return fEngine;
}

bool ABiDiZMFDataChannelService::IsOpened() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fService->GetZMFAccessor().DMIsOpenedDataChannel(GetEngine());
}

void ABiDiZMFDataChannelService::Open() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!IsOpened()) fService->GetZMFAccessor().DMOpenDataChannel(GetEngine());
}

void ABiDiZMFDataChannelService::Close() {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fService->GetZMFAccessor().DMCloseDataChannel(GetEngine());
}

void ABiDiZMFDataChannelService::Write(const char* bytes, unsigned long length) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  DMEngineRef engine = GetEngine();
  const CF_auto_ptr<CFDataRef> data(
      CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes),
                                  static_cast<CFIndex>(length), kCFAllocatorNull));
  const CFIndex written = fService->GetZMFAccessor().DMWriteDataDataChannel(
      engine, data.get(), static_cast<CFIndex>(length));
  if (written != static_cast<CFIndex>(length)) {
    throw AOrvException(-9783, "Failed to write data to device!!!");
  }
}

void ABiDiZMFDataChannelService::Read(char* buffer, unsigned long* length) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  DMEngineRef engine = GetEngine();
  const CF_auto_ptr<CFMutableDataRef> data(CFDataCreateMutable(kCFAllocatorDefault, 0));
  CFDataSetLength(data.get(), static_cast<CFIndex>(*length));
  if (!fService->GetZMFAccessor().DMIsOpenedDataChannel(engine)) {
    throw AOrvException(-9782, "Connection is not opened or unexpectedly closed...");
  }
  CFIndex count = fService->GetZMFAccessor().DMReadDataDataChannel(
      engine, data.get(), static_cast<CFIndex>(*length), 0.1);
  if (count < 0) throw AOrvException(-9782, "Failed to read data from device...");
  if (count > static_cast<CFIndex>(*length)) count = static_cast<CFIndex>(*length);
  if (count > 0) std::memcpy(buffer, CFDataGetBytePtr(data.get()), static_cast<size_t>(count));
  *length = static_cast<unsigned long>(count);
}
