#pragma once
// The model classes' fixed geometry: a requested area and output size
// snapped onto the class's ladder of resolutions, and the fixed resolution
// lists the class offers instead of the device's. One body for every
// class, driven by the class's row of rules.

#include "scanner/device/IKembra.h"
#include "scanner/device/KembraTypes.h"
#include "scanner/device/models/ModelClass.h"

#include <cstdint>

namespace orv::scandevice::models {

// What the snapping reads of the driver beside the record.
struct ModelScanState {
  bool driverOpen = false;
  bool lowResPreview = false;
  bool useXPA = false;
  std::int32_t feederPageLength = 0;  // 1/300 inch, 0: unknown
  std::int32_t deviceMaxResY = 0;     // the device information's maximum Y resolution
};

struct ModelSnapResult {
  bool scaled = false;
  HIGH_RES_FILTER highResFilter = kHighResFilterNone;
  bool filter = false;          // the filter output of classes without high-resolution filters
  bool highResolution = false;  // the high-resolution flag of the classes that keep one
};

// Whether the class snaps its own geometry (all but CKembraWendrak and
// CKembraAio).
bool HasFixedGeometry(ModelClass modelClass);
// Whether the class reports the high-resolution filter (its initGeom then
// goes through initGeom2).
bool SnapsWithHighResFilter(ModelClass modelClass);

// Clips the area to the source and, when known (> 0), to the feeder's page
// length; false when no extent is left.
bool ClipToSource(_GEOM_CONTROL& geometry, std::int32_t pageLength);
// A resolution as the signed 16-bit value the record takes, saturating.
std::int32_t Resolution16(double value, std::int32_t minimum);

// Snaps `geometry` in place for a class with fixed geometry: 0;
// 0x80000008 with the record untouched when the driver is not open;
// 0x80000003 when no extent is left after clipping (the record keeps its
// clipped area).
std::int32_t SnapModelGeometry(ModelClass modelClass, _GEOM_CONTROL* geometry, bool oversample,
                               const ModelScanState& state, ModelSnapResult* result);

// Writes the class's fixed X and Y lists and their sizes into `geometry`.
void WriteFixedResolutionLists(ModelClass modelClass, const ModelScanState& state,
                               _GEOM_CONTROL* geometry);

}  // namespace orv::scandevice::models
