// The cropper's skew estimates: the dominant direction of the lines
// joining small regions' centroids (text) or sampled outline pixels (a
// solid), the ranked skew candidates of a skew map, the confidence of a
// histogram peak, the suppression of a zero-skew peak made by the pixel
// grid, the dominant skew among crop candidates, and the single tilted
// rectangle around all content as the only full region.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"
#include "scanner/zoning/GridaneSkewBins.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

namespace {

// Phi(k / 10) - 0.5 of the standard normal distribution, four decimals.
constexpr double kNormal[32] = {0.0000, 0.0398, 0.0793, 0.1179, 0.1554, 0.1915, 0.2257, 0.2580,
                                0.2881, 0.3159, 0.3413, 0.3643, 0.3849, 0.4032, 0.4192, 0.4332,
                                0.4452, 0.4554, 0.4641, 0.4713, 0.4772, 0.4821, 0.4861, 0.4893,
                                0.4918, 0.4938, 0.4953, 0.4965, 0.4974, 0.4981, 0.4987, 0.4990};

// Points sampled from a map: the black pixels in raster order, the first
// and then every step-th, at their centres; at most `most`.
struct Points {
  std::unique_ptr<double[]> x, y;
  std::int32_t n = 0;
};

// Fills p, which must come in with n at 0, and returns -1 if memory runs out. step must be at
// least 1, as it is used as a divisor.
std::int32_t Sample(const std::uint8_t* map, std::int32_t width, std::int32_t height,
                    std::int32_t most, std::int32_t step, Points& p) {
  p.x = GridaneAllocate<double>(most);
  p.y = p.x ? GridaneAllocate<double>(most) : nullptr;
  if (!p.y) return -1;
  std::int64_t seen = 0;
  // The bound on p.n protects the arrays, because a rounded-down step can offer too many points:
  // 2999 black pixels at step 2 offer 1500 where only 1000 fit.
  for (std::int32_t y = 0; y < height && p.n < most; ++y) {
    for (std::int32_t x = 0; x < width && p.n < most; ++x) {
      if (map[std::int64_t(y) * width + x] != GridaneAnalysis::m_black) continue;
      if (seen++ % step != 0) continue;
      p.x[p.n] = x + 0.5;
      p.y[p.n] = y + 0.5;
      ++p.n;
    }
  }
  return 0;
}

// Adds up the pixel values, which equals the number of black pixels only for a map holding 1 for
// black and 0 elsewhere. The callers derive their sampling step from it.
std::int64_t BlackPixels(const std::uint8_t* map, std::int32_t width, std::int32_t height) {
  std::int64_t s = 0;
  for (std::int64_t i = 0; i < std::int64_t(width) * height; ++i) s += map[i];
  return s;
}

}  // namespace

std::int32_t GridaneAnalysis::SkewBinOfPair(double dx, double dy) {
  // An exactly level or upright pair votes for zero skew, and so do two coinciding points, for
  // which the division below would be undefined.
  if (std::fabs(dx) < 1e-6 || std::fabs(dy) < 1e-6) return kZeroSkewBin;
  // Near-horizontal pairs vote their slope, near-vertical ones the slope
  // of the turned line: every pair votes between -45 and +45 degrees.
  const double angle = std::fabs(dx) >= std::fabs(dy) ? std::atan(dy / dx) : -std::atan(dx / dy);
  return GridaneRoundedValue(angle * kSkewBinsPerRadian) + kZeroSkewBin;
}

// Lets each pair of points vote once, n * (n - 1) / 2 pairs in all, so 2000 points make 1999000
// and the callers' caps on points bound the time. Votes are added to what the histogram already
// holds, so it must start zeroed.
void GridaneAnalysis::VotePairs(const double* x, const double* y, std::int32_t n, double least,
                                std::int32_t* histogram) {
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = i + 1; j < n; ++j) {
      const double dx = x[j] - x[i], dy = y[j] - y[i];
      // Points close together give coarse angles, because a one-pixel step turns their line a lot.
      // The distance is the sum of the two offsets; a least of 0 lets every pair vote.
      if (std::fabs(dx) + std::fabs(dy) < least) continue;
      const std::int32_t b = SkewBinOfPair(dx, dy);
      if (b >= 0 && b < kSkewBins) ++histogram[b];
    }
  }
}

