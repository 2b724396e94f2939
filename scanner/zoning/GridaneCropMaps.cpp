// The cropper's map operations: the gray threshold's adjustment, the smear
// length of the region map, the local-contrast (entropy) map and its
// backfill from a low threshold, hollowing a region to its outline,
// removing short runs, writing a region into an offset scratchpad, and
// whether two regions touch.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orv::zoning::engine {

// Works on flat byte maps, one value per pixel, and on regions stored as scan-line runs. On the
// map side, a contrast map is filled, its histogram gives a threshold between flat and edge
// pixels, and the map is then rewritten in place as black and white; other methods measure, clean
// or hollow such maps. On the region side, pyrange[y] is the end of row y's entries in the x
// coordinates, which come in pairs of start and exclusive end. Touch tests and unions both read
// that layout.
std::int32_t GridaneAnalysis::GridaneTweakThresholdIfNecessary(const std::int32_t* histogram,
                                                               std::int32_t count,
                                                               std::uint8_t& threshold) {
  std::int64_t total = 0, below = 0;
  for (std::int32_t b = 0; b < count; ++b) {
    total += histogram[b];
    if (b < threshold) below += histogram[b];
  }
  // With 3 % or more of the pixels below it, the threshold is kept; an empty histogram leaves it
  // alone too.
  if (total <= 0 || double(below) / double(total) >= 0.03) return 0;
  // Too little ink below it: the emptiest bin between the 3 % and the 15 %
  // points.
  const std::int64_t low = GridaneRoundedValue(0.03 * double(total));
  const std::int64_t high = GridaneRoundedValue(0.15 * double(total));
  std::int64_t sum = 0;
  std::int32_t a = 0;
  bool reached = false;
  for (std::int32_t b = 0; b < count && !reached; ++b) {
    sum += histogram[b];
    if (sum >= low) a = b, reached = true;
  }
  std::int32_t e = -1;
  // sum carries on from the first loop, so e is the bin at which the running total passes 15 %.
  // For 1000 pixels the two points are 30 and 150. If bin a is the last one, e stays -1 and a
  // itself is chosen.
  for (std::int32_t b = a + 1; b < count && e < 0; ++b) {
    sum += histogram[b];
    if (sum >= high) e = b;
  }
  std::int32_t emptiest = a;
  for (std::int32_t b = a + 1; b <= e; ++b) {
    // Among equally empty bins the lowest wins.
    if (histogram[b] < histogram[emptiest]) emptiest = b;
  }
  threshold = std::uint8_t(std::clamp(emptiest, 0, 255));
  return 0;
}

