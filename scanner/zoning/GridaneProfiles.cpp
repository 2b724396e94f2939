// Projection profiles of an edge map along lines tilted by one skew, and
// their strong edges: the lines with an unusual share of edge pixels,
// where the sides of a photo lie. Also the extent of a raw profile (counts
// of black pixels per row or column) with its low threshold.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

namespace {

// The limits 66 and 67 in GridaneFindHistogramStrongEdgeThreshold are in units of these bins, so
// changing the number of bins changes their meaning.
constexpr std::int32_t kBins = 100;  // the percent histogram of the peaks

// Where a family of lines tilted by t starts (the least intercept over the
// image's corners) and how many lines it has. Landscape lines hold the
// pixels with x + t*y = u, portrait lines those with y - t*x = v.
struct Family {
  // Kept unrounded, because the edge positions and the pixel stepping in Project are both derived
  // from it.
  double first = 0.0;
  std::int32_t length = 0;
};

// The corners suffice because the intercept is linear in x and y, so its extremes over the image
// lie there. For landscape lines on a 200 by 100 image, a tilt of 0.1 gives intercepts 0, 200, 210
// and 10, so first is 0 and length 210. A tilt of -0.1 gives first -10 and again length 210.
Family FamilyOf(bool portrait, std::int32_t width, std::int32_t height, double t) {
  const double w = width, h = height;
  const double corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  double lo = 0.0, hi = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0], y = corners[i][1];
    const double u = portrait ? y - t * x : x + t * y;
    lo = i == 0 ? u : std::min(lo, u);
    hi = i == 0 ? u : std::max(hi, u);
  }
  return {lo, GridaneAnalysis::GridaneRoundedValue(hi) - GridaneAnalysis::GridaneRoundedValue(lo)};
}

// Counts the map's pixels on every line of the family into `profile`.
void Project(bool portrait, std::int32_t width, std::int32_t height, const std::uint8_t* map,
             double t, const Family& f, GRIDANE_PROJ* profile) {
  for (std::int32_t k = 0; k < f.length; ++k) profile[k] = GRIDANE_PROJ{};
  const std::int32_t across = portrait ? width : height;
  const std::int32_t along = portrait ? height : width;
  for (std::int32_t i = 0; i < across; ++i) {
    // The line's first pixel on column i (portrait) or row i (landscape).
    const double slope = portrait ? t : -t;
    // Solves the line equation at the pixel's centre, hence i + 0.5, and the sign of the slope
    // follows from which coordinate is solved for. Line k then meets this column or row at base +
    // k. For portrait lines with first 0 and tilt 0.1, column 20 gives 2.55, so base is 2.
    const auto base = std::int32_t(std::trunc(f.first + 0.5 + slope * (i + 0.5)));
    // Limits k so that base + k stays inside the image, which lets the inner loop index the map
    // without further checks.
    const std::int32_t k0 = std::max<std::int32_t>(0, -base);
    const std::int32_t k1 = std::min<std::int32_t>(f.length, along - base);
    for (std::int32_t k = k0; k < k1; ++k) {
      const std::int32_t j = base + k;
      const std::int64_t at = portrait ? std::int64_t(j) * width + i : std::int64_t(i) * width + j;
      // Tilted lines near the corners cross fewer pixels, so the length of each line is counted
      // along with its ink. Later steps use it to leave out lines too short to judge.
      ++profile[k].Npixels;
      if (map[at] == GridaneAnalysis::m_black) ++profile[k].Nblack;
    }
  }
  for (std::int32_t k = 0; k < f.length; ++k) {
    // Lines that meet no pixel keep their reset values, which avoids a division by zero.
    if (profile[k].Npixels > 0) {
      profile[k].Blackfraction = double(profile[k].Nblack) / profile[k].Npixels;
    }
  }
}

std::int32_t Percent(double fraction) {
  // A share of 0.375 falls in bin 37. The clamp puts a fully black line, 100, into the last bin,
  // 99.
  return std::clamp(std::int32_t(std::trunc(kBins * fraction)), 0, kBins - 1);
}

// The histogram's counts in bins [from, kBins).
std::int32_t CountFrom(const std::int32_t* histogram, std::int32_t from) {
  // A start at or beyond kBins gives 0, which the threshold search relies on when its bound is
  // still kBins.
  std::int32_t n = 0;
  for (std::int32_t b = std::max(from, 0); b < kBins; ++b) n += histogram[b];
  return n;
}

