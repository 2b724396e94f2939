// The solids stage (the first polygon regions, solid flags), the page
// skew from the non-solids and the rectangles of the solids; the
// whitespace areas inside a region and their content regions.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"
#include "scanner/zoning/GridaneSkewBins.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// Separates solid dark areas from the rest of the page and measures the page's tilt without them.
// GridaneFindSolids must run first: it builds the region list and sets the solid flags that
// GridaneSkewDetect relies on. The latter refills the region map, erases the solids, derives
// m_Skew from the centroids of what remains, and turns the solids into rectangles at that angle.
// The outline helpers below keep a region's vertices and scan lines in step; size and bounds are
// measured separately.
constexpr std::int32_t kMostSkewRegions = 500;
// Fewer regions than this leave the skew at 0. Twenty regions give 190 pairs to vote; the cap of
// 500 limits the work to 124750 pairs.
constexpr std::int32_t kFewestSkewRegions = 20;

}  // namespace

// Returns null both when the allocation limit refuses and when memory runs out, so callers test
// the pointer instead of catching an exception.
std::unique_ptr<RegionPolygon> GridaneAnalysis::NewPolygonRegion() {
  if (!orv::carbon::MayAllocate(std::int64_t(sizeof(RegionPolygon)))) return nullptr;
  return std::unique_ptr<RegionPolygon>(new (std::nothrow) RegionPolygon());
}

// Takes one region out of map and into region. A closed outline repeats its first corner, so even
// a rectangle has five vertices and fewer count as failure. The region is filled after the steps
// that can fail, and start_row is carried from call to call.
std::int32_t GridaneAnalysis::TraceNextRegion(std::uint8_t* map, std::int32_t width,
                                              std::int32_t height, std::int32_t& start_row,
                                              RegionPolygon& region) const {
  std::int32_t n = 0;
  GridaneCountVerticesInMap(start_row, map, width, height, n);
  if (n < 5) return -1;
  std::unique_ptr<std::int32_t[]> xs = GridaneAllocate<std::int32_t>(n);
  std::unique_ptr<std::int32_t[]> ys = xs ? GridaneAllocate<std::int32_t>(n) : nullptr;
  if (!ys) return -1;
  if (GridaneMakeVerticesFromMap(start_row, map, width, height, n, xs.get(), ys.get()) != 0) {
    return -1;
  }
  ScanLines lines;
  if (BuildScanLines(xs.get(), ys.get(), n, height, lines) != 0) return -1;
  region.Xvertices = std::move(xs);
  region.Yvertices = std::move(ys);
  region.Nvertices = n;
  region.Pyrange = std::move(lines.pyrange);
  region.Xcoordinates = std::move(lines.xcoordinates);
  region.Nxcoordinates = lines.nxcoordinates;
  GridaneCalculateSizeInPixels(region.Pyrange.get(), width, height, region.Xcoordinates.get(),
                               region.Sizeinpixels);
  GridaneCalculateBBoxFromVertices(region.Xvertices.get(), region.Yvertices.get(), n, region.Xmin,
                                   region.Xmax, region.Ymin, region.Ymax);
  // Erasing the traced region comes last and lets the next call find another one instead of the
  // same again.
  GridaneScrubRegionFromMap(map, width, height, region.Pyrange.get(), region.Xcoordinates.get());
  return 0;
}

// Moves the added regions behind the existing ones, whose indexes stay valid. If the new list
// can't be allocated, both lists are left untouched; on success the entries of added are null.
std::int32_t GridaneAnalysis::AppendPolygonRegions(std::unique_ptr<RegionPolygon>* added,
                                                   std::int32_t count) {
  if (count <= 0) return 0;
  const std::int32_t total = m_number_of_polygon_regions + count;
  std::unique_ptr<std::unique_ptr<RegionPolygon>[]> list =
      GridaneAllocate<std::unique_ptr<RegionPolygon>>(total);
  if (!list) return -1;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    list[i] = std::move(m_polygon_regions[i]);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    list[m_number_of_polygon_regions + i] = std::move(added[i]);
  }
  m_polygon_regions = std::move(list);
  m_number_of_polygon_regions = total;
  return 0;
}

