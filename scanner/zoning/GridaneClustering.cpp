// Text clustering: neighbouring text regions of compatible line heights
// grown into clusters along the reading direction, each cluster merged into
// one region; the page's text orientation; single-line regions on one line
// joined.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneScanLines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// Bounds are inclusive here, so boxes that share just an edge or a corner count as meeting: an
// xmax of 10 meets an xmin of 10.
bool Meet(const GridaneAnalysis::Box& a, const GridaneAnalysis::Box& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

GridaneAnalysis::Box Union(const GridaneAnalysis::Box& a, const GridaneAnalysis::Box& b) {
  return {std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), std::min(a.ymin, b.ymin),
          std::max(a.ymax, b.ymax)};
}

// Widening the first factor to double makes the multiplication run in double, so a large box
// cannot overflow a 32-bit product. A box of zero width or height has area 0.
double Area(const GridaneAnalysis::Box& b) { return double(b.xmax - b.xmin) * (b.ymax - b.ymin); }

// Closes the gap by shifting the later elements down one place. The count passed in is the length
// before the removal; the last slot keeps its old value, so the caller must shorten its own count.
template <class T>
void EraseAt(T* array, std::int32_t index, std::int32_t count) {
  for (std::int32_t i = index; i + 1 < count; ++i) array[i] = array[i + 1];
}

}  // namespace

// The smaller height must be at least 0.6 of the larger: 30 and 50 are compatible, 29 and 50 are
// not. Two zero heights pass, but zero against a positive height gives a ratio of 0 and fails.
bool GridaneAnalysis::GridaneLineHeightsCompatible(std::int32_t a, std::int32_t b) {
  const std::int32_t larger = std::max(a, b), smaller = std::min(a, b);
  return larger <= 0 || double(smaller) / larger >= 0.6;
}

// Each allocation is tried only if the one before it succeeded, so a non-null priority proves that
// all five arrays exist. n is the capacity; k, the number of clusters in use, starts at 0.
bool GridaneAnalysis::Clusters::Allocate(std::int32_t n) {
  box = GridaneAllocate<Box>(n);
  percent = box ? GridaneAllocate<double>(n) : nullptr;
  portrait = percent ? GridaneAllocate<std::int32_t>(n) : nullptr;
  landscape = portrait ? GridaneAllocate<std::int32_t>(n) : nullptr;
  priority = landscape ? GridaneAllocate<std::int32_t>(n) : nullptr;
  k = 0;
  return priority != nullptr;
}

// Numbers equal to c are left alone and would afterwards name the cluster that slides into its
// place, so the caller must first give those regions another number. The priority array is not
// touched either; a caller that uses it has to repair it itself.
void GridaneAnalysis::Clusters::Remove(std::int32_t c, std::int32_t* numbers, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (numbers[i] > c) --numbers[i];
  }
  EraseAt(box.get(), c, k);
  EraseAt(percent.get(), c, k);
  EraseAt(portrait.get(), c, k);
  EraseAt(landscape.get(), c, k);
  --k;
}

std::int32_t GridaneAnalysis::RegionBoxes(Box* boxes) const {
  const bool skewed = std::fabs(m_Skew) >= 1e-6;
  const double t = std::tan(m_Skew);
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    if (!skewed || r.Nvertices < 1) {
      boxes[i] = {r.Xmin, r.Xmax, r.Ymin, r.Ymax};
      continue;
    }
    double amin = 0, amax = 0, bmin = 0, bmax = 0;
    for (std::int32_t v = 0; v < r.Nvertices; ++v) {
      const double a = r.Xvertices[v] + r.Yvertices[v] * t;
      const double b = r.Yvertices[v] - r.Xvertices[v] * t;
      amin = v == 0 ? a : std::min(amin, a);
      amax = v == 0 ? a : std::max(amax, a);
      bmin = v == 0 ? b : std::min(bmin, b);
      bmax = v == 0 ? b : std::max(bmax, b);
    }
    boxes[i] = {GridaneRoundedValue(amin), GridaneRoundedValue(amax), GridaneRoundedValue(bmin),
                GridaneRoundedValue(bmax)};
  }
  return 0;
}

