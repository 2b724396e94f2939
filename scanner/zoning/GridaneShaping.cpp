// Region shaping shared by the cropper and the transparency finders: the
// skew-aligned rectangle of a region, thinning and fattening of an edge
// map, and the slide and negative orderings of the polygon list.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>

namespace orv::zoning::engine {

std::int32_t GridaneAnalysis::GridaneRectangularizeRegion(std::unique_ptr<RegionPolygon>* regions,
                                                          std::int32_t index) {
  if (index < 0 || m_width <= 0 || m_height <= 0 || !regions[index]) return m_error = 0;
  RegionPolygon& r = *regions[index];
  if (r.Nvertices == 5 || r.Nvertices < 1) return m_error = 0;
  std::int32_t xs[5], ys[5];
  if (!SkewAlignedCorners(r, xs, ys)) return m_error = 0;
  ScanLines lines;
  if (BuildScanLines(xs, ys, 5, m_height, lines) != 0) return m_error = -1;
  r.Xvertices.reset();
  r.Yvertices.reset();
  if (CopyOutline(r, lines.pyrange.get(), m_height, lines.xcoordinates.get(), lines.nxcoordinates,
                  xs, ys, 5) != 0) {
    return m_error = -1;
  }
  GridaneCalculateSizeInPixels(r.Pyrange.get(), m_width, m_height, r.Xcoordinates.get(),
                               r.Sizeinpixels);
  GridaneCalculateBBoxFromVertices(xs, ys, 5, r.Xmin, r.Xmax, r.Ymin, r.Ymax);
  return m_error = 0;
}

std::int32_t GridaneAnalysis::GridaneThinEdgeMap(std::uint8_t* map, std::int32_t width,
                                                 std::int32_t height, std::uint8_t value) {
  if (map == nullptr || width <= 0 || height <= 0) return m_error = 0;
  // One line of `count` pixels `step` apart: each run's ends turn white.
  auto thin = [&](std::uint8_t* line, std::int32_t count, std::int64_t step) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (line[i * step] != value) continue;
      std::int32_t end = i;
      while (end + 1 < count && line[(end + 1) * step] == value) ++end;
      line[i * step] = m_white;
      line[end * step] = m_white;
      i = end;
    }
  };
  for (std::int32_t y = 0; y < height; ++y) thin(map + std::int64_t(y) * width, width, 1);
  for (std::int32_t x = 0; x < width; ++x) thin(map + x, height, width);
  return m_error = 0;
}

std::int32_t GridaneAnalysis::GridaneFattenEdgeMap(std::uint8_t* map, std::int32_t width,
                                                   std::int32_t height, std::uint8_t value) {
  if (map == nullptr || width <= 0 || height <= 0) return m_error = 0;
  // Each run gains the pixel before and after it; the scan resumes two
  // pixels past the run, beyond the pixel just written.
  auto fatten = [&](std::uint8_t* line, std::int32_t count, std::int64_t step) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (line[i * step] != value) continue;
      std::int32_t end = i;
      while (end + 1 < count && line[(end + 1) * step] == value) ++end;
      if (i > 0) line[(i - 1) * step] = value;
      if (end + 1 < count) line[(end + 1) * step] = value;
      i = end + 1;
    }
  };
  for (std::int32_t x = 0; x < width; ++x) fatten(map + x, height, width);
  for (std::int32_t y = 0; y < height; ++y) fatten(map + std::int64_t(y) * width, width, 1);
  return m_error = 0;
}

std::int32_t GridaneAnalysis::OrganizeInLines(bool rows) {
  const std::int32_t n = m_number_of_polygon_regions;
  if (n <= 0 || !m_polygon_regions) return m_error = 0;
  std::unique_ptr<std::int32_t[]> order = GridaneAllocate<std::int32_t>(n);
  std::unique_ptr<std::int32_t[]> line = order ? GridaneAllocate<std::int32_t>(n) : nullptr;
  std::unique_ptr<std::unique_ptr<RegionPolygon>[]> sorted =
      line ? GridaneAllocate<std::unique_ptr<RegionPolygon>>(n) : nullptr;
  if (!sorted) return m_error = -1;
  // Along the lines (x for rows) and across them (y for rows).
  auto along = [&](std::int32_t i) {
    return rows ? m_polygon_regions[i]->Xmin : m_polygon_regions[i]->Ymin;
  };
  auto across = [&](std::int32_t i) {
    return rows ? m_polygon_regions[i]->Ymin : m_polygon_regions[i]->Xmin;
  };
  auto acrossEnd = [&](std::int32_t i) {
    return rows ? m_polygon_regions[i]->Ymax : m_polygon_regions[i]->Xmax;
  };
  for (std::int32_t i = 0; i < n; ++i) order[i] = -1;
  std::int32_t next = 0;
  while (next < n) {
    std::int32_t first = -1, nearest = -1;
    for (std::int32_t i = 0; i < n; ++i) {
      if (order[i] != -1) continue;
      if (first == -1 || along(i) < along(first)) first = i;
      if (nearest == -1 || across(i) < across(nearest)) nearest = i;
    }
    if (first == nearest) {
      order[first] = next++;
      continue;
    }
    // The nearest line's head and every unset region starting before its
    // far side, ordered along the line (first index on ties).
    std::int32_t members = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      if (order[i] == -1 && (i == nearest || across(i) < acrossEnd(nearest))) line[members++] = i;
    }
    std::stable_sort(line.get(), line.get() + members,
                     [&](std::int32_t a, std::int32_t b) { return along(a) < along(b); });
    for (std::int32_t k = 0; k < members; ++k) order[line[k]] = next++;
  }
  for (std::int32_t i = 0; i < n; ++i) sorted[order[i]] = std::move(m_polygon_regions[i]);
  m_polygon_regions = std::move(sorted);
  return m_error = 0;
}

std::int32_t GridaneAnalysis::GridaneOrganizeSlides() { return OrganizeInLines(true); }

std::int32_t GridaneAnalysis::GridaneOrganizeNegatives() { return OrganizeInLines(false); }

}  // namespace orv::zoning::engine