// Converts a deviation in tenths of a sigma to the probability of lying within it on both sides,
// interpolating in kNormal. For 19.6, k is 20 and the result is 2 * (0.4713 + 0.6 * 0.0059), about
// 0.95.
double GridaneAnalysis::NormalConfidence(double d) {
  if (d <= 0) return 0.0;
  if (d <= 31) {
    const std::int32_t k = std::max(std::int32_t(std::ceil(d)), 1);
    return 2 * (kNormal[k - 1] + (d - (k - 1)) * (kNormal[k] - kNormal[k - 1]));
  }
  const std::int32_t r = GridaneRoundedValue(d - 31);
  // Past the table's end the remaining gap to 1 shrinks by a quarter per tenth of a sigma: 0.998
  // at the end, then 0.9985, without reaching 1 by the formula.
  return r <= 0 ? 0.998 : 2 * (0.5 - 0.001 * std::pow(0.75, r));
}

// Rates a peak by its lead over the highest bin elsewhere, in standard deviations of the whole
// histogram. A peak of 50 against 30 with sigma 10 gives z = 2 and a confidence of about 0.954. A
// flat or empty histogram, or a peak that does not lead, gives 0. A peak outside the histogram is
// an error, -1.
std::int32_t GridaneAnalysis::GridaneComputePValueOfSkew(const std::int32_t* histogram,
                                                         std::int32_t bins, std::int32_t peak,
                                                         double& confidence) {
  confidence = 0.0;
  if (bins <= 0 || peak < 0 || peak >= bins) return -1;
  double sum = 0.0;
  for (std::int32_t b = 0; b < bins; ++b) sum += histogram[b];
  const double mean = sum / bins;
  double spread = 0.0;
  std::int32_t far = 0;
  for (std::int32_t b = 0; b < bins; ++b) {
    spread += (histogram[b] - mean) * (histogram[b] - mean);
    // Two bins on either side of the peak are left out, as one skew spreads its votes over
    // neighbouring bins and would otherwise compete with itself.
    if (b < peak - 2 || b > peak + 2) far = std::max(far, histogram[b]);
  }
  const double sigma = std::sqrt(spread / bins);
  const double z = sigma < 1e-6 ? 0.0 : (histogram[peak] - far) / sigma;
  confidence = NormalConfidence(10 * z);
  return 0;
}

std::int32_t GridaneAnalysis::GridaneCheckForAliasSkewAngles(std::int32_t* histogram,
                                                             std::int32_t bins,
                                                             std::int32_t per_degree) {
  // Only a histogram spanning -45 to +45 degrees is handled, where the zero bin is 45 *
  // per_degree: 361 bins and bin 180 at four per degree. Others are left unchanged.
  if (bins != 90 * per_degree + 1 || bins <= 1) return 0;
  std::int32_t p = 0;
  for (std::int32_t b = 1; b < bins; ++b) {
    if (histogram[b] > histogram[p]) p = b;
  }
  // q is the centre of the three neighbouring bins with the most votes together, so a skew spread
  // over several bins can still be found beside a single tall zero bin.
  std::int32_t q = 1;
  std::int64_t best = -1;
  for (std::int32_t i = 2; i < bins; ++i) {
    const std::int64_t window = std::int64_t(histogram[i - 2]) + histogram[i - 1] + histogram[i];
    if (window > best) best = window, q = i - 1;
  }
  const std::int32_t apart = std::max(1, GridaneRoundedValue(per_degree * kSixTenthsDegree));
  if (p != 45 * per_degree || std::abs(p - q) < apart) return 0;
  // The zero-skew peak against a significant peak elsewhere, over the rest.
  const auto rest = [&](std::int32_t b) { return b != p && (b < q - 1 || b > q + 1); };
  // Mean, sigma and largest are taken without the zero bin and the three bins around q, so that
  // neither peak raises the level it is measured against.
  double n = 0.0, sum = 0.0;
  std::int32_t largest = 0;
  for (std::int32_t b = 0; b < bins; ++b) {
    if (!rest(b)) continue;
    n += 1;
    sum += histogram[b];
    largest = std::max(largest, histogram[b]);
  }
  if (n <= 0) return 0;
  const double mean = sum / n;
  double spread = 0.0;
  for (std::int32_t b = 0; b < bins; ++b) {
    if (rest(b)) spread += (histogram[b] - mean) * (histogram[b] - mean);
  }
  const double sigma = std::sqrt(spread / n);
  const double z = sigma < 1e-6 ? 0.0 : (histogram[q] - largest) / sigma;
  // The pixel grid's alignment makes a zero-skew peak; it yields to a
  // significant peak elsewhere.
  if (NormalConfidence(10 * z) >= 0.975) histogram[p] = GridaneRoundedValue(mean);
  return 0;
}