// Runs the stages in a fixed order: grow clusters, merge each into one region, decide the page
// orientation, redo the text statistics, then join single lines. The last stage reads both
// m_orientation and the line counts of the regions, so it has to come after the others. Returns -1
// as soon as a stage fails, else 0.
std::int32_t GridaneAnalysis::GridanePerformClustering() {
  const std::int32_t n = m_number_of_polygon_regions;
  if (n <= 0) return 0;
  std::unique_ptr<bool[]> eligible = GridaneAllocate<bool>(n);
  std::unique_ptr<std::int32_t[]> numbers = eligible ? GridaneAllocate<std::int32_t>(n) : nullptr;
  std::unique_ptr<Box[]> boxes = numbers ? GridaneAllocate<Box>(n) : nullptr;
  Clusters clusters;
  if (!boxes || !clusters.Allocate(n)) return -1;
  for (std::int32_t i = 0; i < n; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    eligible[i] =
        !r.Solidflag && r.Regionmodality != 1 && r.Regionmodality != 2 && r.Regionmodality != 3;
    // -1 means that the region belongs to no cluster.
    numbers[i] = -1;
  }
  RegionBoxes(boxes.get());
  m_error = GridaneAssignRegionsToClusters(n, boxes.get(), eligible.get(), numbers.get(), clusters);
  if (m_error == -1) return -1;
  if (clusters.k > 0) {
    m_error = GridaneFormSingleRegionsFromClusters(n, numbers.get(), clusters.k, boxes.get());
    if (m_error == -1) return -1;
  }
  GridaneDetermineOverallOrientation();
  // The bound is the current number of regions, not n, because merging may have removed some.
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    if (r.Regionmodality != 0 || r.Solidflag) continue;
    m_error = GridaneRedetermineTextStatistics(i, true, true);
    if (m_error == -1) return -1;
  }
  m_error = GridaneAssignSingleLineTextToClusters();
  return m_error == -1 ? -1 : 0;
}

// Starts with one cluster per eligible region, joins those whose boxes meet, then derives a radius
// and search distances from the result and lets each remaining cluster grow in order of priority.
// numbers maps a region to its cluster and is kept in step with c throughout.
std::int32_t GridaneAnalysis::GridaneAssignRegionsToClusters(std::int32_t n, const Box* boxes,
                                                             const bool* eligible,
                                                             std::int32_t* numbers, Clusters& c) {
  c.k = 0;
  if (n < 1) return 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (!eligible[i]) continue;
    numbers[i] = c.k;
    c.box[c.k++] = boxes[i];
  }
  const std::int32_t e = c.k;
  const double s0 = MeanArea(c);
  // The box of a grows with each union and may then reach a cluster already passed over, so a is
  // scanned again until a whole pass merges nothing. After a removal b stays put, since the next
  // cluster has moved into that index.
  for (std::int32_t a = 0; a < c.k;) {
    bool merged = false;
    for (std::int32_t b = a + 1; b < c.k;) {
      if (!Meet(c.box[a], c.box[b])) {
        ++b;
        continue;
      }
      for (std::int32_t i = 0; i < n; ++i) {
        if (numbers[i] == b) numbers[i] = a;
      }
      c.box[a] = Union(c.box[a], c.box[b]);
      c.Remove(b, numbers, n);
      merged = true;
    }
    if (!merged) ++a;
  }
  const double s1 = MeanArea(c);
  // Growth of the mean box area caused by the joining. A starting mean below 1 gives 0 rather than
  // a division by zero.
  const double f = s0 < 1 ? 0.0 : s1 / s0;
  if (c.k < 1) {
    c.k = 0;
    return 0;
  }
  // 0.5 is the neutral value between portrait (towards 1) and landscape (towards 0).
  for (std::int32_t i = 0; i < c.k; ++i) c.percent[i] = 0.5;
  // Averages the regions per cluster with the area growth; the more the first joining did, the
  // smaller the radius. With 12 regions in 8 clusters and areas grown 2.5 times, t is (1.5 + 2.5)
  // / 2 = 2, so a resolution of 300 gives 15 pixels instead of 30. The result is at least 1.
  const double t = (double(e) / c.k + f) * 0.5;
  const std::int32_t radius =
      std::max(GridaneRoundedValue(t > 1 ? m_resolution * 0.1 / t : m_resolution * 0.1), 1);
  m_error = GridaneDetermineNeighborhoodPctPortraitArray(radius, c, n, numbers);
  if (m_error == -1) return -1;
  // Sorting needs the final percent values, so it follows the neighbourhood step.
  GridanePrioritizeClusters(c);
  GridaneComputeMeanClusterPortraitAndLandscapeLines(c, n, numbers);
  // Both must be set beforehand, because the search below leaves them as they are when there are
  // few clusters.
  std::int32_t vertical = 0, horizontal = 0;
  m_error = GridaneDetermineOptimalSearchSpaceOnClusters(radius, true, c, vertical);
  if (m_error == -1) return -1;
  m_error = GridaneDetermineOptimalSearchSpaceOnClusters(radius, false, c, horizontal);
  if (m_error == -1) return -1;
  // c.k and the priority list both shrink inside the call, so the bound is read again on every
  // turn.
  for (std::int32_t j = 0; j < c.k; ++j) {
    m_error = GridaneIterativelyClusterAtGivenPriority(c, numbers, n, j, vertical, horizontal);
    if (m_error == -1) return -1;
  }
  return 0;
}

double GridaneAnalysis::MeanArea(const Clusters& c) {
  if (c.k <= 0) return 0.0;
  double sum = 0;
  for (std::int32_t i = 0; i < c.k; ++i) sum += Area(c.box[i]);
  return GridaneRoundedValue(sum / c.k);
}

