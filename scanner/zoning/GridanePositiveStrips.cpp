// Frames on positive film strips: the pictures between the nearly black
// film and the bare light, their blobs' rectangles of plausible frame
// size, and along each strip a regular grid of frame positions, so that
// every frame gets a rectangle of one length and the strip's width, also
// where its picture is dark or split.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneFilmSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orv::zoning::engine {

namespace {

// Status of a region after the grid fit.
constexpr std::int32_t kKeptWellFormed = 0, kKept = 1, kRemoved = 2;

}  // namespace

// Groups intervals that overlap directly or through a chain of others, and numbers the groups from
// 0 without gaps. The caller must fill set with -1 beforehand, since an entry with another value
// counts as already grouped and is skipped.
std::int32_t GridaneAnalysis::GridaneAssignToSets(const std::int32_t* lo, const std::int32_t* hi,
                                                  std::int32_t* set, std::int32_t n) {
  std::int32_t c = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (set[i] != -1) continue;
    set[i] = c;
    std::int32_t a = lo[i], b = hi[i];
    // One pass is not enough, because an added interval can widen the span to reach one that was
    // passed over. With 0..10, 20..30 and 8..22, the first pass adds the third and grows the span
    // to 0..22, and the second pass then adds 20..30.
    for (bool added = true; added;) {
      added = false;
      for (std::int32_t j = 0; j < n; ++j) {
        // The comparisons are strict, so intervals that merely touch, such as 0..10 and 10..20,
        // stay in separate groups.
        if (set[j] != -1 || !(lo[j] < b && a < hi[j])) continue;
        set[j] = c;
        a = std::min(a, lo[j]);
        b = std::max(b, hi[j]);
        added = true;
      }
    }
    ++c;
  }
  return 0;
}

// Searches by brute force for the pitch and phase whose grid cells lie closest to the well-formed
// members of set s. It returns the pitch and fills positions with the cell centres below limit, in
// rising order. A return of 0 leaves positions empty, which is how the caller recognises a strip
// without a grid.
std::int32_t GridaneAnalysis::PositiveGridFit(const std::int32_t* lo, const std::int32_t* hi,
                                              const std::uint8_t* wellformed,
                                              const std::int32_t* set, std::int32_t n,
                                              std::int32_t s, std::int32_t limit,
                                              std::vector<std::int32_t>& positions) const {
  positions.clear();
  std::int32_t lmin = m_width + m_height, hmax = 0, members = 0;
  double lengths = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (set[i] != s || !wellformed[i]) continue;
    lmin = std::min(lmin, lo[i]);
    hmax = std::max(hmax, hi[i]);
    lengths += hi[i] - lo[i];
    ++members;
  }
  if (members == 0) return 0;
  const double mean = lengths / members;
  // The pitch is tried from about the mean frame length up to about 1.4 times it, so the gap
  // between frames may be up to some 40 percent of a frame. The lower bound of 1 keeps the
  // division by k valid.
  const std::int32_t pmin = std::max(1, GridaneRoundedValue(mean + 0.5));
  const std::int32_t pmax = std::max(pmin, std::max(1, GridaneRoundedValue(mean * 1.4 + 0.5)));
  const std::int32_t d = pmax - pmin;
  std::int64_t best = std::int64_t(m_width) * m_height;
  std::int32_t pitch = 0, phase = 0;
  for (std::int32_t k = pmin; k <= pmax; ++k) {
    const std::int32_t cells = std::max(1, (hmax - lmin) / k + 1);
    // The phase shifts the grid around the first well-formed start by up to the width of the pitch
    // range. When pmin equals pmax, no phase is tried and the pitch stays 0.
    for (std::int32_t m = -d; m < d; ++m) {
      std::int64_t cost = 0;
      for (std::int32_t i = 0; i < n; ++i) {
        if (set[i] != s || !wellformed[i]) continue;
        // A member's start and end are matched to their nearest cell edges independently. A cell's
        // end is its start plus pmin and not plus k, because the rest of the pitch is the gap
        // before the next frame.
        std::int32_t to_start = m_width + m_height, to_end = m_width + m_height;
        for (std::int32_t u = 0; u < cells; ++u) {
          const std::int32_t start = lmin + m + u * k;
          to_start = std::min(to_start, std::abs(lo[i] - start));
          to_end = std::min(to_end, std::abs(hi[i] - (start + pmin)));
        }
        cost += to_start + to_end;
      }
      // Strictly less, so of equal costs the smallest pitch, and within it the lowest phase, wins.
      if (cost < best) {
        best = cost;
        pitch = k;
        phase = m;
      }
    }
  }
  if (pitch == 0) return 0;
  // Moves from a cell's start to its centre, then back by whole pitches to the first centre at or
  // above 0, so that the grid also covers the strip before its first well-formed frame. With lmin
  // 130, phase -4 and pitch 100, the centre 176 becomes 76, and a limit of 500 gives 76, 176, 276,
  // 376 and 476.
  std::int32_t first = lmin + phase + pitch / 2;
  while (first < 0) first += pitch;
  while (first >= pitch) first -= pitch;
  for (std::int32_t p = first; p < limit; p += pitch) positions.push_back(p);
  return pitch;
}