// Derives one smear length, used for both directions, from the mean length of short black runs and
// short white gaps. It grows when the gaps are longer than the runs or the runs are short, and
// ends between 0 and half of n.
std::int32_t GridaneAnalysis::GridaneDetermineCropToRectangleSmearValuesBasedOnGapsAndRuns(
    const std::uint8_t* map, std::int32_t width, std::int32_t height, std::int32_t& horizontal,
    std::int32_t& vertical) {
  // The longest run that still counts as short: 30 pixels at a resolution of 300 both ways.
  const std::int32_t n =
      std::max(GridaneRoundedValue(0.05 * m_xresolution + 0.05 * m_yresolution), 1);
  std::unique_ptr<std::int64_t[]> runs = GridaneAllocate<std::int64_t>(n + 1);
  std::unique_ptr<std::int64_t[]> gaps = runs ? GridaneAllocate<std::int64_t>(n + 1) : nullptr;
  if (!gaps) return -1;
  std::int64_t black = 0, k = 0;
  for (std::int64_t i = 0; i < std::int64_t(width) * height; ++i) black += map[i] == m_black;
  // Every row, then every column, as maximal runs of one value.
  const auto scan = [&](std::int32_t lines, std::int32_t length, auto at) {
    for (std::int32_t line = 0; line < lines; ++line) {
      for (std::int32_t i = 0; i < length;) {
        const std::uint8_t v = at(line, i);
        std::int32_t j = i;
        while (j < length && at(line, j) == v) ++j;
        const std::int32_t run = j - i;
        if (v == m_black) {
          // k counts black runs of every length, while the histogram takes only those up to n.
          // Values that are neither black nor white end a run but are not counted.
          ++k;
          if (run <= n) ++runs[run];
        } else if (v == m_white && run <= n) {
          ++gaps[run];
        }
        i = j;
      }
    }
  };
  scan(height, width,
       [&](std::int32_t y, std::int32_t x) { return map[std::int64_t(y) * width + x]; });
  scan(width, height,
       [&](std::int32_t x, std::int32_t y) { return map[std::int64_t(y) * width + x]; });
  const auto mean = [n](const std::int64_t* h) {
    double count = 0, sum = 0;
    for (std::int32_t l = 0; l <= n; ++l) count += double(h[l]), sum += double(l) * double(h[l]);
    return count > 0 ? sum / count : 0.0;
  };
  const double mr = mean(runs.get()), mg = mean(gaps.get());
  // With n = 30, a mean run of 6 and a mean gap of 8, e is 7.5, then 11.5 for the longer gaps,
  // then 16 for runs shorter than 15.
  double e = 0.25 * n;
  if (mg > mr) e += 2 * (mg - mr);
  if (0.5 * n > mr) e += 0.5 * (0.5 * n - mr);
  // Many short runs for their ink (text, noise) smear further.
  const double q = black > 0 ? double(k) * double(k) / (4.0 * double(black)) : 0.0;
  double f = q < 1000 ? 0.5 * e : e;
  if (q > 4000) f *= 2;
  // With f = 16 and n = 30 the cap brings the result down to 15.
  horizontal = vertical = std::min(GridaneRoundedValue(f), n / 2);
  return 0;
}

// Writes for each pixel the mean absolute difference from its diagonal neighbours, averaged over
// the channels for colour and scaled by 0.7. An image one pixel wide or high has no diagonals, and
// its map is left unwritten.
std::int32_t GridaneAnalysis::GridaneFillEntropyMap(std::uint8_t* map) {
  if (m_width <= 1 || m_height <= 1) return 0;
  const bool colour = m_bits_per_pixel == 24 && m_red && m_green && m_blue;
  const bool gray = m_bits_per_pixel == 8 && m_gray;
  const std::int32_t w = m_width, h = m_height;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int64_t at = std::int64_t(y) * w + x;
      if (!colour && !gray) {
        // Without gray or colour planes of the expected depth the map is all zero, meaning no
        // contrast.
        map[at] = 0;
        continue;
      }
      std::int32_t sum = 0, count = 0;
      for (const std::int32_t dy : {-1, 1}) {
        for (const std::int32_t dx : {-1, 1}) {
          if (x + dx < 0 || x + dx >= w || y + dy < 0 || y + dy >= h) continue;
          const std::int64_t there = std::int64_t(y + dy) * w + x + dx;
          if (colour) {
            sum += std::abs(m_red[at] - m_red[there]) + std::abs(m_green[at] - m_green[there]) +
                   std::abs(m_blue[at] - m_blue[there]);
            count += 3;
          } else {
            sum += std::abs(m_gray[at] - m_gray[there]);
            count += 1;
          }
        }
      }
      // Adding half of count rounds to nearest. Differences of 0, 20, 30 and 10 sum to 60, so (60
      // + 2) / 4 = 15, which the next line scales to 10. Dividing by count keeps border pixels,
      // with fewer neighbours, on the same scale.
      const std::int32_t value = count > 0 ? (sum + count / 2) / count : 0;
      map[at] = std::uint8_t(value * 7 / 10);
    }
  }
  return 0;
}

