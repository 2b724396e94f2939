// Groups of nearly coincident crop candidates: one photo found as several
// shifted rectangles of one width or height becomes the rectangle around
// them when that is plausible, and a candidate holding smaller ones costs
// just above the best of them.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneStandardPrints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv::zoning::engine {

namespace {

// Works on a half-open range of entries in m_full_regions, reading their outlines, sizes and costs
// and writing results back into the same entries. One pass grows a group from each candidate in
// turn, lays a rectangle around it and, if GroupCombines accepts that, hands the rectangle to the
// group's largest member. The other pass raises the cost of a candidate that contains smaller
// ones. Both measure containment with SharedPixels, both stop with -1 when it fails, and both
// leave their status in m_error. A higher cost marks the stronger candidate throughout.
constexpr double kSpanTolerance = 0.02;
constexpr double kNearCoverage = 0.95;
constexpr double kFilledShare = 0.9746794344808963;
constexpr double kEvenCosts = 0.02;
constexpr double kLeastEvenCost = 100.0;
constexpr double kCombinedCostFactor = 1.01;

}  // namespace

// The difference is relative to the larger span: 990 against 1000 gives 0.01. A zero or negative
// span leaves p at 1, so degenerate outlines never count as similar, not even to each other.
std::int32_t GridaneAnalysis::GridaneFindSpanPctDifference(std::int32_t a, std::int32_t b,
                                                           double& p) {
  p = 1.0;
  if (a > 0 && b > 0) p = double(std::abs(a - b)) / std::max(a, b);
  return 0;
}

// A span is the longest step between consecutive vertices along one axis, so an upright rectangle
// yields its width and height. The edge from the last vertex back to the first counts only if the
// outline repeats its first vertex. A bad index or absent vertices give 0, which
// GridaneFindSpanPctDifference treats as matching nothing.
std::int32_t GridaneAnalysis::GridaneFindSpansForFullRegion(std::int32_t index, std::int32_t& sx,
                                                            std::int32_t& sy) const {
  sx = sy = 0;
  if (index < 0 || index >= m_number_of_full_regions) return 0;
  const RegionFull& r = *m_full_regions[index];
  for (std::int32_t k = 1; r.Xvertices && k < r.Nvertices; ++k) {
    sx = std::max(sx, std::abs(r.Xvertices[k] - r.Xvertices[k - 1]));
    sy = std::max(sy, std::abs(r.Yvertices[k] - r.Yvertices[k - 1]));
  }
  return 0;
}

std::int32_t GridaneAnalysis::GridaneDetermineNSidesAgainstFullRegion(std::int32_t index,
                                                                      std::int32_t& n) const {
  n = 0;
  if (index < 0 || index >= m_number_of_full_regions) return 0;
  const RegionFull& r = *m_full_regions[index];
  // Borders are matched exactly, so a box one pixel away from an edge does not count as cut by it.
  n = (r.Xmin == 0) + (r.Xmax == m_width) + (r.Ymin == 0) + (r.Ymax == m_height);
  return 0;
}

// Converts pixels to inches and accepts the size if both sides fit one standard print in either
// orientation. At 300 dpi, 1710 x 1200 is 5.7 x 4 in: against 150 x 100 mm the width is 3.5% off
// and the height 1.6%, so it passes only when touches_x widens the width tolerance.
bool GridaneAnalysis::GridaneIsCroppedHighQuality(std::int32_t x1, std::int32_t x2, std::int32_t y1,
                                                  std::int32_t y2, bool touches_x,
                                                  bool touches_y) const {
  if (m_xresolution <= 0 || m_yresolution <= 0) return false;
  const double w = std::abs(x2 - x1) * (1.0 / m_xresolution);
  const double h = std::abs(y2 - y1) * (1.0 / m_yresolution);
  // A side cut by the image border may be further off.
  const double tx = touches_x ? 0.05 : 0.025, ty = touches_y ? 0.05 : 0.025;
  return ForEachStandardOrientation(
      w, h, [tx, ty](const StandardPrint&, double dw, double dh) { return dw <= tx && dh <= ty; });
}

