// Projection-profile text statistics of a region: its pixels written to a
// scratchpad, projected along the skewed rows (portrait) and columns
// (landscape); the peaks of each profile are its text lines.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridanePeaks.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

namespace {

// Tally of one smoothing pass: how many peaks were kept and how wide the widest and narrowest are.
// Comparing the two widths tells whether the peaks are even enough to be text lines.
struct Widths {
  std::int32_t count = 0, widest = 0, narrowest = 0;
};

}  // namespace

// A region's rows are stored as pairs of x coordinates, each pair a span [first, second), and
// pyrange[y] is the end index of row y's entries. Spans are in page coordinates, so they are
// shifted by the offsets and clipped to the pad: with xoffset 100 and w 20, the span 90 to 130
// becomes 0 to 20. Pixels outside the spans keep what the pad held.
std::int32_t GridaneAnalysis::GridaneWriteToScratchpadFromScanLineSegments(
    std::uint8_t* pad, const std::int32_t* pyrange, const std::int32_t* xcoordinates,
    std::int32_t w, std::int32_t h, std::int32_t xoffset, std::int32_t yoffset,
    std::uint8_t value) const {
  // A box that leaves the page writes nothing and still returns 0. The check also keeps y a valid
  // row of pyrange in the loop below.
  if (xoffset < 0 || yoffset < 0 || xoffset + w > m_width || yoffset + h > m_height) return 0;
  for (std::int32_t y = yoffset; y < yoffset + h; ++y) {
    for (std::int32_t i = RowStart(pyrange, y); i + 1 < pyrange[y]; i += 2) {
      const std::int32_t a = std::max(xcoordinates[i] - xoffset, 0);
      const std::int32_t b = std::min(xcoordinates[i + 1] - xoffset, w);
      for (std::int32_t x = a; x < b; ++x) pad[std::int64_t(y - yoffset) * w + x] = value;
    }
  }
  return 0;
}

// Rewrites the pad pixels that hold match wherever the page map is black. MakeRegionPad passes the
// interior value as match, so ink outside the outline is left out, which needs the scan line fill
// to have run first. Rows and columns are clipped at the page's right and bottom edges, so the
// offsets themselves must not be negative.
std::int32_t GridaneAnalysis::GridaneWriteBlackPixelsToOffsetScratchpad(
    std::uint8_t* pad, std::int32_t w, std::int32_t h, std::int32_t xoffset, std::int32_t yoffset,
    std::uint8_t match, std::uint8_t value, const std::uint8_t* map) const {
  const std::int32_t rows = std::min(h, m_height - yoffset);
  const std::int32_t columns = std::min(w, m_width - xoffset);
  for (std::int32_t r = 0; r < rows; ++r) {
    for (std::int32_t c = 0; c < columns; ++c) {
      std::uint8_t& p = pad[std::int64_t(r) * w + c];
      // The pad is tested first, so the map is read just for pixels that hold match.
      if (p == match && map[std::int64_t(yoffset + r) * m_width + (xoffset + c)] == m_black) {
        p = value;
      }
    }
  }
  return 0;
}

// Fills the white between the first and last non-white pixel of each row, then of each column,
// inside the half-open box x0..x1, y0..y1. A row with pixels at 2 and 5 gets 3 and 4 filled. Black
// survives because white alone is overwritten. The column pass also sees what the row pass filled,
// so swapping the passes can change the result.
std::int32_t GridaneAnalysis::GridaneConvexSmearScratchpad(std::uint8_t* pad, std::int32_t width,
                                                           std::int32_t, std::uint8_t value,
                                                           std::int32_t x0, std::int32_t x1,
                                                           std::int32_t y0, std::int32_t y1) const {
  for (std::int32_t y = y0; y < y1; ++y) {
    std::uint8_t* row = pad + std::int64_t(y) * width;
    std::int32_t first = -1, last = -1;
    for (std::int32_t x = x0; x < x1; ++x) {
      if (row[x] != m_white) {
        if (first < 0) first = x;
        last = x;
      }
    }
    // In an empty row first is still -1, which skips the fill.
    for (std::int32_t x = first + 1; first >= 0 && x < last; ++x) {
      if (row[x] == m_white) row[x] = value;
    }
  }
  for (std::int32_t x = x0; x < x1; ++x) {
    std::int32_t first = -1, last = -1;
    for (std::int32_t y = y0; y < y1; ++y) {
      if (pad[std::int64_t(y) * width + x] != m_white) {
        if (first < 0) first = y;
        last = y;
      }
    }
    for (std::int32_t y = first + 1; first >= 0 && y < last; ++y) {
      std::uint8_t& p = pad[std::int64_t(y) * width + x];
      if (p == m_white) p = value;
    }
  }
  return 0;
}