// Looks for the bin where flat pixels end and edges begin. The valley found first is kept if at
// least 0.5 % of the pixels lie at or above it; otherwise the threshold is moved using the tail of
// the histogram. A histogram without 256 bins gives 0.
std::int32_t GridaneAnalysis::GridaneFind256EntropyMapThreshold(const std::int32_t* h,
                                                                std::int32_t count,
                                                                std::int32_t& threshold) {
  threshold = 0;
  if (count != 256) return 0;
  // The valley after the first peak, between 8 and 32.
  std::int32_t t = 0;
  // When bin 0 is higher than bin 1 it is itself the first peak, and the valley search starts
  // right after it.
  std::int32_t start = h[0] > h[1] ? 1 : -1;
  for (std::int32_t p = 1; start < 0 && p <= 31; ++p) {
    if (h[p] >= h[p - 1] && h[p] >= h[p + 1]) start = p + 1;
  }
  if (start < 0) {
    t = 32;
  } else {
    for (std::int32_t v = start; v <= 31; ++v) {
      if (h[v] <= h[v - 1] && h[v] <= h[v + 1]) {
        t = std::max(v, 8);
        break;
      }
    }
  }
  // No peak gives 32; a peak with no valley after it leaves t at 0, which becomes 8 here.
  t = std::max(std::min(t, 32), 8);
  if (t <= 8) {
    threshold = t;
    return 0;
  }
  std::int64_t total = 0, above = 0;
  for (std::int32_t b = 0; b < 256; ++b) {
    total += h[b];
    if (b >= t) above += h[b];
  }
  if (total <= 0 || double(above) / double(total) >= 0.005) {
    threshold = t;
    return 0;
  }
  // Under 0.5 % above it: just after the steepest relative drop between
  // the 2 % and the 0.5 % tail points.
  const std::int64_t half = GridaneRoundedValue(0.005 * double(total));
  const std::int64_t two = GridaneRoundedValue(0.02 * double(total));
  std::int64_t sum = 0;
  std::int32_t p = 0, k = -1;
  // Both tail points are found in one walk from bin 255 down: p is where the sum passes 0.5 %, k
  // the lower bin where it passes 2 %.
  for (std::int32_t b = 255; b >= 0; --b) {
    sum += h[b];
    if (sum > half) {
      p = b;
      break;
    }
  }
  for (std::int32_t b = p - 1; b >= 0; --b) {
    sum += h[b];
    if (sum > two) {
      k = b;
      break;
    }
  }
  // Also covers a walk that never passed the 2 % point and left k at -1.
  if (k < 8) k = 8;
  const std::int32_t hi = std::min(p, 32);
  if (hi <= k) {
    threshold = k;
    return 0;
  }
  t = h[k] > h[k + 1] && h[k + 1] > 0 ? k + 1 : k;
  double steepest = 0.0;
  for (std::int32_t l = k + 1; l < hi; ++l) {
    if (!(h[l] > h[l + 1] && h[l + 1] > 0)) continue;
    // The fall is measured against the lower bin, so 60 to 20 counts 2.0 and beats 500 to 300 with
    // 0.67. Empty bins are skipped above to avoid dividing by zero.
    const double drop = double(h[l] - h[l + 1]) / h[l + 1];
    if (drop > steepest) steepest = drop, t = l + 1;
  }
  threshold = t;
  return 0;
}

// Replaces each bin by the mean of its window. Source and destination must be different arrays,
// since bins already written would otherwise enter the next means.
std::int32_t GridaneAnalysis::GridaneGenerateSmoothedHistogram(const std::int32_t* source,
                                                               std::int32_t* destination,
                                                               std::int32_t count,
                                                               std::int32_t radius) {
  if (radius >= count / 2) radius = count / 2 - 1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (radius <= 0) {
      destination[i] = source[i];
      continue;
    }
    // At the ends the window is cut short and the sum divided by the bins really in it: with
    // radius 1, the values 10, 20 and 60 give 15 for the first bin and 30 for the second.
    const std::int32_t a = std::max(0, i - radius), b = std::min(count - 1, i + radius);
    double sum = 0.0;
    for (std::int32_t j = a; j <= b; ++j) sum += source[j];
    destination[i] = std::int32_t(std::trunc(sum / (b - a + 1) + 0.5));
  }
  return 0;
}

