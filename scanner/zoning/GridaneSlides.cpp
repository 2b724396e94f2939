// Mounted slides on a transparency-adapter image: the light windows inside
// the hulls of the dark mounts, each fitted with a window of the nominal
// slide size by its brightness profiles, ordered row by row. The steps the
// negative finder shares (the dark threshold's peak, the hulls, the merge
// of overlapping regions, the region score) live here too.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneFilmSizes.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// Finds mounted slides by telling dark mount material from the light windows in it. FindSlides
// drives the run: FilmDarkMaps thresholds the gray image, FilmInsideDarkHulls keeps the light
// pixels enclosed by dark shapes, and FitSlide moves each candidate rectangle to a bright stretch
// of its profiles. Overlapping and implausible windows are dropped by score before FilmHandOver
// passes on the rest. The steps share m_polygon_regions with its count, and m_error, where -1
// stops the run.
constexpr std::int32_t kDarkBins = 64;
// A score below this leaves the region out.
constexpr std::int32_t kLeastRegionScore = -5;
// An empty window: almost all of it lit.
constexpr double kMostWhite = 0.975;
// The image area (square inches) from which mount strips along the edges
// are removed and the mounts thinned and fattened.
constexpr double kLeastCleanedArea = 40.0;

}  // namespace

// The sizes follow m_resolution as it stands at the call, so it must be set first.
FilmSizes GridaneAnalysis::FilmSizesHere() const {
  return MakeFilmSizes(m_resolution, [](double v) { return GridaneRoundedValue(v); });
}

// Picks the gray level below which a pixel counts as dark. The peak finder's hi is the fallback;
// if it is 31 or less, the first lowest bin from there on is weighed against a halfway level.
std::int32_t GridaneAnalysis::GridaneFilmDarkThreshold(const std::int32_t* smoothed, bool slides) {
  std::int32_t low = 0, hi = kDarkBins;
  double fraction = 0.0;
  GridaneFindLargestPeakInHistogram(smoothed, 256, low, hi, fraction);
  std::int32_t t = hi;
  if (hi <= 31) {
    std::int32_t v = hi;
    for (std::int32_t i = hi; i < kDarkBins; ++i) {
      if (smoothed[i] < smoothed[v]) v = i;
    }
    // With hi = 10, half is 37. Negatives take the valley but no more than 37. Slides take a
    // valley at 30, pull one at 45 back to 37, and accept one at 50, since its distance of 40 from
    // hi exceeds 37.
    const std::int32_t half = (hi + 65) / 2;
    if (!slides) {
      t = std::min(v, half);
    } else if (v <= half || half < v - hi) {
      t = v;
    } else {
      t = half;
    }
  }
  return std::min(t, kDarkBins);
}

// Replaces the region list with the regions traced from map. The old list goes first, so a failed
// count leaves no regions of an earlier step behind.
std::int32_t GridaneAnalysis::FilmPolygonsOfMap(std::uint8_t* map) {
  m_polygon_regions.reset();
  m_number_of_polygon_regions = 0;
  std::int32_t count = 0;
  m_error = GridaneCountMapRegions(map, m_width, m_height, count);
  if (m_error == -1) return -1;
  // An empty map is no failure: no regions.
  if (m_error < 0 || count <= 0) return m_error = 0;
  return GridaneBuildRegionsFromMap(map, count) == -1 ? (m_error = -1) : (m_error = 0);
}

// Cleans the map in place on large images: 2400 by 1500 pixels at 300 per inch make exactly 40
// square inches and are still cleaned.
std::int32_t GridaneAnalysis::FilmCleanDarkMap(std::uint8_t* work) {
  const double inches = (double(m_height) / m_resolution) * (double(m_width) / m_resolution);
  if (inches < kLeastCleanedArea) return m_error = 0;
  m_error = GridaneRemoveNarrowRegionsAlongEdgeOfScratchpad(work, m_width, m_height);
  if (m_error == -1) return -1;
  // Thinning comes first so that thin dark traces vanish, and the fattening then restores what
  // survived. In reverse order small gaps would close instead.
  for (int k = 0; k < 2; ++k) {
    if (GridaneThinEdgeMap(work, m_width, m_height, m_black) == -1) return m_error = -1;
  }
  for (int k = 0; k < 2; ++k) {
    if (GridaneFattenEdgeMap(work, m_width, m_height, m_black) == -1) return m_error = -1;
  }
  return m_error = 0;
}

