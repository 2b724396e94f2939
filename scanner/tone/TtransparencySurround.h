#pragma once
// The surround correction of slides: each pixel is re-mapped in density so
// that its brightest channel follows the given curve and the other two keep
// their density distance to it, measured from the slide's white point.
// Not a board participant; main thread only.

#include "scanner/pipeline/Ttonemap.h"
#include "scanner/tone/Tdensity.h"

#include <cstdint>
#include <memory>

class TtransparencySurround {
 public:
  TtransparencySurround();
  virtual ~TtransparencySurround();
  TtransparencySurround(const TtransparencySurround&) = delete;
  TtransparencySurround& operator=(const TtransparencySurround&) = delete;

  // 1 when the shared density tables exist afterwards, else 0.
  std::int32_t initialize();
  // The white point's density offsets (values below 1 count as 1).
  void whitePoint(std::int32_t& r, std::int32_t& g, std::int32_t& b);
  // One pixel in place; nothing without the density tables.
  void apply(const Ttonemap* curve, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const;

  std::unique_ptr<Tdensity> fDensity;
  std::int32_t fOffset[3] = {65535, 65535, 65535};
};
