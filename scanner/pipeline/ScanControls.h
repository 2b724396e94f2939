#pragma once
// The controls through which the scanner takes work over from software
// stages (offered to Transform::delegateToHW) and through which the
// decompression stage asks what the compressed transfer must respect
// (Transform::compressionSpecs). A stage tells the kinds apart by their
// run-time type. The controls of the colour matrix and sharpening are in
// TmatrixControl.h and TsharpControl.h.

#include "scanner/pipeline/TransformMap.h"
#include "scanner/pipeline/Ttonemap.h"

#include <cstdint>
#include <memory>

class TscanControl {
 public:
  TscanControl() = default;
  TscanControl(const TscanControl&) = default;
  TscanControl& operator=(const TscanControl&) = default;
  virtual ~TscanControl() = default;
};

// The scan geometry: positions and extents in 1/300 inch, sizes in pixels,
// resolutions in dots per inch. Constructed all zero.
class TgeomControl : public TscanControl {
 public:
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t extentX = 0;
  std::int32_t extentY = 0;
  std::int32_t maxExtentX = 0;
  std::int32_t maxExtentY = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t resX = 0;
  std::int32_t resY = 0;
  std::int32_t minResX = 0;
  std::int32_t maxResX = 0;
  std::int32_t minResY = 0;
  std::int32_t maxResY = 0;
  std::uint8_t mirrorX = 0;
  std::int32_t xResListSize = 0;
  std::int32_t xResList[25] = {};
  std::int32_t yResListSize = 0;
  std::int32_t yResList[25] = {};
  std::uint8_t canScaleAboveOptical = 0;
};

// An 8 x 8 threshold matrix for one-bit output.
class ThalfControl : public TscanControl {
 public:
  std::uint8_t matrix[64] = {};
};

// The image type the scanner is to deliver.
class TimtypControl : public TscanControl {
 public:
  IMAGE_TYPE type = 0;
};

// The scanner's tone curves (owned by the hardware tone stage); software
// tone stages compose theirs into them.
class TlutControl : public TscanControl {
 public:
  Ttonemap* red = nullptr;
  Ttonemap* green = nullptr;
  Ttonemap* blue = nullptr;
  std::int16_t mode = 1;
};

// What the compressed transfer must respect: its image type, the curve
// later stages compose theirs into (65536 entries, the identity at first;
// none when it could not be had) and whether a threshold stage follows.
class TcompressionControl : public TscanControl {
 public:
  TcompressionControl();

  IMAGE_TYPE type = 0;
  std::unique_ptr<Ttonemap> curve;
  bool thresholdFollows = false;
};