// Finds the last steep fall between first and last. Once the range check passes, the index is
// either 8 or above 11; a range that fails the check returns first.
std::int32_t GridaneAnalysis::GridaneFindIndexLastPeakPctDiffInRange(const std::int32_t* h,
                                                                     std::int32_t end,
                                                                     std::int32_t first,
                                                                     std::int32_t last,
                                                                     std::int32_t& index) {
  index = first;
  // The falls read h[i + 1] up to h[last], so last must be a valid bin.
  if (!(first > 0 && last < end)) return 0;
  // Measured against the higher bin, so a fall lies between 0 and 1 and 0.5 means that the count
  // halves.
  const auto drop = [h](std::int32_t i) { return h[i] > 0 ? double(h[i] - h[i + 1]) / h[i] : 0.0; };
  double c = 0.0;
  for (std::int32_t i = first; i < last; ++i) {
    if (h[i + 1] < h[i] && drop(i) > c) c = drop(i), index = i;
  }
  if (c > 0.5 && index > 11) {
    // The last drop nearly as steep.
    for (std::int32_t i = index; i < last; ++i) {
      // c keeps the steepest fall while index moves on. With 0.6 at bin 13 and 0.45 at bin 18, the
      // limit is 0.4 and bin 18 is taken.
      if (h[i + 1] < h[i] && drop(i) >= c * 0.6666666666666666) index = i;
    }
  } else {
    index = 8;
  }
  if (index > 11) {
    std::int64_t above = 0, total = 0;
    for (std::int32_t b = 0; b < end; ++b) {
      total += h[b];
      if (b > index) above += h[b];
    }
    if (total <= 0 || double(above) / double(total) < 0.005) {
      // The index walks down, adding bins, until at least 0.5 % of the pixels lie above it.
      const std::int64_t least = GridaneRoundedValue(0.005 * double(total));
      while (index > 0 && above < least) above += h[index--];
    }
    if (index <= 11) index = 8;
  }
  return 0;
}

