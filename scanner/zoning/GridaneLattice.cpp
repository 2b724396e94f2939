// The negative frames' lattice: the frames grouped into rows and columns of
// overlapping extents, portrait frames' rows moved onto a regular pitch,
// every frame given the row and column it overlaps most, and, column by
// column, frames that stray from the best regular arrangement snapped to
// it.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace orv::zoning::engine {

namespace {

// The median of non-negative values: the first bin of their histogram at
// which the running count reaches half the total; 0 for none.
std::int32_t Median(const std::vector<std::int32_t>& values) {
  // Negative values are skipped both here and in the count below, so a list holding nothing but
  // negatives answers 0, just like an empty one.
  std::int32_t most = -1;
  for (const std::int32_t v : values) {
    if (v >= 0) most = std::max(most, v);
  }
  if (most < 0) return 0;
  std::vector<std::int32_t> bins(std::size_t(most) + 1, 0);
  std::int32_t total = 0;
  for (const std::int32_t v : values) {
    if (v < 0) continue;
    ++bins[std::size_t(v)];
    ++total;
  }
  std::int32_t running = 0;
  for (std::int32_t b = 0; b <= most; ++b) {
    running += bins[std::size_t(b)];
    // The division rounds down. The values 4, 6, 8, 10 need a running count of 2 and answer 6, but
    // a lone value needs a count of 0, so bin 0 answers 0 whatever the value is. A caller holding
    // a single value has to take it directly, as GridaneForm1DLatticeElements does.
    if (running >= total / 2) return b;
  }
  return 0;
}

// Extents are half-open: 0 to 10 and 10 to 20 touch but do not overlap.
bool Overlap(std::int32_t s1, std::int32_t e1, std::int32_t s2, std::int32_t e2) {
  return s2 < e1 && s1 < e2;
}

}  // namespace

// Greedy count: the first extent not yet taken becomes a seed and absorbs whatever overlaps it.
// Overlap is tested against the seed alone, so the count depends on index order: 0-10, 8-18, 16-26
// give 2 groups in that order, but 1 group when 8-18 comes first.
// GridaneRationalizeNegativeRegions sizes its row and column arrays with this number.
std::int32_t GridaneAnalysis::GridaneComputeNumberOfNonoverlappingSegments(
    const std::int32_t* starts, const std::int32_t* ends, std::int32_t n) {
  if (n <= 0) return 0;
  std::vector<bool> taken(std::size_t(n), false);
  std::int32_t groups = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (taken[std::size_t(i)]) continue;
    ++groups;
    taken[std::size_t(i)] = true;
    for (std::int32_t j = 0; j < n; ++j) {
      if (!taken[std::size_t(j)] && Overlap(starts[i], ends[i], starts[j], ends[j])) {
        taken[std::size_t(j)] = true;
      }
    }
  }
  return groups;
}

// Seeds a group with the least start still untaken, so group numbers rise with position; the
// spacing methods rely on this when they treat g and g + 1 as neighbours. The counting method
// seeds in index order instead, so the number of groups found here can differ from `expected`, and
// the answer is then 0.
std::int32_t GridaneAnalysis::GridaneAssignRegionsToConsecutiveNonoverlappingSegments(
    const std::int32_t* starts, const std::int32_t* ends, std::int32_t* group,
    std::int32_t* group_starts, std::int32_t* group_ends, std::int32_t n, std::int32_t expected) {
  std::vector<bool> taken(std::size_t(std::max(n, 0)), false);
  std::int32_t g = 0;
  for (;;) {
    std::int32_t seed = -1;
    for (std::int32_t i = 0; i < n; ++i) {
      if (!taken[std::size_t(i)] && (seed < 0 || starts[i] < starts[seed])) seed = i;
    }
    if (seed < 0) break;
    taken[std::size_t(seed)] = true;
    group[seed] = g;
    // The seed has the least start of the extents left, so s keeps its value through the loop
    // below, while e grows when a member reaches further.
    std::int32_t s = starts[seed], e = ends[seed];
    for (std::int32_t j = 0; j < n; ++j) {
      // Members are compared with the seed, not with the widened s to e. Otherwise a chain of
      // slightly overlapping frames would run together into one group.
      if (taken[std::size_t(j)] || !Overlap(starts[seed], ends[seed], starts[j], ends[j])) continue;
      taken[std::size_t(j)] = true;
      group[j] = g;
      s = std::min(s, starts[j]);
      e = std::max(e, ends[j]);
    }
    // The bounds arrays have room for `expected` entries. Groups beyond that are still numbered in
    // `group`, but their bounds are dropped.
    if (g < expected) {
      group_starts[g] = s;
      group_ends[g] = e;
    }
    ++g;
  }
  return g == expected ? expected : 0;
}