// The highest bin b whose bins b.. hold at least `least` counts (0 when
// none does).
std::int32_t HighestHolding(const std::int32_t* histogram, std::int32_t least) {
  // Adds up from the top bin downward. With 2 counts in bin 90 and 4 in bin 80, asking for 5 gives
  // 80.
  std::int32_t n = 0;
  for (std::int32_t b = kBins - 1; b >= 0; --b) {
    n += histogram[b];
    if (n >= least) return b;
  }
  return 0;
}

}  // namespace

// First of two passes: it builds a temporary profile just to learn how many lines and strong edges
// there are, so the caller can size its arrays for ProfileStatistics. An empty image gives 0 for
// both.
std::int32_t GridaneAnalysis::ProfileSizes(bool portrait, std::int32_t width, std::int32_t height,
                                           const std::uint8_t* map, double t, std::int32_t& nedges,
                                           std::int32_t& length, std::int32_t candidate) {
  nedges = 0;
  length = 0;
  if (width <= 0 || height <= 0) return 0;
  const Family f = FamilyOf(portrait, width, height, t);
  length = f.length;
  std::unique_ptr<GRIDANE_PROJ[]> profile = GridaneAllocate<GRIDANE_PROJ>(f.length);
  if (!profile) return m_error = -1;
  Project(portrait, width, height, map, t, f, profile.get());
  m_error = GridaneComputeProjectionProfileStatistics(profile.get(), f.length, nedges, candidate);
  return m_error;
}

// Second pass, which must get the same image, tilt and candidate as ProfileSizes. It projects
// again into the caller's profile and writes the edges' positions and line indices.
std::int32_t GridaneAnalysis::ProfileStatistics(bool portrait, std::int32_t width,
                                                std::int32_t height, const std::uint8_t* map,
                                                double t, std::int32_t nedges, double* positions,
                                                std::int32_t* indices, GRIDANE_PROJ* profile,
                                                std::int32_t length, std::int32_t candidate) {
  if (width <= 0 || height <= 0) return 0;
  const Family f = FamilyOf(portrait, width, height, t);
  // A different length means the caller's profile was sized for another family of lines, so
  // nothing is written.
  if (f.length != length) return 0;
  Project(portrait, width, height, map, t, f, profile);
  std::int32_t found = 0;
  m_error = GridaneComputeProjectionProfileStatistics(profile, length, found, candidate);
  // If the number of edges differs from the first pass, the profile is already filled but
  // positions and indices stay untouched, and the result is still 0.
  if (m_error < 0 || found != nedges) return m_error < 0 ? m_error : 0;
  for (std::int32_t j = 0; j < nedges; ++j) {
    positions[j] = f.first + 0.5;
    indices[j] = 0;
  }
  m_error = GridaneWriteProjectionProfileStrongEdgeStatistics(profile, length, nedges, positions,
                                                              indices, candidate);
  return m_error;
}

std::int32_t GridaneAnalysis::GridaneObtainPortraitProjArraySizes(
    std::int32_t width, std::int32_t height, const std::uint8_t* map, double t,
    std::int32_t& nedges, std::int32_t& length, std::int32_t candidate) {
  return ProfileSizes(true, width, height, map, t, nedges, length, candidate);
}

std::int32_t GridaneAnalysis::GridaneObtainLandscapeProjArraySizes(
    std::int32_t width, std::int32_t height, const std::uint8_t* map, double t,
    std::int32_t& nedges, std::int32_t& length, std::int32_t candidate) {
  return ProfileSizes(false, width, height, map, t, nedges, length, candidate);
}

// positions and indices need room for nedges entries and profile for length entries, both as
// reported by GridaneObtainPortraitProjArraySizes.
std::int32_t GridaneAnalysis::GridaneObtainPortraitProjectionProfileStatistics(
    std::int32_t width, std::int32_t height, const std::uint8_t* map, double t, std::int32_t nedges,
    double* positions, std::int32_t* indices, GRIDANE_PROJ* profile, std::int32_t length,
    std::int32_t candidate) {
  return ProfileStatistics(true, width, height, map, t, nedges, positions, indices, profile, length,
                           candidate);
}

std::int32_t GridaneAnalysis::GridaneObtainLandscapeProjectionProfileStatistics(
    std::int32_t width, std::int32_t height, const std::uint8_t* map, double t, std::int32_t nedges,
    double* positions, std::int32_t* indices, GRIDANE_PROJ* profile, std::int32_t length,
    std::int32_t candidate) {
  return ProfileStatistics(false, width, height, map, t, nedges, positions, indices, profile,
                           length, candidate);
}