// Finds the middle length by counting instead of sorting: it walks the values upward until half of
// the counted lengths are covered. The lengths 10, 20, 30 and 40 give 20. Negative entries are
// ignored, and -1 reports a failed allocation.
std::int32_t GridaneAnalysis::GridaneMedianLength(const std::int32_t* lengths, std::int32_t n) {
  std::int32_t most = -1, counted = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (lengths[i] >= 0) {
      most = std::max(most, lengths[i]);
      ++counted;
    }
  }
  if (most < 0) return 0;
  std::unique_ptr<std::int32_t[]> table = GridaneAllocate<std::int32_t>(std::int64_t(most) + 1);
  if (!table) return -1;
  for (std::int32_t i = 0; i < n; ++i) {
    // The table is not cleared here, so the counts rely on GridaneAllocate returning zeroed
    // memory.
    if (lengths[i] >= 0) ++table[lengths[i]];
  }
  std::int32_t running = 0;
  for (std::int32_t v = 0; v <= most; ++v) {
    running += table[v];
    if (running >= counted / 2) return v;
  }
  return 0;
}

// Splits the regions into strips, fits a grid to each strip, keeps one region per occupied grid
// position and reshapes it to the common frame size. A region keeps the status kRemoved unless it
// is chosen, so a strip without a well-formed region loses all of its regions. The wellformed
// flags must follow the current order of m_polygon_regions.
std::int32_t GridaneAnalysis::PositiveStripSets(bool upright, std::int32_t n,
                                                const std::uint8_t* wellformed) {
  std::vector<std::int32_t> xmin(std::size_t(n), 0), xmax(std::size_t(n), 0),
      ymin(std::size_t(n), 0), ymax(std::size_t(n), 0), set(std::size_t(n), -1),
      nearest(std::size_t(n), 0), status(std::size_t(n), kRemoved);
  auto load = [&] {
    for (std::int32_t i = 0; i < n; ++i) {
      const RegionPolygon& r = *m_polygon_regions[i];
      xmin[std::size_t(i)] = r.Xmin;
      xmax[std::size_t(i)] = r.Xmax;
      ymin[std::size_t(i)] = r.Ymin;
      ymax[std::size_t(i)] = r.Ymax;
    }
  };
  load();
  // Across the strips for the sets, along them for the grid.
  GridaneAssignToSets(upright ? xmin.data() : ymin.data(), upright ? xmax.data() : ymax.data(),
                      set.data(), n);
  const std::int32_t sets = n > 0 ? *std::max_element(set.begin(), set.end()) + 1 : 0;
  const std::int32_t limit = upright ? m_height : m_width;
  std::vector<std::int32_t> positions;
  for (std::int32_t s = 0; s < sets; ++s) {
    const std::int32_t* lo = upright ? ymin.data() : xmin.data();
    const std::int32_t* hi = upright ? ymax.data() : xmax.data();
    const std::int32_t pitch =
        PositiveGridFit(lo, hi, wellformed, set.data(), n, s, limit, positions);
    if (positions.empty()) continue;
    // Each member's nearest position; per position one representative.
    for (std::int32_t i = 0; i < n; ++i) {
      if (set[std::size_t(i)] != s) continue;
      // Regions are matched to the grid by their middle, which a picture cut short at one end
      // shifts by only half of the missing length. A middle exactly between two positions goes to
      // the lower one.
      const std::int32_t middle = (lo[i] + hi[i]) / 2;
      std::int32_t best = m_width + m_height;
      for (std::size_t p = 0; p < positions.size(); ++p) {
        const std::int32_t dist = std::abs(positions[p] - middle);
        if (dist < best) {
          best = dist;
          nearest[std::size_t(i)] = std::int32_t(p);
        }
      }
    }
    for (std::size_t p = 0; p < positions.size(); ++p) {
      std::int32_t chosen = -1;
      bool formed = false;
      for (std::int32_t i = 0; i < n; ++i) {
        if (set[std::size_t(i)] != s || nearest[std::size_t(i)] != std::int32_t(p)) continue;
        status[std::size_t(i)] = kRemoved;
        // A well-formed region replaces one that is not, whatever their order. Between two of the
        // same kind, the one with the higher index wins.
        if (wellformed[i] && (!formed || i > chosen)) {
          chosen = i;
          formed = true;
        } else if (!formed && i > chosen) {
          chosen = i;
        }
      }
      if (chosen >= 0) status[std::size_t(chosen)] = formed ? kKeptWellFormed : kKept;
    }
    // The representatives reshaped: one length, the strip's width.
    std::int32_t c0 = 0, c1 = 0, members = 0;
    std::vector<std::int32_t> lengths;
    for (std::int32_t i = 0; i < n; ++i) {
      if (set[std::size_t(i)] != s || status[std::size_t(i)] != kKeptWellFormed) continue;
      const std::int32_t a = upright ? xmin[std::size_t(i)] : ymin[std::size_t(i)];
      const std::int32_t b = upright ? xmax[std::size_t(i)] : ymax[std::size_t(i)];
      // Only well-formed representatives set the strip's width and frame length, so split or dark
      // pictures do not distort them. A non-empty grid guarantees at least one of them, as a
      // well-formed member exists and its position then has a well-formed representative.
      c0 = members == 0 ? a : std::min(c0, a);
      c1 = members == 0 ? b : std::max(c1, b);
      lengths.push_back(hi[i] - lo[i]);
      ++members;
    }
    std::int32_t f = 0;
    if (members > 0) {
      double sum = 0;
      for (const std::int32_t l : lengths) sum += l;
      const std::int32_t median = GridaneMedianLength(lengths.data(), members);
      if (median == -1) return m_error = -1;
      // Takes the larger of mean and median, so a few short frames do not shrink the common
      // length.
      f = std::max(GridaneRoundedValue(sum / members), median);
    }
    const std::int32_t half = pitch / 2;
    const std::int32_t across = upright ? m_width : m_height;
    for (std::int32_t i = 0; i < n; ++i) {
      if (set[std::size_t(i)] != s || status[std::size_t(i)] == kRemoved) continue;
      const std::int32_t c = positions[std::size_t(nearest[std::size_t(i)])];
      // The frame begins at its cell's start and not symmetrically about the centre, then is
      // clipped to the image. With centre 155, pitch 110 and length 100 it covers 100 to 200,
      // leaving 10 before the next cell at 210.
      const std::int32_t a = std::max(0, c - half), b = std::min(limit, c - half + f);
      const std::int32_t ca = std::clamp(c0, 0, across), cb = std::clamp(c1, 0, across);
      RegionPolygon& r = *m_polygon_regions[i];
      const std::int32_t rc =
          upright ? FilmPolygonRectangle(r, ca, cb, a, b) : FilmPolygonRectangle(r, a, b, ca, cb);
      if (rc < 0) return rc;
    }
    // Refreshes the copied bounds after the reshaping. The set numbers are not recomputed, so
    // strip membership stays as first found.
    load();
  }
  // Runs from the last index down, so that a removal does not shift regions whose status is still
  // to be read.
  for (std::int32_t i = n - 1; i >= 0; --i) {
    if (status[std::size_t(i)] == kRemoved) {
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    }
  }
  return m_error = 0;
}