// flags needs an entry for every full region, not just for the range being grouped. With nothing
// flagged the outputs stay untouched, so callers must initialise them.
std::int32_t GridaneAnalysis::GridaneFindRectangleVerticesEnclosingAssociatedFullRegions(
    const std::uint8_t* flags, std::int32_t* xv, std::int32_t* yv, std::int32_t& width,
    std::int32_t& height) const {
  std::int32_t largest = -1, firstm = -1;
  Box b{};
  for (std::int32_t i = 0; i < m_number_of_full_regions; ++i) {
    if (!flags[i]) continue;
    const RegionFull& r = *m_full_regions[i];
    if (firstm < 0) {
      firstm = i;
      b = Box{r.Xmin, r.Xmax, r.Ymin, r.Ymax};
    }
    b = Box{std::min(b.xmin, r.Xmin), std::max(b.xmax, r.Xmax), std::min(b.ymin, r.Ymin),
            std::max(b.ymax, r.Ymax)};
    if (largest < 0 || r.Sizeinpixels > m_full_regions[largest]->Sizeinpixels) largest = i;
  }
  if (firstm < 0) return 0;
  // The largest region sets the tilt for the whole group. The axes u and v follow that tilt but
  // are stretched by sqrt(1 + t * t), which is why the way back to x and y divides by d.
  const double t = std::tan(m_full_regions[largest]->Skew), d = 1 + t * t;
  double umin = 0, umax = 0, vmin = 0, vmax = 0;
  bool started = false;
  for (std::int32_t i = firstm; i < m_number_of_full_regions; ++i) {
    if (!flags[i]) continue;
    const RegionFull& r = *m_full_regions[i];
    for (std::int32_t k = 0; r.Xvertices && k < r.Nvertices; ++k) {
      const double u = r.Xvertices[k] + t * r.Yvertices[k];
      const double v = r.Yvertices[k] - t * r.Xvertices[k];
      umin = started ? std::min(umin, u) : u;
      umax = started ? std::max(umax, u) : u;
      vmin = started ? std::min(vmin, v) : v;
      vmax = started ? std::max(vmax, v) : v;
      started = true;
    }
  }
  width = GridaneRoundedValue(umax) - GridaneRoundedValue(umin);
  height = GridaneRoundedValue(vmax) - GridaneRoundedValue(vmin);
  const double corners[5][2] = {
      {umin, vmax}, {umax, vmax}, {umax, vmin}, {umin, vmin}, {umin, vmax}};
  bool inside = true;
  for (std::int32_t k = 0; k < 5; ++k) {
    xv[k] = GridaneRoundedValue((corners[k][0] - t * corners[k][1]) / d);
    yv[k] = GridaneRoundedValue((t * corners[k][0] + corners[k][1]) / d);
    inside = inside && xv[k] >= 0 && xv[k] <= m_width && yv[k] >= 0 && yv[k] <= m_height;
  }
  // One corner outside the image is enough to drop the tilted rectangle for the upright box of all
  // flagged regions. Its corners keep the same order, with the first repeated to close the
  // outline.
  if (!inside) {
    const std::int32_t xs[5] = {b.xmin, b.xmax, b.xmax, b.xmin, b.xmin};
    const std::int32_t ys[5] = {b.ymax, b.ymax, b.ymin, b.ymin, b.ymax};
    std::copy(xs, xs + 5, xv);
    std::copy(ys, ys + 5, yv);
    width = b.xmax - b.xmin;
    height = b.ymax - b.ymin;
  }
  return 0;
}

