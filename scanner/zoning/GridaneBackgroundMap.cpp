// The bed background as the border bands show it: its gray range and, in
// colour, its hue; what differs is the peak map, whose rectangular blobs
// are the items on the bed and say how far the cropper trusts them.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// The same 256 counts the bins for 8-bit gray and serves as the exclusive upper end handed to the
// peak search.
constexpr std::int32_t kGrayBins = 256;
constexpr std::int32_t kHueBins = 360;
// The hue histogram repeats its first 48 bins after 359 so that a peak may
// run across 0 degrees.
constexpr std::int32_t kHueWrap = 48;
// A hue of 5 degrees is found both in bin 5 and in bin 365, so a peak from 350 to 370 is seen in
// one piece.
constexpr std::int32_t kHueHistogramBins = kHueBins + kHueWrap;
// Used by both smoothings and also as the step back when the gray search is repeated above a dark
// peak.
constexpr std::int32_t kSmoothing = 8;
// Background reaches this far beyond the peak's extent (levels or degrees).
constexpr std::int32_t kBackgroundMargin = 8;
// A peak counts as dark only if it starts below 208 and also ends below 232.
constexpr std::int32_t kWhiteLid = 208;
constexpr std::int32_t kBrightPeakEnd = 232;
// Gray pages keep this value, which gives a smear of 15 / 5 = 3 pixels; colour pages replace it in
// MaskBackgroundHue.
constexpr std::int32_t kGraySmear = 15;
// Saturation is 1 - 3 * min / sum: (100, 100, 80) gives 1 - 240 / 280 = 0.14 and is treated as
// having no hue.
constexpr float kSaturationThreshold = 0.2f;
// Areas of the decision, square inches.
constexpr double kLeastPhotoArea = 13.2;
constexpr double kPhotoArea = 17.5;
constexpr double kWholeBedItem = 95.0;
constexpr double kMostSmallArea = 1.0;

// Depths in pixels from the page edge: a band begins at sx or sy, the strip skipped at the edge,
// and ends before bx or by.
struct Bands {
  std::int32_t bx, by, sx, sy;
};

// At 300 dpi the band runs from pixel 18 (18.75 truncated) up to pixel 449.
Bands BorderBands(std::int32_t width, std::int32_t height, std::int32_t xres, std::int32_t yres) {
  Bands b{};
  b.bx = std::int32_t(1.5f * float(xres));
  b.by = std::int32_t(1.5f * float(yres));
  // A page no wider than the band falls back to a quarter of its width: 400 pixels at 300 dpi give
  // 100 instead of 450.
  if (b.bx >= width) b.bx = width / 4;
  if (b.by >= height) b.by = height / 4;
  b.sx = std::int32_t(float(xres) * 0.0625f);
  b.sy = std::int32_t(float(yres) * 0.0625f);
  // The skipped strip must stay thinner than the band, or no pixels would be left to count.
  if (b.sx >= b.bx) b.sx = 0;
  if (b.sy >= b.by) b.sy = 0;
  return b;
}

// Visits every band pixel's index (corner pixels twice).
template <class Visit>
void ForEachBandPixel(std::int32_t width, std::int32_t height, const Bands& b, Visit visit) {
  // Ranges are half-open and clamped to the page, so the index handed to visit stays inside the
  // pixel arrays.
  auto rows = [&](std::int32_t y0, std::int32_t y1) {
    for (std::int32_t y = std::max(y0, 0); y < std::min(y1, height); ++y) {
      for (std::int32_t x = 0; x < width; ++x) visit(std::int64_t(y) * width + x);
    }
  };
  auto columns = [&](std::int32_t x0, std::int32_t x1) {
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = std::max(x0, 0); x < std::min(x1, width); ++x) {
        visit(std::int64_t(y) * width + x);
      }
    }
  };
  rows(b.sy, b.by);
  rows(height - b.by, height - b.sy);
  columns(b.sx, b.bx);
  columns(width - b.bx, width - b.sx);
}

}  // namespace

