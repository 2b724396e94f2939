// Negative film strips on a transparency-adapter image: the film (neither
// dark holder nor bare light) inside the hulls of the dark areas, each
// piece split into frames by its profiles, the frames cleaned up, set on a
// regular lattice, aligned with their neighbours and ordered column by
// column.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneFilmSizes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// The least start of the bright peak taken as bare light, and the first
// grey that is surely light.
constexpr std::int32_t kLeastLight = 184;
constexpr std::int32_t kSurelyLight = 208;
// The least start of the film's own peak below the light.
constexpr std::int32_t kLeastFilm = 128;

}  // namespace

// Finds the grey from which a pixel counts as bare light, or -1 when the working copy of the
// histogram cannot be allocated. It starts at the largest peak from 184 up, may move to 208 when
// that peak is too heavy to be light, and may then drop to a film peak below 208.
std::int32_t GridaneAnalysis::GridaneNegativesWhiteThreshold(const std::int32_t* smoothed,
                                                             std::int32_t t, std::int64_t e) {
  std::unique_ptr<double[]> h = GridaneAllocate<double>(256);
  if (!h) return -1;
  for (std::int32_t i = 0; i < 256; ++i) h[i] = smoothed[i];
  std::int32_t low = 0, high = 0;
  double fraction = 0.0;
  GridaneFindSingleLargestPeakInHistogram(h.get(), 256, kLeastLight, low, high, fraction);
  // The clamp keeps p at 184 or more, so the divisor 208 - p in the branch below lies between 1
  // and 24.
  std::int32_t p = std::max(low, kLeastLight);
  if (p <= kSurelyLight - 1) {
    const std::int32_t q = GridaneRoundedValue(double(e) * 0.25);
    std::int64_t s1 = 0, s2 = 0;
    for (std::int32_t i = p; i < kSurelyLight; ++i) s1 += GridaneRoundedValue(h[i]);
    for (std::int32_t i = kSurelyLight; i < 256; ++i) s2 += GridaneRoundedValue(h[i]);
    // The mean count per grey from p to 207 is set against twice the mean of the 48 greys above.
    // With p = 190, s1 = 36000 and s2 = 38400 the means are 2000 and 800, and 2000 >= 1600 moves p
    // to 208, provided both sums reach a quarter of e.
    if (GridaneRoundedValue(double(s1) / (kSurelyLight - p)) >=
            2 * GridaneRoundedValue(double(s2) / 48.0) &&
        s1 >= q && s2 >= q) {
      p = kSurelyLight;
    }
  }
  if (p > kSurelyLight - 1) {
    GridaneFindSingleLargestPeakInHistogram(h.get(), kSurelyLight, kLeastFilm, low, high, fraction);
    const std::int32_t a = low;
    if (a <= kSurelyLight - 1) {
      double below = 0, above = 0;
      for (std::int32_t i = std::max(t, 0); i < a; ++i) below += smoothed[i];
      for (std::int32_t i = a; i < p; ++i) above += smoothed[i];
      // The threshold drops to a only if the greys this gives up, from a to p, hold less than a
      // seventh of the count between t and a. Counts of 8000 and 1000 pass, 7000 and 1000 do not.
      if (below > 7 * above) p = a;
    }
  }
  return p;
}

// Removes at most one region: the one farthest from its nearest neighbour, if it stands out
// clearly and its content is nearly uniform. Returns 0 whether or not a region went, -1 on
// failure.
std::int32_t GridaneAnalysis::FilmIsolationTest(std::int32_t t, std::int64_t e) {
  const std::int32_t n = m_number_of_polygon_regions;
  // Two regions have the same gap to each other, so neither could stand out.
  if (n <= 2) return 0;
  std::unique_ptr<std::int32_t[]> isolation = GridaneAllocate<std::int32_t>(n);
  if (!isolation) return m_error = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const RegionPolygon& a = *m_polygon_regions[i];
    std::int32_t least = m_width + m_height;
    for (std::int32_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const RegionPolygon& b = *m_polygon_regions[j];
      // The gap along an axis is 0 where the boxes overlap on it. A box ending at column 100 and
      // one starting at 130 on the same rows are 30 + 0 apart.
      const std::int32_t dx = std::max({0, b.Xmin - a.Xmax, a.Xmin - b.Xmax});
      const std::int32_t dy = std::max({0, b.Ymin - a.Ymax, a.Ymin - b.Ymax});
      least = std::min(least, dx + dy);
    }
    isolation[i] = least;
  }
  std::int32_t most = 0;
  for (std::int32_t i = 1; i < n; ++i) {
    if (isolation[i] > isolation[most]) most = i;
  }
  std::int32_t second = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (i != most) second = std::max(second, isolation[i]);
  }
  // The farthest region must be at least five times as isolated as the runner-up: with a second of
  // 12, a gap of 60 goes on to the content tests and 50 does not.
  if (double(isolation[most]) < 5.0 * second) return 0;
  double deviation = 0.0;
  if (GridaneComputePolygonRegionPctStd(most, deviation) == -1) return m_error = -1;
  bool remove = deviation <= 0.1;
  if (!remove) {
    double d = 0.0, f = 0.0;
    if (GridaneComputeNonblackPolygonRegionPctStd(most, t, d, f) == -1) return m_error = -1;
    const RegionPolygon& r = *m_polygon_regions[most];
    // The size difference is counted in tenths of e before rounding, so a small deviation rounds
    // to 0 and does not count; a region of 1.2 e gives 2. The check on e also guards the division.
    const bool off_size =
        e > 0 &&
        GridaneRoundedValue(std::fabs(double(r.Sizeinpixels) - double(e)) / double(e) / 0.1) > 0;
    remove = d <= 0.1 && f >= 0.5 && (off_size || double(isolation[most]) >= 10.0 * second);
  }
  if (remove) RegionPolygon::Remove(m_polygon_regions.get(), most, m_number_of_polygon_regions);
  return m_error = 0;
}