// factor comes in as the largest half width to try and goes out as the chosen one. Each half width
// from 0 up is judged by the peaks it leaves: as many as the best so far, and of even width. If
// none passes, factor keeps its input value; a failed allocation gives -1.
std::int32_t GridaneAnalysis::GridaneDetermineOptimalSmoothingFactor(const double* profile,
                                                                     std::int32_t size,
                                                                     std::int32_t& factor) {
  const std::int32_t f0 = factor;
  if (f0 <= 0 || size <= 0) return 0;
  std::unique_ptr<double[]> smoothed = GridaneAllocate<double>(size);
  std::unique_ptr<bool[]> marks = smoothed ? GridaneAllocate<bool>(size) : nullptr;
  if (!marks) return -1;
  // The peaks of the profile smoothed by `half`, at least `least` wide.
  auto pass = [&](std::int32_t half, std::int32_t least) {
    GridanePerformHistogramSmoothing(smoothed.get(), profile, size, half);
    std::fill(marks.get(), marks.get() + size, false);
    Widths w;
    // Starting at size lets the first kept peak replace it. With no peak at all the evenness test
    // passes, since widest is 0, but the pass is accepted only while best_count is still 0.
    w.narrowest = size;
    GrowProfilePeaks(
        smoothed.get(), 0, size, marks.get(), [&](std::int32_t k) { return smoothed[k] >= 0.1; },
        [&](std::int32_t l, std::int32_t r) {
          if (r - l < least) return;
          ++w.count;
          w.widest = std::max(w.widest, r - l);
          w.narrowest = std::min(w.narrowest, r - l);
        });
    return w;
  };
  std::int32_t best_count = 0, best = f0;
  bool last_accepted = false;
  Widths last;
  for (std::int32_t i = 0; i <= f0; ++i) {
    // The least peak width grows with the smoothing: 2 for half widths 0 and 1, then 4 for 2, 6
    // for 3.
    const Widths w = pass(i, i == 0 ? 2 : 2 * i);
    // With a widest peak of 10 the narrowest must be at least 6. An equal count is accepted too,
    // so among equally good half widths the largest wins.
    const bool accepted =
        w.count >= best_count && w.narrowest >= GridaneRoundedValue(0.6 * w.widest);
    if (accepted) {
      best_count = w.count;
      best = i;
    }
    if (i == f0) {
      last_accepted = accepted;
      last = w;
    }
  }
  factor = best;
  // The largest half width gave uneven peaks, so one wider try is made from the peaks themselves:
  // a widest peak of 30 gives q = 5 and peaks of at least 10. It is taken unless it leaves uneven
  // peaks, so the result can be larger than the factor passed in.
  if (!last_accepted) {
    const std::int32_t q = last.widest / 6;
    if (factor < q && last.count > 1) {
      const Widths w = pass(q, 2 * q);
      if (!(w.count > 0 && w.narrowest < GridaneRoundedValue(0.6 * w.widest))) factor = q;
    }
  }
  return 0;
}

// Finds the longest run of lines that hold more than limit pixels, as the half-open range
// start..end. The strict comparison of run lengths keeps the first of equally long runs, and
// without a qualifying line both ends are 0.
std::int32_t GridaneAnalysis::GridaneFindMaxLegitRangeOfProjections(const GRIDANE_PROJ* projections,
                                                                    std::int32_t count,
                                                                    std::int32_t& start,
                                                                    std::int32_t& end) const {
  start = end = 0;
  if (count <= 0) return 0;
  const std::int32_t r = (m_xresolution + m_yresolution + 1) / 2;
  std::int32_t most = 0;
  for (std::int32_t i = 0; i < count; ++i) most = std::max(most, projections[i].Npixels);
  // The limit is the smaller of a tenth of the mean resolution and a tenth of the fullest line. At
  // 300 with a fullest line of 200 pixels that is min(30, 20) = 20, so a line needs 21 pixels to
  // count. A narrow region is thus not rejected for being narrow.
  const std::int32_t limit =
      std::min(std::max(GridaneRoundedValue(r * 0.1), 1), GridaneRoundedValue(0.1 * most));
  std::int32_t run = 0;
  // The loop runs one step past the end so that a run reaching the last line is closed as well.
  for (std::int32_t i = 0; i <= count; ++i) {
    if (i < count && projections[i].Npixels > limit) {
      ++run;
      continue;
    }
    if (run > end - start) {
      start = i - run;
      end = i;
    }
    run = 0;
  }
  return 0;
}