// Tries every height between the lowest and highest of the masked regions and keeps the one whose
// window of 0.73 to 1.27 times that height covers the most pixels. For height 20 the window is 15
// to 25. fraction is the covered share of all masked pixels; with nothing masked both results stay
// 0.
std::int32_t GridaneAnalysis::GridaneFindOptimumMeanLine(std::int32_t first, std::int32_t end,
                                                         const bool* mask, bool portrait,
                                                         std::int32_t& best,
                                                         double& fraction) const {
  best = 0;
  fraction = 0.0;
  // Clipping the range to the existing regions keeps the indexing valid for whatever bounds are
  // passed.
  const std::int32_t from = std::max(first, 0), to = std::min(end, m_number_of_polygon_regions);
  auto height = [&](std::int32_t i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    return portrait ? r.Meanportraitline : r.Meanlandscapeline;
  };
  std::int32_t lowest = 0, highest = 0;
  double total = 0;
  bool any = false;
  for (std::int32_t i = from; i < to; ++i) {
    if (!mask[i]) continue;
    lowest = any ? std::min(lowest, height(i)) : height(i);
    highest = any ? std::max(highest, height(i)) : height(i);
    total += m_polygon_regions[i]->Sizeinpixels;
    any = true;
  }
  if (!any) return 0;
  // Starting below zero lets the first height win even if its regions hold no pixels.
  double most = -1;
  for (std::int32_t h = lowest; h <= highest; ++h) {
    const std::int32_t lo = GridaneRoundedValue(h * 0.73), hi = GridaneRoundedValue(h * 1.27);
    double sum = 0;
    for (std::int32_t i = from; i < to; ++i) {
      if (mask[i] && height(i) >= lo && height(i) <= hi) sum += m_polygon_regions[i]->Sizeinpixels;
    }
    // The strict comparison gives ties to the smallest height.
    if (sum > most) {
      most = sum;
      best = h;
    }
  }
  fraction = total > 0 ? most / total : 0.0;
  return 0;
}

// Moves each cluster's percent according to how uniform the portrait and landscape line heights
// are among the regions of all clusters within radius, its own included. The direction with the
// larger agreeing share pulls the value its way.
std::int32_t GridaneAnalysis::GridaneDetermineNeighborhoodPctPortraitArray(
    std::int32_t radius, Clusters& c, std::int32_t n, const std::int32_t* numbers) {
  std::unique_ptr<bool[]> mask = GridaneAllocate<bool>(n);
  std::unique_ptr<bool[]> near = mask ? GridaneAllocate<bool>(c.k) : nullptr;
  if (!near) return -1;
  for (std::int32_t a = 0; a < c.k; ++a) {
    const Box grown{c.box[a].xmin - radius, c.box[a].xmax + radius, c.box[a].ymin - radius,
                    c.box[a].ymax + radius};
    for (std::int32_t b = 0; b < c.k; ++b) near[b] = Meet(grown, c.box[b]);
    // The test for -1 has to come first, as the number is then used as an index into near.
    for (std::int32_t i = 0; i < n; ++i) mask[i] = numbers[i] >= 0 && near[numbers[i]];
    std::int32_t best = 0;
    double p = 0, l = 0;
    GridaneFindOptimumMeanLine(0, n, mask.get(), true, best, p);
    GridaneFindOptimumMeanLine(0, n, mask.get(), false, best, l);
    if (p >= l) {
      // The pull is the winner's share beyond one half, scaled by the winner itself. With p = 0.9
      // and l = 0.6, v is 0.6 - 0.5 = 0.1 and percent goes from 0.5 to 0.59. If both are 0, v is 1
      // but the product is 0, so percent stays neutral.
      const double v = (p >= 1e-6 && p + l >= 1e-6) ? p / (p + l) - 0.5 : 1.0;
      c.percent[a] = std::min(1.0, c.percent[a] + p * v);
    } else {
      const double v = (l >= 1e-6 && p + l >= 1e-6) ? l / (p + l) - 0.5 : 1.0;
      c.percent[a] = std::max(0.0, c.percent[a] - v * l);
    }
  }
  return 0;
}

// Puts the clusters with the clearest direction first, whichever direction it is: 0.1 comes before
// 0.7. The stable sort keeps clusters of equal distance from 0.5 in index order.
void GridaneAnalysis::GridanePrioritizeClusters(Clusters& c) {
  for (std::int32_t i = 0; i < c.k; ++i) c.priority[i] = i;
  std::stable_sort(c.priority.get(), c.priority.get() + c.k, [&](std::int32_t a, std::int32_t b) {
    return std::fabs(c.percent[a] - 0.5) > std::fabs(c.percent[b] - 0.5);
  });
}

// Averages the line heights weighted by pixels, so large regions dominate: 100 pixels at height 20
// and 300 at height 28 give 26. A cluster without pixels gets 0.
void GridaneAnalysis::GridaneComputeMeanClusterPortraitAndLandscapeLines(
    Clusters& c, std::int32_t n, const std::int32_t* numbers) const {
  for (std::int32_t a = 0; a < c.k; ++a) {
    double size = 0, portrait = 0, landscape = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      if (numbers[i] != a) continue;
      const RegionPolygon& r = *m_polygon_regions[i];
      size += r.Sizeinpixels;
      portrait += double(r.Meanportraitline) * r.Sizeinpixels;
      landscape += double(r.Meanlandscapeline) * r.Sizeinpixels;
    }
    c.portrait[a] = size <= 0.5 ? 0 : GridaneRoundedValue(portrait / size);
    c.landscape[a] = size <= 0.5 ? 0 : GridaneRoundedValue(landscape / size);
  }
}