// Median distance between the starts of frames in neighbouring groups, taken over every such pair:
// two frames in one row and three in the next give six distances. Negative distances drop out in
// Median, and without neighbouring groups the answer is 0.
std::int32_t GridaneAnalysis::GridaneDetermineMedianSpacing(const std::int32_t* starts,
                                                            const std::int32_t* /*ends*/,
                                                            const std::int32_t* groups,
                                                            std::int32_t n) {
  std::vector<std::int32_t> d;
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
      if (groups[j] == groups[i] + 1) d.push_back(starts[j] - starts[i]);
    }
  }
  return Median(d);
}

std::int32_t GridaneAnalysis::GridaneDetermineMedianSpan(const std::int32_t* starts,
                                                         const std::int32_t* ends,
                                                         const std::int32_t* /*groups*/,
                                                         std::int32_t n) {
  std::vector<std::int32_t> d;
  for (std::int32_t i = 0; i < n; ++i) d.push_back(ends[i] - starts[i]);
  return Median(d);
}

// Replaces a group's outermost bounds with the median start and median end of its members, so one
// stray frame no longer stretches its row. Starts of 100, 102, 104 and 180 give 102. A group
// without members keeps the bounds the caller passed in.
std::int32_t GridaneAnalysis::GridaneForm1DLatticeElements(
    const std::int32_t* starts, const std::int32_t* ends, const std::int32_t* groups,
    std::int32_t n, std::int32_t* group_starts, std::int32_t* group_ends, std::int32_t count) {
  for (std::int32_t g = 0; g < count; ++g) {
    std::vector<std::int32_t> s, e;
    for (std::int32_t i = 0; i < n; ++i) {
      if (groups[i] != g) continue;
      s.push_back(starts[i]);
      e.push_back(ends[i]);
    }
    if (s.empty()) continue;
    // Median would answer 0 for a lone value, so a group of one takes its member's own bounds.
    group_starts[g] = s.size() == 1 ? s[0] : Median(s);
    group_ends[g] = e.size() == 1 ? e[0] : Median(e);
  }
  return 0;
}

