/*
 * Turns a closed polygon into sorted x crossings for the rows of an image, by going over its edges
 * twice. The first pass counts crossings per row, running sums over these counts give the row
 * ends, and the second pass puts the x values into the slots so reserved. Both passes must cut
 * edges to the same rows, or the totals differ and the build fails. BuildScanLines keeps this
 * order and hands over its arrays only when every step has succeeded.
 */
#include "scanner/zoning/GridaneScanLines.h"

#include "scanner/zoning/GridaneAlloc.h"

#include <algorithm>
#include <utility>

namespace orv::zoning::engine {

// Leaving out an edge's last row lets two edges that meet at a vertex count its row once between
// them when the outline passes through, which keeps the crossings paired. Counts are added to what
// is there, so row_counts must arrive zeroed.
std::int32_t NumberOfScanLineSegments(std::int32_t* row_counts, std::int32_t rows,
                                      const std::int32_t* yvertices, std::int32_t nvertices) {
  std::int32_t total = 0;
  for (std::int32_t k = 1; k < nvertices; ++k) {
    const std::int32_t y0 = yvertices[k - 1];
    const std::int32_t y1 = yvertices[k];
    if (y0 == y1) continue;
    const std::int32_t from = std::max(std::min(y0, y1), 0);
    const std::int32_t to = std::min(std::max(y0, y1), rows);
    for (std::int32_t r = from; r < to; ++r) {
      ++row_counts[r];
      ++total;
    }
  }
  return total;
}

std::int32_t XValuesOfScanLineSegments(const std::int32_t* pyrange, std::int32_t rows,
                                       const std::int32_t* xvertices, const std::int32_t* yvertices,
                                       std::int32_t nvertices, std::int32_t* xcoordinates,
                                       std::int32_t expected) {
  std::int32_t placed = 0;
  for (std::int32_t k = 1; k < nvertices; ++k) {
    const double x0 = xvertices[k - 1];
    const double y0 = yvertices[k - 1];
    const double x1 = xvertices[k];
    const double y1 = yvertices[k];
    if (y0 == y1) continue;
    const std::int32_t from = std::max(std::int32_t(std::min(y0, y1)), 0);
    const std::int32_t to = std::min(std::int32_t(std::max(y0, y1)), rows);
    for (std::int32_t r = from; r < to; ++r) {
      const double slope = (x1 - x0) / (y1 - y0);
      // The edge is sampled at the middle of the row and the offset is truncated, except in row 0,
      // where a half is added first. For the edge (10, 0) to (20, 10), row 4 gives 10 + 4 = 14 and
      // row 0 gives 10 + 1 = 11.
      const std::int32_t x = r > 0 ? std::int32_t(x0) + std::int32_t((r + 0.5 - y0) * slope)
                                   : std::int32_t(x0) + std::int32_t((0.5 - y0) * slope + 0.5);
      for (std::int32_t i = RowStart(pyrange, r); i < pyrange[r]; ++i) {
        if (xcoordinates[i] < 0) {
          xcoordinates[i] = x;
          ++placed;
          break;
        }
      }
    }
  }
  return placed == expected ? placed : -1;
}

std::int32_t SortXValuesOfScanLineSegments(const std::int32_t* pyrange, std::int32_t rows,
                                           std::int32_t* xcoordinates) {
  for (std::int32_t r = 0; r < rows; ++r) {
    std::sort(xcoordinates + RowStart(pyrange, r), xcoordinates + pyrange[r]);
  }
  return 0;
}

std::int32_t BuildScanLines(const std::int32_t* xvertices, const std::int32_t* yvertices,
                            std::int32_t nvertices, std::int32_t rows, ScanLines& out) {
  if (rows <= 0) return -1;
  std::unique_ptr<std::int32_t[]> pyrange = GridaneAllocate<std::int32_t>(rows);
  if (!pyrange) return -1;
  const std::int32_t total = NumberOfScanLineSegments(pyrange.get(), rows, yvertices, nvertices);
  if (total < 2) return -1;
  // Counts of 2, 2, 0, 2 become the row ends 2, 4, 4, 6. Row 2 then starts and ends at 4 and is
  // empty.
  for (std::int32_t r = 1; r < rows; ++r) pyrange[r] += pyrange[r - 1];
  std::unique_ptr<std::int32_t[]> xs = GridaneAllocate<std::int32_t>(total);
  if (!xs) return -1;
  std::fill(xs.get(), xs.get() + total, -1);
  if (XValuesOfScanLineSegments(pyrange.get(), rows, xvertices, yvertices, nvertices, xs.get(),
                                total) < 0) {
    return -1;
  }
  SortXValuesOfScanLineSegments(pyrange.get(), rows, xs.get());
  out.pyrange = std::move(pyrange);
  out.xcoordinates = std::move(xs);
  out.nxcoordinates = total;
  return 0;
}

}  // namespace orv::zoning::engine
