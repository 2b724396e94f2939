#pragma once
// The scanner class factory: it finds the scanner (a USB scanner or an
// all-in-one device, chosen by the board's device choice) and makes its
// scanner model, the source stage of the pipes.
//
// The device layer's implementation sets the maker at static
// initialisation (SetKembraScanModelMaker); without one the factory logs
// once that it is not available and finds no scanner.

#include "platform/win32compat/Win32Misc.h"
#include "scanner/device/Tsource.h"

#include <atomic>

class cCollabMap;

class CZorlaClassFactory {
 public:
  // A new scanner model (owned by the caller) for the board, its device
  // name written to `deviceName` when given; none without a device.
  using Maker = Tsource* (*)(cCollabMap* board, char* deviceName);

  static Maker SetKembraScanModelMaker(Maker maker) { return MakerSlot().exchange(maker); }

  Tsource* GetKembraScanModel(cCollabMap* board, char* deviceName) {
    const Maker maker = MakerSlot().load();
    if (maker != nullptr) return maker(board, deviceName);
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
      OutputDebugString("CZorlaClassFactory::GetKembraScanModel is not available\n");
    }
    return nullptr;
  }

 private:
  static std::atomic<Maker>& MakerSlot() {
    static std::atomic<Maker> slot{nullptr};
    return slot;
  }
};