// Turns work from a map of mounts into a map of windows. Its regions become convex hulls, the
// hulls are painted black on white, and pixels dark in the image are taken out again, so what
// stays black is light and enclosed.
std::int32_t GridaneAnalysis::FilmInsideDarkHulls(std::uint8_t* work, const std::uint8_t* dark) {
  if (FilmPolygonsOfMap(work) == -1) return -1;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    GridaneConvexSmearPolygonRegion(m_polygon_regions.get(), i);
    if (m_error < 0) return m_error;
  }
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  std::memset(work, m_white, std::size_t(pixels));
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    GridaneWriteToScratchpadFromScanLineSegments(work, r.Pyrange.get(), r.Xcoordinates.get(),
                                                 m_width, m_height, 0, 0, m_black);
  }
  m_polygon_regions.reset();
  m_number_of_polygon_regions = 0;
  // The caller passes dark as it was before cleaning, so specks removed from work still don't
  // count as window pixels.
  for (std::int64_t k = 0; k < pixels; ++k) {
    if (work[k] == m_black && dark[k] == m_black) work[k] = m_white;
  }
  return m_error = 0;
}

// Gives r a rectangular outline with matching scan lines, size and bounds. The fifth point repeats
// the first to close it. The maximum bounds are edges, not last pixels: the width is xmax - xmin,
// and xmax may equal m_width.
std::int32_t GridaneAnalysis::FilmPolygonRectangle(RegionPolygon& r, std::int32_t xmin,
                                                   std::int32_t xmax, std::int32_t ymin,
                                                   std::int32_t ymax) {
  const std::int32_t xs[5] = {xmin, xmax, xmax, xmin, xmin};
  const std::int32_t ys[5] = {ymin, ymin, ymax, ymax, ymin};
  ScanLines lines;
  if (BuildScanLines(xs, ys, 5, m_height, lines) != 0) return m_error = -1;
  if (CopyOutline(r, lines.pyrange.get(), m_height, lines.xcoordinates.get(), lines.nxcoordinates,
                  xs, ys, 5) != 0) {
    return m_error = -1;
  }
  GridaneCalculateSizeInPixels(r.Pyrange.get(), m_width, m_height, r.Xcoordinates.get(),
                               r.Sizeinpixels);
  r.Xmin = xmin;
  r.Xmax = xmax;
  r.Ymin = ymin;
  r.Ymax = ymax;
  return m_error = 0;
}

// On an overlap of bounding boxes, region l grows to the box around both and the other is removed.
// m then stays put, because the next region has moved into its place.
std::int32_t GridaneAnalysis::FilmMergeOverlapping() {
  for (std::int32_t l = 0; l < m_number_of_polygon_regions; ++l) {
    for (std::int32_t m = 0; m < m_number_of_polygon_regions;) {
      RegionPolygon& b = *m_polygon_regions[l];
      const RegionPolygon& o = *m_polygon_regions[m];
      if (m == l || !GridaneCanRegionsOverlap(o.Xmin, o.Xmax, o.Ymin, o.Ymax, b.Xmin, b.Xmax,
                                              b.Ymin, b.Ymax)) {
        ++m;
        continue;
      }
      if (FilmPolygonRectangle(b, std::min(b.Xmin, o.Xmin), std::max(b.Xmax, o.Xmax),
                               std::min(b.Ymin, o.Ymin), std::max(b.Ymax, o.Ymax)) == -1) {
        return -1;
      }
      RegionPolygon::Remove(m_polygon_regions.get(), m, m_number_of_polygon_regions);
      // Removing an entry before l shifts the grown region down: with l = 2 and m = 0 it now sits
      // at 1.
      if (m < l) --l;
    }
  }
  return m_error = 0;
}

