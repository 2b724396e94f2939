// The cropper's full-region list: rectangles appended as photo candidates
// (skewed, or axis-aligned and clamped to the image), the standard print
// sizes and the cost of a candidate, the pixel overlap of two rectangles
// and the removal of candidates lying on the bed background.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"
#include "scanner/zoning/GridaneStandardPrints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv::zoning::engine {

namespace {

// A side matches a standard one within 2.5 %; the looser test allows 4 %
// when the aspect ratio agrees within 1 %.
constexpr double kStandardTolerance = 0.025;
constexpr double kLooseTolerance = 0.04;
constexpr double kRatioTolerance = 0.01;
// Both the size of the first list and the step by which a full one grows, so capacities run 100,
// 200, 300 unless the list was made elsewhere with another capacity.
constexpr std::int32_t kFullRegionSlots = 100;

}  // namespace

// Appends an empty record and returns a pointer to it, or null when an allocation fails, in which
// case the count is unchanged. The list keeps ownership. Growing moves the owning pointers and not
// the records, so pointers returned earlier stay valid until their record is removed or the list
// replaced.
RegionFull* GridaneAnalysis::AppendFullRegion() {
  if (!m_full_regions || m_number_of_full_regions == m_full_region_capacity) {
    const std::int32_t capacity =
        m_full_regions ? m_full_region_capacity + kFullRegionSlots : kFullRegionSlots;
    std::unique_ptr<std::unique_ptr<RegionFull>[]> list =
        GridaneAllocate<std::unique_ptr<RegionFull>>(capacity);
    if (!list) return nullptr;
    for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
      list[i] = std::move(m_full_regions[i]);
    }
    // The new list takes over only after the records have been moved, because this assignment
    // frees the old array. If the record allocation below then fails, list, count and capacity
    // still agree.
    m_full_regions = std::move(list);
    m_full_region_capacity = capacity;
  }
  std::unique_ptr<RegionFull> f = GridaneNew<RegionFull>();
  if (!f) return nullptr;
  m_full_regions[m_number_of_full_regions] = std::move(f);
  return m_full_regions[m_number_of_full_regions++].get();
}

// Appends a photo candidate with the given outline and leaves the result in m_error: 0 for success
// or nothing to do, -1 for a failure. Histograms are not made here; FinishFullRegions makes them
// later.
std::int32_t GridaneAnalysis::GridaneAddRectangularFullRegionToList(std::int32_t nvertices,
                                                                    const std::int32_t* xvertices,
                                                                    const std::int32_t* yvertices,
                                                                    double cost, double skew) {
  // An outline of fewer than 4 vertices has no inside: nothing is appended.
  if (m_width <= 0 || m_height <= 0 || nvertices < 4) return m_error = 0;
  RegionFull* f = AppendFullRegion();
  if (f == nullptr) return m_error = -1;
  m_error = GridaneFillRectangularFullRegionFields(*f, m_number_of_full_regions - 1, nvertices,
                                                   xvertices, yvertices, cost, skew);
  return m_error;
}

// Puts the corners in order and clamps them to the image; false means no area is left. The upper
// bounds are exclusive, so m_width itself is allowed. At m_width 1000, x values 1200 and 900 give
// 900 to 1000, while 1100 and 1200 both become 1000 and the box is rejected.
bool GridaneAnalysis::ClampedBox(std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2,
                                 Box& box) const {
  // std::clamp needs its low bound not above its high one, hence the floor of 0 on the image size.
  box.xmin = std::clamp(std::min(x1, x2), 0, std::max(m_width, 0));
  box.xmax = std::clamp(std::max(x1, x2), 0, std::max(m_width, 0));
  box.ymin = std::clamp(std::min(y1, y2), 0, std::max(m_height, 0));
  box.ymax = std::clamp(std::max(y1, y2), 0, std::max(m_height, 0));
  return box.xmax > box.xmin && box.ymax > box.ymin;
}

std::int32_t GridaneAnalysis::GridaneAddNonskewedRectangularFullRegionToList(
    std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, double cost) {
  // A rectangle that the image clamps to nothing is not appended.
  Box box{};
  // The box is tested before AppendFullRegion so that a rejected rectangle leaves no blank record
  // in the list. The box itself is not passed on: the fill method gets the raw corners and clamps
  // them again.
  if (!ClampedBox(x1, x2, y1, y2, box)) return m_error = 0;
  RegionFull* f = AppendFullRegion();
  if (f == nullptr) return m_error = -1;
  m_error = GridaneFillNonskewedRectangularFullRegionFields(*f, m_number_of_full_regions - 1, x1,
                                                            x2, y1, y2, cost);
  return m_error;
}

