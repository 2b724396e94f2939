// Rule merging of the non-solid stage: thin regions lying on one line
// (along the skewed rows or columns) are gathered into sets; where the
// pieces of a set join into fewer rules than pieces, the first pieces are
// rebuilt as the merged straight rules and the rest removed.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

// Shears each vertex back by the skew so that a skewed row has one constant b and a skewed column
// one constant a. With tan(skew) = 0.1 the points (0, 100) and (200, 120) both give b = 100. The
// extents of these values are what MergeRules compares; a region without vertices leaves its four
// entries unwritten.
std::int32_t GridaneAnalysis::GridaneComputeBackProjectionsPolygonRegions(double* amin,
                                                                          double* amax,
                                                                          double* bmin,
                                                                          double* bmax) const {
  const double t = std::tan(m_Skew);
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    for (std::int32_t v = 0; v < r.Nvertices; ++v) {
      const double a = r.Xvertices[v] + r.Yvertices[v] * t;
      const double b = r.Yvertices[v] - r.Xvertices[v] * t;
      amin[i] = v == 0 ? a : std::min(amin[i], a);
      amax[i] = v == 0 ? a : std::max(amax[i], a);
      bmin[i] = v == 0 ? b : std::min(bmin[i], b);
      bmax[i] = v == 0 ? b : std::max(bmax[i], b);
    }
  }
  return 0;
}

// Takes the regions in turn as the seed of a set, gathers later ones of the same kind whose extent
// across the rule meets the seed's, and hands sets of two or more to
// GridaneHandleSetOfRuleCandidates. That call may shorten the region list and the arrays of s
// together, so positions are valid for one round only.
std::int32_t GridaneAnalysis::MergeRules() {
  const std::int32_t n = m_number_of_polygon_regions;
  RuleArrays s;
  // An allocation is tried only if the one before it succeeded, so testing the last array covers
  // all eight.
  s.amin = GridaneAllocate<double>(n);
  s.amax = s.amin ? GridaneAllocate<double>(n) : nullptr;
  s.bmin = s.amax ? GridaneAllocate<double>(n) : nullptr;
  s.bmax = s.bmin ? GridaneAllocate<double>(n) : nullptr;
  s.horizontal = s.bmax ? GridaneAllocate<bool>(n) : nullptr;
  s.vertical = s.horizontal ? GridaneAllocate<bool>(n) : nullptr;
  s.member = s.vertical ? GridaneAllocate<bool>(n) : nullptr;
  s.crossing = s.member ? GridaneAllocate<bool>(n) : nullptr;
  if (!s.crossing) return -1;
  GridaneComputeBackProjectionsPolygonRegions(s.amin.get(), s.amax.get(), s.bmin.get(),
                                              s.bmax.get());
  // With a resolution of 300 a region may be up to 15 pixels thick and still count as a rule.
  const double thin = 0.05 * m_resolution;
  for (std::int32_t i = 0; i < n; ++i) {
    // Solid regions get neither flag. They can't join a set, but can still be marked as crossing
    // one.
    if (m_polygon_regions[i]->Solidflag) continue;
    double along = 0, across = 0, elongation = 0;
    GridaneComputeBackProjectionStatistics(s.amin[i], s.amax[i], s.bmin[i], s.bmax[i], along,
                                           across, elongation);
    // A small piece can be thin both ways and carry both flags; as a seed it is then handled as
    // horizontal, because that flag is looked at first.
    s.horizontal[i] = across <= thin;
    s.vertical[i] = along <= thin;
  }
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    // The count is read again for each seed, since the previous one may have removed regions.
    const std::int32_t count = m_number_of_polygon_regions;
    std::fill(s.member.get(), s.member.get() + count, false);
    std::fill(s.crossing.get(), s.crossing.get() + count, false);
    const bool horizontal = s.horizontal[i];
    if (!horizontal && !s.vertical[i]) continue;
    const bool* kind = horizontal ? s.horizontal.get() : s.vertical.get();
    const double* lo = horizontal ? s.bmin.get() : s.amin.get();
    const double* hi = horizontal ? s.bmax.get() : s.amax.get();
    s.member[i] = true;
    std::int32_t members = 1;
    for (std::int32_t j = 0; j < count; ++j) {
      // Extents are compared with the seed's and not with those of the growing set. For a seed at
      // 100 to 104, a piece at 103 to 107 joins, but one at 106 to 110 does not, although it meets
      // the second piece. Members come from behind the seed, while crossing regions may lie
      // anywhere in the list.
      const bool meets = lo[j] <= hi[i] && lo[i] <= hi[j];
      if (j > i && kind[j] && meets) {
        s.member[j] = true;
        ++members;
      } else if (!kind[j] && meets) {
        s.crossing[j] = true;
      }
    }
    if (members > 1) {
      m_error = GridaneHandleSetOfRuleCandidates(horizontal, s, count, members);
      if (m_error == -1) return -1;
    }
  }
  return 0;
}