void GridaneAnalysis::FilmRemoveSmaller(std::int32_t least) {
  for (std::int32_t i = 0; i < m_number_of_polygon_regions;) {
    if (m_polygon_regions[i]->Sizeinpixels < least) {
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    } else {
      ++i;
    }
  }
}

// Zero is the best score. Each image border touched costs a point, and so does each tenth by which
// the size misses e: 130000 pixels against 100000 cost 3. With two borders touched as well the
// score is -5, which kLeastRegionScore still lets pass.
std::int32_t GridaneAnalysis::FilmRegionScore(const RegionPolygon& r, std::int64_t e) const {
  std::int32_t score =
      -((r.Xmin == 0) + (r.Xmax == m_width) + (r.Ymin == 0) + (r.Ymax == m_height));
  if (e > 0) {
    score -= GridaneRoundedValue(std::fabs(double(r.Sizeinpixels) - double(e)) / double(e) / 0.1);
  }
  return score;
}

// Settles overlaps that share pixels by removing the region with the lower score; on a tie region
// m stays. The box test spares the pixel count for pairs that can't meet.
std::int32_t GridaneAnalysis::FilmResolveOverlaps(std::int64_t e) {
  for (std::int32_t m = 0; m < m_number_of_polygon_regions;) {
    bool removed_m = false;
    for (std::int32_t l = 0; l < m_number_of_polygon_regions;) {
      if (l == m) {
        ++l;
        continue;
      }
      const RegionPolygon& a = *m_polygon_regions[m];
      const RegionPolygon& b = *m_polygon_regions[l];
      if (!GridaneCanRegionsOverlap(a.Xmin, a.Xmax, a.Ymin, a.Ymax, b.Xmin, b.Xmax, b.Ymin,
                                    b.Ymax)) {
        ++l;
        continue;
      }
      bool overlap = false;
      std::int32_t shared = 0;
      if (SharedPixels(a, b, overlap, shared) == -1) return m_error = -1;
      if (!overlap || shared <= 0) {
        ++l;
        continue;
      }
      if (FilmRegionScore(a, e) < FilmRegionScore(b, e)) {
        RegionPolygon::Remove(m_polygon_regions.get(), m, m_number_of_polygon_regions);
        removed_m = true;
        break;
      }
      RegionPolygon::Remove(m_polygon_regions.get(), l, m_number_of_polygon_regions);
      // Keeps m on the same region after an entry before it has gone; l already points to the next
      // candidate.
      if (l < m) --m;
    }
    if (!removed_m) ++m;
  }
  return m_error = 0;
}

// Scores are judged first, so the white share is measured just for regions that pass.
std::int32_t GridaneAnalysis::FilmRemoveScoredAndEmpty(std::int64_t e) {
  for (std::int32_t i = 0; i < m_number_of_polygon_regions;) {
    if (FilmRegionScore(*m_polygon_regions[i], e) < kLeastRegionScore) {
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    } else {
      ++i;
    }
  }
  for (std::int32_t i = 0; i < m_number_of_polygon_regions;) {
    double white = 0.0;
    if (GridaneComputePolygonRegionPctWhite(i, white) == -1) return m_error = -1;
    if (white > kMostWhite) {
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    } else {
      ++i;
    }
  }
  return m_error = 0;
}

// Finds the n neighbouring values with the largest sum by sliding a window. For 1, 5, 5, 1 and n =
// 2 the sums are 6, 10 and 6, giving start 1 and the exclusive end 3. Ties keep the earliest run.
std::int32_t GridaneAnalysis::GridaneFindMaxRunInArray(const std::int32_t* values,
                                                       std::int32_t count, std::int32_t n,
                                                       std::int32_t& start, std::int32_t& end) {
  if (n >= count) {
    start = 0;
    end = count;
    return 0;
  }
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i < n; ++i) sum += values[i];
  std::int64_t best = sum;
  start = 0;
  for (std::int32_t i = n; i < count; ++i) {
    sum += values[i] - values[i - n];
    if (sum > best) {
      best = sum;
      start = i - n + 1;
    }
  }
  end = start + n;
  return 0;
}