// Picks the skew from the tallest bin, after the alias check has had the chance to lower the zero
// bin. The histogram may therefore be changed, and the confidence is worked out on the changed
// one.
std::int32_t GridaneAnalysis::ChooseSkewFromHistogram(std::int32_t* histogram, double& skew,
                                                      double& confidence) {
  skew = 0.0;
  m_error = GridaneCheckForAliasSkewAngles(histogram, kSkewBins, 4);
  if (m_error < 0) return m_error;
  std::int32_t first = 0, last = 0;
  for (std::int32_t b = 1; b < kSkewBins; ++b) {
    // first and last mark the outermost bins sharing the top count; a new maximum resets both.
    if (histogram[b] > histogram[first]) first = last = b;
    if (histogram[b] == histogram[first]) last = b;
  }
  if (histogram[first] >= 1) {
    if (first == last) {
      skew = (first - kZeroSkewBin) * kRadiansPerSkewBin;
    } else if (last - first <= 4) {
      // Tied bins at most four apart, one degree, are averaged: 190 and 192 give 191, or 2.75
      // degrees from zero bin 180. Ties spread wider name no single direction, and the skew stays
      // 0.
      skew = ((first + last) * 0.5 - kZeroSkewBin) * kRadiansPerSkewBin;
    }
  }
  m_error = GridaneComputePValueOfSkew(histogram, kSkewBins, first, confidence);
  if (m_error < 0) return m_error;
  // A skew too small to matter becomes exactly 0, while its confidence is kept.
  if (std::fabs(skew) < kSmallestPageSkew) skew = 0.0;
  return 0;
}

// Marks as solid a region more than half a resolution unit wide or tall: at 300, 151 pixels is
// solid and 150 is not. It has to run before GridaneNonsolidSkewEstimate, which skips solid
// regions.
std::int32_t GridaneAnalysis::GridaneTagRegionsForNonSolidSkewDetection(
    std::unique_ptr<RegionPolygon>* regions, std::int32_t count) {
  const std::int32_t wide = GridaneRoundedValue(0.5 * m_xresolution);
  const std::int32_t tall = GridaneRoundedValue(0.5 * m_yresolution);
  for (std::int32_t i = 0; i < count; ++i) {
    RegionPolygon& r = *regions[i];
    r.Solidflag = r.Xmax - r.Xmin > wide || r.Ymax - r.Ymin > tall;
  }
  return 0;
}

// Votes with the lines between the centroids of the regions not tagged solid. With fewer than two
// regions the skew is 0 and confidence keeps the caller's value; with fewer than two left after
// the skipping, the histogram is empty and both come out 0.
std::int32_t GridaneAnalysis::GridaneNonsolidSkewEstimate(std::unique_ptr<RegionPolygon>* regions,
                                                          std::int32_t count, double& skew,
                                                          double& confidence) {
  skew = 0.0;
  if (count < 2) return 0;
  std::unique_ptr<double[]> x = GridaneAllocate<double>(count);
  std::unique_ptr<double[]> y = x ? GridaneAllocate<double>(count) : nullptr;
  std::unique_ptr<std::int32_t[]> histogram =
      y ? GridaneAllocate<std::int32_t>(kSkewBins) : nullptr;
  if (!histogram) return m_error = -1;
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const RegionPolygon& r = *regions[i];
    if (r.Solidflag) continue;
    // The centroid goes straight into the next free slot, and n moves on only once that has
    // succeeded, so skipped regions leave no gaps.
    m_error = GridaneFindCentroidOfRegion(r.Pyrange.get(), m_height, r.Xcoordinates.get(), r.Ymin,
                                          r.Ymax, x[n], y[n]);
    if (m_error == -1) return -1;
    ++n;
  }
  VotePairs(x.get(), y.get(), n, 0.0, histogram.get());
  return m_error = ChooseSkewFromHistogram(histogram.get(), skew, confidence);
}