// Returns whole degrees from 0 to 359. Black and weakly coloured pixels also return 0, so they
// share a value with pure red, and a neutral bed piles up at hue 0.
std::int32_t GridaneAnalysis::GridanePixelHue(std::int32_t red, std::int32_t green,
                                              std::int32_t blue) {
  constexpr double kPi = 3.14159265359, kHalfPi = 1.570796326795, kTwoPi = 6.28318530718;
  const std::int32_t s = red + green + blue;
  if (s <= 0) return 0;
  const float sf = float(s);
  const float least = std::min({float(red) / sf, float(green) / sf, float(blue) / sf});
  if (1.0f - 3.0f * least < kSaturationThreshold) return 0;
  // These are the two axes of the hue circle: i is proportional to the cosine and d * sqrt(3) to
  // the sine of the angle.
  const std::int32_t i = 2 * red - green - blue, d = green - blue;
  // The axes are answered directly; d == 0 in particular must not reach the division below.
  if (i == 0) return d > 0 ? 90 : d < 0 ? 270 : 0;
  if (d == 0) return i > 0 ? 0 : 180;
  // The arc tangent covers only half a circle, so green < blue adds the other half. Pure green has
  // i = -255, d = 255 and gives 90 + 30 = 120; pure blue has d = -255 and gives 60 + 180 = 240.
  double angle = kHalfPi - std::atan(double(i) / (double(d) * 1.7320508075688772));
  if (green < blue) angle += kPi;
  if (angle > kTwoPi) angle -= kTwoPi;
  if (angle < 0) angle += kTwoPi;
  // Rounding can reach 360, as (255, 0, 1) does with 359.8 degrees; the clamp keeps the result a
  // valid index for 360 entries.
  return std::clamp(std::int32_t(angle / kTwoPi * 360 + 0.5), 0, kHueBins - 1);
}

// Counts once and keeps the result for later calls. Other pixel depths return 0 without a
// histogram, so a caller has to test m_edge_histogram as well as the return value.
std::int32_t GridaneAnalysis::GridaneGenerateHistogramNearEdges() {
  if (m_edge_histogram) return 0;
  if (m_bits_per_pixel != 8 && m_bits_per_pixel != 24) return 0;
  // The bins are incremented without being cleared first, so the counts rely on GridaneAllocate
  // handing back zeroed memory.
  std::unique_ptr<std::int32_t[]> h = GridaneAllocate<std::int32_t>(kGrayBins);
  if (!h) return -1;
  const Bands b = BorderBands(m_width, m_height, m_xresolution, m_yresolution);
  ForEachBandPixel(m_width, m_height, b, [&](std::int64_t k) { ++h[m_gray[k]]; });
  m_edge_histogram = std::move(h);
  return 0;
}

// Adds to the caller's bins, which must start at zero. Bins from 360 upward are not touched here;
// MaskBackgroundHue fills them afterwards.
std::int32_t GridaneAnalysis::GridaneGenerateHueHistogramNearEdges(const std::int32_t* hue_map,
                                                                   std::int32_t* histogram) const {
  if (m_bits_per_pixel != 8 && m_bits_per_pixel != 24) return 0;
  const Bands b = BorderBands(m_width, m_height, m_xresolution, m_yresolution);
  ForEachBandPixel(m_width, m_height, b, [&](std::int64_t k) { ++histogram[hue_map[k]]; });
  return 0;
}