// Stretches frames that fall short of the nominal size to the extent of a suitable neighbour. The
// nominal sides scale with the mean resolution: at 300 they are about 289.4 and 434.1 pixels.
// Returns -1 if a rectangle cannot be rebuilt.
std::int32_t GridaneAnalysis::GridaneAlignNegativesRegions() {
  m_resolution = (m_xresolution + m_yresolution + 1) / 2;
  if (m_resolution <= 0) return 0;
  const double r = m_resolution;
  const double a = r * 0.9645669153543308, b = r * 1.4468503937007875;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    RegionPolygon& p = *m_polygon_regions[i];
    const std::int32_t w = p.Xmax - p.Xmin, h = p.Ymax - p.Ymin;
    if (w <= 0 || h <= 0) continue;
    std::int32_t xmin = p.Xmin, xmax = p.Xmax, ymin = p.Ymin, ymax = p.Ymax;
    // A neighbour of nominal size overlapping this frame across the
    // direction tested lends its extent.
    auto test = [&](bool y, double nominal) {
      const std::int32_t length = y ? h : w;
      for (std::int32_t j = 0; j < m_number_of_polygon_regions; ++j) {
        if (j == i) continue;
        const RegionPolygon& o = *m_polygon_regions[j];
        std::int32_t& lo = y ? ymin : xmin;
        std::int32_t& hi = y ? ymax : xmax;
        const std::int32_t olo = y ? o.Ymin : o.Xmin, ohi = y ? o.Ymax : o.Xmax;
        if (!(lo < ohi && olo < hi)) continue;
        const double overlap = std::min(hi, ohi) - std::max(lo, olo);
        const double size = ohi - olo;
        // The nearer the frame is to nominal, the more of it the neighbour must overlap. A length
        // of 200 against 289.4 gives 0.69, so more than about 138 pixels must be shared. A
        // neighbour of zero extent fails here, which keeps the division by size below sound.
        if (!(overlap / length > length / nominal)) continue;
        if (nominal / size > 1.2 || size / nominal > 1.2) continue;
        lo = std::min(lo, olo);
        hi = std::max(hi, ohi);
      }
    };
    // The shorter side is held against the smaller nominal length and the longer side against the
    // larger, so frames lying either way are treated alike. A square one takes the second branch.
    if (h < w) {
      if (h / r < 0.9645669153543308) test(true, a);
      if (w / r < 1.4468503937007875) test(false, b);
    } else {
      if (w / r < 0.9645669153543308) test(false, a);
      if (h / r < 1.4468503937007875) test(true, b);
    }
    if (xmin != p.Xmin || xmax != p.Xmax || ymin != p.Ymin || ymax != p.Ymax) {
      if (FilmPolygonRectangle(p, xmin, xmax, ymin, ymax) == -1) return -1;
    }
  }
  return 0;
}

