// The text, drawing and junk scores of the polygon regions, and the
// non-solid stage's text statistics and whitespace cutting.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>

namespace orv::zoning::engine {

namespace {

// Replaces all five scores at once. They are weights to be compared, not probabilities adding up
// to 1: a drawing can score above 1.
void Score(RegionPolygon& r, double photo, double drawing, double junk, double text, double table) {
  r.Photoprobability = photo;
  r.Drawingprobability = drawing;
  r.Junkprobability = junk;
  r.Textprobability = text;
  r.Tableprobability = table;
}

}  // namespace

// Rules are merged before the statistics are taken, and every non-solid region has its statistics
// before the first one is cut.
std::int32_t GridaneAnalysis::GridaneFindNonsolids() {
  if (m_number_of_polygon_regions <= 0) return 0;
  m_error = MergeRules();
  if (m_error == -1) return -1;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    if (m_polygon_regions[i]->Solidflag) continue;
    m_error = GridaneDetermineTextStatistics(i);
    if (m_error == -1) return -1;
  }
  // Two square inches, 180000 pixels at 300 dpi; smaller regions are not cut.
  const std::int32_t large = std::max(GridaneRoundedValue(2.0 * m_resolution * m_resolution), 1);
  // Regions appended while the loop runs are visited too.
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    // r is fetched anew on each pass and not used after the cut, which may append to the list.
    const RegionPolygon& r = *m_polygon_regions[i];
    if (r.Solidflag || r.Sizeinpixels < large || r.Regionmodality != 2) continue;
    m_error = CutAlongWhitespace(i);
    if (m_error == -1) return -1;
  }
  return 0;
}

// Scores non-solid regions of modality 0; GridaneFindDrawing takes the remaining non-solid ones,
// so neither overwrites the other.
std::int32_t GridaneAnalysis::GridaneFindText() {
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    RegionPolygon& r = *m_polygon_regions[i];
    if (r.Solidflag || r.Regionmodality != 0) continue;
    // Landscape lines count only if there is no portrait line. Three lines give 0.1 + 0.3 = 0.4.
    const std::int32_t lines = r.Nportraitlines >= 1 ? r.Nportraitlines : r.Nlandscapelines;
    Score(r, 0.0, 0.1, 0.1, 0.1 + 0.1 * lines, 0.1);
  }
  return 0;
}

// The base of 1.0 puts drawing ahead of the other four scores even without lines. GridaneFindJunk
// compares these scores, so it depends on this having run.
std::int32_t GridaneAnalysis::GridaneFindDrawing() {
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    RegionPolygon& r = *m_polygon_regions[i];
    if (r.Solidflag || r.Regionmodality == 0) continue;
    Score(r, 0.1, 1.0 + 0.1 * r.Nportraitlines, 0.1, 0.1, 0.1);
  }
  return 0;
}

// Sums how far the pixels inside the runs lie below the threshold: with a threshold of 128, grays
// 100, 120 and 200 add 28 + 8 + 0 = 36.
std::int32_t GridaneAnalysis::GridaneDeterminePowerWithinScanLineSegments(
    const std::uint8_t* gray, std::int32_t width, std::int32_t height, const std::int32_t* pyrange,
    const std::int32_t* xcoordinates, double& power) const {
  power = 0.0;
  for (std::int32_t y = 0; y < height; ++y) {
    // pyrange[y] is the end index of row y, and its entries are pairs of a start and an exclusive
    // end.
    for (std::int32_t i = RowStart(pyrange, y); i + 1 < pyrange[y]; i += 2) {
      const std::int32_t end = std::min(xcoordinates[i + 1], width);
      for (std::int32_t x = std::max(xcoordinates[i], 0); x < end; ++x) {
        const std::uint8_t g = gray[std::int64_t(y) * width + x];
        if (g < m_threshold) power += m_threshold - g;
      }
    }
  }
  return 0;
}

