// Region shaping shared by the cropper and the transparency finders: the
// skew-aligned rectangle of a region, thinning and fattening of an edge
// map, the slide and negative orderings of the polygon list, and the grey
// measures of a region.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

// Replaces the outline of one region in the given list by its skew-aligned rectangle. A missing
// region, one with no vertices, one that already has five, or one without usable corners is left
// alone and counts as success. The upper bound of index is not tested, so the caller must keep it
// within the list.
std::int32_t GridaneAnalysis::GridaneRectangularizeRegion(std::unique_ptr<RegionPolygon>* regions,
                                                          std::int32_t index) {
  if (index < 0 || m_width <= 0 || m_height <= 0 || !regions[index]) return m_error = 0;
  RegionPolygon& r = *regions[index];
  if (r.Nvertices == 5 || r.Nvertices < 1) return m_error = 0;
  std::int32_t xs[5], ys[5];
  if (!SkewAlignedCorners(r, xs, ys)) return m_error = 0;
  ScanLines lines;
  // The new scan lines are built before the old vertices are released, so a failure here leaves
  // the region with its outline.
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

namespace {

// Each run of `value` on one line of `count` pixels `step` apart: `run`
// gets its first and last index and answers where the scan goes on.
template <typename Run>
void ForEachRun(std::uint8_t* line, std::int32_t count, std::int64_t step, std::uint8_t value,
                Run run) {
  // The loop adds one to what run answers: an answer of last resumes at last + 1, an answer of
  // last + 1 skips one more pixel. With a step of 1 the line is an image row, with a step of the
  // width it is a column.
  for (std::int32_t i = 0; i < count; ++i) {
    if (line[i * step] != value) continue;
    std::int32_t end = i;
    while (end + 1 < count && line[(end + 1) * step] == value) ++end;
    i = run(i, end);
  }
}

}  // namespace

// Rows are trimmed first, and columns then work on the trimmed map. A solid block of 5 by 5
// shrinks to 3 by 3, and a run of one or two pixels vanishes, so a line one or two pixels thick is
// wiped out.
std::int32_t GridaneAnalysis::GridaneThinEdgeMap(std::uint8_t* map, std::int32_t width,
                                                 std::int32_t height, std::uint8_t value) {
  if (map == nullptr || width <= 0 || height <= 0) return m_error = 0;
  // Each run's ends turn white; the scan goes on after the run.
  auto thin = [&](std::uint8_t* line, std::int32_t count, std::int64_t step) {
    ForEachRun(line, count, step, value, [&](std::int32_t first, std::int32_t last) {
      line[first * step] = m_white;
      line[last * step] = m_white;
      return last;
    });
  };
  for (std::int32_t y = 0; y < height; ++y) thin(map + std::int64_t(y) * width, width, 1);
  for (std::int32_t x = 0; x < width; ++x) thin(map + x, height, width);
  return m_error = 0;
}

// Columns grow first and rows then widen the result, so a single pixel away from the border
// becomes a block of 3 by 3. Were the scan to resume on the pixel just written, that pixel would
// start a new run and the value would spread to the end of the line.
std::int32_t GridaneAnalysis::GridaneFattenEdgeMap(std::uint8_t* map, std::int32_t width,
                                                   std::int32_t height, std::uint8_t value) {
  if (map == nullptr || width <= 0 || height <= 0) return m_error = 0;
  // Each run gains the pixel before and after it; the scan resumes two
  // pixels past the run, beyond the pixel just written.
  auto fatten = [&](std::uint8_t* line, std::int32_t count, std::int64_t step) {
    ForEachRun(line, count, step, value, [&](std::int32_t first, std::int32_t last) {
      if (first > 0) line[(first - 1) * step] = value;
      if (last + 1 < count) line[(last + 1) * step] = value;
      return last + 1;
    });
  };
  for (std::int32_t x = 0; x < width; ++x) fatten(map + x, height, width);
  for (std::int32_t y = 0; y < height; ++y) fatten(map + std::int64_t(y) * width, width, 1);
  return m_error = 0;
}

// Paints the region into a map of the full image, smears it there and traces the result as the new
// outline. The painting has to come before ClearOutline, because it reads the old scan lines. Any
// failure after that point returns -1 with the old outline already given up.
std::int32_t GridaneAnalysis::GridaneConvexSmearPolygonRegion(
    std::unique_ptr<RegionPolygon>* regions, std::int32_t index) {
  if (index < 0 || m_width <= 0 || m_height <= 0 || !regions[index]) return m_error = 0;
  RegionPolygon& r = *regions[index];
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  std::unique_ptr<std::uint8_t[]> pad = GridaneAllocate<std::uint8_t>(pixels);
  if (!pad) return m_error = -1;
  std::fill(pad.get(), pad.get() + pixels, m_white);
  if (r.Pyrange && r.Xcoordinates) {
    GridaneWriteToScratchpadFromScanLineSegments(pad.get(), r.Pyrange.get(), r.Xcoordinates.get(),
                                                 m_width, m_height, 0, 0, m_black);
  }
  GridaneConvexSmearScratchpad(pad.get(), m_width, m_height, m_black, 0, m_width, 0, m_height);
  // The smeared shape traced again from the region's old top row.
  ClearOutline(r);
  std::int32_t start = std::clamp(r.Ymin, 0, m_height - 1), count = 0;
  // The tracing runs twice from the same start over the same map, first to learn how large the
  // vertex arrays must be and then to fill them. A closed outline needs at least five vertices, so
  // a count of four or fewer is a failure.
  m_error = GridaneCountVerticesInMap(start, pad.get(), m_width, m_height, count);
  if (m_error < 0 || count <= 4) return m_error = -1;
  std::unique_ptr<std::int32_t[]> xs = GridaneAllocate<std::int32_t>(count);
  std::unique_ptr<std::int32_t[]> ys = xs ? GridaneAllocate<std::int32_t>(count) : nullptr;
  if (!ys) return m_error = -1;
  m_error =
      GridaneMakeVerticesFromMap(start, pad.get(), m_width, m_height, count, xs.get(), ys.get());
  if (m_error < 0) return m_error = -1;
  ScanLines lines;
  if (BuildScanLines(xs.get(), ys.get(), count, m_height, lines) != 0) return m_error = -1;
  if (CopyOutline(r, lines.pyrange.get(), m_height, lines.xcoordinates.get(), lines.nxcoordinates,
                  xs.get(), ys.get(), count) != 0) {
    return m_error = -1;
  }
  GridaneCalculateBBoxFromVertices(xs.get(), ys.get(), count, r.Xmin, r.Xmax, r.Ymin, r.Ymax);
  return m_error = 0;
}

// Sorts the regions into reading order by giving each its new position in order[] and moving them
// in one go at the end. For rows, take A at x 0, y 100 to 200, B at x 300, y 90 to 190, and C at x
// 0, y 400. A is leftmost and B topmost, so those starting above 190 form a line, giving A, B; C
// follows alone.
std::int32_t GridaneAnalysis::OrganizeInLines(bool rows) {
  const std::int32_t n = m_number_of_polygon_regions;
  if (n <= 0 || !m_polygon_regions) return m_error = 0;
  std::unique_ptr<std::int32_t[]> order = GridaneAllocate<std::int32_t>(n);
  std::unique_ptr<std::int32_t[]> line = order ? GridaneAllocate<std::int32_t>(n) : nullptr;
  std::unique_ptr<std::unique_ptr<RegionPolygon>[]> sorted =
      line ? GridaneAllocate<std::unique_ptr<RegionPolygon>>(n) : nullptr;
  // All three arrays exist before anything moves, so a failed allocation leaves the list in its
  // old order.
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
    // A region that leads in both directions is placed by itself, and the rest are looked at
    // afresh in the next round.
    if (first == nearest) {
      order[first] = next++;
      continue;
    }
    // The nearest line's head and every unset region starting before its
    // far side, ordered along the line (first index on ties).
    std::int32_t members = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      // The nearest region is named explicitly because one without extent would fail the
      // comparison with its own end. Its presence means that each round places at least one
      // region, so the outer loop ends.
      if (order[i] == -1 && (i == nearest || across(i) < acrossEnd(nearest))) line[members++] = i;
    }
    std::stable_sort(line.get(), line.get() + members,
                     [&](std::int32_t a, std::int32_t b) { return along(a) < along(b); });
    for (std::int32_t k = 0; k < members; ++k) order[line[k]] = next++;
  }
  // The positions in order[] are all different and cover 0 to n - 1, so no slot is filled twice or
  // left empty.
  for (std::int32_t i = 0; i < n; ++i) sorted[order[i]] = std::move(m_polygon_regions[i]);
  m_polygon_regions = std::move(sorted);
  return m_error = 0;
}