// Whitens black runs that start at a map edge and are shorter than d; longer runs and black away
// from the edges stay.
std::int32_t GridaneAnalysis::GridaneRemoveNarrowRegionsPeakMap(std::uint8_t* map, std::int32_t w,
                                                                std::int32_t h) {
  if (m_resolution <= 0 || w <= 0 || h <= 0) return 0;
  std::int32_t d = GridaneRoundedValue(m_resolution * 0.2);
  if (d <= 0) return 0;
  // The limit is 0.2 inch but at most 5% of either side: at 300 dpi an 800 x 1000 map gives
  // min(60, 40, 50) = 40. If this comes to 0, no run counts as short and the map stays as it is.
  d = std::min({d, GridaneRoundedValue(w * 0.05), GridaneRoundedValue(h * 0.05)});
  std::unique_ptr<std::int32_t[]> runs = GridaneAllocate<std::int32_t>(2 * std::int64_t(w + h));
  if (!runs) return -1;
  auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
    return map[std::int64_t(y) * w + x];
  };
  // The four accessors take a line and a depth from their own edge, so one measuring and one
  // clearing loop serve all sides.
  auto left = [&](std::int32_t y, std::int32_t k) -> std::uint8_t& { return at(k, y); };
  auto right = [&](std::int32_t y, std::int32_t k) -> std::uint8_t& { return at(w - 1 - k, y); };
  auto top = [&](std::int32_t x, std::int32_t k) -> std::uint8_t& { return at(x, k); };
  auto bottom = [&](std::int32_t x, std::int32_t k) -> std::uint8_t& { return at(x, h - 1 - k); };
  // Every line's run from one end, counted up to d, on the unchanged map.
  auto measure = [&](std::int32_t lines, std::int32_t length, std::int32_t* out, auto pixel) {
    for (std::int32_t l = 0; l < lines; ++l) {
      std::int32_t n = 0;
      while (n < d && n < length && pixel(l, n) == m_black) ++n;
      out[l] = n;
    }
  };
  // One buffer is split into h left, h right, w top and w bottom lengths, which is why 2 * (w + h)
  // entries are allocated.
  std::int32_t* l_runs = runs.get();
  std::int32_t* r_runs = l_runs + h;
  std::int32_t* t_runs = r_runs + h;
  std::int32_t* b_runs = t_runs + w;
  // All four sides are measured before anything is cleared; otherwise clearing from the left could
  // shorten a long run from the top and get it removed too.
  measure(h, w, l_runs, left);
  measure(h, w, r_runs, right);
  measure(w, h, t_runs, top);
  measure(w, h, b_runs, bottom);
  // Short border runs are cleared as far as they reach by then.
  auto clear = [&](std::int32_t lines, std::int32_t length, const std::int32_t* measured,
                   auto pixel) {
    for (std::int32_t l = 0; l < lines; ++l) {
      // A run that reached d is kept in this direction, though a short run crossing it from
      // another side may still clear some of its pixels.
      if (measured[l] >= d) continue;
      for (std::int32_t k = 0; k < length && pixel(l, k) == m_black; ++k) pixel(l, k) = m_white;
    }
  };
  clear(h, w, l_runs, left);
  clear(h, w, r_runs, right);
  clear(w, h, t_runs, top);
  clear(w, h, b_runs, bottom);
  return 0;
}