// Replaces the contrast values by black where they reach the threshold and white below it, so the
// contrast is lost afterwards. The value 8 is the floor of the first search, and two further
// attempts to raise it run only while t is still 8. If the sizes disagree with m_number_of_pixels,
// the map is left as it was and threshold is 0.
std::int32_t GridaneAnalysis::GridaneThresholdEntropyMap(std::uint8_t* map,
                                                         std::uint8_t& threshold) {
  threshold = 0;
  if (m_width < 1 || m_height < 1 || std::int64_t(m_width) * m_height != m_number_of_pixels) {
    return 0;
  }
  std::unique_ptr<std::int32_t[]> h = GridaneAllocate<std::int32_t>(256);
  std::unique_ptr<std::int32_t[]> smoothed = h ? GridaneAllocate<std::int32_t>(256) : nullptr;
  if (!smoothed) return -1;
  for (std::int32_t i = 0; i < m_number_of_pixels; ++i) ++h[map[i]];
  std::int32_t t = 0;
  GridaneFind256EntropyMapThreshold(h.get(), 256, t);
  if (t == 8) {
    // The relative falls from bin 8 on: when the steepest two lie at its
    // start, each local dip of the falls raises the threshold.
    double r[16] = {};
    for (std::int32_t k = 0; k < 16; ++k) {
      // r[k] is the share lost from bin k + 8 to the next one: 200 falling to 150 gives 0.25.
      r[k] = h[k + 8] > 0 ? double(h[k + 8] - h[k + 9]) / h[k + 8] : 0.0;
    }
    std::int32_t e1 = 0;
    for (std::int32_t k = 1; k < 16; ++k) {
      if (r[k] > r[e1]) e1 = k;
    }
    std::int32_t e2 = -1;
    for (std::int32_t k = 0; k < 16; ++k) {
      if (k != e1 && (e2 < 0 || r[k] > r[e2])) e2 = k;
    }
    // Holds when the two steepest falls are at positions 0 and 1 in either order, or the steepest
    // is at 0 and the second at 2.
    if (e1 <= 1 && e2 <= 2 && e1 + e2 <= 2) {
      for (std::int32_t k = 0; k <= 13; ++k) {
        // A dip is a fall smaller than both of the next two. Dips at k = 3 and k = 7 raise the
        // threshold to 8 + 3 + 7 = 18; one at k = 0 adds nothing.
        if (r[k] < r[k + 1] && r[k] < r[k + 2]) t += k;
      }
    }
  }
  if (t == 8) {
    std::int32_t peaks = 0;
    for (std::int32_t b = 8; b <= 23; ++b) peaks += h[b - 1] < h[b] && h[b] > h[b + 1];
    // More than two peaks in bins 8 to 23 point to a ragged histogram, so the falls are searched
    // on a smoothed copy.
    if (peaks > 2) {
      GridaneGenerateSmoothedHistogram(h.get(), smoothed.get(), 256, 1);
      GridaneFindIndexLastPeakPctDiffInRange(smoothed.get(), 256, 8, 24, t);
    }
  }
  threshold = std::uint8_t(std::clamp(t, 0, 255));
  for (std::int32_t i = 0; i < m_number_of_pixels; ++i) {
    map[i] = map[i] < threshold ? m_white : m_black;
  }
  return 0;
}

// Cuts the map at a contrast between 8 and 32 chosen from the gray threshold. It compares the
// map's own values with that limit, so it expects contrasts such as GridaneFillEntropyMap writes.
std::int32_t GridaneAnalysis::GridaneBackfillEdgeMapWithLowThreshold(std::uint8_t* map,
                                                                     std::uint8_t threshold) {
  if (m_number_of_pixels <= 0 || !m_gray) return 0;
  const std::int32_t g = m_threshold;
  // The paler the paper's threshold, the lower the contrast kept as edge.
  std::int32_t low = 0;
  if (g < 64) {
    low = 32;
  } else if (g > 208) {
    low = 8;
  } else {
    // Runs in a straight line from 32 at g = 64 to 8 at g = 208; g = 136 gives 72 / 144 * 24 + 8 =
    // 20.
    low = std::clamp(std::int32_t(std::trunc((208 - g) / 144.0 * 24 + 0.5)) + 8, 8, 32);
  }
  // A limit no higher than the threshold already used changes nothing, and the map is returned as
  // it came.
  if (low <= threshold) return 0;
  for (std::int32_t i = 0; i < m_number_of_pixels; ++i) map[i] = map[i] < low ? m_white : m_black;
  return 0;
}

// Works in two passes in place, rows first. A solid 4 by 4 block keeps its 12 outer pixels and
// loses the 4 inner ones. The maximum bounds are exclusive, and the box is clipped to the map.
std::int32_t GridaneAnalysis::GridaneHollowOutScratchpad(std::uint8_t* map, std::int32_t width,
                                                         std::int32_t height, std::int32_t xmin,
                                                         std::int32_t xmax, std::int32_t ymin,
                                                         std::int32_t ymax) {
  const std::int32_t x0 = std::max(xmin, 0), x1 = std::min(xmax, width);
  const std::int32_t y0 = std::max(ymin, 0), y1 = std::min(ymax, height);
  const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
    return map[std::int64_t(y) * width + x];
  };
  for (std::int32_t y = y0; y < y1; ++y) {
    std::int32_t first = -1, last = -1;
    for (std::int32_t x = x0; x < x1; ++x) {
      if (at(x, y) != m_black) continue;
      if (first < 0) first = x;
      last = x;
    }
    // White gaps between the row's outer black pixels are marked as well, so holes count as inside
    // the region in the column pass.
    for (std::int32_t x = first + 1; first >= 0 && x < last; ++x) at(x, y) = m_interior;
  }
  for (std::int32_t x = x0; x < x1; ++x) {
    std::int32_t first = -1, last = -1;
    for (std::int32_t y = y0; y < y1; ++y) {
      // Any value but white counts here, because the row pass has turned black pixels on the top
      // and bottom sides into interior ones.
      if (at(x, y) == m_white) continue;
      if (first < 0) first = y;
      last = y;
    }
    if (first < 0) continue;
    for (std::int32_t y = first + 1; y < last; ++y) {
      // Black left over from the row pass marks the left and right sides and must stay.
      if (at(x, y) != m_black) at(x, y) = m_white;
    }
    at(x, first) = at(x, last) = m_black;
  }
  return 0;
}