std::int32_t GridaneAnalysis::GridaneOrganizeSlides() { return OrganizeInLines(true); }

std::int32_t GridaneAnalysis::GridaneOrganizeNegatives() { return OrganizeInLines(false); }

// An answer of false has two meanings, told apart by m_error: 0 when the region or image gives
// nothing to measure, -1 when the histogram could not be allocated. The three measures below
// therefore return m_error as it stands on false, with their results already set to 0.
bool GridaneAnalysis::RegionGreyHistogram(std::int32_t index,
                                          std::unique_ptr<std::int64_t[]>& histogram) {
  m_error = 0;
  if (index < 0 || index >= m_number_of_polygon_regions || !m_polygon_regions ||
      !m_polygon_regions[index] || m_width <= 0 || m_height <= 0 || !m_gray ||
      (m_bits_per_pixel != 8 && m_bits_per_pixel != 24)) {
    return false;
  }
  const RegionPolygon& r = *m_polygon_regions[index];
  if (!r.Xvertices || !r.Yvertices || r.Nvertices <= 4 || !r.Pyrange || !r.Xcoordinates) {
    return false;
  }
  // The bins are counted up from what the allocation hands over, so it has to be zeroed memory.
  histogram = GridaneAllocate<std::int64_t>(256);
  if (!histogram) {
    m_error = -1;
    return false;
  }
  const std::int32_t* pyrange = r.Pyrange.get();
  const std::int32_t* xs = r.Xcoordinates.get();
  for (std::int32_t y = 0; y < m_height; ++y) {
    for (std::int32_t i = RowStart(pyrange, y); i + 1 < pyrange[y]; i += 2) {
      const std::int32_t a = std::max(xs[i], 0), b = std::min(xs[i + 1], m_width);
      for (std::int32_t x = a; x < b; ++x) ++histogram[m_gray[std::int64_t(y) * m_width + x]];
    }
  }
  return true;
}