// Runs the whole path from grey image to frames, with 0 as the result for a missing resolution, an
// empty image or a pixel depth other than 8 or 24 bits. Negative values signal failure.
std::int32_t GridaneAnalysis::AnalyzePositiveStrips() {
  m_resolution = (m_xresolution + m_yresolution + 1) / 2;
  if (m_resolution <= 0) return m_error = 0;
  const FilmSizes f = FilmSizesHere();
  if (m_width <= 0 || m_height <= 0 || (m_bits_per_pixel != 8 && m_bits_per_pixel != 24)) {
    return m_error = 0;
  }
  m_error = GridaneGenerateHistograms();
  if (m_error == -1) return -1;
  std::unique_ptr<std::int32_t[]> smoothed = GridaneAllocate<std::int32_t>(256);
  if (!smoothed) return m_error = -1;
  GridanePerformHistogramSmoothing(smoothed.get(), m_histogram.get(), 256, 12);
  const std::int32_t t = GridaneFilmDarkThreshold(smoothed.get(), false);
  const std::int32_t bt = GridaneNegativesWhiteThreshold(smoothed.get(), t, f.E);
  if (bt == -1) return m_error = -1;
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  std::unique_ptr<std::uint8_t[]> map = GridaneAllocate<std::uint8_t>(pixels);
  if (!map) return m_error = -1;
  for (std::int64_t k = 0; k < pixels; ++k) {
    // Marks the picture tones from t up to but not including bt. Both the film, darker than t, and
    // the bare light, at bt or above, become background.
    map[k] = m_gray[k] >= t && m_gray[k] < bt ? m_black : m_white;
  }
  if (FilmCleanDarkMap(map.get()) == -1) return -1;
  if (FilmPolygonsOfMap(map.get()) == -1) return -1;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    m_error = GridaneRectangularizeRegion(m_polygon_regions.get(), i);
    if (m_error < 0) return m_error;
  }
  if (FilmMergeOverlapping() == -1) return -1;
  FilmRemoveSmaller(GridaneRoundedValue(double(f.E) * 0.1));
  // Sets an upper bound only: with f.L at 1000, a side along the frame may reach about 1111.
  // Smaller pieces pass, since they can still mark a grid position.
  auto fits = [&](double along, double across) {
    return f.L >= 0.9 * along && f.S >= 0.9 * across;
  };
  // Bounds both sides from above and below, so with f.L at 1000 the side along must lie between
  // about 900 and 1111.
  auto formed = [&](double along, double across) {
    return 0.9 * along <= f.L && f.L <= 1.111111 * along && 0.9 * across <= f.S &&
           f.S <= 1.111111 * across;
  };
  for (std::int32_t i = 0; i < m_number_of_polygon_regions;) {
    const RegionPolygon& r = *m_polygon_regions[i];
    const double w = r.Xmax - r.Xmin, h = r.Ymax - r.Ymin;
    // The index stays put after a removal, so the region that moves into the slot is tested too.
    if (!fits(h, w) && !fits(w, h)) {
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    } else {
      ++i;
    }
  }
  const std::int32_t n = m_number_of_polygon_regions;
  if (n > 0) {
    std::unique_ptr<std::uint8_t[]> wellformed = GridaneAllocate<std::uint8_t>(n);
    if (!wellformed) return m_error = -1;
    std::int32_t upright = 0, lying = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const RegionPolygon& r = *m_polygon_regions[i];
      const double w = r.Xmax - r.Xmin, h = r.Ymax - r.Ymin;
      upright += formed(h, w);
      lying += formed(w, h);
    }
    // The majority of well-formed regions decides one direction for the whole image, and a tie,
    // also 0 to 0, counts as upright. The flags are then recomputed for that direction, so a frame
    // lying the other way no longer shapes a grid.
    const bool up = upright >= lying;
    for (std::int32_t i = 0; i < n; ++i) {
      const RegionPolygon& r = *m_polygon_regions[i];
      const double w = r.Xmax - r.Xmin, h = r.Ymax - r.Ymin;
      wellformed[i] = up ? formed(h, w) : formed(w, h);
    }
    m_error = PositiveStripSets(up, n, wellformed.get());
    if (m_error < 0) return m_error;
    // The common length can exceed a strip's pitch, so reshaped neighbours may overlap and are
    // merged again.
    if (FilmMergeOverlapping() == -1) return -1;
  }
  return FilmHandOver(false);
}

}  // namespace orv::zoning::engine