// Turns black runs of up to longest pixels white, in the rows and then in the columns. To survive,
// a pixel must lie in a longer run both ways: with longest = 3, a bar 5 wide and 2 high passes the
// row pass but goes in the column pass.
std::int32_t GridaneAnalysis::GridaneRemoveShortRunsInMap(std::uint8_t* map, std::int32_t width,
                                                          std::int32_t height,
                                                          std::int32_t longest) {
  const auto pass = [&](std::int32_t lines, std::int32_t length, auto at) {
    for (std::int32_t line = 0; line < lines; ++line) {
      for (std::int32_t i = 0; i < length;) {
        if (at(line, i) != m_black) {
          ++i;
          continue;
        }
        std::int32_t j = i;
        while (j < length && at(line, j) == m_black) ++j;
        if (j - i <= longest) {
          for (std::int32_t m = i; m < j; ++m) at(line, m) = m_white;
        }
        i = j;
      }
    }
  };
  pass(height, width, [&](std::int32_t y, std::int32_t x) -> std::uint8_t& {
    return map[std::int64_t(y) * width + x];
  });
  // This pass sees the map as the row pass left it, so a column run broken up there may now be
  // short enough to go.
  pass(width, height, [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
    return map[std::int64_t(y) * width + x];
  });
  return 0;
}

std::int32_t GridaneAnalysis::GridaneCreateOffsetScratchpadFromScanLineSegments(
    std::uint8_t* pad, const std::int32_t* pyrange, const std::int32_t* xcoordinates,
    std::int32_t w, std::int32_t h, std::int32_t xoffset, std::int32_t yoffset,
    std::uint8_t value) const {
  return GridaneWriteToScratchpadFromScanLineSegments(pad, pyrange, xcoordinates, w, h, xoffset,
                                                      yoffset, value);
}

// Compares bounding boxes only, so true means that the regions may touch, not that they do. The
// maxima are exclusive: x ranges 0 to 10 and 10 to 20 are neighbours and pass, 0 to 10 and 11 to
// 20 do not.
std::int32_t GridaneAnalysis::GridaneCanRegionsAppose(std::int32_t xmin1, std::int32_t xmax1,
                                                      std::int32_t ymin1, std::int32_t ymax1,
                                                      std::int32_t xmin2, std::int32_t xmax2,
                                                      std::int32_t ymin2, std::int32_t ymax2,
                                                      bool& appose) {
  appose = ymax1 >= ymin2 && ymax2 >= ymin1 && xmax1 >= xmin2 && xmax2 >= xmin1;
  return 0;
}