// Turns the outline into scan lines, stores them in the region and marks it as a certain photo.
// The unnamed index parameter plays no part. A degenerate image or outline returns 0 with the
// region untouched.
std::int32_t GridaneAnalysis::GridaneFillRectangularFullRegionFields(
    RegionFull& region, std::int32_t, std::int32_t nvertices, const std::int32_t* xvertices,
    const std::int32_t* yvertices, double cost, double skew) {
  if (m_width <= 0 || m_height <= 0 || nvertices < 4) return 0;
  ScanLines lines;
  if (BuildScanLines(xvertices, yvertices, nvertices, m_height, lines) != 0) return -1;
  if (CopyOutline(region, lines.pyrange.get(), m_height, lines.xcoordinates.get(),
                  lines.nxcoordinates, xvertices, yvertices, nvertices) != 0) {
    return -1;
  }
  region.Solidflag = true;
  region.Meanlandscapeline = region.Meanportraitline = 0;
  region.Nlandscapelines = region.Nportraitlines = 0;
  region.Regionmodality = 0;
  region.Junkprobability = region.Textprobability = 0.0;
  region.Drawingprobability = region.Tableprobability = 0.0;
  region.Photoprobability = 1.0;
  region.setRegiontype(PHOTO);
  region.Cost = cost;
  region.Skew = skew;
  // The pixel count reads the region's own scan lines, so it has to come after CopyOutline has
  // filled them.
  GridaneCalculateSizeInPixels(region.Pyrange.get(), m_width, m_height, region.Xcoordinates.get(),
                               region.Sizeinpixels);
  GridaneCalculateBBoxFromVertices(region.Xvertices.get(), region.Yvertices.get(), nvertices,
                                   region.Xmin, region.Xmax, region.Ymin, region.Ymax);
  return 0;
}

std::int32_t GridaneAnalysis::GridaneFillNonskewedRectangularFullRegionFields(
    RegionFull& region, std::int32_t index, std::int32_t x1, std::int32_t x2, std::int32_t y1,
    std::int32_t y2, double cost) {
  Box b{};
  if (!ClampedBox(x1, x2, y1, y2, b)) return 0;
  // The outline is closed by repeating the first corner, which makes five vertices for a
  // rectangle. SharedPixels relies on that count to pick its quicker rectangle path.
  const std::int32_t xs[5] = {b.xmin, b.xmax, b.xmax, b.xmin, b.xmin};
  const std::int32_t ys[5] = {b.ymin, b.ymin, b.ymax, b.ymax, b.ymin};
  return GridaneFillRectangularFullRegionFields(region, index, 5, xs, ys, cost, 0.0);
}

std::int32_t GridaneAnalysis::GridaneDetermineIfMatchesStandard(bool& match, double width,
                                                                double height) const {
  match = false;
  if (width < 1e-6 || height < 1e-6) return 0;
  // Short side over long side, so the ratio is the same for a print lying either way. The size
  // test above keeps the divisor away from zero.
  const double f = std::min(width, height) / std::max(width, height);
  match =
      ForEachStandardOrientation(width, height, [f](const StandardPrint& s, double dw, double dh) {
        if (dw <= kStandardTolerance) return dh <= kStandardTolerance;
        // Deviations of 0.03 and 0.035 fail the tight test but still match here if f lies within 1
        // % of the print's own ratio.
        return dw <= kLooseTolerance && dh <= kLooseTolerance &&
               std::fabs(f - s.ratio) / s.ratio < kRatioTolerance;
      });
  return 0;
}

double GridaneAnalysis::StandardSizeBonus(double width, double height, bool& standard) {
  standard = false;
  double best = 0.0;
  ForEachStandardOrientation(width, height, [&](const StandardPrint& s, double da, double db) {
    if (da <= kStandardTolerance && db <= kStandardTolerance) {
      standard = true;
      best =
          std::max(best, (1 - db / kStandardTolerance) * (1 - da / kStandardTolerance) * s.bonus);
    }
    // Reporting no match even for a fitting size lets best become a maximum instead of the first
    // hit.
    return false;
  });
  return best;
}

