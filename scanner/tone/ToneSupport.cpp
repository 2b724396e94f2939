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

std::unique_ptr<Ttonemap> NewCurve(std::int32_t n, GAMMA_FORMULA kind) {
  return std::unique_ptr<Ttonemap>(NewRawCurve(n, kind));
}

}  // namespace orv::tone