// Compares actual runs, row by row, and stops at the first contact. Both pyrange arrays are read
// at S's rows even where T has none, so they must cover those rows and show them as empty.
std::int32_t GridaneAnalysis::GridaneDoRegionsAppose(
    const std::int32_t* pyrange1, const std::int32_t* xcoordinates1, std::int32_t, std::int32_t,
    std::int32_t ymin1, std::int32_t ymax1, const std::int32_t* pyrange2,
    const std::int32_t* xcoordinates2, std::int32_t, std::int32_t, std::int32_t ymin2,
    std::int32_t ymax2, bool& appose) {
  appose = false;
  // S, the region of fewer rows, against T.
  const bool second = ymax2 - ymin2 < ymax1 - ymin1;
  const std::int32_t* ps = second ? pyrange2 : pyrange1;
  const std::int32_t* xs = second ? xcoordinates2 : xcoordinates1;
  const std::int32_t* pt = second ? pyrange1 : pyrange2;
  const std::int32_t* xt = second ? xcoordinates1 : xcoordinates2;
  const std::int32_t s0 = second ? ymin2 : ymin1, s1 = second ? ymax2 : ymax1;
  const std::int32_t t1 = second ? ymax1 : ymax2;
  // Whether a run of S's row `ys` meets a run of T's row `yt` (touching
  // runs meet).
  const auto meet = [&](std::int32_t ys, std::int32_t yt) {
    for (std::int32_t i = RowStart(ps, ys); i + 1 < ps[ys]; i += 2) {
      for (std::int32_t j = RowStart(pt, yt); j + 1 < pt[yt]; j += 2) {
        // Ends are exclusive, so an end equal to a start means adjacent pixels. Between
        // neighbouring rows the same test also accepts a diagonal contact.
        if (xs[i + 1] >= xt[j] && xt[j + 1] >= xs[i]) return true;
      }
    }
    return false;
  };
  for (std::int32_t y = std::max(s0, 0); y < s1 && !appose; ++y) appose = meet(y, y);
  // Regions that share no row can still touch, so S's first row is tried against the row above it,
  // and then its last row against the row below.
  if (!appose && s0 >= 1 && s0 < s1) appose = meet(s0, s0 - 1);
  if (!appose && s1 < t1 && s1 >= 1) appose = meet(s1 - 1, s1);
  return 0;
}

// Merges one row of two regions by marking pixels and reading back the unbroken stretches. Runs 2
// to 5, 4 to 9 and 12 to 14 become 2, 9, 12, 14 and the count 4. marked needs width entries and is
// cleared on each call, so one buffer serves many rows.
std::int32_t GridaneAnalysis::UnionStretches(std::int32_t row, const std::int32_t* pyrange1,
                                             const std::int32_t* xcoordinates1,
                                             const std::int32_t* pyrange2,
                                             const std::int32_t* xcoordinates2, std::int32_t width,
                                             bool* marked, std::int32_t* out,
                                             std::int32_t capacity) {
  std::fill(marked, marked + width, false);
  for (const auto& [pyrange, xs] :
       {std::pair{pyrange1, xcoordinates1}, std::pair{pyrange2, xcoordinates2}}) {
    for (std::int32_t i = RowStart(pyrange, row); i + 1 < pyrange[row]; i += 2) {
      // Coordinates are clipped to the row, so runs reaching outside the image cannot write past
      // marked.
      for (std::int32_t x = std::max(xs[i], 0); x < std::min(xs[i + 1], width); ++x) {
        marked[x] = true;
      }
    }
  }
  std::int32_t count = 0;
  for (std::int32_t x = 0; x < width;) {
    if (!marked[x]) {
      ++x;
      continue;
    }
    std::int32_t end = x;
    while (end < width && marked[end]) ++end;
    // The count grows even if a pair does not fit or out is null, so a first call can measure the
    // room a second one needs.
    if (out && count + 2 <= capacity) out[count] = x, out[count + 1] = end;
    count += 2;
    x = end;
  }
  return count;
}