// Yields the number of pixels a line needs to be judged, and the mean black share over the lines
// that have it.
void GridaneAnalysis::ProfileLineStatistics(const GRIDANE_PROJ* profile, std::int32_t length,
                                            std::int32_t& minimum, double& mean) const {
  std::int32_t largest = 0;
  for (std::int32_t k = 0; k < length; ++k) largest = std::max(largest, profile[k].Npixels);
  const std::int32_t r = std::max((m_xresolution + m_yresolution + 1) / 2, 1);
  // Half of the longest line, but at most one inch of pixels. At 300 per inch, a longest line of
  // 3000 asks for 300 pixels, and one of 200 asks for 100.
  minimum = std::min((largest + 1) / 2, r);
  double sum = 0.0;
  std::int32_t qualifying = 0;
  for (std::int32_t k = 0; k < length; ++k) {
    if (profile[k].Npixels < minimum) continue;
    sum += profile[k].Blackfraction;
    ++qualifying;
  }
  // One more than the qualifying lines: a profile of few lines keeps a low
  // mean.
  mean = sum / (qualifying + 1);
}

std::int32_t GridaneAnalysis::GridaneComputeProjectionProfileStatistics(const GRIDANE_PROJ* profile,
                                                                        std::int32_t length,
                                                                        std::int32_t& nedges,
                                                                        std::int32_t candidate) {
  nedges = 0;
  if (length <= 0) return 0;
  std::int32_t minimum = 0;
  double mean = 0.0;
  ProfileLineStatistics(profile, length, minimum, mean);
  m_error = GridaneLearnStrongEdgeParameters(profile, length, minimum, mean, nedges, candidate);
  return m_error;
}

std::int32_t GridaneAnalysis::GridaneWriteProjectionProfileStrongEdgeStatistics(
    const GRIDANE_PROJ* profile, std::int32_t length, std::int32_t nedges, double* positions,
    std::int32_t* indices, std::int32_t candidate) {
  if (length <= 0) return 0;
  std::int32_t minimum = 0;
  double mean = 0.0;
  // Recomputed from the profile, so that this pass works with the same minimum and mean as the
  // counting pass.
  ProfileLineStatistics(profile, length, minimum, mean);
  m_error = GridaneAssignStrongEdges(profile, length, minimum, mean, nedges, positions, indices,
                                     candidate);
  return m_error;
}

// Both the counting and the writing pass go through here, so equal input flags the same lines in
// both. It takes the local peaks of the black share, drops those under a threshold learned from
// their histogram, and thins the rest to the number allowed for the candidate.
std::int32_t GridaneAnalysis::StrongEdgeFlags(const GRIDANE_PROJ* profile, std::int32_t length,
                                              std::int32_t minimum, double mean,
                                              std::int32_t candidate, bool* flags,
                                              std::int32_t& count) {
  count = 0;
  // Later candidates (less likely skews) keep fewer edges.
  const std::int32_t most = candidate <= 5 ? 10 : std::max(10 - (candidate - 4) / 2, 2);
  // Such a short profile yields a count of 0 and leaves flags as the caller passed them.
  if (length <= 2) return 0;
  std::int32_t histogram[kBins] = {};
  std::int32_t peaks = 0;
  for (std::int32_t k = 0; k < length; ++k) {
    const double f = profile[k].Blackfraction;
    // Ties count as peaks, so with shares 0.2, 0.5, 0.5 and 0.1 both middle lines are flagged. The
    // neighbours are compared even if they are themselves too short to qualify.
    flags[k] = profile[k].Npixels >= minimum && (k == 0 || f >= profile[k - 1].Blackfraction) &&
               (k == length - 1 || f >= profile[k + 1].Blackfraction);
    if (!flags[k]) continue;
    ++histogram[Percent(f)];
    ++peaks;
  }
  if (peaks == 0) return 0;
  std::int32_t threshold = 0;
  m_error = GridaneFindHistogramStrongEdgeThreshold(histogram, kBins, threshold);
  if (m_error < 0) return m_error;
  // The mean share is a floor for the threshold. It matters most with 5 peaks or fewer, where the
  // histogram gives 0.
  threshold = std::max(threshold, std::int32_t(std::trunc(kBins * mean)));
  for (std::int32_t k = 0; k < length; ++k) {
    if (flags[k] && std::int32_t(std::trunc(kBins * profile[k].Blackfraction)) < threshold) {
      flags[k] = false;
    }
  }
  m_error = GridanePareDownNumberOfStrongEdges(flags, profile, length, most);
  if (m_error < 0) return m_error;
  for (std::int32_t k = 0; k < length; ++k) count += flags[k];
  return 0;
}

