/*
 * Normalises a region's five type probabilities so that they can be compared as shares of one.
 */
#include "scanner/zoning/RegionPolygon.h"

namespace orv::zoning::engine {

std::int32_t RegionPolygon::EnsureUnityPValueAssigned() {
  double* const p[] = {&Junkprobability, &Textprobability, &Photoprobability, &Drawingprobability,
                       &Tableprobability};
  double sum = 0.0;
  for (double* v : p) {
    if (*v < 1e-6) {
      *v = 0.0;
    } else {
      sum += *v;
    }
  }
  // Surviving values are at least 1e-6, so a smaller sum means none survived. Otherwise 0.3 and
  // 0.1 alone become 0.75 and 0.25.
  if (sum >= 1e-6) {
    const double scale = 1.0 / sum;
    for (double* v : p) *v *= scale;
  } else {
    for (double* v : p) *v = 0.2;
  }
  return 0;
}

std::int32_t RegionPolygon::Remove(std::unique_ptr<RegionPolygon>* list, std::int32_t index,
                                   std::int32_t& count) {
  return RemoveRecord(list, index, count);
}

}  // namespace orv::zoning::engine