// Moves the ends of a run onto sharp brightness edges up to about a tenth of n away. A step must
// reach a fifth of the profile's maximum and three times the darker value beside it, so the
// brighter side is at least four times the darker.
std::int32_t GridaneAnalysis::GridaneTweakMaxRunArray(const std::int32_t* values,
                                                      std::int32_t count, std::int32_t n,
                                                      std::int32_t& p, std::int32_t& q) {
  const std::int32_t s = GridaneRoundedValue(0.025 * n), r = GridaneRoundedValue(0.1 * n);
  std::int32_t most = 0;
  for (std::int32_t i = 0; i < count; ++i) most = std::max(most, values[i]);
  const std::int32_t cap = GridaneRoundedValue(0.2 * most);
  const std::int32_t p0 = p, q0 = q;
  std::int32_t a = 0, b = 0;
  // The steepest rise near the start and the steepest fall near the end.
  std::int32_t rise = 0, at = -1;
  double ratio = 0.0;
  for (std::int32_t j = std::max(p - r, 0) + 1; j < std::min(p + r, q); ++j) {
    const std::int32_t d = values[j] - values[j - 1];
    if (d > 0 && d > rise) {
      rise = d;
      at = j;
      ratio = values[j - 1] > 0 ? double(d) / values[j - 1] : 0.0;
    }
  }
  if (at >= 0 && rise >= cap && ratio >= 3.0) {
    a = at - p;
    p = at;
  }
  std::int32_t fall = 0;
  at = -1;
  ratio = 0.0;
  // The lower limit uses the p just moved, which keeps the new end beyond the new start.
  for (std::int32_t k = std::max(q - r, p + 1) + 1; k < std::min(count, q + r); ++k) {
    const std::int32_t d = values[k - 1] - values[k];
    if (d > 0 && d > fall) {
      fall = d;
      at = k;
      ratio = values[k] > 0 ? double(d) / values[k] : 0.0;
    }
  }
  if (at >= 0 && fall >= cap && ratio >= 3.0) {
    b = at - q;
    q = at;
  }
  // Small moves and two large ones take the edges found; one large move
  // moves the whole run.
  const bool sa = std::abs(a) > s, sb = std::abs(b) > s;
  // For n = 400 a move above 10 is large. With a = 20 and b = 4 both ends shift by 20 and the run
  // keeps its length; with a = 6 and b = 4 each end takes its own move.
  if (sa == sb) {
    p = p0 + a;
    q = q0 + b;
  } else if (!sa) {
    p = p0 + b;
    q = q0 + b;
  } else {
    p = p0 + a;
    q = q0 + a;
  }
  p = std::max(p, 0);
  q = std::min(q, count);
  q = std::max(q, p);
  return 0;
}

// Rates a run's brightness against the rest of the profile. If it reaches beyond lo..hi, the mean
// of that added part is divided by the mean outside: 200 against 50 gives 4. Otherwise the run's
// own mean is used. With nothing but zeros outside, or no outside, the score is 0.
std::int32_t GridaneAnalysis::GridaneComputeSlidePValue(const std::int32_t* values,
                                                        std::int32_t count, std::int32_t p,
                                                        std::int32_t q, std::int32_t lo,
                                                        std::int32_t hi, double& score) {
  score = 0.0;
  const std::int32_t p1 = std::max(p, 0), q1 = std::min(q, count);
  const std::int32_t lo1 = std::max(lo, p1), hi1 = std::min(hi, q1);
  double outside = 0.0, edge = 0.0, core = 0.0;
  std::int32_t n_out = 0, n_edge = 0, n_core = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i < p1 || i >= q1) {
      outside += values[i];
      ++n_out;
    } else if (i < lo1 || i >= hi1) {
      edge += values[i];
      ++n_edge;
    } else {
      core += values[i];
      ++n_core;
    }
  }
  if (n_out == 0 || outside <= 0) return 0;
  const double out_mean = outside / n_out;
  if (n_edge > 0) {
    if (edge != 0) score = (edge / n_edge) / out_mean;
  } else if (n_core > 0) {
    score = (core / n_core) / out_mean;
  }
  return 0;
}