// Fits evenly spaced rows to the frames: the pitch is the median step between neighbouring groups,
// and the origin is found by trying every offset within one pitch of the least start. With span
// 100 and frames at 10-110, 130-230 and 252-352, the steps are 120, 120, 122, 122, the pitch is
// 120 and the best origin 10, giving rows 10-110, 130-230 and 250-350.
std::int32_t GridaneAnalysis::GridaneRationalizeSpacing(const std::int32_t* starts,
                                                        const std::int32_t* ends,
                                                        const std::int32_t* groups, std::int32_t n,
                                                        std::int32_t* group_starts,
                                                        std::int32_t* group_ends,
                                                        std::int32_t count, std::int32_t span) {
  std::vector<std::int32_t> d;
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
      if (groups[j] != groups[i] + 1) continue;
      // Starts and ends both contribute a step, so a frame with one badly placed edge still adds a
      // good one from the other edge.
      d.push_back(starts[j] - starts[i]);
      d.push_back(ends[j] - ends[i]);
    }
  }
  const std::int32_t pitch = Median(d);
  if (n <= 0) return 0;
  std::int32_t lo = starts[0], hi = ends[0];
  for (std::int32_t i = 0; i < n; ++i) {
    lo = std::min(lo, starts[i]);
    hi = std::max(hi, ends[i]);
  }
  // A pitch of 0, or one as large as the whole extent, cannot describe several rows. The bounds
  // already in group_starts and group_ends then stay as they are.
  if (!(pitch > 0 && pitch < hi - lo)) return 0;
  std::int64_t best = -1;
  std::int32_t origin = lo - pitch;
  for (std::int32_t y = lo - pitch; y < lo + pitch; ++y) {
    std::int64_t cost = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int64_t at = y + std::int64_t(pitch) * groups[i];
      // The end is compared after taking off the nominal span, so a frame that is too long or too
      // short costs something at whatever origin is tried.
      cost += std::llabs(starts[i] - at) + std::llabs(ends[i] - span - at);
    }
    // The strict comparison keeps the smallest offset among equal costs.
    if (best < 0 || cost < best) {
      best = cost;
      origin = y;
    }
  }
  for (std::int32_t k = 0; k < count; ++k) {
    group_starts[k] = origin + k * pitch;
    group_ends[k] = origin + span + k * pitch;
  }
  return 0;
}

std::int32_t GridaneAnalysis::GridaneFormLatticeElements(
    const std::int32_t* xs, const std::int32_t* xe, const std::int32_t* column_groups,
    const std::int32_t* ys, const std::int32_t* ye, const std::int32_t* row_groups, std::int32_t n,
    std::int32_t* row_starts, std::int32_t* row_ends, std::int32_t rows,
    std::int32_t* column_starts, std::int32_t* column_ends, std::int32_t columns,
    bool regularize_rows, bool landscape, std::int32_t /*s*/, std::int32_t l) {
  // On this early return the bounds stay as the grouping step left them, the outermost edges of
  // the members.
  if (landscape || !regularize_rows) return 0;
  GridaneForm1DLatticeElements(ys, ye, row_groups, n, row_starts, row_ends, rows);
  GridaneForm1DLatticeElements(xs, xe, column_groups, n, column_starts, column_ends, columns);
  // Two rows have a single step between them, so a common pitch has something to even out from
  // three rows on. Columns get medians but no regular pitch. This must follow the median step,
  // whose bounds remain in force if no usable pitch is found.
  if (rows >= 3) GridaneRationalizeSpacing(ys, ye, row_groups, n, row_starts, row_ends, rows, l);
  return 0;
}

// Groups the frames along both axes, then refines the bounds when the frames stand upright and
// their width agrees with s. The early returns after the grouping leave usable, unrefined groups
// and bounds behind, so 0 does not tell the caller whether the refinement ran.
std::int32_t GridaneAnalysis::GridaneDetermineLatticeStructure(
    const std::int32_t* xs, const std::int32_t* xe, const std::int32_t* ys, const std::int32_t* ye,
    std::int32_t n, std::int32_t s, std::int32_t l, std::int32_t rows, std::int32_t columns,
    std::int32_t* row_starts, std::int32_t* row_ends, std::int32_t* row_groups,
    std::int32_t* column_starts, std::int32_t* column_ends, std::int32_t* column_groups) {
  if (s <= 0 || l <= 0 || n < 2 || rows <= 0 || columns <= 0) return 0;
  GridaneAssignRegionsToConsecutiveNonoverlappingSegments(xs, xe, column_groups, column_starts,
                                                          column_ends, n, columns);
  GridaneAssignRegionsToConsecutiveNonoverlappingSegments(ys, ye, row_groups, row_starts, row_ends,
                                                          n, rows);
  const std::int32_t wx = GridaneDetermineMedianSpan(xs, xe, column_groups, n);
  const std::int32_t hy = GridaneDetermineMedianSpan(ys, ye, row_groups, n);
  if (hy < wx) return 0;  // landscape frames: grouped, not moved
  // With s = 240, median widths from 217 to 263 pass; 216 and 264 are exactly a tenth off and do
  // not.
  if (!(std::abs(wx - s) / double(s) < 0.1)) return 0;
  return GridaneFormLatticeElements(xs, xe, column_groups, ys, ye, row_groups, n, row_starts,
                                    row_ends, rows, column_starts, column_ends, columns, true,
                                    false, s, l);
}