// Estimates the skew of a large shape from lines between sampled pixels of its outline map. At
// most 2000 points are used. When there are too few, the skew is 0 and confidence keeps the
// caller's value.
std::int32_t GridaneAnalysis::GridaneFindSolidSkewEstimate(double& skew, const std::uint8_t* map,
                                                           std::int32_t width, std::int32_t height,
                                                           double& confidence) {
  skew = 0.0;
  if (width <= 0 || height <= 0) return 0;
  const std::int64_t s = BlackPixels(map, width, height);
  std::int64_t n = s, step = 1;
  if (s > 1000) n = 1000, step = s / 1000;
  // f is the shortest distance at which two points may vote, and g the widest sampling step
  // accepted without adding points. At a resolution of 300 both ways they are 40 and 100 pixels.
  const std::int32_t f = (m_xresolution + m_yresolution + 1) / 15;
  const std::int32_t g = GridaneRoundedValue(2.5 * f);
  // A sparse sampling of a large outline takes more points.
  if (g > 0 && g < step) {
    // With 500000 black pixels the step starts at 500 against a g of 100, so five times 1000
    // points are asked for, the cap makes it 2000, and the step becomes 250.
    n = std::min<std::int64_t>({n * (step / g), 2000, s});
    step = s / n;
  }
  if (n <= 19) return 0;
  Points p;
  if (Sample(map, width, height, std::int32_t(n), std::int32_t(step), p) < 0) return m_error = -1;
  std::unique_ptr<std::int32_t[]> histogram = GridaneAllocate<std::int32_t>(kSkewBins);
  if (!histogram) return m_error = -1;
  VotePairs(p.x.get(), p.y.get(), p.n, f, histogram.get());
  return m_error = ChooseSkewFromHistogram(histogram.get(), skew, confidence);
}

// Fills skews and weights, which need room for n entries, with the strongest directions in falling
// order of votes. Unlike ChooseSkewFromHistogram it neither checks for a grid-made zero peak nor
// rounds small skews to 0. Maps with under 20 black pixels return 0 and leave the outputs
// untouched.
std::int32_t GridaneAnalysis::GridaneFindSkewCandidatesFromSkewMap(
    double* skews, double* weights, std::int32_t n, const std::uint8_t* map, std::int32_t width,
    std::int32_t height, double& confidence) {
  if (n < 1 || width < 1 || height < 1) return 0;
  const std::int64_t d = BlackPixels(map, width, height);
  if (d < 20) return 0;
  const std::int64_t points = d < 1000 ? d : d < 25000 ? 1000 : d < 100000 ? 1500 : 2000;
  Points p;
  if (Sample(map, width, height, std::int32_t(points), std::int32_t(d / points), p) < 0) {
    return m_error = -1;
  }
  std::unique_ptr<std::int32_t[]> h = GridaneAllocate<std::int32_t>(kSkewBins);
  if (!h) return m_error = -1;
  VotePairs(p.x.get(), p.y.get(), p.n, (m_xresolution + m_yresolution + 1) / 15, h.get());
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t b = 0;
    for (std::int32_t i = 1; i < kSkewBins; ++i) {
      if (h[i] > h[b]) b = i;
    }
    skews[k] = (b - kZeroSkewBin) * kRadiansPerSkewBin;
    // Once the votes are used up, b stays 0 and the entry is the lowest bin's skew with weight 0.
    // GridaneFindNSkewsUsed cuts such entries off.
    weights[k] = h[b];
    if (k == 0) {
      // Confidence describes the strongest candidate alone, and is computed before ClearSkewPeak
      // starts taking votes out of the histogram.
      m_error = GridaneComputePValueOfSkew(h.get(), kSkewBins, b, confidence);
      if (m_error < 0) return m_error;
    }
    ClearSkewPeak(h.get(), b);
  }
  return 0;
}

// Zeroes the peak at b and up to two bins on either side, as long as the counts keep falling, so
// that its flank is not taken for the next candidate. For counts 3, 5, 9, 7, 8 with the peak at 9,
// the first four are cleared; the 8 rises again and stays as part of another peak.
void GridaneAnalysis::ClearSkewPeak(std::int32_t* h, std::int32_t b) {
  std::int32_t left = b;
  while (left > 0 && b - left < 2 && h[left - 1] < h[left]) --left;
  std::int32_t right = b + 1;
  while (right < kSkewBins && right - (b + 1) < 2 && h[right] < h[right - 1]) ++right;
  for (std::int32_t i = left; i < right; ++i) h[i] = 0;
}

