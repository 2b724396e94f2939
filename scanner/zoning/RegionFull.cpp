#include "scanner/zoning/RegionFull.h"

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>

namespace orv::zoning::engine {

void RegionFull::setRegiontype() {
  double best = 0.0;
  if (Junkprobability > 0.0) {
    Regiontype = JUNK;
    best = Junkprobability;
  }
  const double later[] = {Textprobability, Photoprobability, Drawingprobability, Tableprobability};
  for (std::int32_t k = 0; k < 4; ++k) {
    if (later[k] > best) {
      Regiontype = k + 1;
      best = later[k];
    }
  }
}

std::int32_t RegionFull::GenerateHistograms(const std::uint8_t* gray, const std::uint8_t* red,
                                            const std::uint8_t* green, const std::uint8_t* blue,
                                            std::int32_t width, std::int32_t height,
                                            std::int32_t bits_per_pixel) {
  Nbins = 0;
  const bool colour = bits_per_pixel == 24;
  if (width <= 0 || height <= 0 || gray == nullptr) return 0;
  if (bits_per_pixel != 8 && !colour) return 0;
  if (colour && (red == nullptr || green == nullptr || blue == nullptr)) return 0;
  if (!Xvertices || !Yvertices || Nvertices <= 4 || !Pyrange || !Xcoordinates) return 0;
  Grayhistogram.reset();
  Redhistogram.reset();
  Greenhistogram.reset();
  Bluehistogram.reset();
  Nbins = 256;
  Grayhistogram = GridaneAllocate<std::int32_t>(256);
  if (!Grayhistogram) return -1;
  if (colour) {
    Redhistogram = GridaneAllocate<std::int32_t>(256);
    if (!Redhistogram) return -1;
    Greenhistogram = GridaneAllocate<std::int32_t>(256);
    if (!Greenhistogram) return -1;
    Bluehistogram = GridaneAllocate<std::int32_t>(256);
    if (!Bluehistogram) return -1;
  }
  std::int64_t total = 0;
  for (std::int32_t r = 0; r < height; ++r) {
    for (std::int32_t i = RowStart(Pyrange.get(), r); i + 1 < Pyrange[r]; i += 2) {
      const std::int32_t end = std::min(Xcoordinates[i + 1], width);
      for (std::int32_t x = std::max(Xcoordinates[i], 0); x < end; ++x) {
        const std::int64_t at = std::int64_t(r) * width + x;
        ++Grayhistogram[gray[at]];
        ++total;
        if (colour) {
          ++Redhistogram[red[at]];
          ++Greenhistogram[green[at]];
          ++Bluehistogram[blue[at]];
        }
      }
    }
  }
  if (total != Sizeinpixels) Sizeinpixels = std::int32_t(total);
  return 0;
}

}  // namespace orv::zoning::engine