// Lays a band over the image along the whole line of the set, paints members and crossing regions
// into a scratchpad, and reduces it to one status per position along the line. The black runs left
// after clean-up are the merged rules. If they are fewer than the pieces, the first pieces take
// their shapes and the surplus is removed from the regions and from the arrays of s alike.
std::int32_t GridaneAnalysis::GridaneHandleSetOfRuleCandidates(bool horizontal, RuleArrays& s,
                                                               std::int32_t count,
                                                               std::int32_t members) {
  std::int32_t flagged = 0;
  for (std::int32_t i = 0; i < count; ++i) flagged += s.member[i];
  if (members < 2 || flagged != members) return 0;
  double low = 0, high = 0;
  bool first = true;
  for (std::int32_t i = 0; i < count; ++i) {
    if (!s.member[i]) continue;
    // The band must cover the thickness of every member, so its limits are the lowest and highest
    // extents found among them.
    const double a = horizontal ? s.bmin[i] : s.amin[i], b = horizontal ? s.bmax[i] : s.amax[i];
    low = first ? a : std::min(low, a);
    high = first ? b : std::max(high, b);
    first = false;
  }
  const double t = std::tan(m_Skew);
  const std::int32_t w_img = m_width, h_img = m_height;
  std::int32_t xs[5], ys[5];
  const double limits[4] = {high, high, low, low};
  for (std::int32_t c = 0; c < 4; ++c) {
    const double limit = limits[c];
    if (horizontal) {
      const std::int32_t x = c == 1 || c == 2 ? w_img : 0;
      xs[c] = x;
      // This is the back projection reversed: with b = 100 and t = 0.1 the edge stands at y = 120
      // for x = 200.
      ys[c] = GridaneRoundedValue(limit + x * t);
      if (ys[c] > h_img) {
        ys[c] = h_img;
        // Where the edge leaves the image the corner slides along it to the border instead of
        // being pushed straight up, which would bend the band. With a height of 1000, limit 950
        // and t = 0.1 it lands at x = 500. For a skew near zero the division is left out and y
        // alone is cut.
        if (std::fabs(t) > 1e-6) xs[c] = GridaneRoundedValue((h_img - limit) / t);
      } else if (ys[c] < 0) {
        ys[c] = 0;
        if (std::fabs(t) > 1e-6) xs[c] = GridaneRoundedValue((0 - limit) / t);
      }
    } else {
      // The corners run bottom left, bottom right, top right, top left, so the bounds alternate
      // differently from the limits used for horizontal bands.
      const double bound = c == 0 ? low : (c == 1 ? high : (c == 2 ? high : low));
      const std::int32_t y = c < 2 ? h_img : 0;
      ys[c] = y;
      xs[c] = GridaneRoundedValue(bound - y * t);
      if (xs[c] > w_img) {
        xs[c] = w_img;
        if (std::fabs(t) > 1e-6) ys[c] = GridaneRoundedValue((bound - w_img) / t);
      } else if (xs[c] < 0) {
        xs[c] = 0;
        if (std::fabs(t) > 1e-6) ys[c] = GridaneRoundedValue(bound / t);
      }
    }
    // The solved crossing may itself lie outside the image, for example when the edge misses it
    // altogether, so both coordinates are bounded once more.
    xs[c] = std::clamp(xs[c], 0, w_img);
    ys[c] = std::clamp(ys[c], 0, h_img);
  }
  xs[4] = xs[0];
  ys[4] = ys[0];
  ScanLines band;
  if (BuildScanLines(xs, ys, 5, m_height, band) != 0) return -1;
  std::int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  GridaneCalculateBBoxFromVertices(xs, ys, 5, xmin, xmax, ymin, ymax);
  const std::int32_t w = xmax - xmin, h = ymax - ymin;
  if (w <= 0 || h <= 0) return 0;
  std::unique_ptr<std::uint8_t[]> pad = GridaneAllocate<std::uint8_t>(std::int64_t(w) * h);
  const std::int32_t length = horizontal ? w : h;
  std::unique_ptr<std::uint8_t[]> status = pad ? GridaneAllocate<std::uint8_t>(length) : nullptr;
  if (!status) return -1;
  // The band is laid down first and the regions over it; the other order would wipe them out. What
  // keeps the interior value afterwards is a gap that belongs to no piece and no crossing region.
  GridaneWriteToScratchpadFromScanLineSegments(
      pad.get(), band.pyrange.get(), band.xcoordinates.get(), w, h, xmin, ymin, m_interior);
  for (std::int32_t i = 0; i < count; ++i) {
    if (!s.member[i] && !s.crossing[i]) continue;
    const RegionPolygon& r = *m_polygon_regions[i];
    if (!r.Pyrange) continue;
    GridaneWriteToScratchpadFromScanLineSegments(pad.get(), r.Pyrange.get(), r.Xcoordinates.get(),
                                                 w, h, xmin, ymin, s.member[i] ? m_black : m_white);
  }
  GridaneFillInStatusArrayForRuleCandidate(horizontal, pad.get(), band.pyrange.get(),
                                           band.xcoordinates.get(), w, h, xmin, ymin, status.get());
  GridaneCleanUpStatusArrayForRuleCandidate(horizontal, w, h, status.get());
  std::int32_t runs = 0;
  for (std::int32_t k = 0; k < length; ++k) {
    if (status[k] == m_black && (k == 0 || status[k - 1] != m_black)) ++runs;
  }
  // Three pieces that form two runs are rebuilt as two rules. Two pieces that still form two runs
  // gain nothing and stay as they are.
  if (runs >= members) return 0;
  m_error = GridaneOverwriteFirstNRulesPClusterRegions(horizontal, low, high, xmin, ymin, w, h,
                                                       status.get(), runs, s.member.get(), count);
  if (m_error == -1) return -1;
  // Rebuilt pieces have had their member flag cleared, so those still flagged are surplus. Going
  // from the end keeps the positions yet to be visited valid, and shifting the eight arrays with
  // each removal keeps entry j describing region j for the caller's later seeds.
  for (std::int32_t i = count - 1; i >= 0; --i) {
    if (!s.member[i]) continue;
    RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    for (auto* array : {s.amin.get(), s.amax.get(), s.bmin.get(), s.bmax.get()}) {
      std::copy(array + i + 1, array + count, array + i);
    }
    for (auto* array : {s.horizontal.get(), s.vertical.get(), s.member.get(), s.crossing.get()}) {
      std::copy(array + i + 1, array + count, array + i);
    }
    --count;
  }
  return 0;
}