// Returns 0 or a negative error, which is also left in m_error. Pixels outside the background
// range are not written at first, so peak must arrive without m_black in them. The size must match
// m_width and m_height, which the helpers use.
std::int32_t GridaneAnalysis::GridaneFindBackgroundMap(std::uint8_t* peak, const std::int32_t*,
                                                       std::int32_t, std::int32_t width,
                                                       std::int32_t height, std::int32_t,
                                                       std::int32_t& mode) {
  // An empty page is no error: peak and mode stay as the caller set them.
  if (width < 1 || height < 1 || m_resolution < 1) return m_error = 0;
  const std::int64_t pixels = std::int64_t(width) * height;
  // Pixels per square inch; it turns pixel counts into the areas BackgroundMode expects.
  const double r2 = double(m_resolution) * m_resolution;
  const double bed = (double(height) / m_resolution) * (double(width) / m_resolution);

  // The gray peak of the border bands.
  if (GridaneGenerateHistogramNearEdges() == -1 || !m_edge_histogram) return m_error = -1;
  std::unique_ptr<std::int32_t[]> smoothed = GridaneAllocate<std::int32_t>(kGrayBins);
  if (!smoothed) return m_error = -1;
  m_error = GridanePerformHistogramSmoothing(smoothed.get(), m_edge_histogram.get(), kGrayBins,
                                             kSmoothing);
  if (m_error == -1) return -1;
  // low and high carry the search range into the call and the extent of the found peak out of it.
  std::int32_t low = 0, high = kGrayBins;
  double fraction = 0.0;
  m_error = GridaneFindLargestPeakInHistogram(smoothed.get(), kGrayBins, low, high, fraction);
  if (m_error < 0) return m_error;
  if (low < kWhiteLid && high < kBrightPeakEnd) {
    // A darker peak yields to a brighter background above it.
    const std::int32_t a = *std::max_element(smoothed.get() + low, smoothed.get() + high);
    // Since high is below 232 here, the range up to 256 cannot be empty.
    const std::int32_t b = *std::max_element(smoothed.get() + high, smoothed.get() + kGrayBins);
    if (a < b) {
      // The second search starts 8 levels below the end of the rejected peak and runs to the top
      // of the scale.
      low = high - kSmoothing;
      high = kGrayBins;
      m_error = GridaneFindLargestPeakInHistogram(smoothed.get(), kGrayBins, low, high, fraction);
      if (m_error < 0) return m_error;
    }
  }
  // User limits replace the detected peak only if both are nonzero. The margin still applies: 200
  // to 230 accepts grays from 192 to 238.
  if (m_user_background_low != 0 && m_user_background_high != 0) {
    low = m_user_background_low;
    high = m_user_background_high;
  }
  const std::int32_t gl = low - kBackgroundMargin, gh = high + kBackgroundMargin;
  for (std::int64_t k = 0; k < pixels; ++k) {
    if (m_gray[k] >= gl && m_gray[k] <= gh) peak[k] = m_black;
  }

  std::int32_t v = kGraySmear;
  // Has to run before the inversion below, because it reads m_black as background.
  if (m_bits_per_pixel == 24) {
    m_error = MaskBackgroundHue(peak, v);
    if (m_error < 0) return m_error;
  }
  // The meaning flips here: m_black stood for background so far and stands for items from now on.
  for (std::int64_t k = 0; k < pixels; ++k) peak[k] = peak[k] == m_black ? m_white : m_black;

  // Cleaning: short runs, a small smear, thin border runs.
  std::int32_t n = GridaneRoundedValue(m_resolution * 0.01);
  // Dark backgrounds get a longer minimum run. At 300 dpi the length is 3 normally, 9 if the range
  // ends at 63 or lower, and 18 if it reaches down to black.
  if (gl < 1) {
    n = GridaneRoundedValue(2 * m_resolution * 0.03);
  } else if (gh <= 63) {
    n = GridaneRoundedValue(m_resolution * 0.03);
  }
  m_error = GridaneRemoveShortRunsInMap(peak, width, height, std::max(n, 1));
  if (m_error < 0) return m_error;
  // In colour v is 0.2 inch, so at 300 dpi the smear is 60 / 5 = 12 pixels, against 3 in gray.
  m_error = GridaneSmearMap(peak, width, height, v / 5, v / 5, m_black);
  if (m_error == -1) return -1;
  if (GridaneRemoveNarrowRegionsPeakMap(peak, width, height) == -1) return m_error = -1;
  std::int32_t count = 0;
  if (GridaneCountMapRegions(peak, width, height, count) == -1) return m_error = -1;
  if (count > 0 && GridaneBuildRegionsFromMap(peak, count) == -1) return m_error = -1;

  double small = 0.0;
  // Merging comes before the size test, so fragments that form an item together are measured as
  // one.
  m_error = MergeOverlappingItems();
  if (m_error < 0) return m_error;
  // The index moves on only when an item stays, since Remove lowers the count and slot i has to be
  // looked at again.
  for (std::int32_t i = 0; i < m_number_of_polygon_regions;) {
    // Items under one square inch (90000 pixels at 300 dpi) are dropped, but their area is kept as
    // evidence of clutter for the mode.
    if (m_polygon_regions[i]->Sizeinpixels < GridaneRoundedValue(r2)) {
      small += m_polygon_regions[i]->Sizeinpixels;
      RegionPolygon::Remove(m_polygon_regions.get(), i, m_number_of_polygon_regions);
    } else {
      ++i;
    }
  }
  std::unique_ptr<std::uint8_t[]> scratch = GridaneAllocate<std::uint8_t>(pixels);
  if (!scratch) return m_error = -1;
  m_error = SkewAndShapePolygons(scratch.get());
  if (m_error < 0) return m_error;
  // small is passed by reference, so this step must come before the mode is computed from it.
  m_error = DropOverlappedItems(small);
  if (m_error < 0) return m_error;

  double total = 0.0, largest = 0.0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    m_error = GridaneWriteToScratchpadFromScanLineSegments(
        peak, r.Pyrange.get(), r.Xcoordinates.get(), width, height, 0, 0, m_black);
    if (m_error < 0) return m_error;
    total += r.Sizeinpixels;
    largest = std::max(largest, double(r.Sizeinpixels));
  }

  mode = BackgroundMode(small / r2, total / r2, largest / r2, m_number_of_polygon_regions, bed);
  // The background map starts all black and the items are scrubbed out of it. With mode 0 the
  // member keeps whatever it held.
  if (mode > 0) {
    std::unique_ptr<std::uint8_t[]> background = GridaneAllocate<std::uint8_t>(pixels);
    if (!background) return m_error = -1;
    std::memset(background.get(), m_black, std::size_t(pixels));
    for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
      const RegionPolygon& r = *m_polygon_regions[i];
      if (GridaneScrubRegionFromMap(background.get(), width, height, r.Pyrange.get(),
                                    r.Xcoordinates.get()) == -1) {
        return m_error = -1;
      }
    }
    // Handed over only after every item has been scrubbed, so a failure does not leave a
    // half-finished map in the member.
    m_background_map = std::move(background);
  }
  return m_error = 0;
}

