#pragma once
// The inter-image correction of one 16-bit RGB pixel (the cross-talk
// between the dye layers of film): the three channels go to density, each
// density is shifted by fixed-point coefficients times its differences to
// the other two, the results go back to radiance and are mixed by a 3 x 3
// back-conversion matrix. Coefficients and matrix are 13-bit fixed point
// (8192 = 1.0), taken from the scanner's attributes: 20285 (18 doubles, six
// per output channel, reloaded by initialize) and 20286 (9 doubles, read
// once at construction). Products are formed in 64 bits, so magnitudes of
// 4.0 and more do not overflow.
//
// A board member only (never linked into a pipe). Main thread only.

#include "scanner/pipeline/Transform.h"
#include "scanner/tone/Tdensity.h"

#include <cstdint>
#include <memory>

class TinterImage : public TransformSW {
 public:
  explicit TinterImage(cCollabMap* board);
  ~TinterImage() override;

  // Reloads the coefficients (made pairwise symmetric when the scanner's
  // enhanced-defaults flag 20663 is set) and builds the density tables;
  // false when they cannot be built.
  bool initialize();
  // Corrects one pixel in place; needs a successful initialize.
  void apply(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) const;
  // All 18 coefficients are zero (the correction changes nothing but the
  // tables' truncation).
  bool isZero() const;

  std::int32_t fCoefficients[18] = {};
  std::int32_t fMatrix[9] = {};

 private:
  std::unique_ptr<Tdensity> fDensity;
};
