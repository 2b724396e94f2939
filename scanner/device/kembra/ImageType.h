#pragma once
// The image type a scan asks for as the one the hardware delivers: its
// depth from the source's depth lists, grey kept only where the device
// makes it (the feeder's document mode, a grey sensor on the flatbed),
// infrared added where the source
// can scan it, black and white and dithering where the device does them.

#include "scanner/abi/ScannerDriverABI.h"
#include "scanner/device/KembraTypes.h"

#include <cstdint>

class CLog;

namespace orv::scandevice {

struct ImageTypeDevice {
  const OrvDeviceInfo* device = nullptr;  // never null
  const OrvFeederInfo* feeder = nullptr;  // the feeder's depths, for feeder scans
  const OrvAdapterInfo* adapter = nullptr;
  bool network = false;           // a network connection: no infrared
  bool templateInfrared = false;  // the template interface reports infrared
  std::int32_t resX = 0;          // the scan's resolution, for the grey sensor
  std::int32_t resY = 0;
};

// The deepest of eight depths, up to the first 0.
std::uint8_t DeepestDepth(const std::uint8_t (&depths)[8]);

// Rewrites `type` for the scan's properties.
void NegotiateImageType(_IMAGE_TYPE* type, const _SCAN_PROPS_4& scan, const ImageTypeDevice& device,
                        CLog& log);

}  // namespace orv::scandevice