// Narrows w0..w1 to the best run of nominal length along one axis. The band is the region's extent
// on that axis, across its extent on the other. A window that doesn't reach past the band is left
// alone with both scores 0. w0 and w1 must already lie inside the image; just the across range is
// checked.
std::int32_t GridaneAnalysis::SpacingOptimum(bool x_axis, std::int32_t& w0, std::int32_t& w1,
                                             std::int32_t band_lo, std::int32_t band_hi,
                                             std::int32_t across_lo, std::int32_t across_hi,
                                             std::int32_t short_side, std::int32_t long_side,
                                             bool single, double& ps, double& pl,
                                             std::int32_t& alt_start, std::int32_t& alt_end) {
  ps = pl = 0.0;
  const std::int32_t across_limit = x_axis ? m_height : m_width;
  if ((w0 >= band_lo && w1 <= band_hi) || w1 <= w0 || across_hi <= across_lo || across_lo < 0 ||
      across_hi > across_limit) {
    return 0;
  }
  const std::int32_t count = w1 - w0;
  std::unique_ptr<std::int32_t[]> profile = GridaneAllocate<std::int32_t>(count);
  if (!profile) return -1;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int64_t sum = 0;
    std::int32_t most = 0;
    for (std::int32_t k = across_lo; k < across_hi; ++k) {
      const std::int64_t at =
          x_axis ? std::int64_t(k) * m_width + (w0 + i) : std::int64_t(w0 + i) * m_width + k;
      sum += m_gray[at];
      most = std::max<std::int32_t>(most, m_gray[at]);
    }
    // Adding the brightest pixel twice lifts a mostly dark picture column above the mount: mean 40
    // with maximum 200 gives 440, an even 50 gives 150.
    profile[i] = GridaneRoundedValue(double(sum) / (across_hi - across_lo)) + 2 * most;
  }
  const std::int32_t lo = band_lo - w0, hi = band_hi - w0;
  auto best_run = [&](std::int32_t n, std::int32_t& p, std::int32_t& q, double& score) {
    GridaneFindMaxRunInArray(profile.get(), count, n, p, q);
    GridaneTweakMaxRunArray(profile.get(), count, n, p, q);
    GridaneComputeSlidePValue(profile.get(), count, p, q, lo, hi, score);
  };
  const std::int32_t start = w0;
  std::int32_t p = 0, q = 0;
  // With single set just the long run is tried. Otherwise both lengths compete if the long one
  // fits, ties going to the short, and the loser is kept as the alternative. If no permitted
  // length fits, w0 and w1 keep their values.
  if (single) {
    if (count >= long_side) {
      best_run(long_side, p, q, pl);
      w0 = start + p;
      w1 = start + q;
    }
  } else if (count >= long_side) {
    std::int32_t sp = 0, sq = 0;
    best_run(long_side, p, q, pl);
    best_run(short_side, sp, sq, ps);
    if (pl > ps) {
      w0 = start + p;
      w1 = start + q;
      alt_start = start + sp;
      alt_end = start + sq;
    } else {
      w0 = start + sp;
      w1 = start + sq;
      alt_start = start + p;
      alt_end = start + q;
    }
  } else if (count >= short_side) {
    best_run(short_side, p, q, ps);
    w0 = start + p;
    w1 = start + q;
  }
  return 0;
}

std::int32_t GridaneAnalysis::GridaneDetermineXSpacingOptimum(
    std::int32_t& x0, std::int32_t& x1, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin,
    std::int32_t ymax, std::int32_t /*threshold*/, std::int32_t short_side, std::int32_t long_side,
    bool single, double& ps, double& pl, std::int32_t& alt_start, std::int32_t& alt_end) {
  return SpacingOptimum(true, x0, x1, xmin, xmax, ymin, ymax, short_side, long_side, single, ps, pl,
                        alt_start, alt_end);
}