// Keeps the region's horizontal extent and hands FilmPolygonRectangle a new vertical one. An index
// out of range changes nothing and answers 0; a -1 from the call is passed on.
std::int32_t GridaneAnalysis::GridaneAlterPolygonRegionBounds(std::int32_t index, std::int32_t ymin,
                                                              std::int32_t ymax) {
  if (index < 0 || index >= m_number_of_polygon_regions) return 0;
  RegionPolygon& r = *m_polygon_regions[index];
  return FilmPolygonRectangle(r, r.Xmin, r.Xmax, ymin, ymax) == -1 ? -1 : 0;
}

// Works through the columns, looking for the start and gap at which frames of height l, evenly
// spaced, best match the edges marked there, and then moves frames that lie too far from that
// arrangement. Columns that do not look like a simple strip of frames of height l are left alone.
// A -1 can come after some frames have already been changed.
std::int32_t GridaneAnalysis::GridaneRationalizeNegativeColumns(
    const std::int32_t* column_of, const std::int32_t* row_of, std::int32_t columns,
    const std::int32_t* row_starts, const std::int32_t* row_ends, std::int32_t rows, std::int32_t s,
    std::int32_t l) {
  if (m_height <= 0) return -1;
  const std::int32_t lo = GridaneRoundedValue(0.95 * l), hi = GridaneRoundedValue(1.05 * l);
  const std::int32_t tol = GridaneRoundedValue(0.02 * l), gapmax = GridaneRoundedValue(0.1 * l);
  const std::int32_t reach = GridaneRoundedValue(0.6 * s);
  // Holds one entry per row boundary, where 1 marks a top edge and 2 a bottom edge. The extra
  // entry is for a frame that ends exactly at m_height.
  std::vector<std::uint8_t> marks(std::size_t(m_height) + 1, 0);
  auto mark = [&](std::int32_t at, std::uint8_t v) {
    if (at >= 0 && at <= m_height) marks[std::size_t(at)] = v;
  };
  // Distance from x to the closest edge of kind v, or m_height + 1 if there is none. It scans the
  // full height on each call, which makes the search below costly on tall maps.
  auto nearest = [&](std::int32_t x, std::uint8_t v) {
    std::int32_t best = m_height + 1;
    for (std::int32_t k = 0; k <= m_height; ++k) {
      if (marks[std::size_t(k)] == v) best = std::min(best, std::abs(k - x));
    }
    return best;
  };
  const std::int32_t n = m_number_of_polygon_regions;
  for (std::int32_t j = 0; j < columns; ++j) {
    std::vector<std::int32_t> frames;
    for (std::int32_t i = 0; i < n; ++i) {
      if (column_of[i] == j) frames.push_back(i);
    }
    // The marks are laid before the size test, so a column with a single frame still leaves its
    // edges for the columns after it.
    for (const std::int32_t i : frames) {
      mark(m_polygon_regions[i]->Ymin, 1);
      mark(m_polygon_regions[i]->Ymax, 2);
    }
    for (std::int32_t g = 0; g < rows; ++g) {
      mark(row_starts[g], 1);
      mark(row_ends[g], 2);
    }
    // The gap estimates divide by k - 1, so at least two frames are needed.
    if (frames.size() < 2) continue;
    bool shared = false;
    std::int32_t near_l = 0;
    for (std::size_t a = 0; a < frames.size(); ++a) {
      const RegionPolygon& r = *m_polygon_regions[frames[a]];
      near_l += r.Ymax - r.Ymin >= lo && r.Ymax - r.Ymin <= hi;
      for (std::size_t b = a + 1; b < frames.size(); ++b) {
        shared = shared || (row_of[frames[a]] >= 0 && row_of[frames[a]] == row_of[frames[b]]);
      }
    }
    const std::int32_t k = std::int32_t(frames.size());
    // Two frames in the same row mean the column is not a plain strip. At least half the frames
    // must also be within 5% of l in height: one of two is enough, but three need two.
    if (shared || near_l < 0.499999 * k) continue;
    std::int32_t top = m_height, bottom = 0;
    for (const std::int32_t i : frames) {
      top = std::min(top, m_polygon_regions[i]->Ymin);
      bottom = std::max(bottom, m_polygon_regions[i]->Ymax);
    }
    // The gap range follows from the space left over if the frames were 5% too tall or 5% too
    // short. With l = 1000 and three frames spanning 3100, that is (3100 - 3150) / 2 = -25 and
    // (3100 - 2850) / 2 = 125, which the limits below turn into 1 to 100.
    std::int32_t g0 = GridaneRoundedValue(double(bottom - top - hi * k) / (k - 1));
    std::int32_t g1 = GridaneRoundedValue(double(bottom - top - lo * k) / (k - 1));
    g0 = std::min(std::max(g0, 1), tol);
    g1 = std::min(std::max(g1, g0), gapmax);
    const std::int32_t a = std::max(top - reach, 0);
    const std::int32_t b = std::min(std::min(m_height, bottom + reach), top + reach);
    if (a >= b) continue;
    const std::int32_t limit = std::min(m_height, bottom + reach);
    std::int64_t best = -1;
    std::int32_t best_y = a, best_gap = g0;
    for (std::int32_t y = a; y < b; ++y) {
      for (std::int32_t g = g0; g <= g1; ++g) {
        std::int64_t cost = nearest(y, 1) + nearest(y + l, 2);
        // Repeats the frame at a pitch of l + g down to the limit. With y = 100, l = 1000 and g =
        // 50, top edges are expected at 100, 1150 and so on.
        for (std::int32_t z = y + l + g; z < limit; z += l + g)
          cost += nearest(z, 1) + nearest(z + l, 2);
        if (best < 0 || cost < best) {
          best = cost;
          best_y = y;
          best_gap = g;
        }
      }
    }
    const std::int32_t gap = best_gap;
    // A best gap at the low end of the range gives no evidence of real spacing, so the column
    // stays as it is.
    if (gap <= g0) continue;
    // The most frequent excess over L among frames a little longer.
    std::vector<std::int32_t> excess;
    for (const std::int32_t i : frames) {
      const std::int32_t h = m_polygon_regions[i]->Ymax - m_polygon_regions[i]->Ymin;
      // The excess is at most gap - g0, so slots lengthened by it still keep at least g0 between
      // them.
      if (h >= l && h <= l + gap - g0) excess.push_back(h - l);
    }
    std::int32_t e = 0, most = 0;
    for (const std::int32_t x : excess) {
      const std::int32_t c = std::int32_t(std::count(excess.begin(), excess.end(), x));
      // Among equally frequent values, the one met first wins.
      if (c > most) {
        most = c;
        e = x;
      }
    }
    std::int32_t start = excess.empty() ? best_y : top;
    // Slots are handed out in index order, so the frames of a column need to be numbered from top
    // to bottom. With start 100, l = 1000, gap 50 and e = 10, the slots are 100-1110, then
    // 1150-2160. Clipping applies to fs and fe but not to start, so a clipped slot does not shift
    // the next one.
    for (const std::int32_t i : frames) {
      const std::int32_t fs = std::max(start, 0), fe = std::min(start + l + e, m_height);
      RegionPolygon& r = *m_polygon_regions[i];
      // A frame whose two edges both lie within 2% of l of its slot keeps its own polygon.
      if (std::abs(r.Ymin - fs) > tol || std::abs(r.Ymax - fe) > tol) {
        if (GridaneAlterPolygonRegionBounds(i, fs, fe) == -1) return -1;
      }
      start += l + gap;
    }
  }
  return 0;
}