// Tries the thresholds 0.01, 0.02 and so on up to maxthreshold, and scores each by how many peaks
// it gives and how even their widths and spacing are. found stays false, and threshold untouched,
// when no threshold qualifies; -1 means a failed allocation.
std::int32_t GridaneAnalysis::GridaneFindOptimalMinPctBlackForPossibleTextSmoothedArray(
    const double* smoothed, std::int32_t size, std::int32_t minwidth, double maxthreshold,
    double& threshold, bool& found) {
  found = false;
  // A maxthreshold of 0.25 gives 25 thresholds, index c standing for (c + 1) * 0.01.
  const std::int32_t n = GridaneRoundedValue(maxthreshold / 0.01);
  // At most size / minwidth separate peaks of the least width fit into the profile, so q sizes the
  // starts and ends arrays. A minwidth of 0 gives q = 0 and ends the search.
  const std::int32_t q = minwidth > 0 ? size / minwidth : 0;
  if (n < 2 || q <= 0) return 0;
  std::unique_ptr<bool[]> marks = GridaneAllocate<bool>(size);
  std::unique_ptr<std::int32_t[]> starts = marks ? GridaneAllocate<std::int32_t>(q) : nullptr;
  std::unique_ptr<std::int32_t[]> ends = starts ? GridaneAllocate<std::int32_t>(q) : nullptr;
  std::unique_ptr<bool[]> candidate = ends ? GridaneAllocate<bool>(n) : nullptr;
  std::unique_ptr<double[]> score = candidate ? GridaneAllocate<double>(n) : nullptr;
  std::unique_ptr<std::int32_t[]> recorded = score ? GridaneAllocate<std::int32_t>(n) : nullptr;
  // Each allocation is tried only if the one before it worked, so testing the last covers them
  // all. candidate is set to true below but not to false, so the code counts on cleared memory.
  if (!recorded) return -1;
  const double mean_resolution = (m_xresolution + m_yresolution) * 0.5;
  std::int32_t smallest = 0, largest = 0;
  double t = 0.0;
  for (std::int32_t c = 0; c < n; ++c) {
    t += 0.01;
    std::fill(marks.get(), marks.get() + size, false);
    std::int32_t m = 0;
    bool first = true;
    GrowProfilePeaks(
        smoothed, 0, size, marks.get(), [&](std::int32_t k) { return smoothed[k] >= t; },
        [&](std::int32_t l, std::int32_t r) {
          if (r - l < minwidth) return;
          if (m < q) {
            starts[m] = l;
            ends[m] = r;
            ++m;
          }
          if (first) {
            smallest = largest = r - l;
            first = false;
          }
          smallest = std::min(smallest, r - l);
          largest = std::max(largest, r - l);
        });
    recorded[c] = m;
    // Relative spread of the peak widths: 8 and 10 give 0.2 and pass.
    const double sw =
        (largest != smallest && largest > 0) ? double(largest - smallest) / largest : 0.0;
    // Thin peaks get an absolute allowance: 6 and 10 spread by 0.4, yet differ by just 4 and still
    // pass.
    if (!(sw <= 0.27 || largest - smallest <= 4)) continue;
    // Fewer than two peaks have no spacing to judge. A single peak scores 1, while the score of
    // several even peaks is multiplied by their number, so those win.
    if (m < 2) {
      candidate[c] = true;
      score[c] = 1 - sw;
      continue;
    }
    std::int32_t dmin = 0, dmax = 0;
    bool any = false;
    for (std::int32_t i = 1; i < m; ++i) {
      // Spacing is measured from start to start and from end to end of neighbours. Starts at 10,
      // 30 and 52 give 20 and 22, a spread of 2 / 22, about 0.09.
      for (const std::int32_t d : {starts[i] - starts[i - 1], ends[i] - ends[i - 1]}) {
        dmin = any ? std::min(dmin, d) : d;
        dmax = any ? std::max(dmax, d) : d;
        any = true;
      }
    }
    const double ss = (dmin < dmax && dmax > 0) ? double(dmax - dmin) / dmax : 0.0;
    bool ok = ss <= 0.27;
    // Looser spacing is accepted for three or more peaks if their mean width is 6 to 17 hundredths
    // of the mean resolution. At 300 a mean of 30 gives 10 and passes, a mean of 12 gives 4 and
    // fails.
    if (!ok && ss <= 0.4 && m > 2) {
      double widths = 0;
      for (std::int32_t i = 0; i < m; ++i) widths += ends[i] - starts[i];
      const std::int32_t hundredths = m_xresolution > 0 && m_yresolution > 0
                                          ? std::int32_t(widths / m / mean_resolution * 100)
                                          : 0;
      ok = hundredths >= 6 && hundredths <= 17;
    }
    if (ok) {
      candidate[c] = true;
      // Five peaks with a width spread of 0.2 and a spacing spread of 0.1 score 5 * 0.8 * 0.9 =
      // 3.6.
      score[c] = m * (1 - sw) * (1 - ss);
    }
  }
  std::int32_t most = -1;
  double top = 0;
  bool any = false;
  for (std::int32_t c = 0; c < n; ++c) {
    if (!candidate[c]) continue;
    most = std::max(most, recorded[c]);
    top = any ? std::max(top, score[c]) : score[c];
    any = true;
  }
  if (!any) return 0;
  const double v = 0.99 * top;
  // Later matches overwrite earlier ones, so each index ends at the highest threshold that
  // qualifies: j by peak count, k by a score within one percent of the top, both by the two
  // together.
  std::int32_t j = -1, k = -1, both = -1;
  for (std::int32_t c = 0; c < n; ++c) {
    if (!candidate[c]) continue;
    if (recorded[c] == most) j = c;
    if (score[c] >= v) k = c;
    if (recorded[c] == most && score[c] >= v) both = c;
  }
  std::int32_t chosen = -1;
  // Count and score together are preferred, then count, then score. The first and last thresholds
  // tried are not accepted, so the loop moves on to the next choice; index 11 would give the
  // threshold 0.12.
  for (const std::int32_t c : {both, j, k}) {
    if (c > 0 && c < n - 1) {
      chosen = c;
      break;
    }
  }
  if (chosen < 0) return 0;
  threshold = (chosen + 1) * 0.01;
  found = true;
  return 0;
}