namespace {

// The rounded mean grey and the standard deviation of a histogram's bins
// from `first` on (both 0 without pixels).
void GreyMoments(const std::int64_t* histogram, std::int32_t first, std::int64_t& count,
                 std::int32_t& mean, double& deviation) {
  count = 0;
  double sum = 0.0;
  for (std::int32_t v = first; v < 256; ++v) {
    count += histogram[v];
    sum += double(histogram[v]) * v;
  }
  // An empty range has a sum of 0, so no division is needed to get a mean of 0.
  mean = GridaneAnalysis::GridaneRoundedValue(count > 0 ? sum / double(count) : sum);
  double squares = 0.0;
  for (std::int32_t v = first; v < 256; ++v) {
    // Distances are taken from the rounded mean. One pixel of 10 and one of 11 therefore give
    // about 0.71 instead of 0.5.
    squares += double(histogram[v]) * double(v - mean) * double(v - mean);
  }
  deviation = std::sqrt(count > 0 ? squares / double(count) : squares);
}

}  // namespace

// Gives the share of pixels no more than 8 levels darker than the mean, and 0 unless the mean is
// at least 224. With a mean of 240 the bins 232 to 255 count, so brighter pixels are included
// however far above the mean they lie.
std::int32_t GridaneAnalysis::GridaneComputePolygonRegionPctWhite(std::int32_t index,
                                                                  double& white) {
  white = 0.0;
  std::unique_ptr<std::int64_t[]> histogram;
  if (!RegionGreyHistogram(index, histogram)) return m_error;
  std::int64_t count = 0;
  std::int32_t mean = 0;
  double deviation = 0.0;
  GreyMoments(histogram.get(), 0, count, mean, deviation);
  if (mean >= 224 && count > 0) {
    std::int64_t near = 0;
    // The limit of 224 on the mean also keeps the first bin at 216 or above, well inside the
    // histogram.
    for (std::int32_t v = mean - 8; v < 256; ++v) near += histogram[v];
    white = double(near) / double(count);
  }
  return m_error = 0;
}

std::int32_t GridaneAnalysis::GridaneComputePolygonRegionPctStd(std::int32_t index,
                                                                double& deviation) {
  deviation = 0.0;
  std::unique_ptr<std::int64_t[]> histogram;
  if (!RegionGreyHistogram(index, histogram)) return m_error;
  std::int64_t count = 0;
  std::int32_t mean = 0;
  GreyMoments(histogram.get(), 0, count, mean, deviation);
  // The result is a fraction of the 256 grey levels: a deviation of 64 is handed back as 0.25.
  deviation /= 256.0;
  return m_error = 0;
}

// Measures the spread of the pixels that are not black and the share they have in the region. With
// black = 30 the bins 0 to 29 are left out, with black = 80 the bins 0 to 63, and with a negative
// value none.
std::int32_t GridaneAnalysis::GridaneComputeNonblackPolygonRegionPctStd(std::int32_t index,
                                                                        std::int32_t black,
                                                                        double& deviation,
                                                                        double& nonblack) {
  deviation = 0.0;
  nonblack = 0.0;
  std::unique_ptr<std::int64_t[]> histogram;
  if (!RegionGreyHistogram(index, histogram)) return m_error;
  // The bins below min(black, 64) are black and leave the histogram.
  const std::int32_t first = std::clamp(black, 0, 64);
  std::int64_t dark = 0;
  for (std::int32_t v = 0; v < first; ++v) dark += histogram[v];
  std::int64_t count = 0;
  std::int32_t mean = 0;
  GreyMoments(histogram.get(), first, count, mean, deviation);
  deviation /= 256.0;
  // With 900 pixels left and 100 dark ones the share is 0.9. A region that is dark throughout gets
  // 0 for both results, and so does one that covers no pixels.
  nonblack = count + dark > 0 ? double(count) / double(count + dark) : 0.0;
  return m_error = 0;
}

}  // namespace orv::zoning::engine
