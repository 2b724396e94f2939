#include "driver/io/ABasicIO.h"

#include "driver/io/ABiDiZMFDataChannelService.h"
#include "driver/io/ACUPSDataChannels.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AThread.h"

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

// The bucket's value of `key` as a T; `fallback` when absent or of another
// type.
template <class T>
T FindOr(const ABucket& bucket, const char* key, T fallback) {
  if (!bucket.Contains(key)) return fallback;
  try {
    return bucket.Find<T>(key);
  } catch (const AOrvException&) {
    return fallback;
  }
}

}  // namespace

ABasicIOImpl::ABasicIOImpl(const ABucket&) : fSleep([](std::uint64_t us) { AThread::Sleep(us); }) {}

ABasicIOImpl::~ABasicIOImpl() {
  try {
    Close();
  } catch (...) {
  }
  fDumpChannel.reset();
  fDataChannel.reset();
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fDeviceIDService.reset();
}

void ABasicIOImpl::ChooseDataChannel(ABucket& parameters) {
  int fd = FindOr<int>(parameters, kIOStdOutFdKey, 1);
  EIOTypeValue kind = FindOr<EIOTypeValue>(parameters, kIOTypeKey, kIOTypeUni);
  if (kind == kIOTypeBiDi) {
    try {
      fDataChannel = std::make_unique<ABiDiCUPSDataChannelService>(fd);
    } catch (...) {
      // No back-channel read in this process.
    }
    if (!fDataChannel) {
      try {
        AOrvString uri = parameters.Find<AOrvString>(kIODeviceURIKey);
        fDataChannel = std::make_unique<ABiDiZMFDataChannelService>(uri, fBundle);
        fDataChannel->Open();
        fDataChannel->Close();
        // The back-end pipe is not used on this path; the descriptor stays
        // open so that no later open takes its number.
      } catch (...) {
      }
    }
  }
  if (!fDataChannel) {
    parameters.Set(kIOTypeKey, kIOTypeUni);
    fDataChannel = std::make_unique<AUniCUPSDataChannelService>(fd);
  }
}

void ABasicIOImpl::OpenDataChannel(const ABucket& parameters) {
  if (fDataChannel->IsOpened()) return;
  unsigned long timeout = FindOr<unsigned long>(parameters, kIOTimeoutKey, 150000000ul);
  unsigned long attempts = (timeout / 1000000 + (timeout % 1000000 != 0 ? 1 : 0)) * 10;
  for (unsigned long i = 0; i < attempts && !IOCancelToken().load(); ++i) {
    fDataChannel->Open();
    if (fDataChannel->IsOpened()) break;
    fSleep(100000);
  }
  if (!fDataChannel->IsOpened()) {
    throw AOrvInternalException("Failed to open connection with device!");
  }
}

void ABasicIOImpl::Open(ABucket& parameters) {
  if (!fDataChannel) ChooseDataChannel(parameters);
  if (!fDumpChannel) {
    int tee = FindOr<int>(parameters, kIOTeeOutFdKey, -1);
    if (tee != -1) fDumpChannel = std::make_unique<AUniCUPSDataChannelService>(tee);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    if (!fDeviceIDService) {
      try {
        AOrvString uri = parameters.Find<AOrvString>(kIODeviceURIKey);
        AOrvString idTemplate =
            FindOr<AOrvString>(parameters, kIODeviceIDTemplateKey, AOrvString());
        fDeviceIDService = std::make_unique<ADeviceIDService>(uri, fBundle, idTemplate);
      } catch (...) {
      }
    }
  }
  OpenDataChannel(parameters);
  if (fDumpChannel) fDumpChannel->Open();
}

void ABasicIOImpl::Close() {
  {
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fDeviceIDService.reset();
  }
  if (fDataChannel) fDataChannel->Close();
  if (fDumpChannel) fDumpChannel->Close();
}

unsigned long ABasicIOImpl::WriteToDevice(const char* bytes, unsigned long length) {
  if (!fDataChannel) throw AOrvInternalException("EXCEPTION. I/O operation isn't allowed.");
  unsigned long written = fDataChannel->WriteCounted(bytes, length);
  if (fDumpChannel && written > 0) fDumpChannel->Write(bytes, written);
  return written;
}

void ABasicIOImpl::ReadFromDevice(char* buffer, unsigned long* length) {
  if (!fDataChannel) throw AOrvInternalException("EXCEPTION. I/O operation isn't allowed.");
  fDataChannel->Read(buffer, length);
}

void ABasicIOImpl::GetStatus(AOrvString& deviceID) {
  deviceID = AOrvString();
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  if (!fDeviceIDService) {
    throw AOrvException(-9786, "No DeviceIDService was created for this connection type");
  }
  fDeviceIDService->GetStatus(deviceID);
}

void ABasicIOImpl::GetAttribute(const char* name, AOrvString& value) {
  if (name == nullptr || std::string(name) != kUSBIOMGetDeviceID) {
    throw AOrvInternalException("Invalid name passed to ABasicIOImpl::GetAttribute method.");
  }
  GetStatus(value);
}

void ABasicIOImpl::OnCancelPrinting(bool) {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  fDeviceIDService.reset();
}

bool ABasicIOImpl::HasDeviceIDService() const {
  std::lock_guard<std::recursive_mutex> lock(fMutex);
  return fDeviceIDService != nullptr;
}

ABasicIO::ABasicIO(const ABasicIO& other) {
  if (other.fImpl) {
    fImpl = std::make_unique<ABasicIOImpl>(ABucket());
    fImpl->SetDriverBundle(other.fImpl->GetDriverBundle());
  }
}

ABasicIO& ABasicIO::operator=(const ABasicIO& other) {
  ABasicIO copy(other);
  swap(copy);
  return *this;
}

ABasicIO::~ABasicIO() = default;

ABasicIOImpl& ABasicIO::GetImpl() const {
  if (!fImpl) throw AOrvNotReadyException("fImpl is NULL in ABasicIO::GetImpl");
  return *fImpl;
}