// Takes square inches: s is the area of small pieces, t the total of the kept items, m the largest
// of them and bed the whole page; n is the number of items. The result is 0, 1 or 2.
std::int32_t GridaneAnalysis::BackgroundMode(double s, double t, double m, std::int32_t n,
                                             double bed) {
  std::int32_t mode = 0;
  if (s <= kMostSmallArea) {
    if (t < kLeastPhotoArea) {
      mode = 0;
    } else if (m < kLeastPhotoArea) {
      // Without a photo-sized item, the largest must outweigh the clutter 25 times: with s = 0.4,
      // m = 10 gives 1 and m = 9 gives 0.
      mode = 25 * s <= m ? 1 : 0;
    } else if (n == 1 && m > kWholeBedItem) {
      mode = 1;
    } else if (m > kLeastPhotoArea) {
      // An item of 15 square inches gets 2 when s is 0.2 (50 * 0.2 = 10) but 1 when s is 0.4 (20).
      mode = m > kPhotoArea || m > 50 * s ? 2 : 1;
    }
  }
  if (mode <= 1) {
    // A second chance when clutter is sparse on the free bed: bed 99, t = 20 and s = 1.2 give 1.2
    // / 79 = 0.015, hence 2. The first test keeps the divisor positive.
    if (bed - t > 1.5 && s < 1.5 && s / (bed - t) < 0.025 && t > kPhotoArea) mode = 2;
    // Must stay last: a single item of 96 on a bed of 99 with no clutter is raised to 2 by the
    // line above and brought back to 1 here.
    if (n == 1 && m > kWholeBedItem) mode = 1;
  }
  return mode;
}