// Edge strips are removed before the smear, which could otherwise join them to real content. The
// smear spans a twentieth of an inch, cut to whole pixels: 7 at a resolution of 150.
std::int32_t GridaneAnalysis::GridaneFindSolids() {
  if (m_bits_per_pixel != 8 && m_bits_per_pixel != 24) return 0;
  m_error = GridaneGenerateThresholdAndRegionMap();
  if (m_error == -1) return -1;
  if (!m_region_map) return 0;
  m_horizontal_smear = std::max(0, std::int32_t(m_xresolution * 0.05));
  m_vertical_smear = std::max(0, std::int32_t(m_yresolution * 0.05));
  m_error = GridaneRemoveNarrowRegionsAlongEdgeOfScratchpad(m_region_map.get(), m_width, m_height);
  if (m_error == -1) return -1;
  m_error = GridaneSmearMap(m_region_map.get(), m_width, m_height, m_horizontal_smear,
                            m_vertical_smear, m_black);
  if (m_error == -1) return -1;
  std::int32_t n = 0;
  m_error = GridaneCountMapRegions(m_region_map.get(), m_width, m_height, n);
  if (m_error == -1) return -1;
  m_polygon_regions.reset();
  m_number_of_polygon_regions = 0;
  if (GridaneBuildRegionsFromMap(m_region_map.get(), n) == -1) return -1;
  const std::int32_t res = m_resolution;
  if (res > 0) RemoveSmallPolygons(0.0009);
  // Turns pixel counts into square inches; without a resolution the areas below stay in pixels.
  const double area_unit = res > 0 ? double(res) * res : 1.0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    RegionPolygon& r = *m_polygon_regions[i];
    r.Solidflag = false;
    if (r.Sizeinpixels < 1) continue;
    // Black is counted in the threshold map, not in the smeared region map, so gaps filled by the
    // smear don't make a region look solid.
    std::int32_t black = 0;
    GridaneCalculateNBlackPixelsWithinScanLineSegments(
        m_threshold_map.get(), m_width, m_height, r.Pyrange.get(), r.Xcoordinates.get(), black);
    const double w = double(black) / r.Sizeinpixels;
    const double a = r.Sizeinpixels / area_unit;
    const double b = black / area_unit;
    // Above one square inch a black share of 0.7 is enough, or 0.6 with help from the black area:
    // w = 0.65 on 2 square inches gives 0.13 + 0.65 = 0.78 and passes. Smaller regions need a
    // higher share: at half a square inch w must be about 0.85, as 1 - 0.15 / 0.5 = 0.7.
    r.Solidflag = (w >= 0.7 && a > 1) || (w >= 0.6 && b / 10 + w >= 0.7 && a > 1) ||
                  (w >= 0.7 && a >= 1e-6 && 1 - (1 - w) / a >= 0.7);
  }
  // The count is fixed before the loop, so regions appended during it would not be cut in turn.
  const std::int32_t traced = m_number_of_polygon_regions;
  for (std::int32_t i = 0; i < traced; ++i) {
    if (!m_polygon_regions[i]->Solidflag) continue;
    m_error = CutAlongWhitespace(i);
    if (m_error == -1) return -1;
  }
  return 0;
}

// The region map is copied afresh because GridaneFindSolids smeared it. The order matters: the
// solids must be erased before the skew is measured, and the rectangles need the finished m_Skew.
std::int32_t GridaneAnalysis::GridaneSkewDetect() {
  if (!m_threshold_map) return 0;
  if (!m_region_map) {
    m_region_map = GridaneAllocate<std::uint8_t>(m_number_of_pixels);
    if (!m_region_map) return -1;
  }
  std::memcpy(m_region_map.get(), m_threshold_map.get(), std::size_t(m_number_of_pixels));
  m_error = GridaneScrubSolidsFromRegionMap();
  if (m_error == -1) return -1;
  m_error = GridaneFindSkewUsingNonsolidsOnly();
  if (m_error == -1) return -1;
  m_error = GridaneRectangularizeSolidRegions();
  if (m_error == -1) return -1;
  return 0;
}