// Collects the gaps between pairs of aligned boxes in a histogram, smooths it and looks for its
// heaviest peak, whose falling side sets the distance to search. With fewer than ten clusters
// space is not written, so the caller's value stands; with no peak heavy enough it becomes radius.
std::int32_t GridaneAnalysis::GridaneDetermineOptimalSearchSpaceOnClusters(std::int32_t radius,
                                                                           bool vertical,
                                                                           const Clusters& c,
                                                                           std::int32_t& space) {
  if (c.k < 10) return 0;
  const std::int32_t bins = std::max(GridaneRoundedValue(m_resolution * 0.25), 1);
  // The counts are never cleared here, so they depend on GridaneAllocate handing out zeroed
  // storage.
  std::unique_ptr<double[]> h = GridaneAllocate<double>(bins);
  std::unique_ptr<double[]> s = h ? GridaneAllocate<double>(bins) : nullptr;
  if (!s) return -1;
  for (std::int32_t a = 0; a < c.k; ++a) {
    for (std::int32_t b = a + 1; b < c.k; ++b) {
      const Box& p = c.box[a];
      const Box& q = c.box[b];
      // Boxes side by side across the direction, and the gap along it.
      const bool aligned = vertical ? (q.xmin <= p.xmax && p.xmax <= q.xmax)
                                    : (q.ymin <= p.ymax && p.ymax <= q.ymax);
      if (!aligned) continue;
      const std::int32_t forward = vertical ? q.ymin - p.ymax : q.xmin - p.xmax;
      const std::int32_t backward = vertical ? p.ymin - q.ymax : p.xmin - q.xmax;
      // Boxes that touch or overlap along the direction give gap 0 and are not counted.
      const std::int32_t gap = forward > 0 ? forward : (backward > 0 ? backward : 0);
      if (gap > 0 && gap < bins) h[gap] += 1;
    }
  }
  GridanePerformHistogramSmoothing(s.get(), h.get(), bins, 2);
  double mass_total = 0;
  for (std::int32_t i = 0; i < bins; ++i) mass_total += s[i];
  // A peak must hold at least a third of the smoothed mass, and no less than 10, to be trusted.
  const double least = std::max(10, GridaneRoundedValue(mass_total * 0.333333));
  bool found = false;
  double best = 0;
  std::int32_t i = 1;
  // i stops at the first falling bin, j runs to the end of the fall, and l goes back over the top
  // and down the rising side. For 0, 4, 9, 6, 2, 2 this gives i = 3, j = 5 and l = 0, a mass of
  // 21, and a space of (3 + 5) / 2 = 4.
  while (i < bins) {
    if (s[i] >= s[i - 1]) {
      ++i;
      continue;
    }
    std::int32_t j = i + 1;
    while (j < bins && s[j] < s[j - 1]) ++j;
    std::int32_t l = i;
    while (l - 1 >= 0 && s[l - 1] >= s[i]) --l;
    while (l - 1 >= 0 && s[l - 1] < s[l]) --l;
    double mass = 0;
    for (std::int32_t m = l; m < j; ++m) mass += s[m];
    if (mass >= least && (!found || mass > best)) {
      found = true;
      best = mass;
      space = (i + j) / 2;
    }
    i = j + 1;
  }
  space = found ? std::min(space, bins) : radius;
  return 0;
}

// Absorbs cluster d into seed. seed is a reference because removing d shifts the later clusters:
// with seed 5 and d 3, seed comes back as 4. The two flags restrict the height averaging to one
// direction.
void GridaneAnalysis::MergeClusterInto(Clusters& c, std::int32_t* numbers, std::int32_t n,
                                       std::int32_t& seed, std::int32_t d, bool portrait_only,
                                       bool landscape_only) {
  // The areas weight the heights, so they must be taken before the boxes are united. If both are
  // zero, seed keeps its heights.
  const double a = Area(c.box[seed]), b = Area(c.box[d]);
  if (a + b > 0) {
    if (!landscape_only) {
      c.portrait[seed] = GridaneRoundedValue((a * c.portrait[seed] + b * c.portrait[d]) / (a + b));
    }
    if (!portrait_only) {
      c.landscape[seed] =
          GridaneRoundedValue((a * c.landscape[seed] + b * c.landscape[d]) / (a + b));
    }
  }
  c.box[seed] = Union(c.box[seed], c.box[d]);
  // Has to happen before Remove, which only renumbers the clusters above d.
  for (std::int32_t i = 0; i < n; ++i) {
    if (numbers[i] == d) numbers[i] = seed;
  }
  c.Remove(d, numbers, n);
  if (seed > d) --seed;
}