// Reduces the painted band to one value per column for a horizontal rule, or per row for a
// vertical one. In a column the lowest decided pixel wins, because later rows overwrite earlier
// ones; in a row the leftmost one wins and ends the search. Positions without a black or white
// pixel stay undecided.
std::int32_t GridaneAnalysis::GridaneFillInStatusArrayForRuleCandidate(
    bool horizontal, const std::uint8_t* pad, const std::int32_t* pyrange,
    const std::int32_t* xcoordinates, std::int32_t w, std::int32_t h, std::int32_t xoffset,
    std::int32_t yoffset, std::uint8_t* status) const {
  if (xoffset < 0 || yoffset < 0 || xoffset + w > m_width || yoffset + h > m_height) return 0;
  const std::int32_t length = horizontal ? w : h;
  std::fill(status, status + length, m_interior);
  for (std::int32_t row = 0; row < h; ++row) {
    const std::int32_t y = yoffset + row;
    bool found = false;
    for (std::int32_t i = RowStart(pyrange, y); i + 1 < pyrange[y] && !found; i += 2) {
      const std::int32_t a = std::max(xcoordinates[i] - xoffset, 0);
      const std::int32_t b = std::min(xcoordinates[i + 1] - xoffset, w);
      for (std::int32_t x = a; x < b && !found; ++x) {
        const std::uint8_t v = pad[std::int64_t(row) * w + x];
        if (v != m_black && v != m_white) continue;
        if (horizontal) {
          status[x] = v;
        } else {
          status[row] = v;
          found = true;
        }
      }
    }
  }
  return 0;
}