std::int32_t GridaneAnalysis::GridaneLearnStrongEdgeParameters(const GRIDANE_PROJ* profile,
                                                               std::int32_t length,
                                                               std::int32_t minimum, double mean,
                                                               std::int32_t& nedges,
                                                               std::int32_t candidate) {
  nedges = 0;
  if (length <= 0) return 0;
  // The flags serve for counting and are dropped; GridaneAssignStrongEdges works them out again.
  std::unique_ptr<bool[]> flags = GridaneAllocate<bool>(length);
  if (!flags) return m_error = -1;
  return m_error = StrongEdgeFlags(profile, length, minimum, mean, candidate, flags.get(), nedges);
}

std::int32_t GridaneAnalysis::GridaneAssignStrongEdges(const GRIDANE_PROJ* profile,
                                                       std::int32_t length, std::int32_t minimum,
                                                       double mean, std::int32_t nedges,
                                                       double* positions, std::int32_t* indices,
                                                       std::int32_t candidate) {
  if (length <= 0) return 0;
  std::unique_ptr<bool[]> flags = GridaneAllocate<bool>(length);
  if (!flags) return m_error = -1;
  std::int32_t count = 0;
  m_error = StrongEdgeFlags(profile, length, minimum, mean, candidate, flags.get(), count);
  if (m_error < 0) return m_error;
  std::int32_t j = 0;
  // The test on j keeps the writes within the caller's arrays, which hold nedges entries. Edges
  // come out in rising line order.
  for (std::int32_t k = 0; k < length && j < nedges; ++k) {
    if (!flags[k]) continue;
    indices[j] = k;
    positions[j] += k;
    ++j;
  }
  return 0;
}

// Finds the bin that separates strong peaks from the mass of weak ones by repeatedly cutting off
// the upper outliers. Five peaks or fewer are too few for that and give 0.
std::int32_t GridaneAnalysis::GridaneFindHistogramStrongEdgeThreshold(const std::int32_t* histogram,
                                                                      std::int32_t bins,
                                                                      std::int32_t& threshold) {
  threshold = 0;
  if (bins != kBins) return 0;
  if (CountFrom(histogram, 0) <= 5) return 0;
  // Lower the bound to the upper end (mean + 1.96 sigma) of the peaks below
  // it while some peak lies between the two.
  std::int32_t bound = kBins;
  // Take 10 peaks in bin 10, 10 in bin 12 and 5 in bin 80. The first round has mean 24.8 and sigma
  // about 27.6, so c is 79 and bin 80 lies beyond it. The second round, without those 5, gives c =
  // 13 with no peak between 13 and 79, so the bound stays 79. It falls in each round that
  // continues, so the loop ends.
  for (;;) {
    double n = 0.0, sum = 0.0;
    for (std::int32_t b = 0; b < bound; ++b) {
      n += histogram[b];
      sum += double(b) * histogram[b];
    }
    if (n <= 0) break;
    const double mu = sum / n;
    double spread = 0.0;
    for (std::int32_t b = 0; b < bound; ++b) spread += (b - mu) * (b - mu) * histogram[b];
    const double sigma = std::sqrt(spread / n);
    const std::int32_t c = std::max(std::int32_t(std::trunc(mu + 1.96 * sigma + 0.5)), 1);
    bool held = false;
    for (std::int32_t b = c; b < bound && !held; ++b) held = histogram[b] != 0;
    if (c >= bound || !held) break;
    bound = c;
  }
  threshold = bound;
  // At least 5 peaks at or above it; a high one keeps at least 15 but stays
  // above 66.
  if (CountFrom(histogram, threshold) < 5) threshold = HighestHolding(histogram, 5);
  if (threshold > 66 && CountFrom(histogram, threshold) <= 14) {
    // This can only lower the threshold. In the example above, 79 holds just 5 peaks and the bin
    // holding 15 is 12, so the result is 67, which still admits only the peaks in bin 80.
    threshold = std::max(HighestHolding(histogram, 15), 67);
  }
  return 0;
}