std::int32_t GridaneAnalysis::GridaneScrubSolidsFromRegionMap() {
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    if (r.Solidflag && r.Pyrange && r.Xcoordinates) {
      GridaneScrubRegionFromMap(m_region_map.get(), m_width, m_height, r.Pyrange.get(),
                                r.Xcoordinates.get());
    }
  }
  return 0;
}

// Turns the highest bin into an angle. Equal peaks at most 4 bins apart are averaged: 184 and 186
// give 185, five bins from the middle or 1.25 degrees. Equal peaks further apart are no clear
// answer and give 0, as does a peak below 1.
double GridaneAnalysis::GridaneSkewFromSmoothedHistogram(const double* smoothed,
                                                         std::int32_t count) {
  double most = 0.0;
  std::int32_t first = -1, last = -1, holders = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (first < 0 || smoothed[i] > most) {
      most = smoothed[i];
      first = last = i;
      holders = 1;
    } else if (smoothed[i] == most) {
      last = i;
      ++holders;
    }
  }
  if (first < 0 || most < 1) return 0.0;
  const std::int32_t middle = count / 2;
  if (holders == 1) return (first - middle) * kRadiansPerSkewBin;
  if (last - first > 4) return 0.0;
  return ((first + last) * 0.5 - middle) * kRadiansPerSkewBin;
}

// m_Skew is cleared first, so an early return means no skew. Each pair of region centroids then
// votes for one angle, and the smoothed votes decide.
std::int32_t GridaneAnalysis::GridaneFindSkewUsingNonsolidsOnly() {
  m_Skew = 0.0;
  if (m_width < 1 || m_height < 1 || !m_region_map) return 0;
  // Smearing and tracing destroy their map, so they work on a copy and m_region_map stays as it
  // is.
  std::unique_ptr<std::uint8_t[]> copy = GridaneAllocate<std::uint8_t>(m_number_of_pixels);
  if (!copy) return -1;
  std::memcpy(copy.get(), m_region_map.get(), std::size_t(m_number_of_pixels));
  const std::int32_t smear = std::max(0, GridaneRoundedValue(m_resolution / 35.0));
  if (smear > 0) {
    m_error = GridaneSmearMap(copy.get(), m_width, m_height, smear, smear, m_black);
    if (m_error == -1) return -1;
  }
  std::int32_t n = 0;
  m_error = GridaneCountMapRegions(copy.get(), m_width, m_height, n);
  if (m_error == -1) return -1;
  n = std::min(n, kMostSkewRegions);
  if (n < kFewestSkewRegions) return 0;
  std::unique_ptr<double[]> cx = GridaneAllocate<double>(n);
  std::unique_ptr<double[]> cy = cx ? GridaneAllocate<double>(n) : nullptr;
  if (!cy) return -1;
  std::int32_t row = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    RegionPolygon region;
    m_error = TraceNextRegion(copy.get(), m_width, m_height, row, region);
    if (m_error == -1) return -1;
    GridaneFindCentroidOfRegion(region.Pyrange.get(), m_height, region.Xcoordinates.get(),
                                region.Ymin, region.Ymax, cx[i], cy[i]);
  }
  std::unique_ptr<double[]> histogram = GridaneAllocate<double>(kSkewBins);
  std::unique_ptr<double[]> smoothed = histogram ? GridaneAllocate<double>(kSkewBins) : nullptr;
  if (!smoothed) return -1;
  const std::int32_t middle = kSkewBins / 2;
  for (std::int32_t a = 0; a < n; ++a) {
    for (std::int32_t b = a + 1; b < n; ++b) {
      const double dx = cx[b] - cx[a], dy = cy[b] - cy[a];
      if (std::fabs(dx) < 1e-6 || std::fabs(dy) < 1e-6) {
        histogram[middle] += 1;
        continue;
      }
      // Pairs stacked more vertically than side by side measure the
      // columns' tilt; the sign is turned so that both kinds agree.
      const double angle =
          std::fabs(dx) >= std::fabs(dy) ? std::atan(dy / dx) : -std::atan(dx / dy);
      // With dx = 400 and dy = 14 the angle is about 0.035 radian, 8 bins, so bin 188 or 2
      // degrees. A stacked pair with dx = -14 and dy = 400 votes for the same bin.
      const std::int32_t bin = GridaneRoundedValue(angle * kSkewBinsPerRadian) + middle;
      if (bin >= 0 && bin < kSkewBins) histogram[bin] += 1;
    }
  }
  GridanePerformHistogramSmoothing(smoothed.get(), histogram.get(), kSkewBins, 2);
  m_Skew = GridaneSkewFromSmoothedHistogram(smoothed.get(), kSkewBins);
  // Two bins, 0.5 degree, become no skew; an averaged peak at 2.5 bins, 0.625 degree, is kept.
  if (std::fabs(m_Skew) < kSmallestPageSkew) m_Skew = 0.0;
  return 0;
}

