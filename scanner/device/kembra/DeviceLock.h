#pragma once
// One conversation with the device, between lock and unlock: the guard
// locks the session (flags 0, 30 s) when made and unlocks it when it goes,
// on every path, unless the lock was handed on with Keep() (a scan's lock
// until its end, a feeder stack, a network reservation). Every call writes
// the device error word.
//
//   DeviceLock lock(scanner, session, &fError);
//   if (!lock.Locked()) return mapZorlaError(fError);
//   ... device calls ...
//   if (!lock.Unlock()) return mapZorlaError(fError);

#include "scanner/abi/ScannerDriverABI.h"

#include <cstdint>

namespace orv::scandevice {

class DeviceLock {
 public:
  static constexpr std::uint32_t kLockFlags = 0;
  static constexpr std::uint32_t kLockWaitMs = 30000;

  DeviceLock(const IScanner* scanner, std::uint32_t session, std::uint32_t* deviceError);
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock();

  bool Locked() const { return fHeld; }
  // Unlocks now: false when the device refuses (its error in the word).
  // Nothing to do when the lock is no longer held: true.
  bool Unlock();
  // The lock outlives the guard; whoever keeps it unlocks it later.
  void Keep() { fHeld = false; }

 private:
  const IScanner* fScanner;
  std::uint32_t fSession;
  std::uint32_t* fError;
  bool fHeld = false;
};

// The first failure among device calls that all run: its device error
// (TERR_UNKNOWN when the device named none).
//
//   FirstError note(&fError);
//   note(fScanner->endScan(fSession, &fError));
//   note(fScanner->unlock(fSession, &fError));
//   if (note.Error() != 0) return mapZorlaError(note.Error());
class FirstError {
 public:
  explicit FirstError(const std::uint32_t* deviceError) : fWord(deviceError) {}
  // Notes the result of the call just made and answers it.
  std::int32_t operator()(std::int32_t result) {
    if (result < 0 && fFirst == 0) fFirst = *fWord != 0 ? *fWord : std::uint32_t(TERR_UNKNOWN);
    return result;
  }
  std::uint32_t Error() const { return fFirst; }

 private:
  const std::uint32_t* fWord;
  std::uint32_t fFirst = 0;
};

}  // namespace orv::scandevice
