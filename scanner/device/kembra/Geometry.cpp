/*
 * Fits a scan request to the device by rewriting the geometry record in place. SolveGeometry cuts
 * the extents first, since the resolutions are computed from them, and refits the output size
 * last, from the resolution finally chosen. Required and Fitted leave a value alone when it is
 * already close, and convert through SaturatingResolution otherwise.
 */
#include "scanner/device/kembra/Geometry.h"

#include "scanner/device/KembraResults.h"
#include "scanner/device/log/Log.h"
#include "scanner/device/log/LogSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orv::scandevice {

namespace {

using kembra_result::kInvalidArgument;

// The resolution rx asks for, kept when it is within 1 of it.
std::int32_t Required(std::int32_t current, double required, std::int32_t minimum) {
  // NaN fails the comparison below, which would then keep the current value.
  if (std::isnan(required)) return minimum;
  return std::fabs(current - required) >= 1 ? SaturatingResolution(required, minimum) : current;
}

// The output size that fits the resolution, kept when within 1 of it.
std::int32_t Fitted(std::int32_t current, std::int32_t extent, std::int32_t resolution) {
  // Extents are in 1/300 inch: 2550 at 200 gives 1700, and a current size of 1699 to 1701 stays.
  const double fitted = std::ceil(static_cast<double>(extent) * resolution / 300.0);
  return std::fabs(fitted - current) > 1 ? SaturatingResolution(fitted, current) : current;
}

}  // namespace

std::int32_t SaturatingResolution(double value, std::int32_t minimum) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  // Casting NaN or an out-of-range double to an integer is undefined, so these tests come first.
  if (std::isnan(value)) return minimum;
  if (value <= kLow) return std::numeric_limits<std::int32_t>::min();
  if (value >= kHigh) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

std::int32_t SolveGeometry(_GEOM_CONTROL* g, bool oversample, std::int32_t feederPageLength,
                           const ResolutionSource& source, CLog& log, std::uint8_t* scaled,
                           std::uint8_t* filter) {
  *scaled = 0;
  *filter = 0;
  const auto clip = [](std::int32_t origin, std::int32_t& extent, std::int32_t limit) {
    // The sum is 64-bit because origin plus extent can overflow 32 bits. An origin past the limit
    // leaves a negative extent, rejected below.
    if (std::int64_t{origin} + extent > limit)
      extent = static_cast<std::int32_t>(std::int64_t{limit} - origin);
  };
  clip(g->originX, g->extentX, g->maxExtentX);
  clip(g->originY, g->extentY, g->maxExtentY);
  if (feederPageLength > 0) clip(g->originY, g->extentY, feederPageLength);
  if (g->extentX <= 0 || g->extentY <= 0) return kInvalidArgument;

  const double rx = g->width / (g->extentX / 300.0);
  const double ry = g->height / (g->extentY / 300.0);
  g->resX = Required(g->resX, rx, g->minResX);
  g->resY = Required(g->resY, ry, g->minResY);
  if (oversample) {
    g->resX = SaturatingResolution(rx * 1.4, g->minResX);
    g->resY = SaturatingResolution(ry * 1.4, g->minResY);
  }
  // std::clamp needs low <= high; with inverted limits the minimum wins.
  g->resX = std::clamp(g->resX, g->minResX, std::max(g->minResX, g->maxResX));
  g->resY = std::clamp(g->resY, g->minResY, std::max(g->minResY, g->maxResY));

  DISCRETE_RESOLUTION found{};
  if (GetResInfo(source, g->resX, g->resY, &found, log)) {
    g->resX = found.x;
    g->resY = found.y;
    if (found.filterKind == 2) *filter = 1;
  } else {
    // Not an error: the clamped resolution stays and the result is still 0.
    log.LogPrintf(kLogError | kLogText, "No resolution match for %d, %d", g->resX, g->resY);
  }
  // With rx 200, a resX of 300 scales (200 <= 225), but 240 does not (limit 180).
  if (oversample) *scaled = rx <= g->resX * 0.75 ? 1 : 0;
  g->width = Fitted(g->width, g->extentX, g->resX);
  g->height = Fitted(g->height, g->extentY, g->resY);
  return 0;
}

}  // namespace orv::scandevice