// Every candidate in [first, last) seeds a group of its own, even one that already joined an
// earlier group. An empty or invalid range is a success with nothing done.
std::int32_t GridaneAnalysis::GridaneCombineStaggeredClusters(std::int32_t first,
                                                              std::int32_t last) {
  if (m_number_of_full_regions < 1 || first < 0 || first >= last ||
      last > m_number_of_full_regions) {
    return m_error = 0;
  }
  const std::int32_t n = m_number_of_full_regions;
  std::unique_ptr<std::int32_t[]> sx = GridaneAllocate<std::int32_t>(n);
  std::unique_ptr<std::int32_t[]> sy = sx ? GridaneAllocate<std::int32_t>(n) : nullptr;
  std::unique_ptr<std::uint8_t[]> member = sy ? GridaneAllocate<std::uint8_t>(n) : nullptr;
  // Each allocation is tried only if the one before succeeded, so testing the last covers all
  // three.
  if (!member) return m_error = -1;
  // Spans are taken once, before any region is redrawn, so all joins compare the outlines as they
  // were on entry.
  for (std::int32_t i = 0; i < n; ++i) GridaneFindSpansForFullRegion(i, sx[i], sy[i]);
  auto close = [](std::int32_t a, std::int32_t b) {
    double p = 0;
    GridaneFindSpanPctDifference(a, b, p);
    return p <= kSpanTolerance;
  };
  for (std::int32_t s = first; s < last; ++s) {
    std::fill(member.get(), member.get() + n, std::uint8_t(0));
    member[s] = 1;
    std::int32_t members = 1;
    char mode = 0;  // 'x' or 'y' once set
    // Passes repeat until one adds nobody, because a candidate passed over early may overlap a
    // member that joined later. Each repeat needs a new member, so the loop ends.
    for (bool grew = true; grew;) {
      grew = false;
      for (std::int32_t c = first; c < last; ++c) {
        if (member[c]) continue;
        for (std::int32_t m = first; m < last; ++m) {
          if (!member[m]) continue;
          bool overlap = false;
          std::int32_t shared = 0;
          m_error = SharedPixels(*m_full_regions[m], *m_full_regions[c], overlap, shared);
          if (m_error == -1) return -1;
          // Covering 95% of either region is enough: 960 shared pixels link a region of 1000 to
          // one of 4000.
          if (!overlap ||
              (shared < GridaneRoundedValue(kNearCoverage * m_full_regions[c]->Sizeinpixels) &&
               shared < GridaneRoundedValue(kNearCoverage * m_full_regions[m]->Sizeinpixels))) {
            continue;
          }
          bool joins = false;
          // The first join decides which axis the group shares, with x tried first. Later
          // candidates must match on that axis, so a group never mixes equal widths with equal
          // heights.
          if (mode == 0) {
            if (close(sx[m], sx[c])) {
              joins = true;
              mode = 'x';
            } else if (close(sy[m], sy[c])) {
              joins = true;
              mode = 'y';
            }
          } else {
            const std::int32_t* spans = mode == 'x' ? sx.get() : sy.get();
            // Once the axis is set, the span may match any member, while the overlap is needed
            // only with m.
            for (std::int32_t o = first; o < last && !joins; ++o) {
              joins = member[o] && o != c && close(spans[o], spans[c]);
            }
          }
          if (joins) {
            member[c] = 1;
            ++members;
            grew = true;
            break;
          }
        }
      }
    }
    if (members < 2) continue;
    std::int32_t xs[5] = {}, ys[5] = {}, w = 0, h = 0;
    GridaneFindRectangleVerticesEnclosingAssociatedFullRegions(member.get(), xs, ys, w, h);
    if (!GroupCombines(member.get(), first, last, xs, ys, w, h)) continue;
    std::int32_t largest = -1;
    double best = 0;
    for (std::int32_t i = first; i < last; ++i) {
      if (!member[i]) continue;
      if (largest < 0 || m_full_regions[i]->Sizeinpixels > m_full_regions[largest]->Sizeinpixels) {
        largest = i;
      }
      best = std::max(best, m_full_regions[i]->Cost);
    }
    // Only the largest member is redrawn. Costs of 300 and 280 give it 303, just ahead of the
    // others in its group.
    m_error = GridaneRenewRegionBoundaries(largest, 5, xs, ys, kCombinedCostFactor * best);
    if (m_error < 0) return m_error;
  }
  return m_error = 0;
}