// Shortens n to the candidates worth trying, expecting weights in falling order. At least one is
// kept, even when the weights are all zero.
std::int32_t GridaneAnalysis::GridaneFindNSkewsUsed(const double*, const double* weights,
                                                    std::int32_t& n) {
  if (n <= 0) return 0;
  bool any = false;
  for (std::int32_t i = 0; i < n; ++i) any = any || weights[i] != 0.0;
  if (!any) {
    n = 1;
    return 0;
  }
  double ratio = 0.0;
  for (std::int32_t i = 0; i + 1 < n; ++i) {
    if (weights[i] > 1e-6) ratio = weights[i + 1] / weights[i];
    const double drop = weights[i] - weights[i + 1];
    // A cut also comes where the drop exceeds three times what is left to fall. For 100, 70, 30,
    // 25 the second step has ratio 0.43, but its drop of 40 exceeds 3 * (30 - 25) and 30 is under
    // 0.4 of the top weight, so n becomes 2.
    const double after =
        i + 1 == n - 1 ? 3 * weights[i + 1] : 3 * (weights[i + 1] - weights[n - 1]);
    if (ratio < 0.4 || (drop > after && weights[i + 1] / weights[0] < 0.4)) {
      n = i + 1;
      return 0;
    }
  }
  return 0;
}

// Returns the skew index that the regions from first up to end favour, judged by summed Cost and
// then by single strong regions. skew_index is addressed by region number and not by offset from
// first. An empty or invalid range gives 0 and failed memory -1.
std::int32_t GridaneAnalysis::GridaneComputeDominantSkewIndex(std::int32_t first, std::int32_t end,
                                                              const std::int32_t* skew_index) {
  if (first < 0 || end > m_number_of_full_regions || first >= end) return 0;
  // The groups by skew index, in order of first appearance.
  const std::int32_t span = end - first;
  std::unique_ptr<std::int32_t[]> groups = GridaneAllocate<std::int32_t>(span);
  std::unique_ptr<double[]> totals = groups ? GridaneAllocate<double>(span) : nullptr;
  if (!totals) return -1;
  std::int32_t ngroups = 0;
  for (std::int32_t i = first; i < end; ++i) {
    std::int32_t g = 0;
    while (g < ngroups && groups[g] != skew_index[i]) ++g;
    if (g == ngroups) groups[ngroups++] = skew_index[i];
    totals[g] += m_full_regions[i]->Cost;
  }
  std::int32_t dominant = groups[0];
  double best = 0.0;
  for (std::int32_t g = 0; g < ngroups; ++g) {
    // The strict comparison gives a tie to the group that appeared first; if no total is above 0,
    // the first group stays.
    if (totals[g] > best) best = totals[g], dominant = groups[g];
  }
  // A costlier region of another skew takes over when it is at least 5 %
  // costlier per quarter degree of skew between them.
  for (;;) {
    double c = 0.0, most = 0.0;
    for (std::int32_t i = first; i < end; ++i) {
      if (skew_index[i] != dominant) continue;
      c = m_full_regions[i]->Skew;
      most = std::max(most, m_full_regions[i]->Cost);
    }
    std::int32_t taker = -1;
    for (std::int32_t k = first; k < end && taker < 0; ++k) {
      const RegionFull& r = *m_full_regions[k];
      if (skew_index[k] == dominant || r.Cost <= most) continue;
      const double gain = most <= 1e-6 ? 0.0 : r.Cost / most - 1;
      // Against a best Cost of 100, a region of 112 half a degree away needs a gain of 0.10 and
      // takes over; at three quarters of a degree it would need 0.15 and fail.
      if (gain >= 0.05 * std::fabs(r.Skew - c) / kRadiansPerSkewBin) taker = k;
    }
    if (taker < 0) return dominant;
    // The taker costs more than the old group's best region, so most rises with each round and the
    // loop is bound to end.
    dominant = skew_index[taker];
  }
}

