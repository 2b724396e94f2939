#pragma once
// The photo tone stage with automatic exposure and colour. The tone and
// colour subsystem makes its four kinds (reflective, slide, negative and the
// second negative method) and registers them with the image model's stage
// registry; the model asks a stage it holds which kind it is, to keep it or
// make the kind a new pipe needs.

#include "scanner/pipeline/Transform.h"

#include <cstdint>

class Tphoto : public TransformSW {
 public:
  // The kinds, as the media's photo transform types give them.
  enum : std::int32_t { kReflective = 0, kSlide = 1, kNegative = 2, kNegativeSecondMethod = 3 };

  explicit Tphoto(cCollabMap* board) : TransformSW(board) {}

  // This stage's kind.
  virtual std::int32_t getType() = 0;
};