// The measuring half of the pair: it counts the coordinates, two per stretch, and stores none. It
// returns -1 only when the allocation fails.
std::int32_t GridaneAnalysis::GridaneCountVerticesInRow(std::int32_t row,
                                                        const std::int32_t* pyrange1,
                                                        const std::int32_t* xcoordinates1,
                                                        const std::int32_t* pyrange2,
                                                        const std::int32_t* xcoordinates2,
                                                        std::int32_t& count, std::int32_t width) {
  count = 0;
  std::unique_ptr<bool[]> marked = GridaneAllocate<bool>(std::max(width, 1));
  if (!marked) return -1;
  count = UnionStretches(row, pyrange1, xcoordinates1, pyrange2, xcoordinates2, width, marked.get(),
                         nullptr, 0);
  return 0;
}

// Writes the merged row at out + offset. count is the number needed, not the number written, so a
// caller must compare it with capacity - offset to notice a row that was cut short.
std::int32_t GridaneAnalysis::GridaneWriteVerticesInRowToXCoordinateArray(
    std::int32_t row, const std::int32_t* pyrange1, const std::int32_t* xcoordinates1,
    const std::int32_t* pyrange2, const std::int32_t* xcoordinates2, std::int32_t* out,
    std::int32_t offset, std::int32_t capacity, std::int32_t& count, std::int32_t width) {
  count = 0;
  std::unique_ptr<bool[]> marked = GridaneAllocate<bool>(std::max(width, 1));
  if (!marked) return -1;
  count = UnionStretches(row, pyrange1, xcoordinates1, pyrange2, xcoordinates2, width, marked.get(),
                         out + offset, std::max(capacity - offset, 0));
  return 0;
}

// Builds the union in new arrays and swaps them into first only at the end, so first is unchanged
// on any failure. The result -1 covers an empty size, a failed allocation and a union without
// pixels. The row ranges are passed by value and are not widened here.
std::int32_t GridaneAnalysis::GridaneCombineScanLineSegmentsOfTwoOverlappingRegionsIntoFirst(
    RegionPolygon& first, std::int32_t, std::int32_t, std::int32_t ymin1, std::int32_t ymax1,
    const RegionPolygon& second, std::int32_t, std::int32_t, std::int32_t ymin2, std::int32_t ymax2,
    std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return -1;
  const std::int32_t y0 = std::max(0, std::min(ymin1, ymin2));
  const std::int32_t y1 = std::min(height, std::max(ymax1, ymax2));
  std::unique_ptr<bool[]> marked = GridaneAllocate<bool>(width);
  // Rows above y0 are not written below, so this relies on zeroed memory to make them empty.
  std::unique_ptr<std::int32_t[]> pyrange =
      marked ? GridaneAllocate<std::int32_t>(height) : nullptr;
  if (!pyrange) return -1;
  const std::int32_t* p1 = first.Pyrange.get();
  const std::int32_t* x1 = first.Xcoordinates.get();
  const std::int32_t* p2 = second.Pyrange.get();
  const std::int32_t* x2 = second.Xcoordinates.get();
  std::int32_t total = 0;
  for (std::int32_t y = y0; y < y1; ++y) {
    // First pass: only the lengths are added up, so that the coordinates can be allocated in one
    // piece.
    total += UnionStretches(y, p1, x1, p2, x2, width, marked.get(), nullptr, 0);
    pyrange[y] = total;
  }
  // Rows below the union repeat the total and so read as empty.
  for (std::int32_t y = std::max(y1, 0); y < height; ++y) pyrange[y] = total;
  if (total == 0) return -1;
  std::unique_ptr<std::int32_t[]> xs = GridaneAllocate<std::int32_t>(total);
  if (!xs) return -1;
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::int32_t at = RowStart(pyrange.get(), y);
    // Second pass over the same input, so each row fills exactly the places counted for it.
    UnionStretches(y, p1, x1, p2, x2, width, marked.get(), xs.get() + at, total - at);
  }
  // p1 and x1 point into the old arrays, which are freed here, so the swap must come after the
  // last read.
  first.Pyrange = std::move(pyrange);
  first.Xcoordinates = std::move(xs);
  first.Nxcoordinates = total;
  return 0;
}

}  // namespace orv::zoning::engine
