/*
 * Turns the capabilities already gathered from a SANE device into the fixed-size records of the
 * driver-bundle ABI. The record builders start from a zeroed record and fill in what the device
 * has, so a missing source shows as zero fields, not as an error. Nothing here asks the device or
 * keeps state, so the functions can be called in any order. Resolutions are narrowed to 16 bits on
 * the way, and a device without separate Y resolutions reports its X values for both axes.
 */
#include "scanner/bundles/sane/SaneRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv_sane {

namespace {

constexpr std::size_t kMaxListEntries = 30;

// Saturates instead of wrapping: 70000 becomes 65535, where the cast alone would give 4464.
std::uint16_t Clamp16(std::uint32_t v) { return static_cast<std::uint16_t>(std::min(v, 0xFFFFu)); }

// The array is taken by reference so that sizeof gives its 8 bytes, not a pointer's size. Unused
// places stay 0: depths 8 and 16 give 8, 16, 0 and so on.
void Depths(const std::vector<std::uint8_t>& depths, std::uint8_t (&out)[8]) {
  std::memset(out, 0, sizeof out);
  for (std::size_t i = 0; i < depths.size() && i < sizeof out; ++i) out[i] = depths[i];
}

std::uint32_t ModeMask(const SourceCapabilities& source) {
  return (source.color ? std::uint32_t{T_COLOR} : 0u) |
         (source.grey ? std::uint32_t{T_GREYSCALE} : 0u);
}

}  // namespace

// The pointer leads into `device`, so it is valid only while that object lives and keeps its
// source.
const SourceCapabilities* SourceFor(const DeviceCapabilities& device, std::uint32_t method) {
  if (method == T_METHOD_FLATBED && device.flatbed) return &*device.flatbed;
  if (method == T_METHOD_ADF && device.feeder) return &*device.feeder;
  return nullptr;
}

OrvDeviceInfo DeviceInfoOf(const DeviceCapabilities& device) {
  OrvDeviceInfo info{};
  // The copy stops one byte short of the field, and the zeroed record supplies the NUL for a
  // longer model text.
  std::strncpy(info.model, device.model.c_str(), sizeof info.model - 1);
  // The flatbed describes the device when there is one; the feeder stands in only without it.
  const SourceCapabilities* source = device.flatbed  ? &*device.flatbed
                                     : device.feeder ? &*device.feeder
                                                     : nullptr;
  info.gammaEntries = kGammaEntries;
  info.gammaMaxValue = kGammaMaxValue;
  info.gammaBytesPerEntry = kGammaBytesPerEntry;
  info.greyFlags = T_GREY_NTSC;
  info.scannerType = device.scrollFed ? 1 : 0;
  if (device.preview) info.flags2 |= 1;
  // Without a source, the gamma format, scanner type and preview flag set above are still
  // reported.
  if (source == nullptr) return info;
  const std::uint32_t maxY = source->y.present ? source->y.max : source->x.max;
  const std::uint32_t minY = source->y.present ? source->y.min : source->x.min;
  info.maxResolutionX = Clamp16(source->x.max);
  info.maxResolutionY = Clamp16(maxY);
  // The larger axis counts here and the smaller one below: maxima of 600 and 1200 give 1200.
  info.opticalResolution = Clamp16(std::max(source->x.max, maxY));
  info.minResolution = Clamp16(std::min(source->x.min, minY));
  info.maxExtentX = source->maxExtentX;
  info.maxExtentY = source->maxExtentY;
  if (source->color) info.flags |= 1;
  if (source->grey) {
    // SANE's Gray mode is the device's own grey: a grey sensor up to the
    // highest resolution, which the device layer scans in on every source.
    info.flags |= 2;
    info.greyFlags |= T_GREY_SENSOR;
    // Reads the optical resolution set above, so it must stay after that assignment.
    info.greySensorMaxResolution = info.opticalResolution;
  }
  if (source->color) Depths(source->depths, info.colorDepths);
  if (source->grey) Depths(source->depths, info.greyDepths);
  return info;
}

IResolutionRecord ResolutionRecordOf(const DeviceCapabilities& device, std::uint32_t kind) {
  IResolutionRecord record{};
  const SourceCapabilities* source =
      kind == T_RES_FLATBED || kind == T_RES_ADF ? SourceFor(device, kind) : nullptr;
  if (source == nullptr || !source->x.present) return record;
  const std::uint32_t mask = ModeMask(*source);
  if (source->x.continuous) {
    IResolutionContinuous& c = record.continuous[0];
    c.xMin = Clamp16(source->x.min);
    c.xMax = Clamp16(source->x.max);
    const Resolutions& y = source->y.present ? source->y : source->x;
    c.yMin = Clamp16(y.min);
    c.yMax = Clamp16(y.max);
    c.xEqualsY = source->y.present ? 0 : 1;
    c.modeMask = mask;
    Depths(source->depths, c.depths);
    record.continuousCount = 1;
    return record;
  }
  for (std::uint32_t r : source->x.list) {
    // The list is ascending, so a longer one keeps its 30 lowest resolutions.
    if (record.discreteCount == kMaxListEntries) break;
    IResolutionDiscrete& d = record.discrete[record.discreteCount++];
    // A single resolution is a range of no width, the same on both axes: 300 gives 300 to 300.
    d.xStart = d.xEnd = d.yStart = d.yEnd = Clamp16(r);
    d.modeMask = mask;
    Depths(source->depths, d.depths);
  }
  return record;
}

OrvFeederInfo FeederInfoOf(const DeviceCapabilities& device) {
  OrvFeederInfo info{};
  if (!device.feeder) return info;
  const SourceCapabilities& f = *device.feeder;
  info.present = 1;
  info.feederType = 1;  // a fed page cannot be scanned again
  info.duplexFlags = device.duplexSource.empty() ? 0 : 1;
  const std::uint32_t maxY = f.y.present ? f.y.max : f.x.max;
  info.maxResolutionX = Clamp16(f.x.max);
  info.maxResolutionY = Clamp16(maxY);
  info.minResolution = Clamp16(f.x.min);
  info.maxExtentX = f.maxExtentX;
  info.maxExtentY = f.maxExtentY;
  // Only the first feeder source is measured, so its extents also serve for the duplex source.
  info.duplexMaxExtentX = device.duplexSource.empty() ? 0 : f.maxExtentX;
  info.duplexMaxExtentY = device.duplexSource.empty() ? 0 : f.maxExtentY;
  if (device.preview) info.flags2 |= 1;
  if (f.color) Depths(f.depths, info.colorDepths);
  if (f.grey) Depths(f.depths, info.greyDepths);
  return info;
}

OrvDuplexInfo DuplexInfoOf(const DeviceCapabilities& device) {
  OrvDuplexInfo info{};
  if (device.duplexSource.empty()) return info;
  info.present = 1;
  info.controlPresent = 1;
  info.duplexFlags = 1 | 2;  // switched by the stack's begin and end, state readable
  return info;
}

std::uint32_t PageLengthOf(const DeviceCapabilities& device) {
  if (!device.feeder) return 0;
  // Tenths of an inch are 2.54 mm each: 200 mm gives 78.74, rounded to 79.
  return static_cast<std::uint32_t>(std::lround(device.feeder->maxLengthMm / 2.54));
}

}  // namespace orv_sane