// Grows the cluster at place j of the priority list along its own reading direction. Each round
// collects the clusters in reach, drops the incompatible and the blocked ones, and merges the
// rest. A round either merges something, and so lowers c.k, or returns, which is why the loop
// ends.
std::int32_t GridaneAnalysis::GridaneIterativelyClusterAtGivenPriority(
    Clusters& c, std::int32_t* numbers, std::int32_t n, std::int32_t j, std::int32_t vertical,
    std::int32_t horizontal) {
  if (c.k <= 0 || j < 0 || j >= c.k) return 0;
  std::int32_t seed = c.priority[j];
  std::unique_ptr<std::int32_t[]> candidates = GridaneAllocate<std::int32_t>(c.k);
  std::unique_ptr<std::int32_t[]> offsets =
      candidates ? GridaneAllocate<std::int32_t>(c.k) : nullptr;
  std::unique_ptr<bool[]> compatible = offsets ? GridaneAllocate<bool>(c.k) : nullptr;
  if (!compatible) return -1;
  for (;;) {
    // The slight tolerance lets a neutral 0.5 count as portrait despite rounding.
    const bool portrait = c.percent[seed] >= 0.499999;
    // This refers to a slot in the array, and merging shifts the slots, so s must not be read once
    // the merges below begin; search is a copy.
    const Box& s = c.box[seed];
    const Box search = portrait ? Box{s.xmin, s.xmax, s.ymin - vertical, s.ymax + vertical}
                                : Box{s.xmin - horizontal, s.xmax + horizontal, s.ymin, s.ymax};
    std::int32_t m = 0;
    for (std::int32_t o = 0; o < c.k; ++o) {
      if (o != seed && Meet(search, c.box[o])) candidates[m++] = o;
    }
    if (m == 0) return 0;
    std::int32_t lo = 0, hi = 0;
    for (std::int32_t q = 0; q < m; ++q) {
      const Box& b = c.box[candidates[q]];
      const std::int32_t beyond = portrait ? b.ymin - s.ymax : b.xmin - s.xmax;
      const std::int32_t before = portrait ? b.ymax - s.ymin : b.xmax - s.xmin;
      // Signed distance along the direction: positive after the seed, negative before it, 0 when
      // they overlap. For a seed from 100 to 150, a candidate from 170 to 190 gets 20 and one from
      // 60 to 85 gets -15.
      offsets[q] = beyond > 0 ? beyond : (before < 0 ? before : 0);
      compatible[q] =
          portrait ? GridaneLineHeightsCompatible(c.portrait[seed], c.portrait[candidates[q]])
                   : GridaneLineHeightsCompatible(c.landscape[seed], c.landscape[candidates[q]]);
      if (!compatible[q]) continue;
      if (offsets[q] > hi) {
        hi = offsets[q];
      } else if (offsets[q] < lo) {
        lo = offsets[q];
      }
    }
    // Incompatible candidates are not let back in: each blocks the
    // compatible ones beyond it.
    std::unique_ptr<bool[]> blocked = GridaneAllocate<bool>(m);
    if (!blocked) return -1;
    for (std::int32_t q = 0; q < m; ++q) {
      if (compatible[q]) continue;
      const std::int32_t at = offsets[q];
      for (std::int32_t o = 0; o < m; ++o) {
        if (!compatible[o]) continue;
        // An incompatible candidate at 20 blocks those at 20 or more but not one at -15; one at 0
        // blocks both sides.
        if (at == 0 || (at < 0 && offsets[o] <= at) || (at > 0 && offsets[o] >= at)) {
          blocked[o] = true;
        }
      }
    }
    bool any = false;
    for (std::int32_t q = 0; q < m; ++q) any = any || (compatible[q] && !blocked[q]);
    if (!any) return 0;
    for (std::int32_t q = 0; q < m; ++q) {
      if (!compatible[q] || blocked[q]) continue;
      const std::int32_t d = candidates[q];
      // Compatibility is not tested again within the round; the changed heights count from the
      // next one.
      MergeClusterInto(c, numbers, n, seed, d, false, false);
      std::int32_t at = -1;
      // c.k has already been lowered, so the list still has c.k + 1 entries and the last of them
      // must be searched too.
      for (std::int32_t p = 0; p <= c.k; ++p) {
        if (c.priority[p] == d) at = p;
      }
      if (at >= 0) EraseAt(c.priority.get(), at, c.k + 1);
      for (std::int32_t p = 0; p < c.k; ++p) {
        if (c.priority[p] > d) --c.priority[p];
      }
      // The remaining candidates hold cluster indices as well, and those above d have just moved
      // down by one.
      for (std::int32_t o = q + 1; o < m; ++o) {
        if (candidates[o] > d) --candidates[o];
      }
      if (portrait) {
        // A zero height in the other direction is incompatible with any positive one, so a cluster
        // grown in portrait is kept out of later landscape growth that compares positive heights,
        // and the reverse.
        c.landscape[seed] = 0;
      } else {
        c.portrait[seed] = 0;
      }
    }
  }
}

