/*
 * Allocates curves behind the memory gate and treats a curve of the wrong size as a failed one, so
 * callers need one null test.
 */
#include "scanner/tone/ToneSupport.h"

#include "platform/carbon/MacMemory.h"

#include <new>

namespace orv::tone {

Ttonemap* NewRawCurve(std::int32_t n, GAMMA_FORMULA kind) {
  if (!orv::carbon::MayAllocate(std::int64_t(n) * 2)) return nullptr;
  auto* curve = new (std::nothrow) Ttonemap(n, kind);
  if (curve != nullptr && curve->size() != n) {
    delete curve;
    return nullptr;
  }
  return curve;
}

void StretchFrom(Ttonemap& curve, std::int32_t start) {
  const std::int32_t top = curve.size() - 1;
  curve.identity();
  if (start >= top) {
    curve.zero();
  } else {
    // For 65536 entries and start 512, code 512 maps to 0 and 65535 stays 65535.
    curve.stretch(start, top, 0, top);
  }
}

std::unique_ptr<Ttonemap> NewCurve(std::int32_t n, GAMMA_FORMULA kind) {
  return std::unique_ptr<Ttonemap>(NewRawCurve(n, kind));
}

}  // namespace orv::tone