// Writes one closed rectangle tilted by m_Skew inside the given box into regions[index], creating
// the record if the slot is empty. The bounds must be in order, as std::clamp below needs. The
// last parameter is unused.
std::int32_t GridaneAnalysis::GridaneCreateSingleSkewedPolygonRegion(
    std::unique_ptr<RegionPolygon>* regions, std::int32_t index, std::int32_t xmin,
    std::int32_t xmax, std::int32_t ymin, std::int32_t ymax, double) {
  if (m_width <= 0 || m_height <= 0) return 0;
  if (!regions[index]) regions[index] = GridaneNew<RegionPolygon>();
  if (!regions[index]) return m_error = -1;
  RegionPolygon& r = *regions[index];
  const double l = std::fabs(std::tan(m_Skew));
  const std::int32_t a = xmin, c = xmax, d = ymin, e = ymax;
  std::int32_t xs[5] = {a, a, c, c, a}, ys[5] = {d, e, e, d, d};
  // At 45 degrees no tilted rectangle fits the box: the box itself.
  if (1 - l * l >= 1e-6 && std::fabs(m_Skew) >= kSixTenthsDegree) {
    // The rectangle tilted by the skew whose corners touch the box's sides.
    const double wb = c - a, hb = e - d;
    // s is the horizontal run of one edge, solved from width = s + l * v and height = l * s + v,
    // where v is the vertical run of the other edge. For a box of 120 by 210 and l = 0.1, s is 99
    // / 0.99 = 100, so dy is 10 and dx is 20.
    const double s = (wb - hb * l) / (1 - l * l);
    const std::int32_t dy = GridaneRoundedValue(l * s), dx = GridaneRoundedValue(wb - s);
    const std::int32_t rising[2][5] = {{a + dx, a, c - dx, c, a + dx}, {d, e - dy, e, d + dy, d}};
    const std::int32_t falling[2][5] = {{a, a + dx, c, c - dx, a}, {d + dy, e, e - dy, d, d + dy}};
    const auto& v = m_Skew >= 0 ? rising : falling;
    for (std::int32_t k = 0; k < 5; ++k) {
      // In a box too narrow for the tilt s turns negative and dx exceeds the width: 10 by 210 at l
      // = 0.1 gives dx 21. Clamping keeps such corners on the box.
      xs[k] = std::clamp(v[0][k], a, c);
      ys[k] = std::clamp(v[1][k], d, e);
    }
  }
  ScanLines lines;
  if (BuildScanLines(xs, ys, 5, m_height, lines) == -1) return m_error = -1;
  m_error = CopyOutline(r, lines.pyrange.get(), m_height, lines.xcoordinates.get(),
                        lines.nxcoordinates, xs, ys, 5);
  if (m_error == -1) return -1;
  GridaneCalculateSizeInPixels(r.Pyrange.get(), m_width, m_height, r.Xcoordinates.get(),
                               r.Sizeinpixels);
  GridaneCalculateBBoxFromVertices(xs, ys, 5, r.Xmin, r.Xmax, r.Ymin, r.Ymax);
  return m_error = 0;
}

// Replaces the full-region list with a single photo record made from regions[index], which must
// exist. The box is copied first, so it is set even when the polygon has no outline.
std::int32_t GridaneAnalysis::GridaneFormCroppedRegionFromBackgroundRegion(
    std::unique_ptr<RegionPolygon>* regions, std::int32_t index) {
  const RegionPolygon& p = *regions[index];
  std::unique_ptr<std::unique_ptr<RegionFull>[]> list =
      GridaneAllocate<std::unique_ptr<RegionFull>>(1);
  std::unique_ptr<RegionFull> f = list ? GridaneNew<RegionFull>() : nullptr;
  if (!f) return m_error = -1;
  f->Xmin = p.Xmin;
  f->Xmax = p.Xmax;
  f->Ymin = p.Ymin;
  f->Ymax = p.Ymax;
  if (p.Xvertices && p.Pyrange &&
      CopyOutline(*f, p.Pyrange.get(), m_height, p.Xcoordinates.get(), p.Nxcoordinates,
                  p.Xvertices.get(), p.Yvertices.get(), p.Nvertices) == -1) {
    return m_error = -1;
  }
  // The one photo on the bed.
  f->Solidflag = true;
  f->Aroundcontent = true;
  f->Meanlandscapeline = f->Meanportraitline = f->Nlandscapelines = f->Nportraitlines = 0;
  f->Regionmodality = 0;
  f->Junkprobability = f->Textprobability = f->Drawingprobability = f->Tableprobability = 0.0;
  f->Photoprobability = 1.0;
  f->setRegiontype();
  f->EnsureUnityPValueAssigned();
  if (f->Pyrange) {
    GridaneCalculateSizeInPixels(f->Pyrange.get(), m_width, m_height, f->Xcoordinates.get(),
                                 f->Sizeinpixels);
  }
  if (f->GenerateHistograms(m_gray.get(), m_red.get(), m_green.get(), m_blue.get(), m_width,
                            m_height, m_bits_per_pixel) == -1) {
    return m_error = -1;
  }
  list[0] = std::move(f);
  // The old list is given up only here, after the steps that can fail, so a -1 leaves it as it
  // was. Its records are freed, which ends the life of pointers from AppendFullRegion.
  m_full_regions = std::move(list);
  m_number_of_full_regions = 1;
  // The capacity must match the one-slot array, so that the next AppendFullRegion grows the list,
  // to 101, instead of writing past its end.
  m_full_region_capacity = 1;
  return m_error = 0;
}

}  // namespace orv::zoning::engine