// Clamps the closing corner like the others, so the outline stays closed. A clamped corner can
// pull a side off the skew angle.
void GridaneAnalysis::SkewAlignedRectangle(const RegionPolygon& region, std::int32_t* xs,
                                           std::int32_t* ys) const {
  SkewAlignedCorners(region, xs, ys);
  for (std::int32_t c = 0; c < 5; ++c) {
    xs[c] = std::clamp(xs[c], 0, m_width);
    ys[c] = std::clamp(ys[c], 0, m_height);
  }
}

// Projects the vertices on axes tilted by the skew, takes the extremes and turns them back;
// dividing by d undoes the scaling. With t = 0.1 the point (100, 50) gives p = 105 and q = 40, and
// (105 - 4) / 1.01 = 100 returns x. The corners are not clamped; the result tells whether they lie
// in the image.
bool GridaneAnalysis::SkewAlignedCorners(const RegionPolygon& region, std::int32_t* xs,
                                         std::int32_t* ys) const {
  const double t = std::tan(m_Skew), d = 1 + t * t;
  double pmin = 0, pmax = 0, qmin = 0, qmax = 0;
  for (std::int32_t k = 0; k < region.Nvertices; ++k) {
    const double p = region.Xvertices[k] + region.Yvertices[k] * t;
    const double q = region.Yvertices[k] - region.Xvertices[k] * t;
    if (k == 0 || p < pmin) pmin = p;
    if (k == 0 || p > pmax) pmax = p;
    if (k == 0 || q < qmin) qmin = q;
    if (k == 0 || q > qmax) qmax = q;
  }
  const double corners[4][2] = {{pmin, qmax}, {pmax, qmax}, {pmax, qmin}, {pmin, qmin}};
  bool inside = true;
  for (std::int32_t c = 0; c < 4; ++c) {
    const double p = corners[c][0], q = corners[c][1];
    xs[c] = GridaneRoundedValue((p - t * q) / d);
    ys[c] = GridaneRoundedValue((t * p + q) / d);
    inside = inside && xs[c] >= 0 && xs[c] <= m_width && ys[c] >= 0 && ys[c] <= m_height;
  }
  xs[4] = xs[0];
  ys[4] = ys[0];
  return inside;
}