std::int32_t GridaneAnalysis::GridaneDetermineYSpacingOptimum(
    std::int32_t& y0, std::int32_t& y1, std::int32_t xmin, std::int32_t xmax, std::int32_t ymin,
    std::int32_t ymax, std::int32_t /*threshold*/, std::int32_t short_side, std::int32_t long_side,
    bool single, double& ps, double& pl, std::int32_t& alt_start, std::int32_t& alt_end) {
  return SpacingOptimum(false, y0, y1, ymin, ymax, xmin, xmax, short_side, long_side, single, ps,
                        pl, alt_start, alt_end);
}

// Widens the region's bounds to search windows, searches each axis on its own, and uses the
// alternative runs when both axes come out long or both short.
std::int32_t GridaneAnalysis::FitSlide(std::int32_t index, const FilmSizes& f,
                                       std::int32_t threshold) {
  RegionPolygon& r = *m_polygon_regions[index];
  const std::int32_t xmin = r.Xmin, xmax = r.Xmax, ymin = r.Ymin, ymax = r.Ymax;
  const std::int32_t w = xmax - xmin, h = ymax - ymin;
  // The search window holds the placements of a run of n that cover a..b: a = 400, b = 700 and n =
  // 500 give 200..900, cut at the image borders.
  auto extend = [](std::int32_t a, std::int32_t b, std::int32_t n, std::int32_t limit,
                   std::int32_t& lo, std::int32_t& hi) {
    lo = a;
    hi = b;
    if (n - (b - a) > 0) {
      lo = std::max(b - n, 0);
      hi = std::min(a + n, limit);
    }
  };
  std::int32_t x0 = xmin, x1 = xmax, y0 = ymin, y1 = ymax;
  bool xsingle = false, ysingle = false;
  if (w <= f.S && h <= f.S) {
    extend(xmin, xmax, f.L, m_width, x0, x1);
    extend(ymin, ymax, f.L, m_height, y0, y1);
  } else if (w <= f.S) {
    extend(xmin, xmax, f.S, m_width, x0, x1);
    extend(ymin, ymax, f.L, m_height, y0, y1);
    ysingle = true;
  } else if (h <= f.S) {
    extend(xmin, xmax, f.L, m_width, x0, x1);
    extend(ymin, ymax, f.S, m_height, y0, y1);
    xsingle = true;
  } else if (w >= h) {
    extend(xmin, xmax, f.L, m_width, x0, x1);
    xsingle = true;
  } else {
    extend(ymin, ymax, f.L, m_height, y0, y1);
    ysingle = true;
  }
  // An alternative run only from this region's own two-length search.
  std::int32_t ax0 = -1, ax1 = -1, ay0 = -1, ay1 = -1;
  double psx = 0, plx = 0, psy = 0, ply = 0;
  if (GridaneDetermineXSpacingOptimum(x0, x1, xmin, xmax, ymin, ymax, threshold, f.S, f.L, xsingle,
                                      psx, plx, ax0, ax1) == -1 ||
      GridaneDetermineYSpacingOptimum(y0, y1, xmin, xmax, ymin, ymax, threshold, f.S, f.L, ysingle,
                                      psy, ply, ay0, ay1) == -1) {
    return m_error = -1;
  }
  // The ratio tells how well the long run scored against the short one. A short score near 0 can't
  // serve as divisor, so the long score times 100 stands in.
  const double rx = psx > 1e-6 ? plx / psx : 100 * plx;
  const double ry = psy > 1e-6 ? ply / psy : 100 * ply;
  const bool xlong = x1 - x0 >= f.M, ylong = y1 - y0 >= f.M;
  auto take = [](std::int32_t a0, std::int32_t a1, std::int32_t least, std::int32_t& w0,
                 std::int32_t& w1) {
    // A start of -1 means that the search left no alternative; the window then stays.
    if (a0 < 0 || a1 - a0 < least) return;
    w0 = a0;
    w1 = a1;
  };
  double score = 0.0;
  if (!xlong && ylong) {
    score = psx + ply;
  } else if (xlong && !ylong) {
    score = psy + plx;
  } else if (!xlong) {
    // Both came out short: the axis with the larger ratio takes its alternative, so x does with rx
    // = 0.9 and ry = 0.6.
    if (rx >= ry) {
      take(ax0, ax1, 0, x0, x1);
      score = plx + psy;
    } else {
      take(ay0, ay1, 0, y0, y1);
      score = psx + ply;
    }
  } else if (rx >= ry) {
    // Both came out long: the axis with the larger ratio stays, and the other takes its
    // alternative if that is at least f.S long.
    take(ay0, ay1, f.S, y0, y1);
    score = plx + psy;
  } else {
    take(ax0, ax1, f.S, x0, x1);
    score = psx + ply;
  }
  if (FilmPolygonRectangle(r, x0, x1, y0, y1) == -1) return -1;
  r.Photoprobability = std::max(score, 1e-6);
  return m_error = 0;
}

