#pragma once
// Records shared by the raster road, the renderers and the printer model:
// integer points and the printing bands that the raster data source hands
// to renderers.  PMRect and PMResolution come from the printing framework
// layer.

#include <cstdint>
#include <vector>

#include "platform/pmticket/PMTicket.h"

// Two 32-bit integers: horizontal, vertical.
struct AIntPoint {
  std::int32_t h = 0;
  std::int32_t v = 0;
};

// One printing band: a view into the planes that the data source owns.  The
// main plane is the colour plane when the output format has colour and the
// band carries colour; otherwise it is the black plane and every black field
// is 0.  Rows of a plane lie RowBytes apart.  isWhite is 0xFF when every row
// of the band is white in both planes (0 when white skipping is off).
struct RasterBand {
  std::uint32_t mainLines = 0;
  std::uint32_t mainWidth = 0;
  std::uint32_t mainRowBytes = 0;
  std::uint32_t mainBitsPerPixel = 0;
  unsigned char* mainData = nullptr;
  std::uint32_t mainDataSize = 0;
  std::uint32_t blackLines = 0;
  std::uint32_t blackWidth = 0;
  std::uint32_t blackRowBytes = 0;
  std::uint32_t blackBitsPerPixel = 0;
  unsigned char* blackData = nullptr;
  std::uint32_t blackDataSize = 0;
  unsigned char isWhite = 0;
  std::uint32_t mainLeftPadding = 0;
  std::uint32_t blackLeftPadding = 0;
  std::uint32_t mainRightPadding = 0;
  std::uint32_t blackRightPadding = 0;
};

// The printing bands cut from one input band.  The data source's own record
// and the storage it points into stay valid until its next GetBandRef,
// BeginPage or EndPage.
struct MultiRasterBand {
  std::vector<RasterBand> bands;
};
