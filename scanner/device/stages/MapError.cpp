/*
 * Turns driver results into engine errors through a switch generated from the result list, where
 * two entries with the same value would not compile.
 */
#include "scanner/device/KembraResults.h"
#include "scanner/device/stages/KembraStages.h"

#include <cstdint>

std::int16_t MapKembraResult(IKembra::Result result) {
  if (result >= 0) return kivra_error::kNone;
  switch (result) {
#define ORV_ENGINE_ERROR_CASE(name, value, engineError, text) \
  case kembra_result::name:                                   \
    return engineError;
    ORV_KEMBRA_RESULTS(ORV_ENGINE_ERROR_CASE)
#undef ORV_ENGINE_ERROR_CASE
    default:
      return kivra_error::kUnknown;
  }
}