// Tests run from the strongest evidence to the weakest, and the first success decides. The member
// averages divide by the group size, so at least one member must lie in the range.
bool GridaneAnalysis::GroupCombines(const std::uint8_t* member, std::int32_t first,
                                    std::int32_t last, const std::int32_t* xs,
                                    const std::int32_t* ys, std::int32_t w, std::int32_t h) const {
  if (GridaneIsHighQuality(0, w, 0, h) == 1) return true;
  bool tx = false, ty = false;
  for (std::int32_t k = 0; k < 5; ++k) {
    tx = tx || xs[k] == 0 || xs[k] == m_width;
    ty = ty || ys[k] == 0 || ys[k] == m_height;
  }
  if (GridaneIsCroppedHighQuality(0, w, 0, h, tx, ty)) return true;
  double sizes = 0, costs = 0, low = 0, high = 0;
  std::int32_t members = 0;
  for (std::int32_t i = first; i < last; ++i) {
    if (!member[i]) continue;
    const double c = m_full_regions[i]->Cost;
    low = members == 0 ? c : std::min(low, c);
    high = members == 0 ? c : std::max(high, c);
    sizes += m_full_regions[i]->Sizeinpixels;
    costs += c;
    ++members;
  }
  const double area = double(w) * h;
  // The group fills its rectangle, or its members are of even quality.
  if (area >= 1e-6 && sizes / members / area >= kFilledShare) return true;
  // Costs 300 and 304 pass, as 4 is below 2% of their mean, 6.04. The comparison is strict, so
  // members that all cost 0 do not pass here.
  if (high - low < kEvenCosts * (costs / members)) return true;
  // Strong candidates all within the rectangle, none much better.
  const std::int32_t ex0 = *std::min_element(xs, xs + 5), ex1 = *std::max_element(xs, xs + 5);
  const std::int32_t ey0 = *std::min_element(ys, ys + 5), ey1 = *std::max_element(ys, ys + 5);
  double cmin = 0, cmax = 0;
  // This looks at every candidate in the range, not just the members: one cost below 100 rejects
  // the group, as does a non-member whose box lies less than 95% inside the rectangle's bounds.
  for (std::int32_t i = first; i < last; ++i) {
    const RegionFull& r = *m_full_regions[i];
    if (r.Cost < kLeastEvenCost) return false;
    cmin = i == first ? r.Cost : std::min(cmin, r.Cost);
    cmax = i == first ? r.Cost : std::max(cmax, r.Cost);
    const double bw = r.Xmax - r.Xmin, bh = r.Ymax - r.Ymin;
    if (member[i] || bw <= 0 || bh <= 0) continue;
    const double inside_w = bw - std::max(0, r.Xmax - ex1) - std::max(0, ex0 - r.Xmin);
    const double inside_h = bh - std::max(0, r.Ymax - ey1) - std::max(0, ey0 - r.Ymin);
    if (inside_w * inside_h / (bw * bh) < kNearCoverage) return false;
  }
  // More candidates allow a wider spread of costs. Three costing 100 to 110 give 1.1 / 2 = 0.55
  // and pass, while 100 to 130 gives 0.65 and fails. With only two the result is at least 1, so a
  // pair must qualify by an earlier test.
  double r = cmax / std::max(kLeastEvenCost, cmin);
  if (last - first > 1) r /= (last - first - 1);
  return r <= 0.6;
}

// Costs are updated in place, so a region raised early passes its new cost on to a later one that
// holds it. The result therefore depends on the order of the regions.
std::int32_t GridaneAnalysis::GridaneAdjustCostsOfAssociatedRegions(std::int32_t first,
                                                                    std::int32_t last,
                                                                    const std::int32_t*) {
  if (m_number_of_full_regions < 1 || first < 0 || first >= last ||
      last > m_number_of_full_regions) {
    return m_error = 0;
  }
  for (std::int32_t a = first; a < last; ++a) {
    std::int32_t ax = 0, ay = 0;
    GridaneFindSpansForFullRegion(a, ax, ay);
    const RegionFull& ra = *m_full_regions[a];
    const double ca = ra.Cost;
    std::int32_t associated = 0, only = -1;
    double best = 0;
    for (std::int32_t b = first; b < last; ++b) {
      if (b == a) continue;
      const RegionFull& rb = *m_full_regions[b];
      bool overlap = false;
      std::int32_t s = 0;
      m_error = SharedPixels(ra, rb, overlap, s);
      if (m_error == -1) return -1;
      if (!overlap || s < GridaneRoundedValue(0.98 * rb.Sizeinpixels) ||
          rb.Sizeinpixels >= ra.Sizeinpixels) {
        continue;
      }
      std::int32_t bx = 0, by = 0;
      GridaneFindSpansForFullRegion(b, bx, by);
      // A part that is only 98 to 98.5% inside needs an exactly equal span, unless it also fills
      // nearly all of the larger region.
      if (bx == ax || by == ay || s >= GridaneRoundedValue(0.985 * rb.Sizeinpixels) ||
          s >= GridaneRoundedValue(0.98 * ra.Sizeinpixels)) {
        ++associated;
        only = b;
        best = std::max(best, rb.Cost);
      }
    }
    // A holder much weaker than its best part is left alone: with best at 300, a cost of 250 rises
    // to 303 but 230 stays, being under 240.
    if (associated == 0 || ca < 0.8 * best) continue;
    if (associated == 1) {
      std::int32_t na = 0, nb = 0;
      GridaneDetermineNSidesAgainstFullRegion(a, na);
      GridaneDetermineNSidesAgainstFullRegion(only, nb);
      const double share =
          ra.Sizeinpixels > 0 ? double(m_full_regions[only]->Sizeinpixels) / ra.Sizeinpixels : 0.0;
      // A part cut by fewer borders, of a size a crop of the whole would have.
      if (nb < na && ra.Sizeinpixels > 0 && share > 0.6400000000000001 &&
          share < 0.8944271909999159) {
        continue;
      }
    }
    const double cost = kCombinedCostFactor * best;
    if (cost > ca) m_full_regions[a]->Cost = cost;
  }
  return m_error = 0;
}

}  // namespace orv::zoning::engine