std::int32_t GridaneAnalysis::GridaneCleanUpStatusArrayForRuleCandidate(
    bool horizontal, std::int32_t w, std::int32_t h, std::uint8_t* status) const {
  const std::int32_t length = horizontal ? w : h;
  // Walking the runs from the start: an undecided gap between two rule
  // runs is rule, any other gap none.
  for (std::int32_t k = 0; k < length;) {
    std::int32_t end = k;
    while (end < length && status[end] == status[k]) ++end;
    if (status[k] == m_interior) {
      // The run before has already been settled and the run after differs from the interior value,
      // so looking at one neighbour on each side is enough. Three black, four undecided and five
      // black positions become one run of twelve; an undecided stretch at either end of the line
      // turns white.
      const bool bridged =
          k > 0 && end < length && status[k - 1] == m_black && status[end] == m_black;
      std::fill(status + k, status + end, bridged ? m_black : m_white);
    }
    k = end;
  }
  return 0;
}

// Gives the first black run to the first member in list order, the second run to the second, and
// so on. The new outlines span the thickness of the whole set, from low to high, and not that of
// the piece being overwritten.
std::int32_t GridaneAnalysis::GridaneOverwriteFirstNRulesPClusterRegions(
    bool horizontal, double low, double high, std::int32_t xmin, std::int32_t ymin, std::int32_t w,
    std::int32_t h, const std::uint8_t* status, std::int32_t runs, bool* member,
    std::int32_t count) {
  const double t = std::tan(m_Skew);
  const std::int32_t length = horizontal ? w : h;
  // With a resolution of 300 this is 60 pixels, the length from which a rebuilt rule is given
  // modality 1 below.
  const std::int32_t long_rule = GridaneRoundedValue(m_resolution * 4 * 0.05);
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < count && runs > 0; ++i) {
    if (!member[i]) continue;
    while (k < length && status[k] != m_black) ++k;
    if (k >= length) break;
    std::int32_t end = k;
    while (end < length && status[end] == m_black) ++end;
    std::int32_t xs[5], ys[5];
    if (horizontal) {
      const std::int32_t x1 = xmin + k, x2 = xmin + end;
      const std::int32_t px[4] = {x1, x2, x2, x1};
      const double limit[4] = {high, high, low, low};
      for (std::int32_t c = 0; c < 4; ++c) {
        xs[c] = px[c];
        // The height is worked out from the corner's own x, so the rebuilt rule keeps the skew.
        // For high = 104 and t = 0.1, a run from x = 100 to 300 has its corners at y = 114 and
        // 134.
        ys[c] = GridaneRoundedValue(limit[c] + px[c] * t);
      }
    } else {
      const std::int32_t y1 = ymin + k, y2 = ymin + end;
      const std::int32_t py[4] = {y2, y2, y1, y1};
      const double limit[4] = {low, high, high, low};
      for (std::int32_t c = 0; c < 4; ++c) {
        ys[c] = py[c];
        xs[c] = GridaneRoundedValue(limit[c] - py[c] * t);
      }
    }
    for (std::int32_t c = 0; c < 4; ++c) {
      xs[c] = std::clamp(xs[c], 0, m_width);
      ys[c] = std::clamp(ys[c], 0, m_height);
    }
    xs[4] = xs[0];
    ys[4] = ys[0];
    ScanLines lines;
    if (BuildScanLines(xs, ys, 5, m_height, lines) != 0) return -1;
    RegionPolygon& r = *m_polygon_regions[i];
    if (CopyOutline(r, lines.pyrange.get(), m_height, lines.xcoordinates.get(), lines.nxcoordinates,
                    xs, ys, 5) == -1) {
      return -1;
    }
    // The length test below reads the region's box, so the new outline is measured before it.
    MeasureOutline(r);
    r.Solidflag = false;
    // Clearing the flag is what saves this piece from the removal loop of the caller.
    member[i] = false;
    if (r.Xmax - r.Xmin >= long_rule || r.Ymax - r.Ymin >= long_rule) r.Regionmodality = 1;
    --runs;
    k = end;
  }
  return 0;
}

}  // namespace orv::zoning::engine