// Only takes pixels away from the gray background in peak, never adds any, and returns the smear
// width in v. Called with 24-bit pages, as it reads the three colour planes.
std::int32_t GridaneAnalysis::MaskBackgroundHue(std::uint8_t* peak, std::int32_t& v) {
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  // Each allocation is tried only if the one before succeeded, so testing the last pointer covers
  // them all.
  std::unique_ptr<std::int32_t[]> hue = GridaneAllocate<std::int32_t>(pixels);
  std::unique_ptr<std::int32_t[]> histogram =
      hue ? GridaneAllocate<std::int32_t>(kHueHistogramBins) : nullptr;
  std::unique_ptr<std::int32_t[]> smoothed =
      histogram ? GridaneAllocate<std::int32_t>(kHueHistogramBins) : nullptr;
  std::unique_ptr<std::uint8_t[]> flags =
      smoothed ? GridaneAllocate<std::uint8_t>(kHueBins) : nullptr;
  std::unique_ptr<std::uint8_t[]> map = flags ? GridaneAllocate<std::uint8_t>(pixels) : nullptr;
  if (!map) return m_error = -1;
  for (std::int64_t k = 0; k < pixels; ++k)
    hue[k] = GridanePixelHue(m_red[k], m_green[k], m_blue[k]);
  GridaneGenerateHueHistogramNearEdges(hue.get(), histogram.get());
  // Copied after counting and before smoothing, so that the smoothing sees a continuous curve
  // across 359 and 0.
  std::copy(histogram.get(), histogram.get() + kHueWrap, histogram.get() + kHueBins);
  m_error = GridanePerformHistogramSmoothing(smoothed.get(), histogram.get(), kHueHistogramBins,
                                             kSmoothing);
  if (m_error == -1) return -1;
  std::int32_t low = 0, high = kHueHistogramBins;
  double fraction = 0.0;
  m_error =
      GridaneFindLargestPeakInHistogram(smoothed.get(), kHueHistogramBins, low, high, fraction);
  if (m_error < 0) return m_error;
  for (std::int32_t k = low - kBackgroundMargin; k < high + kBackgroundMargin; ++k) {
    // Folds the widened peak back onto the circle: a peak from 355 to 370 visits 347 to 377 and
    // flags 347 to 359 and 0 to 17.
    const std::int32_t h = k >= kHueBins ? k - kHueBins : k < 0 ? k + kHueBins : k;
    if (h >= 0 && h < kHueBins) flags[h] = 1;
  }
  for (std::int64_t k = 0; k < pixels; ++k) map[k] = flags[hue[k]] != 0 ? m_black : m_white;
  v = GridaneRoundedValue(m_resolution * 0.2);
  // The smear spreads the matching hue by 0.2 inch, so isolated pixels of another hue within the
  // bed do not punch holes in the background.
  if (GridaneSmearMap(map.get(), m_width, m_height, v, v, m_black) == -1) return m_error = -1;
  // Background must match in gray and, nearby, in hue.
  for (std::int64_t k = 0; k < pixels; ++k) {
    if (peak[k] == m_black && map[k] == m_white) peak[k] = m_white;
  }
  return m_error = 0;
}