std::int32_t GridaneAnalysis::GridaneGeneratePeaksAndPeakStatisticsForProjectionArray(
    const GRIDANE_PROJ* projections, std::int32_t count, std::int32_t& npeaks,
    std::int32_t& maxwidth, std::int32_t& minwidth, double& meanwidth, double& endwidth,
    bool textmode) {
  // The null marks select plain mode in ProfilePeaks, which then uses a marks array of its own.
  return ProfilePeaks(projections, nullptr, count, npeaks, maxwidth, minwidth, meanwidth, endwidth,
                      textmode);
}

// Passing marks is what switches ProfilePeaks to table mode; marks needs room for count entries.
// It is cleared here because ProfilePeaks can return before it touches the array, and the caller
// would then read old peaks.
std::int32_t GridaneAnalysis::GridaneGenerateTablePeaksAndPeakStatisticsForProjectionArray(
    const GRIDANE_PROJ* projections, bool* marks, std::int32_t count, std::int32_t& npeaks,
    std::int32_t& maxwidth, std::int32_t& minwidth, double& meanwidth, double& endwidth,
    bool textmode) {
  std::fill(marks, marks + std::max(count, 0), false);
  return ProfilePeaks(projections, marks, count, npeaks, maxwidth, minwidth, meanwidth, endwidth,
                      textmode);
}