// Averages, over all pixels of the runs, the distance to the nearest page edge. Sums are worked
// out per run where possible rather than per pixel.
std::int32_t GridaneAnalysis::GridaneComputeScanLineSegmentsDistanceFromEdgeStatistics(
    const std::int32_t* pyrange, const std::int32_t* xcoordinates, double& mean,
    std::int32_t& bordercount) const {
  mean = 0.0;
  bordercount = 0;
  const std::int32_t w = m_width, h = m_height, half = w / 2;
  double sum = 0.0;
  std::int64_t total = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    // Distance to the nearer of the top and bottom edges; it caps the horizontal distance along
    // the whole row.
    const std::int32_t dv = std::min(y, h - 1 - y);
    for (std::int32_t i = RowStart(pyrange, y); i + 1 < pyrange[y]; i += 2) {
      const std::int32_t k = std::max(xcoordinates[i], 0);
      const std::int32_t e = std::min(xcoordinates[i + 1], w);
      const std::int32_t n = e - k;
      if (n <= 0) continue;
      if (e <= half) {
        if (e <= dv) {
          sum += (k + e) * 0.5 * n;
        } else if (k >= dv) {
          sum += double(dv) * n;
        } else {
          // The distance rises with x until it meets dv and then stays there: k = 2, e = 8, dv = 5
          // gives 2 + 3 + 4 + 3 * 5 = 24.
          sum += (k + dv - 1) * 0.5 * (dv - k) + double(dv) * (e - dv);
        }
      } else if (k <= half) {
        // Across the middle the nearer side changes within the run, so it is added pixel by pixel.
        for (std::int32_t x = k; x < e; ++x) sum += std::min({dv, x, w - 1 - x});
      } else {
        // In the right half the distance falls along the run from l towards c, so dv caps its
        // beginning instead of its end.
        const std::int32_t l = w - k - 1, c = w - e - 1;
        if (dv >= l) {
          sum += (c + l) * 0.5 * n;
        } else if (dv <= c) {
          sum += double(dv) * n;
        } else {
          sum += (dv + c - 1) * 0.5 * (dv - c) + double(dv) * (n - (dv - c));
        }
      }
      total += n;
      // On the top and bottom rows every pixel touches the border; elsewhere only the ends can, so
      // a full-width run adds 2.
      if (dv == 0) {
        bordercount += n;
      } else {
        bordercount += (k == 0) + (e == w);
      }
    }
  }
  // Without any pixels the mean stays 0, which the caller reads as close to the edge.
  if (total > 0) mean = sum / double(total);
  return 0;
}

std::int32_t GridaneAnalysis::GridaneDetermineNonblackNonpeakFromScanLineSegments(
    const std::int32_t*, const std::int32_t*, const std::uint8_t*, std::int32_t& count,
    double& fraction) const {
  // Measures nothing, as the document pipeline always had it: its one use
  // (large border regions drawn like drawings) then scores junk 0.4.
  count = 0;
  fraction = 0.0;
  return 0;
}