// Draws the cluster's regions into a new pad of the size of p, with p's corner as origin, then
// smears it to close the spaces between them. p must enclose the members. The size is computed in
// 64 bits to avoid overflow.
std::int32_t GridaneAnalysis::PadOfCluster(std::int32_t cluster, const std::int32_t* numbers,
                                           std::int32_t n, const Box& p,
                                           std::unique_ptr<std::uint8_t[]>& pad) const {
  const std::int32_t w = p.xmax - p.xmin, h = p.ymax - p.ymin;
  pad = GridaneAllocate<std::uint8_t>(std::int64_t(w) * h);
  if (!pad) return -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (numbers[i] != cluster) continue;
    const RegionPolygon& r = *m_polygon_regions[i];
    GridaneWriteToScratchpadFromScanLineSegments(pad.get(), r.Pyrange.get(), r.Xcoordinates.get(),
                                                 w, h, p.xmin, p.ymin, m_black);
  }
  GridaneConvexSmearScratchpad(pad.get(), w, h, m_black, 0, w, 0, h);
  return 0;
}

// Gives each cluster's first region the outline of the whole cluster and removes the other members
// at the end. numbers, boxes and the region array share one index, so nothing may be removed while
// clusters are still being processed. boxes holds the skewed boxes from RegionBoxes, p the page
// bounds.
std::int32_t GridaneAnalysis::GridaneFormSingleRegionsFromClusters(std::int32_t n,
                                                                   std::int32_t* numbers,
                                                                   std::int32_t k,
                                                                   const Box* boxes) {
  const double t = std::tan(m_Skew), d = 1 + t * t;
  for (std::int32_t c = 0; c < k; ++c) {
    std::int32_t first = -1;
    Box p{0, 0, 0, 0};
    for (std::int32_t i = 0; i < n; ++i) {
      if (numbers[i] != c) continue;
      const RegionPolygon& r = *m_polygon_regions[i];
      const Box own{r.Xmin, r.Xmax, r.Ymin, r.Ymax};
      p = first < 0 ? own : Union(p, own);
      if (first < 0) first = i;
    }
    if (first < 0) continue;
    if (p.xmin < 0 || p.ymin < 0 || p.xmax > m_width || p.ymax > m_height) return 0;
    if (p.xmax <= p.xmin || p.ymax <= p.ymin) continue;
    RegionPolygon& r = *m_polygon_regions[first];
    std::unique_ptr<std::uint8_t[]> pad;
    if (PadOfCluster(c, numbers, n, p, pad) == -1) return -1;
    std::int32_t w = p.xmax - p.xmin, h = p.ymax - p.ymin;
    std::int32_t count = 0;
    m_error = GridaneCountMapRegions(pad.get(), w, h, count);
    if (m_error == -1) return -1;
    if (count == 1) {
      // The trace runs on a copy because pad is cut, refilled and traced again further down.
      std::unique_ptr<std::uint8_t[]> copy = GridaneAllocate<std::uint8_t>(std::int64_t(w) * h);
      if (!copy) return -1;
      std::memcpy(copy.get(), pad.get(), std::size_t(w) * std::size_t(h));
      RegionPolygon q;
      std::int32_t row = 0;
      if (TraceNextRegion(copy.get(), w, h, row, q) == -1) return -1;
      if (PlaceOnPage(q, p.xmin, p.ymin) == -1) return -1;
      for (std::int32_t j = 0; j < n; ++j) {
        // Candidates may belong to another cluster or to none.
        if (numbers[j] == c) continue;
        RegionPolygon& other = *m_polygon_regions[j];
        if (!other.Pyrange || !GridaneCanRegionsOverlap(q.Xmin, q.Xmax, q.Ymin, q.Ymax, other.Xmin,
                                                        other.Xmax, other.Ymin, other.Ymax)) {
          continue;
        }
        bool overlap = false;
        std::int32_t common = 0;
        m_error = GridaneDoScanLineSegmentedRegionsOverlap(
            q.Pyrange.get(), q.Xcoordinates.get(), q.Xmin, q.Xmax, q.Ymin, q.Ymax,
            other.Pyrange.get(), other.Xcoordinates.get(), other.Xmin, other.Xmax, other.Ymin,
            other.Ymax, overlap, common);
        if (m_error == -1) return -1;
        // Nothing is to be resolved if the two share no pixels or the cluster lies wholly within
        // the other region.
        if (common == 0 || common == q.Sizeinpixels) continue;
        if (common == other.Sizeinpixels &&
            GridanePolygonIsInsidePolygon(other.Xvertices.get(), other.Yvertices.get(),
                                          other.Nvertices, q.Xvertices.get(), q.Yvertices.get(),
                                          q.Nvertices)) {
          continue;  // nested
        }
        // Cuts the other region out of the pad to see what remains. If one part is left, the cut
        // stays and the cluster gives up that area.
        GridaneWriteToScratchpadFromScanLineSegments(pad.get(), other.Pyrange.get(),
                                                     other.Xcoordinates.get(), w, h, p.xmin, p.ymin,
                                                     m_interior);
        std::int32_t parts = 0;
        m_error = GridaneCountMapRegions(pad.get(), w, h, parts);
        if (m_error == -1) return -1;
        if (parts == 0) {
          count = 0;
        } else if (parts >= 2) {
          // It cuts the cluster in two: it joins it.
          const Box grown{std::max(std::min(p.xmin, other.Xmin), 0),
                          std::min(std::max(p.xmax, other.Xmax), m_width),
                          std::max(std::min(p.ymin, other.Ymin), 0),
                          std::min(std::max(p.ymax, other.Ymax), m_height)};
          if (grown.xmin != p.xmin || grown.xmax != p.xmax || grown.ymin != p.ymin ||
              grown.ymax != p.ymax) {
            p = grown;
            w = p.xmax - p.xmin;
            h = p.ymax - p.ymin;
            // The larger box changes the pad's size and origin, so the pad is drawn afresh. The
            // joining region is not numbered yet and is written separately below.
            if (PadOfCluster(c, numbers, n, p, pad) == -1) return -1;
          }
          GridaneWriteToScratchpadFromScanLineSegments(pad.get(), other.Pyrange.get(),
                                                       other.Xcoordinates.get(), w, h, p.xmin,
                                                       p.ymin, m_black);
          // Numbering it makes later redraws include it, and lets the final loop remove it as a
          // separate region.
          numbers[j] = c;
          if (other.Solidflag) {
            r.Solidflag = true;
            r.Junkprobability = other.Junkprobability;
            r.Textprobability = other.Textprobability;
            r.Photoprobability = other.Photoprobability;
            r.Drawingprobability = other.Drawingprobability;
            r.Tableprobability = other.Tableprobability;
          }
        }
      }
    }
    if (count <= 0) continue;
    // The largest component of the pad.
    RegionPolygon largest;
    std::int32_t row = 0;
    // row carries over between the calls, so each trace goes on from where the last one stopped.
    for (std::int32_t m = 0; m < count; ++m) {
      RegionPolygon part;
      if (TraceNextRegion(pad.get(), w, h, row, part) == -1) return -1;
      if (part.Sizeinpixels > largest.Sizeinpixels) largest = std::move(part);
    }
    if (largest.Sizeinpixels == 0) continue;
    Box skewed{0, 0, 0, 0};
    bool any = false;
    for (std::int32_t i = 0; i < n; ++i) {
      if (numbers[i] != c) continue;
      skewed = any ? Union(skewed, boxes[i]) : boxes[i];
      any = true;
    }
    bool conflict = false;
    // A rectangle is used only if the cluster's skewed box overlaps no outside region; otherwise
    // the traced outline is kept, which follows the shape more closely.
    for (std::int32_t i = 0; i < n && !conflict; ++i) {
      conflict = numbers[i] != c && GridaneCanRegionsOverlap(
                                        boxes[i].xmin, boxes[i].xmax, boxes[i].ymin, boxes[i].ymax,
                                        skewed.xmin, skewed.xmax, skewed.ymin, skewed.ymax);
    }
    if (conflict) {
      r.Xvertices = std::move(largest.Xvertices);
      r.Yvertices = std::move(largest.Yvertices);
      r.Nvertices = largest.Nvertices;
      for (std::int32_t v = 0; v < r.Nvertices; ++v) {
        r.Xvertices[v] += p.xmin;
        r.Yvertices[v] += p.ymin;
      }
    } else {
      const double corners[4][2] = {{double(skewed.xmin), double(skewed.ymax)},
                                    {double(skewed.xmax), double(skewed.ymax)},
                                    {double(skewed.xmax), double(skewed.ymin)},
                                    {double(skewed.xmin), double(skewed.ymin)}};
      std::unique_ptr<std::int32_t[]> xs = GridaneAllocate<std::int32_t>(5);
      std::unique_ptr<std::int32_t[]> ys = xs ? GridaneAllocate<std::int32_t>(5) : nullptr;
      if (!ys) return -1;
      for (std::int32_t v = 0; v < 4; ++v) {
        const double pp = corners[v][0], qq = corners[v][1];
        // Inverse of the turn in RegionBoxes, where d = 1 + t*t removes its stretch. For t = 0.1,
        // (120, 190) gives (120 - 19) / 1.01 = 100 and (190 + 12) / 1.01 = 200. Clamping keeps
        // corners on the page.
        xs[v] = std::clamp(GridaneRoundedValue((pp - t * qq) / d), 0, m_width);
        ys[v] = std::clamp(GridaneRoundedValue((qq + t * pp) / d), 0, m_height);
      }
      // The outline is closed by repeating its first vertex, hence five vertices.
      xs[4] = xs[0];
      ys[4] = ys[0];
      r.Xvertices = std::move(xs);
      r.Yvertices = std::move(ys);
      r.Nvertices = 5;
    }
    // The vertices are already in page coordinates; the zero shift serves to rebuild the scan
    // lines and measurements.
    if (PlaceOnPage(r, 0, 0) == -1) return -1;
    // Exempts the region that now carries the cluster from the removal below.
    numbers[first] = -1;
  }
  // i walks the old numbering and at the shrinking array, so at moves on only when a region is
  // kept.
  for (std::int32_t i = 0, at = 0; i < n; ++i) {
    if (numbers[i] >= 0) {
      RegionPolygon::Remove(m_polygon_regions.get(), at, m_number_of_polygon_regions);
    } else {
      ++at;
    }
  }
  return 0;
}