// Smooths the black fractions, picks a start level for peaks, grows them inside the range of well
// filled lines and sums up their widths. The outputs are zeroed first, so a profile without ink,
// or one shorter than the least width, returns 0 with no peaks.
std::int32_t GridaneAnalysis::ProfilePeaks(const GRIDANE_PROJ* projections, bool* table_marks,
                                           std::int32_t count, std::int32_t& npeaks,
                                           std::int32_t& maxwidth, std::int32_t& minwidth,
                                           double& meanwidth, double& endwidth, bool textmode) {
  npeaks = maxwidth = minwidth = 0;
  meanwidth = endwidth = 0.0;
  const bool table = table_marks != nullptr;
  const std::int32_t r = (m_xresolution + m_yresolution + 1) / 2;
  // Kept as the pipeline has it: min, so at most 1 (a two-line floor).
  const std::int32_t f0 = table ? std::min(GridaneRoundedValue(m_resolution * 0.03), 1)
                                : std::min(GridaneRoundedValue(r * 0.015), 1);
  // The least width is 2, or 0 when the resolution is so low that f0 rounds to 0. In that case the
  // threshold search further down finds nothing and h stays at half the maximum.
  const std::int32_t least = 2 * f0;
  // Text needs at least one line that is a tenth black; otherwise practically any ink will do.
  const double floor = textmode ? 0.1 : 1e-6;
  bool inked = false;
  for (std::int32_t i = 0; i < count; ++i) inked = inked || projections[i].Blackfraction >= floor;
  if (!inked || count < least) return 0;
  std::unique_ptr<double[]> profile = GridaneAllocate<double>(count);
  std::unique_ptr<double[]> smoothed = profile ? GridaneAllocate<double>(count) : nullptr;
  std::unique_ptr<bool[]> own = smoothed && !table ? GridaneAllocate<bool>(count) : nullptr;
  if (!smoothed || (!table && !own)) return -1;
  bool* marks = table ? table_marks : own.get();
  for (std::int32_t i = 0; i < count; ++i) profile[i] = projections[i].Blackfraction;
  std::int32_t f = f0;
  m_error = GridaneDetermineOptimalSmoothingFactor(profile.get(), count, f);
  if (m_error == -1) return -1;
  // The smoothing factor can come back larger than f0, so tables cap it at twice f0.
  if (table) f = std::min(f, least);
  GridanePerformHistogramSmoothing(smoothed.get(), profile.get(), count, f);
  std::int32_t lo = 0, hi = 0;
  // A line with few pixels can look very black, 2 of 3 giving 0.67, so peaks are grown only
  // between lo and hi, where the lines are well filled.
  GridaneFindMaxLegitRangeOfProjections(projections, count, lo, hi);
  double h = 0.0;
  if (textmode) {
    // Half the highest smoothed value is the fallback level and the upper bound of the search: a
    // maximum of 0.5 gives h = 0.25, to be replaced if a better threshold is found.
    h = 0.5 * *std::max_element(smoothed.get(), smoothed.get() + count);
    if (h > 0.01) {
      double t = 0.0;
      bool found = false;
      m_error = GridaneFindOptimalMinPctBlackForPossibleTextSmoothedArray(smoothed.get(), count,
                                                                          least, h, t, found);
      if (m_error == -1) return -1;
      if (found) h = t;
    }
  }
  // Tables start a peak lower (and anywhere outside text mode).
  const double start = table ? std::min(0.0875, h) : h;
  const auto starts = [&](std::int32_t k) {
    if (table && !textmode) return true;
    // Either test is enough, so the lower level counts: in plain text mode h = 0.25 still starts
    // peaks at 0.1, while h = 0.06 starts them at 0.06.
    return smoothed[k] >= floor || smoothed[k] >= start;
  };
  std::int32_t sum = 0, first = 0, last = 0;
  GrowProfilePeaks(smoothed.get(), lo, hi, marks, starts, [&](std::int32_t l, std::int32_t rr) {
    const std::int32_t w = rr - l;
    if (w < least) return;
    if (table) std::fill(marks + l, marks + rr, true);
    if (npeaks == 0) maxwidth = minwidth = first = w;
    ++npeaks;
    sum += w;
    maxwidth = std::max(maxwidth, w);
    minwidth = std::min(minwidth, w);
    last = w;
  });
  // endwidth averages the first and last peak: widths 10, 12 and 8 give a mean of 10 and an
  // endwidth of 9. LinesOfProfile compares the two.
  if (npeaks > 0) {
    meanwidth = double(sum) / npeaks;
    endwidth = (first + last) * 0.5;
  }
  return 0;
}