// Returns 1 when the rectangle has a standard print size, else 0. Pixel distances are divided by
// the resolution of their own axis, so 1200 pixels at 300 count as 4. Without a known resolution
// the answer is 0.
std::int32_t GridaneAnalysis::GridaneIsHighQuality(std::int32_t x1, std::int32_t x2,
                                                   std::int32_t y1, std::int32_t y2) const {
  if (m_xresolution <= 0 || m_yresolution <= 0) return 0;
  bool standard = false;
  StandardSizeBonus(double(std::abs(x2 - x1)) / m_xresolution,
                    double(std::abs(y2 - y1)) / m_yresolution, standard);
  return standard ? 1 : 0;
}

// Despite its name the cost is a score: GridaneComputeDominantSkewIndex prefers the larger one.
// With 200 edge pixels, weight 0.5 and density 10 it is 110; a candidate of 0.5 by 1 without a
// bonus keeps 55 of that. The area factor comes last, so it shrinks a bonus too.
std::int32_t GridaneAnalysis::GridaneComputeCostForCroppedRectangularCandidate(
    double width, double height, double density, double weight, std::int32_t edge_pixels,
    double& cost, bool& standard) {
  const double bonus = StandardSizeBonus(width, height, standard);
  cost = edge_pixels * weight + density;
  if (standard) cost += bonus;
  // A candidate under a square inch counts by its area.
  if (width * height < 1) cost *= width * height;
  return m_error = 0;
}

// Adds up the shared pixels over the rows both regions have in common. pyrange[y] is the end of
// row y's entries in xcoordinates and RowStart gives their start. The x bounds passed in are
// ignored, since the spans carry them.
std::int32_t GridaneAnalysis::GridaneCalculateOverlappingPixelsOfTwoRectangularRegions(
    const std::int32_t* pyrange1, const std::int32_t* xcoordinates1, std::int32_t, std::int32_t,
    std::int32_t ymin1, std::int32_t ymax1, const std::int32_t* pyrange2,
    const std::int32_t* xcoordinates2, std::int32_t, std::int32_t, std::int32_t ymin2,
    std::int32_t ymax2, bool& overlap, std::int32_t& count) const {
  overlap = false;
  count = 0;
  if (pyrange1 == nullptr || pyrange2 == nullptr || m_height <= 0) return 0;
  const std::int32_t first = std::max({ymin1, ymin2, 0});
  const std::int32_t end = std::min({ymax1, ymax2, m_height});
  for (std::int32_t y = first; y < end; ++y) {
    const std::int32_t s1 = RowStart(pyrange1, y), s2 = RowStart(pyrange2, y);
    // A rectangle, tilted or not, crosses a row in one span, that is two entries. Rows with any
    // other number of entries add nothing.
    if (pyrange1[y] - s1 != 2 || pyrange2[y] - s2 != 2) continue;
    const std::int32_t a1 = xcoordinates1[s1], b1 = xcoordinates1[s1 + 1];
    const std::int32_t a2 = xcoordinates2[s2], b2 = xcoordinates2[s2 + 1];
    // Spans are half open, so touching ones share nothing: 10 to 50 and 40 to 90 add 10 pixels, 10
    // to 40 and 40 to 90 add none.
    if (a2 < b1 && a1 < b2) count += std::min(b1, b2) - std::max(a1, a2);
  }
  overlap = count > 0;
  return 0;
}

// Compares the bounding boxes first, so that distant regions cost no row scan, then counts by
// rows. Two five-vertex outlines go to the rectangle counter, other pairs to the general one.
std::int32_t GridaneAnalysis::SharedPixels(const RegionPolygon& a, const RegionPolygon& b,
                                           bool& overlap, std::int32_t& count) const {
  overlap = false;
  count = 0;
  if (!GridaneCanRegionsOverlap(a.Xmin, a.Xmax, a.Ymin, a.Ymax, b.Xmin, b.Xmax, b.Ymin, b.Ymax)) {
    return 0;
  }
  if (a.Nvertices == 5 && b.Nvertices == 5) {
    return GridaneCalculateOverlappingPixelsOfTwoRectangularRegions(
        a.Pyrange.get(), a.Xcoordinates.get(), a.Xmin, a.Xmax, a.Ymin, a.Ymax, b.Pyrange.get(),
        b.Xcoordinates.get(), b.Xmin, b.Xmax, b.Ymin, b.Ymax, overlap, count);
  }
  return GridaneDoScanLineSegmentedRegionsOverlap(
      a.Pyrange.get(), a.Xcoordinates.get(), a.Xmin, a.Xmax, a.Ymin, a.Ymax, b.Pyrange.get(),
      b.Xcoordinates.get(), b.Xmin, b.Xmax, b.Ymin, b.Ymax, overlap, count);
}