// Clears the flags of the lowest-scoring edges until at most `most` remain, and leaves the flags
// alone if there are no more than that. It returns -1 without setting m_error, which
// StrongEdgeFlags does from the result.
std::int32_t GridaneAnalysis::GridanePareDownNumberOfStrongEdges(bool* flags,
                                                                 const GRIDANE_PROJ* profile,
                                                                 std::int32_t length,
                                                                 std::int32_t most) {
  if (length <= 0) return 0;
  std::int32_t flagged = 0;
  for (std::int32_t k = 0; k < length; ++k) flagged += flags[k];
  if (flagged <= most) return 0;
  std::unique_ptr<double[]> score = GridaneAllocate<double>(length);
  if (!score) return -1;
  // A line's ink times its share, over the lowest share about it: an edge
  // standing out of a pale neighbourhood scores high.
  for (std::int32_t k = 0; k < length; ++k) {
    if (!flags[k]) continue;
    double lowest = profile[k].Blackfraction;
    for (std::int32_t i = std::max(k - 2, 0); i <= std::min(k + 2, length - 1); ++i) {
      lowest = std::min(lowest, profile[i].Blackfraction);
    }
    // With 300 black pixels and a share of 0.6, a lowest share of 0.05 nearby scores 3600, while
    // 0.3 scores 600. The floor of 0.01 prevents a division by zero beside blank lines.
    score[k] = profile[k].Nblack * profile[k].Blackfraction / std::max(0.01, lowest);
  }
  while (flagged > most) {
    std::int32_t weakest = -1;
    double largest = 0.0;
    for (std::int32_t k = 0; k < length; ++k) {
      if (!flags[k]) continue;
      largest = weakest < 0 ? score[k] : std::max(largest, score[k]);
      if (weakest < 0 || score[k] < score[weakest]) weakest = k;
    }
    // When the remaining edges score the same there is no ground for choosing, so they stay, even
    // if that leaves more than `most`.
    if (score[weakest] >= largest) break;
    flags[weakest] = false;
    --flagged;
  }
  return 0;
}

// Finds the range of lines with content, start inclusive and end exclusive, and the count up to
// which a line is taken as empty. Without usable levels or lines, or when no line exceeds low, the
// extent starts out as the whole profile.
std::int32_t GridaneAnalysis::GridaneFindLowThresholdAndExtentOfRawProjProfile(
    const std::int32_t* profile, std::int32_t count, std::int32_t length, std::int32_t& start,
    std::int32_t& end, std::int32_t& low) {
  start = 0;
  end = count;
  low = 0;
  // Levels up to 2.5 percent of length are examined as possible noise, so a length of 4000 gives
  // about 100 levels.
  const std::int32_t n = GridaneRoundedValue(0.025 * length);
  const std::int32_t near = GridaneRoundedValue(0.1 * m_resolution);
  if (n <= 0 || count <= 0) return 0;
  std::unique_ptr<std::int32_t[]> runs = GridaneAllocate<std::int32_t>(n);
  if (!runs) return -1;
  // The longest run of lines at or under each level.
  for (std::int32_t level = 0; level < n; ++level) {
    std::int32_t run = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      // A higher level accepts more lines as empty, so the longest run cannot shrink as the level
      // rises. That is why the search for e can walk down from the top and stop at the first drop.
      run = profile[i] <= level ? run + 1 : 0;
      runs[level] = std::max(runs[level], run);
    }
  }
  // The least level from which the runs are as long as at the top level.
  std::int32_t e = n - 1;
  while (e > 0 && runs[e - 1] >= runs[n - 1]) --e;
  // Lies halfway between e and the top level: with n = 100 and e = 20, low is 60. If just the top
  // level reaches the longest run, low stays 0.
  if (e < n - 1) low = (n + e) / 2;
  std::int32_t first = -1, last = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    if (profile[i] <= low) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first >= 0) {
    start = first;
    end = last + 1;
  }
  // The first longest empty run inside the extent, [from, to).
  std::int32_t from = 0, to = 0;
  for (std::int32_t i = start; i < end;) {
    // Empty runs are measured against e, the level found from the runs, and not against low.
    if (profile[i] > e) {
      ++i;
      continue;
    }
    std::int32_t j = i;
    while (j < end && profile[j] <= e) ++j;
    // Strictly longer, so the first of several equally long runs is kept.
    if (j - i > to - from) from = i, to = j;
    i = j;
  }
  const std::int32_t longest = to - from;
  if (longest <= 0) return 0;
  // Noise along the image's edge cut off by a long empty run within a tenth
  // of an inch of it is no content.
  const auto stands_out = [longest](std::int32_t edge) {
    // The run must be at least ten times as long as the strip it cuts off: a run of 200 removes 15
    // lines but not 30. With nothing before the run, a length of 5 is enough.
    return (edge > 0 ? double(longest) / edge : 2.0 * longest) >= 10;
  };
  // Applies just when the content seems to begin within the first three lines, where edge noise
  // would put it. The extent then starts behind the empty run.
  if (start <= 2 && from <= near && stands_out(from)) {
    start = to;
  }
  // The same test at the far end, with the lines after the run as the strip to cut off.
  if (end >= count - 2 && count - to <= near && stands_out(count - to)) {
    end = from;
  }
  return 0;
}

}  // namespace orv::zoning::engine
