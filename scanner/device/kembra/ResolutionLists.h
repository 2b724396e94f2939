#pragma once
// The device's resolution lists for one source: the pairs a geometry may
// offer (PopulateResLists) and the device resolution a requested one
// becomes (GetResInfo). The lists come from IResolution when the device has
// it (discrete entries, some a ladder of pairs multiplied up to an end, and
// continuous ranges, each for some scan modes and depths), else from the
// older IResCCD (plain pairs and ranges). Every walk ends on any device
// data: counts above 30 read as 30, a multiplier of 1 is a single pair, a
// ladder that stops growing ends.

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/IKembra.h"
#include "scanner/device/KembraTypes.h"

#include <cstdint>

class CLog;

namespace orv::scandevice {

struct ResolutionSource {
  const IResolutionRecord* resolution = nullptr;  // the source's list; null: no IResolution
  const IResCCDRecord* resCCD = nullptr;          // used without IResolution; null: none
  // Whether the scan's mode and depth narrow the choice (once the scan
  // parameters hold a resolution), and those two.
  bool checkModeAndDepth = false;
  std::uint32_t scanMode = 0;
  std::uint32_t bitsPerChannel = 0;
};

// Fills the geometry's resolution pairs, ascending by X then Y, each once,
// at most 25 of them.
void PopulateResLists(const ResolutionSource& source, _GEOM_CONTROL* geometry);

// Whether a device resolution serves (resX, resY); the pair and its filter
// kind in *found (left alone when none does). Each step is logged.
bool GetResInfo(const ResolutionSource& source, std::int32_t resX, std::int32_t resY,
                DISCRETE_RESOLUTION* found, CLog& log);

}  // namespace orv::scandevice