// Runs the whole sequence on copies of the region bounds: count rows and columns, group and refine
// them, reassign the frames, then adjust the columns. The regions themselves change in the last
// step alone.
std::int32_t GridaneAnalysis::GridaneRationalizeNegativeRegions(std::int32_t s, std::int32_t l) {
  const std::int32_t n = m_number_of_polygon_regions;
  if (n < 2) return 0;
  const std::size_t count = std::size_t(n);
  std::vector<std::int32_t> xs(count, 0), xe(count, 0), ys(count, 0), ye(count, 0);
  std::int32_t wl = 0, ws = 0, hl = 0, hs = 0;
  auto within = [](std::int32_t v, std::int32_t size) {
    return v >= GridaneRoundedValue(0.9 * size) && v <= GridaneRoundedValue(1.1 * size);
  };
  for (std::int32_t i = 0; i < n; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    xs[std::size_t(i)] = r.Xmin;
    xe[std::size_t(i)] = r.Xmax;
    ys[std::size_t(i)] = r.Ymin;
    ye[std::size_t(i)] = r.Ymax;
    wl += within(r.Xmax - r.Xmin, l);
    ws += within(r.Xmax - r.Xmin, s);
    hl += within(r.Ymax - r.Ymin, l);
    hs += within(r.Ymax - r.Ymin, s);
  }
  const std::int32_t rows = GridaneComputeNumberOfNonoverlappingSegments(ys.data(), ye.data(), n);
  const std::int32_t columns =
      GridaneComputeNumberOfNonoverlappingSegments(xs.data(), xe.data(), n);
  if (rows <= 0 || columns <= 0) return 0;
  std::vector<std::int32_t> row_of(count, 0), column_of(count, 0), row_starts(std::size_t(rows), 0),
      row_ends(std::size_t(rows), 0), column_starts(std::size_t(columns), 0),
      column_ends(std::size_t(columns), 0);
  // The lattice is built when widths and heights agree on one orientation. Otherwise the bounds
  // stay zero, so no frame overlaps a cell below and the frames all keep row 0 and column 0. The
  // column step then sees a shared row and leaves them untouched.
  if ((ws < wl && hl < hs) || (wl < ws && hs < hl)) {
    GridaneDetermineLatticeStructure(xs.data(), xe.data(), ys.data(), ye.data(), n, s, l, rows,
                                     columns, row_starts.data(), row_ends.data(), row_of.data(),
                                     column_starts.data(), column_ends.data(), column_of.data());
  }
  // Refinement may have moved the bounds, so each frame goes to the cell it shares the largest
  // area with. In a column 50 wide, a frame from 90 to 200 shares 500 with row 0-100 and 4000 with
  // row 120-220, so it goes to the second. Without an overlap it keeps its earlier group.
  for (std::int32_t i = 0; i < n; ++i) {
    std::int64_t best = 0;
    std::int32_t bc = -1, br = -1;
    for (std::int32_t c = 0; c < columns; ++c) {
      const std::int64_t w =
          std::int64_t(std::min(xe[std::size_t(i)], column_ends[std::size_t(c)])) -
          std::max(xs[std::size_t(i)], column_starts[std::size_t(c)]);
      if (w <= 0) continue;
      for (std::int32_t r = 0; r < rows; ++r) {
        const std::int64_t h =
            std::int64_t(std::min(ye[std::size_t(i)], row_ends[std::size_t(r)])) -
            std::max(ys[std::size_t(i)], row_starts[std::size_t(r)]);
        if (h > 0 && w * h > best) {
          best = w * h;
          bc = c;
          br = r;
        }
      }
    }
    if (bc >= 0) {
      column_of[std::size_t(i)] = bc;
      row_of[std::size_t(i)] = br;
    }
  }
  return GridaneRationalizeNegativeColumns(column_of.data(), row_of.data(), columns,
                                           row_starts.data(), row_ends.data(), rows, s, l);
}

}  // namespace orv::zoning::engine
