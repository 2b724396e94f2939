#pragma once
// The geometry of one output plane of a page (colour or black): subsampling
// against the input raster, pixel size, paddings, printable and padded
// widths, row bytes and the slicing step.  A plain value.

#include <cstdint>

#include "driver/raster/formats/RasterTypes.h"

class IRasterDataSourceSetup;

class ARasterInfo {
 public:
  ARasterInfo() = default;
  // The plane geometry of the set-up's current page at `scale` (the plane's
  // resolution over the input's, horizontal first) for pixels of
  // `pixelSizeInBits`.  VStep and VStepRowBytes stay 0.
  ARasterInfo(const IRasterDataSourceSetup& setup, const PMResolution& scale,
              std::uint8_t pixelSizeInBits);
  virtual ~ARasterInfo() = default;
  ARasterInfo(const ARasterInfo&) = default;
  ARasterInfo& operator=(const ARasterInfo&) = default;

  // The computation of the constructor on this object, from the set-up's
  // clipping rectangle and padding at `scale` and its band width multiple.
  // Paddings that do not fit into the padded row are cut to it (Width 0).
  void Compute(const IRasterDataSourceSetup& setup, const PMResolution& scale,
               std::uint32_t pixelSizeInBits);
  // The same from the values themselves.
  void Compute(const PMRect& clip, const PMRect& padding, std::uint32_t widthMultiply,
               std::uint32_t pixelSizeInBits, const PMResolution& scale);

#define ORV_RASTER_INFO_FIELD(Name)                   \
  std::uint32_t Get##Name() const { return f##Name; } \
  void Set##Name(std::uint32_t value) { f##Name = value; }
  ORV_RASTER_INFO_FIELD(VSubsamplingLevel)
  ORV_RASTER_INFO_FIELD(HSubsamplingLevel)
  ORV_RASTER_INFO_FIELD(VStep)
  ORV_RASTER_INFO_FIELD(VStepRowBytes)
  ORV_RASTER_INFO_FIELD(PixelSizeInBits)
  ORV_RASTER_INFO_FIELD(RowBytes)
  ORV_RASTER_INFO_FIELD(Width)
  ORV_RASTER_INFO_FIELD(FullWidth)
  ORV_RASTER_INFO_FIELD(LeftPadding)
  ORV_RASTER_INFO_FIELD(LeftBitsToPadd)
  ORV_RASTER_INFO_FIELD(RightPadding)
  ORV_RASTER_INFO_FIELD(RightBitsToPadd)
#undef ORV_RASTER_INFO_FIELD

 private:
  std::uint32_t fVSubsamplingLevel = 0;
  std::uint32_t fHSubsamplingLevel = 0;
  std::uint32_t fVStep = 0;
  std::uint32_t fVStepRowBytes = 0;
  std::uint32_t fPixelSizeInBits = 0;
  std::uint32_t fRowBytes = 0;
  std::uint32_t fWidth = 0;
  std::uint32_t fFullWidth = 0;
  std::uint32_t fLeftPadding = 0;
  std::uint32_t fLeftBitsToPadd = 0;
  std::uint32_t fRightPadding = 0;
  std::uint32_t fRightBitsToPadd = 0;
};

// ceil of a double as an unsigned 32-bit value: negative gives 0, values of
// 4294967295 and more (and NaN) saturate.
std::uint32_t SaturatingCeil(double value);
std::uint32_t SaturatingFloor(double value);
