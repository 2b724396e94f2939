#pragma once
// A requested scan area and output size as a geometry the device accepts:
// the area clipped to the source (and to the feeder's page), the
// resolution the output size needs (1.4 times it when oversampling), held
// within the source's limits and matched to a device resolution, the
// output size made to fit the resolution.

#include "scanner/device/KembraTypes.h"
#include "scanner/device/kembra/ResolutionLists.h"

#include <cstdint>

class CLog;

namespace orv::scandevice {

// A resolution as an integer: a value beyond the 32-bit range becomes the
// range's end, one that is not a number becomes `minimum`.
std::int32_t SaturatingResolution(double value, std::int32_t minimum);

// Solves `geometry` in place (feederPageLength in 1/300 inch, 0: none
// known): 0, or 0x80000003 for an area with no extent left after clipping
// (the record then keeps its clipped area). *scaled says whether
// oversampling scales down (rx <= 0.75 x resX); *filter is 1 when the
// device resolution needs the filter of kind 2.
std::int32_t SolveGeometry(_GEOM_CONTROL* geometry, bool oversample, std::int32_t feederPageLength,
                           const ResolutionSource& source, CLog& log, std::uint8_t* scaled,
                           std::uint8_t* filter);

}  // namespace orv::scandevice