std::int32_t GridaneAnalysis::GridaneDeleteRegionsThatSignificantlyOverlapBackground(
    const std::uint8_t* peak_map) {
  // The tolerated background is a square with a side of m_resolution pixels: at 100 a region may
  // hold 10000 background pixels and goes at 10001.
  const std::int32_t limit = GridaneRoundedValue(double(m_resolution) * m_resolution);
  for (std::int32_t i = 0; i < m_number_of_full_regions;) {
    const RegionFull& r = *m_full_regions[i];
    std::int32_t background = 0;
    for (std::int32_t y = std::max(r.Ymin, 0); r.Pyrange && y < std::min(r.Ymax, m_height); ++y) {
      for (std::int32_t k = RowStart(r.Pyrange.get(), y); k + 1 < r.Pyrange[y]; k += 2) {
        const std::int32_t end = std::min(m_width, r.Xcoordinates[k + 1]);
        for (std::int32_t x = std::max(0, r.Xcoordinates[k]); x < end; ++x) {
          // Background is where peak_map holds m_white. The map has m_width pixels to a row, and
          // the index is widened to 64 bits before multiplying so that a large image cannot
          // overflow it.
          background += peak_map[std::int64_t(y) * m_width + x] == m_white ? 1 : 0;
        }
      }
    }
    if (background > limit) {
      // The index stays put after a removal, so that the record now in this slot is tested as
      // well.
      RegionFull::Remove(m_full_regions.get(), i, m_number_of_full_regions);
    } else {
      ++i;
    }
  }
  // Of two overlapping candidates the smaller goes (the later one on a tie).
  double dropped = 0.0;
  if (RemoveSmallerOfOverlapping(m_full_regions.get(), m_number_of_full_regions, dropped) == -1) {
    return m_error = -1;
  }
  // Histograms come last, so no work is spent on candidates that the two removal passes drop.
  return FinishFullRegions(0);
}

// Compares list[i] with the others and removes the smaller of an overlapping pair until no pair
// overlaps. dropped grows by the pixels lost with a removed record, leaving out those shared with
// the survivor: a record of 500 pixels sharing 300 adds 200. It is added to and not reset, so the
// caller sets its start. Returns -1 as soon as a comparison fails, with earlier removals kept.
template <class Record>
std::int32_t GridaneAnalysis::RemoveSmallerOfOverlapping(std::unique_ptr<Record>* list,
                                                         std::int32_t& count, double& dropped) {
  for (std::int32_t i = 0; i < count; ++i) {
    for (std::int32_t j = 0; j < count && i < count;) {
      if (j == i) {
        ++j;
        continue;
      }
      bool overlap = false;
      std::int32_t shared = 0;
      m_error = SharedPixels(*list[j], *list[i], overlap, shared);
      if (m_error == -1) return -1;
      if (!overlap) {
        ++j;
      } else if (list[i]->Sizeinpixels < list[j]->Sizeinpixels) {
        dropped += list[i]->Sizeinpixels - shared;
        RemoveRecord(list, i, count);
        // Slot i now holds another record, which has to be compared from the start of the list. If
        // the last slot was removed, the i < count test in the loop ends the scan.
        j = 0;
      } else {
        dropped += list[j]->Sizeinpixels - shared;
        RemoveRecord(list, j, count);
        // Removing an earlier record shifts the current one down a slot, and i follows it. j is
        // not advanced, because its slot has a new occupant.
        if (j < i) --i;
      }
    }
  }
  return m_error = 0;
}

// The template's body is in this source file, so the RegionPolygon version is instantiated here to
// be available to the linker. The call above already brings in the RegionFull one.
template std::int32_t GridaneAnalysis::RemoveSmallerOfOverlapping(
    std::unique_ptr<RegionPolygon>* list, std::int32_t& count, double& dropped);

// Builds the histograms of the records from first onward, so records before it are not recomputed.
// Stops at the first failure with -1.
std::int32_t GridaneAnalysis::FinishFullRegions(std::int32_t first) {
  for (std::int32_t i = first; i < m_number_of_full_regions; ++i) {
    m_error =
        m_full_regions[i]->GenerateHistograms(m_gray.get(), m_red.get(), m_green.get(),
                                              m_blue.get(), m_width, m_height, m_bits_per_pixel);
    if (m_error == -1) return -1;
  }
  return m_error = 0;
}

}  // namespace orv::zoning::engine