// Shifts the outline, then rebuilds the scan lines and measurements from it, so that all three
// describe the same shape. Returns -1 if the scan lines cannot be built.
std::int32_t GridaneAnalysis::PlaceOnPage(RegionPolygon& r, std::int32_t dx, std::int32_t dy) {
  for (std::int32_t v = 0; v < r.Nvertices; ++v) {
    r.Xvertices[v] += dx;
    r.Yvertices[v] += dy;
  }
  ScanLines lines;
  if (BuildScanLines(r.Xvertices.get(), r.Yvertices.get(), r.Nvertices, m_height, lines) != 0) {
    return -1;
  }
  r.Pyrange = std::move(lines.pyrange);
  r.Xcoordinates = std::move(lines.xcoordinates);
  r.Nxcoordinates = lines.nxcoordinates;
  MeasureOutline(r);
  return 0;
}

// Only text regions with lines in a single direction vote. Landscape must win in both pixels and
// line count: 5000 pixels against 3000 but 10 lines against 12 still gives 0, as does a tie.
std::int32_t GridaneAnalysis::GridaneDetermineOverallOrientation() {
  double ap = 0, al = 0;
  std::int64_t np = 0, nl = 0;
  for (std::int32_t i = 0; i < m_number_of_polygon_regions; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    if (r.Regionmodality != 0 || r.Solidflag) continue;
    if (r.Nportraitlines > 0 && r.Nlandscapelines == 0) {
      ap += r.Sizeinpixels;
      np += r.Nportraitlines;
    } else if (r.Nportraitlines == 0 && r.Nlandscapelines > 0) {
      al += r.Sizeinpixels;
      nl += r.Nlandscapelines;
    }
  }
  m_orientation = (ap < al && np < nl) ? 90 : 0;
  return 0;
}

