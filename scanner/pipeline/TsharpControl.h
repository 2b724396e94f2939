#pragma once
// The scanner's sharpening level (0: none), offered by the hardware
// sharpening stage for line-art scans.

#include "scanner/pipeline/ScanControls.h"

#include <cstdint>

class TsharpControl : public TscanControl {
 public:
  std::int32_t level = 0;
};