// Splits each region into frames: its grey values go into a pad of its own, rows and columns get a
// status from t and wt, and the result is written to one residual map, from which the region list
// is built anew.
std::int32_t GridaneAnalysis::FilmSplitFrames(std::int32_t t, std::int32_t wt) {
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  std::unique_ptr<std::uint8_t[]> residual = GridaneAllocate<std::uint8_t>(pixels);
  if (!residual) return m_error = -1;
  std::memset(residual.get(), m_white, std::size_t(pixels));
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    const std::int32_t w = r.Xmax - r.Xmin, h = r.Ymax - r.Ymin;
    if (w <= 0 || h <= 0) continue;
    // Each allocation is tried only if the one before succeeded, so testing columns covers all
    // three.
    std::unique_ptr<std::uint8_t[]> pad = GridaneAllocate<std::uint8_t>(std::int64_t(w) * h);
    std::unique_ptr<std::uint8_t[]> rows = pad ? GridaneAllocate<std::uint8_t>(h) : nullptr;
    std::unique_ptr<std::uint8_t[]> columns = rows ? GridaneAllocate<std::uint8_t>(w) : nullptr;
    if (!columns) return m_error = -1;
    // The pad must be white before the region's segments are drawn in black, and the segments must
    // be there before the grey values are put in.
    std::memset(pad.get(), m_white, std::size_t(std::int64_t(w) * h));
    GridaneCreateOffsetScratchpadFromScanLineSegments(
        pad.get(), r.Pyrange.get(), r.Xcoordinates.get(), w, h, r.Xmin, r.Ymin, m_black);
    GridaneSubstituteMapValuesIntoOffsetScratchpad(m_gray.get(), m_width, m_height, pad.get(),
                                                   r.Xmin, r.Ymin, w, h);
    m_error = GridaneAssignStatusToScratchpadForNegatives(pad.get(), w, h, rows.get(),
                                                          columns.get(), t, wt);
    if (m_error < 0) return m_error;
    GridaneWriteStatusToResidualScratchpad(residual.get(), m_width, m_height, r.Xmin, r.Ymin, w, h,
                                           rows.get(), columns.get());
  }
  if (FilmPolygonsOfMap(residual.get()) == -1) return -1;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    m_polygon_regions[i]->Photoprobability = 1.0;
    m_error = GridaneRectangularizeRegion(m_polygon_regions.get(), i);
    if (m_error < 0) return m_error;
  }
  return FilmMergeOverlapping();
}

// Runs the whole search for negatives. The dark maps supply the threshold t, the work map is
// reduced to film, and its regions are merged, split into frames and filtered. An unusable
// resolution, size or pixel depth ends it with 0 and no error.
std::int32_t GridaneAnalysis::FindNegatives() {
  m_resolution = (m_xresolution + m_yresolution + 1) / 2;
  if (m_resolution < 1) return m_error = 0;
  const FilmSizes f = FilmSizesHere();
  if (m_width < 1 || m_height < 1 || (m_bits_per_pixel != 8 && m_bits_per_pixel != 24)) {
    return m_error = 0;
  }
  FilmMaps maps;
  if (FilmDarkMaps(false, maps) == -1) return -1;
  const std::int32_t t = maps.t;
  std::uint8_t* work = maps.work.get();
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  GridaneCleanUpBlackScratchpadForNegatives(work, t, m_width, m_height, m_gray.get(), f.L);
  m_error = FilmInsideDarkHulls(work, maps.dark.get());
  if (m_error < 0) return m_error;
  const std::int32_t wt = GridaneNegativesWhiteThreshold(maps.smoothed.get(), t, f.E);
  if (wt == -1) return m_error = -1;
  // Bare light must be whitened before regions are formed from the work map, or it would be taken
  // in with the film it touches.
  for (std::int64_t k = 0; k < pixels; ++k) {
    if (m_gray[k] >= wt) work[k] = m_white;
  }
  if (FilmPolygonsOfMap(work) == -1) return -1;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    m_error = GridaneRectangularizeRegion(m_polygon_regions.get(), i);
    if (m_error < 0) return m_error;
  }
  if (FilmMergeOverlapping() == -1) return -1;
  m_error = FilmSplitFrames(t, wt);
  if (m_error < 0) return m_error;
  FilmRemoveSmaller(f.minimum);
  if (FilmResolveOverlaps(f.E) == -1) return -1;
  m_error = GridaneRationalizeNegativeRegions(f.S, f.L);
  if (m_error < 0) return m_error;
  if (FilmRemoveScoredAndEmpty(f.E) == -1) return -1;
  if (FilmIsolationTest(t, f.E) == -1) return -1;
  // The size limit is four times that of the earlier pass, which had to spare small pieces until
  // overlaps were resolved and the lattice was set.
  FilmRemoveSmaller(4 * f.minimum);
  // Alignment follows the removals, so a discarded region cannot lend its extent to a frame.
  m_error = GridaneAlignNegativesRegions();
  if (m_error < 0) return m_error;
  return FilmHandOver(false);
}

}  // namespace orv::zoning::engine
