#include "scanner/device/kembra/DeviceLock.h"

namespace orv::scandevice {

DeviceLock::DeviceLock(const IScanner* scanner, std::uint32_t session, std::uint32_t* deviceError)
    : fScanner(scanner), fSession(session), fError(deviceError) {
  if (fScanner == nullptr || fScanner->lock == nullptr) {
    *fError = TERR_INVALID_SESSION;
    return;
  }
  fHeld = fScanner->lock(fSession, kLockFlags, kLockWaitMs, fError) >= 0;
}

DeviceLock::~DeviceLock() {
  if (!fHeld) return;
  // An early return: the error word keeps the failure that caused it.
  std::uint32_t error = 0;
  fScanner->unlock(fSession, &error);
}

bool DeviceLock::Unlock() {
  if (!fHeld) return true;
  fHeld = false;
  return fScanner->unlock(fSession, fError) >= 0;
}

}  // namespace orv::scandevice