// A solid keeps its traced outline if its rectangle would run into another region. Regions handled
// earlier are tested with their new rectangles, so the list order can affect the result.
std::int32_t GridaneAnalysis::GridaneRectangularizeSolidRegions() {
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    RegionPolygon& r = *m_polygon_regions[i];
    if (!r.Solidflag || r.Nvertices < 1) continue;
    std::int32_t xs[5], ys[5];
    SkewAlignedRectangle(r, xs, ys);
    ScanLines lines;
    if (BuildScanLines(xs, ys, 5, m_height, lines) != 0) return -1;
    std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    GridaneCalculateBBoxFromVertices(xs, ys, 5, xmin, xmax, ymin, ymax);
    bool collides = false;
    for (std::int32_t m = 0; m < m_number_of_polygon_regions && !collides; ++m) {
      const RegionPolygon& other = *m_polygon_regions[m];
      if (m == i || !other.Pyrange) continue;
      if (!GridaneCanRegionsOverlap(xmin, xmax, ymin, ymax, other.Xmin, other.Xmax, other.Ymin,
                                    other.Ymax)) {
        continue;
      }
      std::int32_t common = 0;
      m_error = GridaneDoScanLineSegmentedRegionsOverlap(
          lines.pyrange.get(), lines.xcoordinates.get(), xmin, xmax, ymin, ymax,
          other.Pyrange.get(), other.Xcoordinates.get(), other.Xmin, other.Xmax, other.Ymin,
          other.Ymax, collides, common);
      if (m_error == -1) return -1;
    }
    if (collides) continue;
    m_error = GridaneCopyVerticesAndScanLinesToPolygonRegion(
        lines.pyrange.get(), m_height, lines.xcoordinates.get(), lines.nxcoordinates, xs, ys, 5, i);
    if (m_error == -1) return -1;
    // Copying replaces just the outline, so size and bounds must be measured anew.
    MeasureOutline(r);
  }
  return 0;
}

// An index outside the list changes nothing and still returns 0.
std::int32_t GridaneAnalysis::GridaneCopyVerticesAndScanLinesToPolygonRegion(
    const std::int32_t* pyrange, std::int32_t rows, const std::int32_t* xcoordinates,
    std::int32_t nxcoordinates, const std::int32_t* xvertices, const std::int32_t* yvertices,
    std::int32_t nvertices, std::int32_t index) {
  if (index < 0 || index >= m_number_of_polygon_regions) return 0;
  return CopyOutline(*m_polygon_regions[index], pyrange, rows, xcoordinates, nxcoordinates,
                     xvertices, yvertices, nvertices);
}

void GridaneAnalysis::MeasureOutline(RegionPolygon& r) const {
  GridaneCalculateSizeInPixels(r.Pyrange.get(), m_width, m_height, r.Xcoordinates.get(),
                               r.Sizeinpixels);
  GridaneCalculateBBoxFromVertices(r.Xvertices.get(), r.Yvertices.get(), r.Nvertices, r.Xmin,
                                   r.Xmax, r.Ymin, r.Ymax);
}

// All four arrays are allocated and filled before r is touched, so a failed allocation leaves its
// old outline whole. Empty input also leaves r unchanged but returns 0. Size and bounds are left
// to the caller.
std::int32_t GridaneAnalysis::CopyOutline(RegionPolygon& r, const std::int32_t* pyrange,
                                          std::int32_t rows, const std::int32_t* xcoordinates,
                                          std::int32_t nxcoordinates, const std::int32_t* xvertices,
                                          const std::int32_t* yvertices, std::int32_t nvertices) {
  if (rows <= 0 || nxcoordinates <= 0 || nvertices <= 0) return 0;
  std::unique_ptr<std::int32_t[]> xv = GridaneAllocate<std::int32_t>(nvertices);
  std::unique_ptr<std::int32_t[]> yv = xv ? GridaneAllocate<std::int32_t>(nvertices) : nullptr;
  std::unique_ptr<std::int32_t[]> py = yv ? GridaneAllocate<std::int32_t>(rows) : nullptr;
  std::unique_ptr<std::int32_t[]> xc = py ? GridaneAllocate<std::int32_t>(nxcoordinates) : nullptr;
  if (!xc) return -1;
  std::copy(xvertices, xvertices + nvertices, xv.get());
  std::copy(yvertices, yvertices + nvertices, yv.get());
  std::copy(pyrange, pyrange + rows, py.get());
  std::copy(xcoordinates, xcoordinates + nxcoordinates, xc.get());
  r.Xvertices = std::move(xv);
  r.Yvertices = std::move(yv);
  r.Nvertices = nvertices;
  r.Pyrange = std::move(py);
  r.Xcoordinates = std::move(xc);
  r.Nxcoordinates = nxcoordinates;
  return 0;
}

}  // namespace orv::zoning::engine