// Fills maps with the threshold, the raw dark map and a cleaned working copy. Histograms come
// first because the threshold is read from their smoothed form.
std::int32_t GridaneAnalysis::FilmDarkMaps(bool slides, FilmMaps& maps) {
  m_error = GridaneGenerateHistograms();
  if (m_error == -1) return -1;
  maps.smoothed = GridaneAllocate<std::int32_t>(256);
  if (!maps.smoothed) return m_error = -1;
  GridanePerformHistogramSmoothing(maps.smoothed.get(), m_histogram.get(), 256, 12);
  maps.t = GridaneFilmDarkThreshold(maps.smoothed.get(), slides);
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  maps.dark = GridaneAllocate<std::uint8_t>(pixels);
  maps.work = maps.dark ? GridaneAllocate<std::uint8_t>(pixels) : nullptr;
  if (!maps.work) return m_error = -1;
  for (std::int64_t k = 0; k < pixels; ++k) {
    maps.dark[k] = m_gray[k] < maps.t ? m_black : m_white;
  }
  std::memcpy(maps.work.get(), maps.dark.get(), std::size_t(pixels));
  return FilmCleanDarkMap(maps.work.get());
}

// The polygon list is released after both steps have returned, so they can still read it.
std::int32_t GridaneAnalysis::FilmHandOver(bool slides) {
  m_error = slides ? GridaneOrganizeSlides() : GridaneOrganizeNegatives();
  if (m_error < 0) return m_error;
  m_error = GridaneSlidesNegativesPerformRegionalization();
  if (m_error < 0) return m_error;
  m_polygon_regions.reset();
  m_number_of_polygon_regions = 0;
  return m_error = 0;
}

std::int32_t GridaneAnalysis::FindSlides() {
  m_resolution = (m_xresolution + m_yresolution + 1) / 2;
  if (m_resolution <= 0) return m_error = 0;
  const FilmSizes f = FilmSizesHere();
  if (m_width <= 0 || m_height <= 0 || (m_bits_per_pixel != 8 && m_bits_per_pixel != 24)) {
    return m_error = 0;
  }
  FilmMaps maps;
  if (FilmDarkMaps(true, maps) == -1) return -1;
  const std::int32_t t = maps.t;
  std::uint8_t* work = maps.work.get();
  m_error = FilmInsideDarkHulls(work, maps.dark.get());
  if (m_error < 0) return m_error;
  m_error = GridaneSmearMap(work, m_width, m_height, 2, 2, m_black);
  if (m_error == -1) return -1;
  if (FilmPolygonsOfMap(work) == -1) return -1;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    m_error = GridaneRectangularizeRegion(m_polygon_regions.get(), i);
    if (m_error < 0) return m_error;
  }
  // Merging comes before the size limit, so pieces too small alone can still count as part of one
  // window.
  if (FilmMergeOverlapping() == -1) return -1;
  FilmRemoveSmaller(f.minimum);
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    m_error = FitSlide(i, f, t);
    if (m_error < 0) return m_error;
  }
  // Overlaps are settled after fitting, since fitting can widen neighbours into each other.
  if (FilmResolveOverlaps(f.E) == -1) return -1;
  if (FilmRemoveScoredAndEmpty(f.E) == -1) return -1;
  return FilmHandOver(true);
}

}  // namespace orv::zoning::engine
