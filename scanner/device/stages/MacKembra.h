#pragma once
// Finding the scanner the class factory makes the scanner source for: the
// first connected USB scanner of the installed definitions, or the
// all-in-one device the discovery plug-in names, the board's device choice
// deciding between both.

#include "scanner/abi/ScanDevInfo.h"
#include "scanner/device/Tsource.h"

#include <cstdint>

class cCollabMap;

namespace MacKembra {

// Fills `device` for the first connected USB scanner of the installed
// definitions (its model name, "Scanvela", kind 6, its product id, its model
// number): 0, or -1 when none is connected (the record untouched).
std::int32_t FindFirstScanner(Zorla::_SCAN_DEV_INFO& device);

// The product id the all-in-one device's record carries: the first
// all-in-one id of the product table.
std::uint16_t AllInOneProductId();

// The class factory's maker: a new scanner source for the device found
// (owned by the caller), the choice put as the board's device used; null
// when there is none. The second argument is not used.
Tsource* MakeScanModel(cCollabMap* board, char* unused);

}  // namespace MacKembra