// Turns a profile into a line count and a rounded mean thickness. With corrected set it also flags
// uneven lines and may merge two peaks into one line. On error -1 the statistics are not usable.
GridaneAnalysis::LineStatistics GridaneAnalysis::LinesOfProfile(const GRIDANE_PROJ* profile,
                                                                std::int32_t count,
                                                                std::int32_t& error,
                                                                bool corrected) {
  LineStatistics s;
  std::int32_t maxw = 0, minw = 0;
  double meanw = 0.0, endw = 0.0;
  error = GridaneGeneratePeaksAndPeakStatisticsForProjectionArray(profile, count, s.lines, maxw,
                                                                  minw, meanw, endw, true);
  if (error == -1) return s;
  if (!corrected) {
    s.mean = GridaneRoundedValue(meanw);
    return s;
  }
  const double larger = std::max(meanw, endw), smaller = std::min(meanw, endw);
  // Compares the mean of all peaks with the mean of the two end peaks: 10 against 6 gives 0.4 and
  // counts as irregular. With one or two peaks the means are equal, so d is 0 and the thickness
  // test decides.
  const double d = larger >= 1e-6 ? 1 - smaller / larger : 0.0;
  const std::int32_t step = GridaneRoundedValue(m_resolution * 0.04);
  if (d > 0.27) {
    s.irregular = true;
  } else if (maxw >= 1 && 1 - double(minw) / maxw > 0.27 && maxw - minw > step) {
    if (minw > step || s.lines > 2) {
      s.mixed = true;
    } else if (s.lines == 2) {
      // Two lines of very different thickness with the thinner one small:
      // one line with its accent or descender row.
      s.lines = 1;
      // The merged line spans both peaks and at least one row between them: 30 and 8 at a
      // resolution of 300 (step 12) become one line of 39.
      meanw = maxw + minw + 1;
    }
  }
  s.mean = GridaneRoundedValue(meanw);
  return s;
}

std::int32_t GridaneAnalysis::GridaneDetermineTextStatistics(std::int32_t index) {
  return MeasureTextLines(index, true, true, true);
}

// Measures again without touching Regionmodality. Earlier figures of a direction that is not asked
// for are not kept.
std::int32_t GridaneAnalysis::GridaneRedetermineTextStatistics(std::int32_t index, bool portrait,
                                                               bool landscape) {
  return MeasureTextLines(index, portrait, landscape, false);
}

// Builds the pad of a region's bounding box and the tables that let it be read along skewed lines.
// An empty box or absent scan lines or threshold map returns 0 without a pad, so callers must test
// p.pad; -1 is a failed allocation.
std::int32_t GridaneAnalysis::MakeRegionPad(const RegionPolygon& r, RegionPad& p) const {
  p = RegionPad{};
  p.w = r.Xmax - r.Xmin;
  p.h = r.Ymax - r.Ymin;
  if (p.w <= 0 || p.h <= 0 || !r.Pyrange || !m_threshold_map) return 0;
  p.pad = GridaneAllocate<std::uint8_t>(std::int64_t(p.w) * p.h);
  p.row = p.pad ? GridaneAllocate<std::int32_t>(p.w) : nullptr;
  p.column = p.row ? GridaneAllocate<std::int32_t>(p.h) : nullptr;
  if (!p.column) return -1;
  // The order matters: the interior is filled, ink is then set on interior pixels, and last the
  // smear turns white notches into interior. Smeared pixels thus count as paper of the line, not
  // as ink.
  GridaneWriteToScratchpadFromScanLineSegments(p.pad.get(), r.Pyrange.get(), r.Xcoordinates.get(),
                                               p.w, p.h, r.Xmin, r.Ymin, m_interior);
  GridaneWriteBlackPixelsToOffsetScratchpad(p.pad.get(), p.w, p.h, r.Xmin, r.Ymin, m_interior,
                                            m_black, m_threshold_map.get());
  GridaneConvexSmearScratchpad(p.pad.get(), p.w, p.h, m_interior, 0, p.w, 0, p.h);
  const double t = std::tan(m_Skew);
  double vmin = 0, vmax = 0, umin = 0, umax = 0;
  for (std::int32_t k = 0; k < r.Nvertices; ++k) {
    // Points on one skewed row share y - x * t, and points on one skewed column share x + y * t,
    // so the extremes over the vertices bound the lines. A 1000 by 200 box at the origin with t =
    // 0.01 has v from -10 to 200, which is 210 portrait lines.
    const double v = r.Yvertices[k] - r.Xvertices[k] * t, u = r.Xvertices[k] + r.Yvertices[k] * t;
    vmin = k == 0 ? v : std::min(vmin, v);
    vmax = k == 0 ? v : std::max(vmax, v);
    umin = k == 0 ? u : std::min(umin, u);
    umax = k == 0 ? u : std::max(umax, u);
  }
  p.portrait_lines = GridaneRoundedValue(vmax) - GridaneRoundedValue(vmin);
  p.landscape_lines = GridaneRoundedValue(umax) - GridaneRoundedValue(umin);
  // Each column's first pad row of the skewed rows, each row's first pad
  // column of the skewed columns.
  double a = vmin - r.Ymin + 0.5 + (r.Xmin + 0.5) * t;
  // In that example the first column gets row -9 and the last gets 0; negative entries lie above
  // the pad.
  for (std::int32_t j = 0; j < p.w; ++j, a += t) p.row[j] = std::int32_t(a);
  double b = umin - r.Xmin + 0.5 - (r.Ymin + 0.5) * t;
  for (std::int32_t m = 0; m < p.h; ++m, b -= t) p.column[m] = std::int32_t(b);
  return 0;
}

