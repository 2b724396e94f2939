#pragma once
// What the raster data source asks about the current page: its formats,
// scalings, clip and padding in pixels, band limits, white skipping and
// Dallow.  The CUPS page reader is the one implementation.  Formats are
// handed out without a reference.

#include <cstdint>

#include "driver/raster/formats/RasterTypes.h"

class IRasterFormat;

class IRasterDataSourceSetup {
 public:
  virtual ~IRasterDataSourceSetup() = default;

  // Reads the next page; false when there is none.
  virtual bool BeginPage() = 0;
  virtual void EndPage() = 0;
  virtual std::int32_t GetCurrentPageNo() const = 0;
  virtual IRasterFormat* GetOutputRasterFormat() const = 0;
  virtual IRasterFormat* GetInputRasterFormat() const = 0;
  virtual bool CanSkipWhiteSpace() const = 0;
  virtual bool ShouldPerformDallow() const = 0;
  virtual std::int32_t GetDallowThreshold() const = 0;
  virtual PMResolution GetRGBScaling() const = 0;
  virtual PMResolution GetKScaling() const = 0;
  virtual PMResolution GetResolution(const PMResolution& scale) const = 0;
  virtual PMRect GetClippingRectInPixels(const PMResolution& scale) const = 0;
  virtual PMRect GetPaddingSizesInPixels(const PMResolution& scale) const = 0;
  virtual std::uint32_t GetOutputBandHeightMax() const = 0;
  virtual std::uint32_t GetOutputBandHeightMultiply() const = 0;
  virtual std::uint32_t GetOutputBandWidthMultiply() const = 0;
};