// Joins items whose regions overlap into one convex item, unless their boxes together cover half
// the page or more.
std::int32_t GridaneAnalysis::MergeOverlappingItems() {
  const std::int64_t pixels = std::int64_t(m_width) * m_height;
  std::unique_ptr<std::uint8_t[]> cover = GridaneAllocate<std::uint8_t>(pixels);
  if (!cover) return m_error = -1;
  std::int64_t covered = 0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    for (std::int32_t y = std::max(r.Ymin, 0); y < std::min(r.Ymax, m_height); ++y) {
      for (std::int32_t x = std::max(r.Xmin, 0); x < std::min(r.Xmax, m_width); ++x) {
        std::uint8_t& c = cover[std::int64_t(y) * m_width + x];
        // A pixel under several boxes counts once, so covered is the area of their union and not
        // the sum.
        covered += c == 0 ? 1 : 0;
        c = 1;
      }
    }
  }
  if (double(covered) / double(pixels) >= 0.5) return m_error = 0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    // j stays in place after a merge, because the removal changes what sits in that slot.
    for (std::int32_t j = i + 1; j < m_number_of_polygon_regions;) {
      RegionPolygon& a = *m_polygon_regions[i];
      const RegionPolygon& b = *m_polygon_regions[j];
      if (!GridaneCanRegionsOverlap(b.Xmin, b.Xmax, b.Ymin, b.Ymax, a.Xmin, a.Xmax, a.Ymin,
                                    a.Ymax)) {
        ++j;
        continue;
      }
      m_error = GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
          a, a.Xmin, a.Xmax, a.Ymin, a.Ymax, b, b.Xmin, b.Xmax, b.Ymin, b.Ymax, m_width, m_height);
      if (m_error < 0) return m_error;
      // The box grows only after the combination, which needs the old extents of both regions; the
      // outline step then needs the grown one.
      a.Xmin = std::min(a.Xmin, b.Xmin);
      a.Xmax = std::max(a.Xmax, b.Xmax);
      a.Ymin = std::min(a.Ymin, b.Ymin);
      a.Ymax = std::max(a.Ymax, b.Ymax);
      m_error = ConvexOutlineOfRuns(a);
      if (m_error < 0) return m_error;
      // b refers to the removed item and must not be used after this.
      RegionPolygon::Remove(m_polygon_regions.get(), j, m_number_of_polygon_regions);
    }
  }
  return m_error = 0;
}

// Draws the runs into a pad the size of the box, fills it to a convex shape and traces that again.
// The box of a must already enclose all its runs; it is not changed here.
std::int32_t GridaneAnalysis::ConvexOutlineOfRuns(RegionPolygon& a) {
  const std::int32_t bw = a.Xmax - a.Xmin, bh = a.Ymax - a.Ymin;
  std::unique_ptr<std::uint8_t[]> pad = GridaneAllocate<std::uint8_t>(std::int64_t(bw) * bh);
  if (!pad) return m_error = -1;
  m_error = GridaneCreateOffsetScratchpadFromScanLineSegments(
      pad.get(), a.Pyrange.get(), a.Xcoordinates.get(), bw, bh, a.Xmin, a.Ymin, m_black);
  if (m_error < 0) return m_error;
  m_error = GridaneConvexSmearScratchpad(pad.get(), bw, bh, m_black, 0, bw, 0, bh);
  if (m_error == -1) return -1;
  RegionPolygon traced;
  std::int32_t row = 0;
  if (TraceNextRegion(pad.get(), bw, bh, row, traced) == -1) return m_error = -1;
  // The trace is in pad coordinates; adding the box corner brings it back to the page.
  m_error = PlaceOnPage(traced, a.Xmin, a.Ymin);
  if (m_error == -1) return -1;
  // a is overwritten only once every step has succeeded, so an error leaves its old outline and
  // runs intact.
  a.Xvertices = std::move(traced.Xvertices);
  a.Yvertices = std::move(traced.Yvertices);
  a.Nvertices = traced.Nvertices;
  a.Pyrange = std::move(traced.Pyrange);
  a.Xcoordinates = std::move(traced.Xcoordinates);
  a.Nxcoordinates = traced.Nxcoordinates;
  a.Sizeinpixels = traced.Sizeinpixels;
  return m_error = 0;
}

std::int32_t GridaneAnalysis::DropOverlappedItems(double& small) {
  return RemoveSmallerOfOverlapping(m_polygon_regions.get(), m_number_of_polygon_regions, small);
}

}  // namespace orv::zoning::engine