// Writes one entry per skewed line, so lines needs room for the line count of the chosen
// direction. The fraction is ink over all non-white pixels, 30 of 120 giving 0.25, which makes
// short and long lines comparable. A line without pixels keeps a fraction of 0.
void GridaneAnalysis::ProjectRegionPad(const RegionPad& p, bool portrait,
                                       GRIDANE_PROJ* lines) const {
  const std::int32_t n = portrait ? p.portrait_lines : p.landscape_lines;
  for (std::int32_t k = 0; k < n; ++k) {
    GRIDANE_PROJ& line = lines[k];
    line = GRIDANE_PROJ{};
    p.ForEachPixel(portrait, k, [&](std::uint8_t& v) {
      if (v != m_white) ++line.Npixels;
      if (v == m_black) ++line.Nblack;
    });
    if (line.Npixels > 0) line.Blackfraction = double(line.Nblack) / line.Npixels;
  }
}

// Measures the requested directions of one region and stores line counts and mean thickness in it.
// With decide set, the corrected statistics are used and may set Regionmodality to 2; nothing here
// resets that value.
std::int32_t GridaneAnalysis::MeasureTextLines(std::int32_t index, bool measure_portrait,
                                               bool measure_landscape, bool decide) {
  if (index < 0 || index >= m_number_of_polygon_regions) return 0;
  RegionPolygon& r = *m_polygon_regions[index];
  if (!r.Xvertices || r.Nvertices < 1) return 0;
  // Cleared before anything can fail, so a region that cannot be measured does not keep old
  // figures.
  r.Nportraitlines = r.Meanportraitline = r.Nlandscapelines = r.Meanlandscapeline = 0;
  RegionPad pad;
  if (MakeRegionPad(r, pad) == -1) return -1;
  if (!pad.pad) return 0;
  LineStatistics portrait, landscape;
  for (const bool upright : {true, false}) {
    const std::int32_t n = upright ? pad.portrait_lines : pad.landscape_lines;
    if (n <= 0 || !(upright ? measure_portrait : measure_landscape)) continue;
    std::unique_ptr<GRIDANE_PROJ[]> lines = GridaneAllocate<GRIDANE_PROJ>(n);
    if (!lines) return -1;
    ProjectRegionPad(pad, upright, lines.get());
    (upright ? portrait : landscape) = LinesOfProfile(lines.get(), n, m_error, decide);
    if (m_error == -1) return -1;
  }
  r.Nportraitlines = portrait.lines;
  r.Meanportraitline = portrait.mean;
  r.Nlandscapelines = landscape.lines;
  r.Meanlandscapeline = landscape.mean;
  if (!decide) return 0;
  // At a resolution of 300, half is 150 and area is 45000 pixels.
  const std::int32_t half = GridaneRoundedValue(m_resolution * 0.5);
  const std::int32_t area = std::max(GridaneRoundedValue(m_resolution * 0.5 * m_resolution), 1);
  // This test comes before the size check, so it applies to small regions too; the tests on mixed
  // and irregular lines need the full area.
  if (r.Meanlandscapeline >= half && r.Meanportraitline >= half) r.Regionmodality = 2;
  if (r.Sizeinpixels < area) return 0;
  if (portrait.mixed && landscape.mixed) r.Regionmodality = 2;
  if (portrait.irregular && (landscape.irregular || r.Meanlandscapeline >= half)) {
    r.Regionmodality = 2;
  }
  if (landscape.irregular && r.Meanportraitline >= half) r.Regionmodality = 2;
  return 0;
}

}  // namespace orv::zoning::engine
