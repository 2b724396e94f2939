/*
 * Derives a result region's type, pixel histograms and border edge share from the probabilities,
 * outline and scan-line runs it already holds. The histogram and border code walk the same layout:
 * a running end per line into a flat array of start and end pairs, with the end exclusive. The
 * histograms need only the row runs, while the border measure also builds column runs from the
 * outline, so the outline and the runs must describe the same shape.
 */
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
  // Listed in enum order after JUNK, so index k stands for type k + 1. The strict comparison
  // settles ties: text 0.4 and photo 0.4 give TEXT.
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
  // Cleared ahead of the checks, so a record they turn away ends with 0 bins even if it still
  // holds arrays from an earlier call.
  Nbins = 0;
  const bool colour = bits_per_pixel == 24;
  if (width <= 0 || height <= 0 || gray == nullptr) return 0;
  if (bits_per_pixel != 8 && !colour) return 0;
  if (colour && (red == nullptr || green == nullptr || blue == nullptr)) return 0;
  // A closed outline repeats its first vertex, so even a rectangle has 5; 4 or fewer is not
  // accepted.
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
      // Runs are clipped to the image before any pixel is read: with width 4, a run from -2 to 5
      // counts columns 0 to 3.
      const std::int32_t end = std::min(Xcoordinates[i + 1], width);
      for (std::int32_t x = std::max(Xcoordinates[i], 0); x < end; ++x) {
        // Widened before the multiplication, so the offset does not overflow 32 bits on a large
        // page.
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
  // Counted after clipping, so the size matches the sum of the gray histogram.
  if (total != Sizeinpixels) Sizeinpixels = std::int32_t(total);
  return 0;
}

namespace {

// Counts the tested ends of the runs of one pass and the hits among them.
// `at(line, k)` reads the edge map at position k along the line.
template <class At>
void BorderEndsOfRuns(const std::int32_t* pyrange, const std::int32_t* xcoordinates,
                      std::int32_t lines, std::int32_t length, At at, std::int64_t& tested,
                      std::int64_t& hits) {
  // Looks only along the line, at k and its two neighbours, skipping positions outside it.
  auto hit = [&](std::int32_t line, std::int32_t k) {
    for (std::int32_t d = -1; d <= 1; ++d) {
      if (k + d >= 0 && k + d < length && at(line, k + d)) return true;
    }
    return false;
  };
  for (std::int32_t line = 0; line < lines; ++line) {
    for (std::int32_t k = RowStart(pyrange, line); k + 1 < pyrange[line]; k += 2) {
      const std::int32_t a = xcoordinates[k], b = xcoordinates[k + 1];
      if (a >= 1) {
        ++tested;
        hits += hit(line, a) ? 1 : 0;
      }
      // The end is exclusive, so the last pixel is b - 1. Ends on the image border are not tested:
      // with length 100, a run from 10 to 60 tests 10 and 59, and a run from 0 to 100 tests
      // nothing.
      const std::int32_t e = std::min(length, b - 1);
      if (e < length - 1) {
        ++tested;
        hits += hit(line, e) ? 1 : 0;
      }
    }
  }
}

}  // namespace

std::int32_t RegionFull::getPercentBorderEdges(double& fraction, const std::uint8_t* edge_map,
                                               std::uint8_t edge_value, std::int32_t width,
                                               std::int32_t height, std::int32_t map_width,
                                               std::int32_t map_height) const {
  fraction = 0.0;
  if (width != map_width || height != map_height || width <= 0 || height <= 0 || !Pyrange ||
      Nvertices < 1) {
    return 0;
  }
  std::int64_t tested = 0, hits = 0;
  BorderEndsOfRuns(
      Pyrange.get(), Xcoordinates.get(), height, width,
      [&](std::int32_t y, std::int32_t x) {
        return edge_map[std::int64_t(y) * width + x] == edge_value;
      },
      tested, hits);
  ScanLines columns;
  // Swapping the two vertex arrays turns the outline on its side, so each line is an image column
  // and the runs hold y values. Both passes add to the same counters: 150 hits of 200 tested ends
  // give 0.75.
  if (BuildScanLines(Yvertices.get(), Xvertices.get(), Nvertices, width, columns) != 0) return -1;
  BorderEndsOfRuns(
      columns.pyrange.get(), columns.xcoordinates.get(), width, height,
      [&](std::int32_t x, std::int32_t y) {
        return edge_map[std::int64_t(y) * width + x] == edge_value;
      },
      tested, hits);
  if (tested > 0) fraction = double(hits) / double(tested);
  return 0;
}

}  // namespace orv::zoning::engine
