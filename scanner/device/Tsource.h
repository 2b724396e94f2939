#pragma once
// The scanner source of a pipe: the hardware stage at the head of every
// pipe that reads a scanner. The device layer's scanner model derives from
// it; the pipeline's scan-source wrapper asks it to start its driver.

#include "scanner/pipeline/Transform.h"

#include <cstdint>

class Tsource : public TransformHW {
 public:
  explicit Tsource(cCollabMap* board) : TransformHW(board) {}

  // The source's housekeeping while no pass runs: 0.
  virtual std::int16_t idle() { return 0; }
  // Records the image type the scanner is to deliver next pass: 0.
  virtual std::int16_t putType(IMAGE_TYPE type) {
    fRequestedType = type;
    return 0;
  }
  // 1: the base holds no toolkit.
  virtual std::int16_t lockToolkit() { return 1; }
  virtual std::int16_t unlockToolkit() { return 1; }
  // Starts the scanner's driver: 0, or the driver's error code (the model
  // is not used then). The base has no driver: 3.
  virtual std::int16_t initDriver() { return 3; }

  IMAGE_TYPE requestedType() const { return fRequestedType; }

 protected:
  IMAGE_TYPE fRequestedType = 0;
};
