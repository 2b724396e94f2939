// Rounding, box and pixel overlap of regions, and their centroids.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cstring>

namespace orv::zoning::engine {

// Measures how regions relate in the plane: a quick box test, an exact count of shared pixels, and
// a centroid. The methods do not call one another or keep state between calls. The pixel count and
// the centroid read a region as rows of crossings, where row y owns the entries from RowStart up
// to pyrange[y], taken in pairs as half-open runs [from, to). Rounding sends halves away from
// zero, so 2.5 gives 3 and -2.5 gives -3.
std::int32_t GridaneAnalysis::GridaneRoundedValue(double x) {
  return x > 0 ? std::int32_t(x + 0.5) : std::int32_t(x - 0.5);
}

// Edges are half-open, so boxes that merely touch do not overlap: xmax1 = 10 with xmin2 = 10
// fails.
bool GridaneAnalysis::GridaneCanRegionsOverlap(std::int32_t xmin1, std::int32_t xmax1,
                                               std::int32_t ymin1, std::int32_t ymax1,
                                               std::int32_t xmin2, std::int32_t xmax2,
                                               std::int32_t ymin2, std::int32_t ymax2) {
  return xmin2 < xmax1 && xmin1 < xmax2 && ymin2 < ymax1 && ymin1 < ymax2;
}

std::int32_t GridaneAnalysis::GridaneDoScanLineSegmentedRegionsOverlap(
    const std::int32_t* pyrange1, const std::int32_t* xcoordinates1, std::int32_t,
    std::int32_t xmax1, std::int32_t ymin1, std::int32_t ymax1, const std::int32_t* pyrange2,
    const std::int32_t* xcoordinates2, std::int32_t, std::int32_t xmax2, std::int32_t ymin2,
    std::int32_t ymax2, bool& overlap, std::int32_t& count) {
  overlap = false;
  count = 0;
  const std::int32_t w = std::min(xmax1, xmax2);
  if (w <= 0) return 0;
  std::unique_ptr<std::int32_t[]> columns = GridaneAllocate<std::int32_t>(w);
  if (!columns) return -1;
  // A row's extent: first to last crossing; no crossing is [0, 0).
  auto extent = [](const std::int32_t* pyrange, const std::int32_t* xs, std::int32_t y,
                   std::int32_t& from, std::int32_t& to) {
    const std::int32_t a = RowStart(pyrange, y), b = pyrange[y];
    from = a < b ? xs[a] : 0;
    to = a < b ? xs[b - 1] : 0;
  };
  for (std::int32_t y = std::max(ymin1, ymin2); y < std::min(ymax1, ymax2); ++y) {
    std::int32_t s1 = 0, e1 = 0, s2 = 0, e2 = 0;
    extent(pyrange1, xcoordinates1, y, s1, e1);
    extent(pyrange2, xcoordinates2, y, s2, e2);
    if (!(s2 < e1 && s1 < e2)) continue;
    const std::int32_t k = std::max({s1, s2, 0});
    const std::int32_t u = std::min({e1, e2, w});
    std::memset(columns.get(), 0, sizeof(std::int32_t) * std::size_t(w));
    for (const auto& [pyrange, xs] :
         {std::pair{pyrange1, xcoordinates1}, std::pair{pyrange2, xcoordinates2}}) {
      for (std::int32_t i = RowStart(pyrange, y); i + 1 < pyrange[y]; i += 2) {
        for (std::int32_t x = std::max(xs[i], k); x < std::min(xs[i + 1], u); ++x) ++columns[x];
      }
    }
    for (std::int32_t x = k; x < u; ++x) {
      // Two means one hit from either region, which holds as long as the runs of one region do not
      // overlap within a row.
      if (columns[x] == 2) ++count;
    }
  }
  overlap = count > 0;
  return 0;
}

std::int32_t GridaneAnalysis::GridaneFindCentroidOfRegion(const std::int32_t* pyrange,
                                                          std::int32_t rows,
                                                          const std::int32_t* xcoordinates,
                                                          std::int32_t ymin, std::int32_t ymax,
                                                          double& cx, double& cy) {
  double n = 0, sx = 0, sy = 0;
  for (std::int32_t y = std::max(ymin, 0); y < std::min(rows, ymax); ++y) {
    for (std::int32_t i = RowStart(pyrange, y); i + 1 < pyrange[y]; i += 2) {
      const double a = xcoordinates[i], b = xcoordinates[i + 1];
      n += b - a;
      // Sum of the x values in the run: [2, 5) gives (2 + 5 - 1) * 3 / 2 = 9, which is 2 + 3 + 4.
      sx += (a + b - 1) * (b - a) / 2;
      sy += y * (b - a);
    }
  }
  // The half moves from pixel index to pixel centre, so [2, 5) averages 3 and reports 3.5. A
  // region without pixels reports (0, 0) and still returns 0.
  cx = n > 0 ? sx / n + 0.5 : 0.0;
  cy = n > 0 ? sy / n + 0.5 : 0.0;
  return 0;
}

}  // namespace orv::zoning::engine
