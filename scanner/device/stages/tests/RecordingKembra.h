/*
 * Calls from a stage land in counters and lists that a test reads afterwards, while result fields
 * and optional hooks, set beforehand, script the geometry and image type answers.
 */
#pragma once
// A driver for the hardware stages' tests: the driver object with the
// operations the stages call recorded and scripted, no device behind it.

#include "scanner/device/kembra/CKembra.h"

#include <functional>
#include <vector>

namespace orv_stages_test {

class RecordingKembra : public CKembra {
 public:
  Result loadScanAttrib() override { return 0; }

  Result getGeomControl(_GEOM_CONTROL* geometry) override {
    ++fGeomQueries;
    // With no hook set, the caller's geometry stays untouched, even though the result may be 0.
    if (fOnGeomQuery) fOnGeomQuery(geometry);
    return fGeomQueryResult;
  }
  Result initGeom2(_GEOM_CONTROL* geometry, std::uint8_t oversample, std::uint8_t* scaled,
                   HIGH_RES_FILTER* filter) override {
    // Copied before the hook runs, so the record keeps what the stage sent even if the hook
    // rewrites the geometry.
    fGeomSent.push_back(*geometry);
    fOversample = oversample;
    *scaled = fScaled;
    *filter = fFilter;
    if (fOnGeom) fOnGeom(geometry);
    return fGeomResult;
  }
  Result initImtyp(_IMAGE_TYPE* type) override {
    fImtypSent.push_back(*type);
    if (fOnImtyp) fOnImtyp(type);
    return 0;
  }
  Result initHWMatrix(const double* matrix) override {
    // Reads nine doubles, so the pointer must reach that many.
    fMatrixSent.emplace_back(matrix, matrix + 9);
    return 0;
  }
  Result initHWSharpening(std::int32_t value, std::int32_t* applied) override {
    fSharpSent.push_back(value);
    *applied = 1;
    return 0;
  }

  int fGeomQueries = 0;
  Result fGeomQueryResult = 0;
  std::function<void(_GEOM_CONTROL*)> fOnGeomQuery;
  std::vector<_GEOM_CONTROL> fGeomSent;
  // Holds the latest call's value only, unlike fGeomSent, which grows by one per call.
  std::uint8_t fOversample = 0;
  std::uint8_t fScaled = 0;
  HIGH_RES_FILTER fFilter = kHighResFilterNone;
  Result fGeomResult = 0;
  std::function<void(_GEOM_CONTROL*)> fOnGeom;
  std::vector<_IMAGE_TYPE> fImtypSent;
  std::function<void(_IMAGE_TYPE*)> fOnImtyp;
  std::vector<std::vector<double>> fMatrixSent;
  std::vector<std::int32_t> fSharpSent;
};

}  // namespace orv_stages_test