// Joins text regions holding exactly one line in the page's direction when they lie on the same
// line. Growth uses page bounds, while the skewed boxes are passed on for forming the regions.
// percent and priority stay unset, as this path does not read them.
std::int32_t GridaneAnalysis::GridaneAssignSingleLineTextToClusters() {
  const std::int32_t n = m_number_of_polygon_regions;
  if (n <= 0) return 0;
  std::unique_ptr<std::int32_t[]> numbers = GridaneAllocate<std::int32_t>(n);
  std::unique_ptr<Box[]> boxes = numbers ? GridaneAllocate<Box>(n) : nullptr;
  Clusters c;
  if (!boxes || !c.Allocate(n)) return -1;
  RegionBoxes(boxes.get());
  const bool upright = m_orientation == 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const RegionPolygon& r = *m_polygon_regions[i];
    numbers[i] = -1;
    if (r.Solidflag || r.Regionmodality != 0) continue;
    if ((upright ? r.Nportraitlines : r.Nlandscapelines) != 1) continue;
    numbers[i] = c.k;
    c.box[c.k] = {r.Xmin, r.Xmax, r.Ymin, r.Ymax};
    c.portrait[c.k] = r.Meanportraitline;
    c.landscape[c.k] = r.Meanlandscapeline;
    ++c.k;
  }
  if (c.k == 0) return 0;
  for (std::int32_t a = 0; a < c.k; ++a) {
    bool merged = true;
    while (merged) {
      merged = false;
      // Taken anew for each pass, since a merge changes the height, the box and possibly a itself.
      const std::int32_t g = upright ? c.portrait[a] : c.landscape[a];
      const std::int32_t reach = GridaneRoundedValue(g * 0.7);
      const Box& s = c.box[a];
      const std::int32_t middle = upright ? (s.ymin + s.ymax + 1) / 2 : (s.xmin + s.xmax + 1) / 2;
      // A band without thickness through the middle of the line, so a neighbour must cross that
      // middle to join. For x 50 to 200, y 100 to 130 and height 30, the band is at y = 115 from x
      // = 29 to 221.
      const Box band = upright ? Box{s.xmin - reach, s.xmax + reach, middle, middle}
                               : Box{middle, middle, s.ymin - reach, s.ymax + reach};
      // A merge moves the next cluster into this place: the pass goes on
      // with the one after it, the next pass meets it.
      for (std::int32_t m = 0; m < c.k; ++m) {
        if (m == a || !Meet(band, c.box[m])) continue;
        if (!GridaneLineHeightsCompatible(g, upright ? c.portrait[m] : c.landscape[m])) continue;
        MergeClusterInto(c, numbers.get(), n, a, m, upright, !upright);
        merged = true;
      }
    }
  }
  return GridaneFormSingleRegionsFromClusters(n, numbers.get(), c.k, boxes.get());
}

}  // namespace orv::zoning::engine