// Works in two passes: the first marks specks, faint regions and slivers or bands along the page
// edge; the second marks rules that lack content on one side. Regions that pass keep their earlier
// scores.
std::int32_t GridaneAnalysis::GridaneFindJunk() {
  const std::int32_t n = m_number_of_polygon_regions;
  if (n <= 0) return 0;
  const std::int32_t res = m_resolution;
  // At 300 dpi tiny is 144 pixels, small 18000 and inch 90000. The lower limit of 1 keeps them
  // usable at very low resolutions.
  const std::int32_t tiny = std::max(GridaneRoundedValue(res * (res * 0.0016)), 1);
  const std::int32_t small = std::max(GridaneRoundedValue(res * (res * 0.2)), 1);
  const std::int32_t inch = std::max(GridaneRoundedValue(double(res) * res), 1);
  const double thin = res * 0.05;
  const std::int32_t near = GridaneRoundedValue(res * 0.1);
  // marked is read for regions that were never set, so it relies on zeroed memory.
  std::unique_ptr<bool[]> marked = GridaneAllocate<bool>(n);
  std::unique_ptr<bool[]> rule = marked ? GridaneAllocate<bool>(n) : nullptr;
  if (!rule) return -1;
  for (std::int32_t i = 0; i < n; ++i) {
    RegionPolygon& r = *m_polygon_regions[i];
    const std::int32_t size = r.Sizeinpixels;
    const auto junk = [&](double score) {
      Score(r, 0.0, 0.3, score, 0.3, 0.1);
      marked[i] = true;
    };
    if (size < tiny) {
      // The smaller the speck, the higher the score: 36 pixels against a tiny of 144 give 0.4 +
      // 0.4 = 0.8. Size 0 is kept out of the division.
      junk(size > 0 ? 0.4 + 0.1 * tiny / size : 0.4);
      continue;
    }
    const bool few_lines = size < small && r.Nportraitlines <= 1 && r.Nlandscapelines <= 1;
    if (few_lines && r.Pyrange) {
      std::int32_t black = 0;
      GridaneCalculateNBlackPixelsWithinScanLineSegments(
          m_threshold_map.get(), m_width, m_height, r.Pyrange.get(), r.Xcoordinates.get(), black);
      if (black < tiny) {
        junk(0.4 + 0.1 * tiny / size);
        continue;
      }
      double power = 0.0;
      GridaneDeterminePowerWithinScanLineSegments(m_gray.get(), m_width, m_height, r.Pyrange.get(),
                                                  r.Xcoordinates.get(), power);
      // Divides the power by 128, giving the number of pixels that would make it up at 128 levels
      // each. A power of 12800 gives 100, which is under 144 and scores 0.3 + 0.1 + 0.144 = 0.544.
      const std::int32_t q = GridaneRoundedValue(power * 0.0078125);
      if (q <= tiny) {
        junk(q <= 0 ? 0.3 + (tiny * 0.1 + 0.1) : 0.3 + (0.1 + 0.1 * tiny / q));
        continue;
      }
    }
    // From here on only regions whose box touches the page edge are judged, and the measurements
    // need their runs.
    if (!(r.Xmin == 0 || r.Xmax == m_width || r.Ymin == 0 || r.Ymax == m_height) || !r.Pyrange) {
      continue;
    }
    const std::int32_t b = (r.Xmax - r.Xmin) + (r.Ymax - r.Ymin);
    // A box without extent has no ratio: the ratio tests are skipped.
    if (b <= 0) continue;
    // Pixels per unit of width plus height, a measure of thickness: a 600 x 10 bar has 6000 / 610
    // = 9.8, below the 15 allowed at 300 dpi.
    const double ratio = double(size) / b;
    if (ratio <= thin) {
      junk(ratio > 1e-6 ? 0.4 + 0.1 * thin / ratio : 0.4);
      continue;
    }
    double mean = 0.0;
    std::int32_t border = 0;
    GridaneComputeScanLineSegmentsDistanceFromEdgeStatistics(r.Pyrange.get(), r.Xcoordinates.get(),
                                                             mean, border);
    const bool drawn = r.Drawingprobability > r.Photoprobability &&
                       r.Drawingprobability > r.Textprobability &&
                       r.Drawingprobability > r.Tableprobability;
    if (drawn) {
      // Independent of scale: a filled square gives 0.25 and a filled 1000 x 100 strip 0.083,
      // which counts as elongated.
      const double ratio2 = ratio / b;
      if (size < inch) {
        if (border >= b / 8 || mean <= near) {
          Score(r, 0.2, 0.3, 0.4 + 0.1 * inch / size, 0.1, 0.1);
          marked[i] = true;
        }
      } else if (border >= b / 2 || ratio2 <= 0.1 || mean <= near) {
        std::int32_t count = 0;
        double fraction = 0.0;
        GridaneDetermineNonblackNonpeakFromScanLineSegments(r.Pyrange.get(), r.Xcoordinates.get(),
                                                            m_gray.get(), count, fraction);
        if (count < inch && fraction < 0.05) {
          Score(r, 0.2, 0.3, fraction > 1e-6 ? 0.4 + 0.1 * 0.05 / fraction : 0.4, 0.1, 0.1);
          marked[i] = true;
        }
      }
    } else if (mean <= near) {
      // Closer to the edge means a higher score: a mean of 10 with near at 30 gives 0.7.
      Score(r, 0.3, 0.2, mean > 1e-6 ? 0.4 + 0.1 * near / mean : 0.4, 0.1, 0.1);
      marked[i] = true;
    }
  }
  // Rules at the edge of the content: a rule needs content on both sides.
  for (std::int32_t i = 0; i < n; ++i) {
    // Needs the finished marks of the first pass, so that junk does not count as a rule.
    rule[i] = !marked[i] && m_polygon_regions[i]->Regionmodality == 1;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    if (!rule[i] || marked[i]) continue;
    RegionPolygon& r = *m_polygon_regions[i];
    const bool horizontal = (r.Xmax - r.Xmin) >= (r.Ymax - r.Ymin);
    bool before = false, after = false;
    for (std::int32_t j = 0; j < n; ++j) {
      // Neither junk nor any rule counts as content, so marking one rule cannot change the verdict
      // on another.
      if (marked[j] || rule[j]) continue;
      const RegionPolygon& o = *m_polygon_regions[j];
      // One region that spans the rule satisfies both sides by itself.
      before = before || (horizontal ? o.Ymin <= r.Ymin : o.Xmin <= r.Xmin);
      after = after || (horizontal ? o.Ymax >= r.Ymax : o.Xmax >= r.Xmax);
    }
    if (!(before && after)) {
      Score(r, 0.0, 0.3, 0.4, 0.3, 0.1);
      marked[i] = true;
    }
  }
  return 0;
}

}  // namespace orv::zoning::engine
