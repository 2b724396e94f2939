// The crop candidates organised into the answer: a long list thinned,
// duplicates and nested alternatives removed by whether two candidates
// share a skew, overlapping or apposed candidates combined when together
// they make a standard print, the rest ordered by descending cost.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneSkewBins.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

namespace {

// The limit for a long list before it is lowered for a small number of skews.
constexpr std::int32_t kMostCandidates = 50;
// Two candidates share a skew class within 0.125 degree.
constexpr double kSkewClassWidth = 0.0021816615649930555;
// The least part of the larger candidate's pixels that two candidates must share to be duplicates;
// the demand is higher when they have the same skew class.
constexpr double kSameClassDuplicate = 0.95;
constexpr double kOtherClassDuplicate = 0.9;
// The share of the best candidate a larger one must cover to take over.
constexpr double kCoveringShare = 0.9746794344808963;
// Lies outside the class labels, which count up from 0.
constexpr std::int32_t kUnassigned = -1;

}  // namespace

// Drops the outline so that a region can be filled anew. The counts are zeroed with the arrays, so
// no loop over them runs on released storage. Bounds, cost and skew stay, and
// GridaneRenewRegionBoundaries reads the skew afterwards.
void GridaneAnalysis::ClearOutline(RegionPolygon& r) {
  r.Xvertices.reset();
  r.Yvertices.reset();
  r.Pyrange.reset();
  r.Xcoordinates.reset();
  r.Nvertices = r.Nxcoordinates = 0;
}

std::int32_t GridaneAnalysis::CandidateLimit() const {
  // Fewer skews found, fewer candidates kept of a long list.
  if (m_number_of_skews_used >= 5) return kMostCandidates;
  // The integer division means that fewer than 50 regions lower nothing. With 120 regions and 3
  // skews it takes off 2 * 2, leaving 46.
  return kMostCandidates -
         std::min(m_number_of_full_regions / 50, 5) * (5 - m_number_of_skews_used);
}

// The width in inches, 600 columns at a resolution of 300 giving 2.0, or 0 when the resolution is
// not known.
double GridaneAnalysis::InchWidth(const RegionFull& r) const {
  return m_xresolution > 0 ? double(r.Xmax - r.Xmin) / m_xresolution : 0.0;
}

// Uses the vertical resolution, which may differ from the horizontal one.
double GridaneAnalysis::InchHeight(const RegionFull& r) const {
  return m_yresolution > 0 ? double(r.Ymax - r.Ymin) / m_yresolution : 0.0;
}

// Removes one candidate and closes the gap in the parallel arrays, so that they still describe the
// same candidates. The index counts from the start of the full list, as classes does, while labels
// and flags count from first. The caller's last is lowered too.
void GridaneAnalysis::RemoveCandidate(std::int32_t index, CandidateArrays& a, std::int32_t first,
                                      std::int32_t& last) {
  RegionFull::Remove(m_full_regions.get(), index, m_number_of_full_regions);
  // The removal has already lowered the number of regions, so one is added to get the old length
  // of classes.
  const std::int32_t count = m_number_of_full_regions + 1;
  for (std::int32_t k = index; k + 1 < count; ++k) a.classes[k] = a.classes[k + 1];
  if (a.labels) {
    // Here last still has its old value; it is lowered after the shift so that the final label and
    // flag are moved as well.
    for (std::int32_t k = index - first; k + 1 < last - first; ++k) {
      a.labels[k] = a.labels[k + 1];
      a.flags[k] = a.flags[k + 1];
    }
  }
  --last;
}

// Reduces the candidates from first up to last and then sorts the list. The steps take last by
// reference and lower it as candidates go, so later steps see the shrunken range. An empty or
// invalid range leaves the list as it is and returns 0.
std::int32_t GridaneAnalysis::GridaneOrganizeCropToRectangleRegions(std::int32_t first,
                                                                    std::int32_t last) {
  if (m_number_of_full_regions < 1 || first < 0 || first >= last ||
      last > m_number_of_full_regions) {
    return m_error = 0;
  }
  std::int32_t limit = kMostCandidates;
  if (m_number_of_skews_used < 5) {
    // The same rule as in CandidateLimit. With 300 regions and 2 skews, 300 / 50 is capped at 5
    // and multiplied by 3, which leaves a limit of 35.
    limit =
        kMostCandidates - std::min(m_number_of_full_regions / 50, 5) * (5 - m_number_of_skews_used);
  }
  CandidateArrays a;
  // Sized for the list before thinning, which is enough because the thinning only takes candidates
  // away.
  a.classes = GridaneAllocate<std::int32_t>(m_number_of_full_regions);
  if (!a.classes) return m_error = -1;
  if (last - first > limit) {
    m_error = ThinCandidates(first, last, limit, a);
    if (m_error < 0) return m_error;
    if (m_number_of_full_regions == 0) return m_error = 0;
  }
  // Classes are given out after the thinning, since they depend on which candidates are left and
  // on their order. From here on RemoveCandidate keeps them in step.
  AssignSkewClasses(a.classes.get());
  m_error = RemoveDuplicateCandidates(first, last, a);
  if (m_error < 0) return m_error;
  m_error = GridaneCombineStaggeredClusters(first, last);
  if (m_error < 0) return m_error;
  m_error = GridaneAdjustCostsOfAssociatedRegions(first, last, a.classes.get());
  if (m_error < 0) return m_error;
  // Overlapping candidates are settled first, so the search for apposed ones works on what that
  // round leaves.
  for (const bool apposition : {false, true}) {
    if (last - first < 2) break;
    m_error = ClusterCandidates(first, last, apposition, a);
    if (m_error < 0) return m_error;
  }
  // Sorting has to come last: the steps above address candidates by position, and the order of the
  // classes would no longer fit the list.
  m_error = GridaneOrderRegionsByCost();
  if (m_error < 0) return m_error;
  return FinishFullRegions(0);
}

// Finds the lowest and highest cost and the position of the highest. Cost works as a score here:
// the highest is the best, and the earliest wins a tie. The range must not be empty, as the first
// candidate is read at once.
void GridaneAnalysis::CostRange(std::int32_t first, std::int32_t last, double& cmin, double& cmax,
                                std::int32_t& best) const {
  cmin = cmax = m_full_regions[first]->Cost;
  best = first;
  for (std::int32_t i = first; i < last; ++i) {
    const double c = m_full_regions[i]->Cost;
    cmin = std::min(cmin, c);
    if (c > cmax) {
      cmax = c;
      best = i;
    }
  }
}

// Tells whether a candidate behind position q with a cost of at least t has a standard print size.
// Candidate q itself is not tested.
bool GridaneAnalysis::AnyStandardAfter(std::int32_t q, std::int32_t last, double t) const {
  for (std::int32_t i = q + 1; i < last; ++i) {
    const RegionFull& r = *m_full_regions[i];
    if (r.Cost < t) continue;
    bool match = false;
    GridaneDetermineIfMatchesStandard(match, InchWidth(r), InchHeight(r));
    if (match) return true;
  }
  return false;
}

// Shortens a long list in three stages: a large candidate covering the best one may be raised, a
// straight one may be turned into the box around the strong ones, and then those below a cost
// cutoff are removed. The first two stages change costs, so the cost range is taken again after
// each.
std::int32_t GridaneAnalysis::ThinCandidates(std::int32_t first, std::int32_t& last,
                                             std::int32_t limit, CandidateArrays& a) {
  double cmin = 0, cmax = 0;
  std::int32_t best = first;
  // Searches in list order, not by cost, and gives last when no candidate reaches t.
  auto first_at_least = [&](double t) {
    std::int32_t q = first;
    while (q < last && m_full_regions[q]->Cost < t) ++q;
    return q;
  };
  // A large candidate covering the best one is raised above all.
  CostRange(first, last, cmin, cmax, best);
  if (cmin < cmax) {
    const double t = cmax / 3;
    if (!AnyStandardAfter(first_at_least(t), last, t)) {
      std::int32_t largest = first;
      for (std::int32_t i = first; i < last; ++i) {
        if (m_full_regions[i]->Sizeinpixels > m_full_regions[largest]->Sizeinpixels) largest = i;
      }
      RegionFull& l = *m_full_regions[largest];
      const RegionFull& b = *m_full_regions[best];
      // The comparison of the boxes is cheap and spares the scan line count for candidates that
      // cannot meet.
      if (l.Sizeinpixels > 0 && l.Cost >= t &&
          GridaneCanRegionsOverlap(l.Xmin, l.Xmax, l.Ymin, l.Ymax, b.Xmin, b.Xmax, b.Ymin,
                                   b.Ymax)) {
        bool overlap = false;
        std::int32_t shared = 0;
        m_error = GridaneDoScanLineSegmentedRegionsOverlap(
            l.Pyrange.get(), l.Xcoordinates.get(), l.Xmin, l.Xmax, l.Ymin, l.Ymax, b.Pyrange.get(),
            b.Xcoordinates.get(), b.Xmin, b.Xmax, b.Ymin, b.Ymax, overlap, shared);
        if (m_error == -1) return -1;
        // For a best candidate of 10000 pixels the larger one must share 9747. Twice the highest
        // cost then puts it in front of the rest.
        if (shared >= GridaneRoundedValue(b.Sizeinpixels * kCoveringShare)) l.Cost = 2 * cmax;
      }
    }
  }
  // Content along one side of the bed that the strong candidates span,
  // all of them over the best one: their enclosing box when they lean no
  // way.
  Box u{}, v{};
  for (std::int32_t i = first; i < last; ++i) {
    const RegionFull& r = *m_full_regions[i];
    u = i == first ? Box{r.Xmin, r.Xmax, r.Ymin, r.Ymax}
                   : Box{std::min(u.xmin, r.Xmin), std::max(u.xmax, r.Xmax),
                         std::min(u.ymin, r.Ymin), std::max(u.ymax, r.Ymax)};
  }
  const double coverage =
      m_width >= 1 && m_height >= 1
          ? double(u.xmax - u.xmin) * (u.ymax - u.ymin) / (double(m_width) * m_height)
          : 0.0;
  // The stage above may have doubled a cost, so the highest cost and the best candidate have to be
  // found again before t is derived from them.
  CostRange(first, last, cmin, cmax, best);
  if (cmin < cmax) {
    const double t = cmax / 5;
    const std::int32_t q = first_at_least(t);
    bool any = false, apart = false;
    const RegionFull& b = *m_full_regions[best];
    for (std::int32_t i = first; i < last; ++i) {
      const RegionFull& r = *m_full_regions[i];
      if (r.Cost < t) continue;
      apart = apart || !GridaneCanRegionsOverlap(r.Xmin, r.Xmax, r.Ymin, r.Ymax, b.Xmin, b.Xmax,
                                                 b.Ymin, b.Ymax);
      v = !any ? Box{r.Xmin, r.Xmax, r.Ymin, r.Ymax}
               : Box{std::min(v.xmin, r.Xmin), std::max(v.xmax, r.Xmax), std::min(v.ymin, r.Ymin),
                     std::max(v.ymax, r.Ymax)};
      any = true;
    }
    const double uw = u.xmax - u.xmin, uh = u.ymax - u.ymin;
    const double share =
        uw > 0 && uh > 0 ? double(v.xmax - v.xmin) * (v.ymax - v.ymin) / (uw * uh) : 0.0;
    const bool side =
        (u.xmin <= 2 && v.xmin <= 2) || (u.xmax >= m_width - 2 && v.xmax >= m_width - 2);
    // A strong candidate apart from the best is another photo: the two
    // are not one piece of content to enclose.
    if (coverage < 0.5 && share > 0.5 && side && !apart && !AnyStandardAfter(q, last, t)) {
      double c = 0, k = 0;
      std::int32_t straight = -1;
      for (std::int32_t i = first; i < last; ++i) {
        const RegionFull& r = *m_full_regions[i];
        if (r.Cost < t) continue;
        c += r.Cost;
        // Skews are weighted by cost, and opposite leanings cancel: costs 6 and 2 with skews 0.01
        // and -0.01 give a mean of 0.005.
        k += r.Cost * r.Skew;
        if (std::fabs(r.Skew) < kSixTenthsDegree) straight = i;
      }
      if (c >= 1e-6) k /= c;
      if (std::fabs(k) < kSixTenthsDegree && straight >= 0) {
        // No candidate is added: the last straight one among the strong is overwritten with the
        // enclosing box. Its old outline must be cleared first, and its cost becomes twice the
        // highest.
        RegionFull& r = *m_full_regions[straight];
        ClearOutline(r);
        m_error = GridaneFillNonskewedRectangularFullRegionFields(r, straight, v.xmin, v.xmax,
                                                                  v.ymin, v.ymax, 2 * cmax);
        if (m_error < 0) return m_error;
      }
    }
  }
  // The costliest candidates up to the limit.
  CostRange(first, last, cmin, cmax, best);
  const std::int32_t n = last - first;
  const double step = (cmax - cmin) / n;
  if (cmin < cmax && step > 1e-6) {
    std::unique_ptr<std::int32_t[]> bins = GridaneAllocate<std::int32_t>(n + 1);
    if (!bins) return m_error = -1;
    for (std::int32_t i = first; i < last; ++i) {
      // Bin 0 stands for the lowest cost and bin n for the highest. With costs from 0 to 12 and 60
      // candidates the step is 0.2, and a cost of 3.0 falls into bin 15.
      ++bins[std::clamp(GridaneRoundedValue((m_full_regions[i]->Cost - cmin) / step), 0, n)];
    }
    double cutoff = cmin;
    std::int32_t sum = 0;
    // Counts from the costliest bin down until the limit is reached. If that happens in bin 20 of
    // the example, the cutoff is 4.0. Bins are rounded, so a cost of 3.95 is counted there and
    // still removed; the number kept is near the limit, not equal to it.
    for (std::int32_t b = n; b >= 0; --b) {
      sum += bins[b];
      if (sum >= limit) {
        cutoff = cmin + step * b;
        break;
      }
    }
    // When the highest cost is small for the length of the list, the cutoff is put above it and
    // the whole range goes: 60 candidates with a highest cost of 2.9 give 0.048. The caller checks
    // for a list left empty.
    if (cmax / n < 0.05) cutoff = cmax + 1e-6;
    // The position stays put after a removal, because the next candidate has moved into it.
    for (std::int32_t i = first; i < last;) {
      if (m_full_regions[i]->Cost < cutoff) {
        RemoveCandidate(i, a, first, last);
      } else {
        ++i;
      }
    }
  }
  return m_error = 0;
}

// Labels the full list, not just the range being organised. Class 0 gathers around the first
// region, and each later candidate still without a class founds a new one.
void GridaneAnalysis::AssignSkewClasses(std::int32_t* classes) const {
  const std::int32_t n = m_number_of_full_regions;
  for (std::int32_t i = 0; i < n; ++i) {
    classes[i] = std::fabs(m_full_regions[i]->Skew - m_full_regions[0]->Skew) <= kSkewClassWidth
                     ? 0
                     : kUnassigned;
  }
  std::int32_t label = 1;
  for (std::int32_t b = 1; b < n; ++b) {
    if (classes[b] != kUnassigned) continue;
    for (std::int32_t k = b; k < n; ++k) {
      // Candidates that already have a class are tested too, so the later founder wins. With skews
      // of 0, 0.15 and 0.1 degrees the third first gets class 0 and then moves to class 1, being
      // 0.05 from the second.
      if (std::fabs(m_full_regions[k]->Skew - m_full_regions[b]->Skew) <= kSkewClassWidth) {
        classes[k] = label;
      }
    }
    ++label;
  }
}

// Removes redundant candidates in successive passes: three-sided ones, near copies within a class
// and across classes, then nested ones across classes and within a class. Each pass works on what
// the one before left.
std::int32_t GridaneAnalysis::RemoveDuplicateCandidates(std::int32_t first, std::int32_t& last,
                                                        CandidateArrays& a) {
  // RemoveCandidate shifts this array in place, so the pointer stays valid and matches the
  // positions after a removal.
  const std::int32_t* classes = a.classes.get();
  // Shared pixels of candidates i and j; false on a failed test.
  std::int32_t shared = 0;
  auto share = [&](std::int32_t i, std::int32_t j) {
    bool overlap = false;
    m_error = SharedPixels(*m_full_regions[i], *m_full_regions[j], overlap, shared);
    return overlap;
  };
  auto cost = [&](std::int32_t i) { return m_full_regions[i]->Cost; };
  auto size = [&](std::int32_t i) { return m_full_regions[i]->Sizeinpixels; };
  // A three-sided standard candidate overlapping another standard one.
  for (std::int32_t i = first; i < last;) {
    const RegionFull& r = *m_full_regions[i];
    bool removed = false;
    if (r.BorderSides() == 3 && r.StandardSizeTag()) {
      // The whole range is searched, before and after i, and the costs play no part in the
      // decision.
      for (std::int32_t j = first; j < last && !removed; ++j) {
        if (j == i || !m_full_regions[j]->StandardSizeTag()) continue;
        removed = share(i, j);
        if (m_error == -1) return -1;
      }
    }
    if (removed) {
      RemoveCandidate(i, a, first, last);
    } else {
      ++i;
    }
  }
  // Each pass: `pair(i, j)` answers 1 to remove i, 2 to remove j, 0 to
  // keep both (-1 failed).
  auto run = [&](auto pair) {
    for (std::int32_t i = first; i < last; ++i) {
      for (std::int32_t j = i + 1; j < last;) {
        const std::int32_t verdict = pair(i, j);
        if (verdict == -1) return -1;
        // Another candidate has moved into position i, so its comparisons start again from i + 1.
        // After removing j the same position is looked at again instead.
        if (verdict == 1) {
          RemoveCandidate(i, a, first, last);
          j = i + 1;
        } else if (verdict == 2) {
          RemoveCandidate(j, a, first, last);
        } else {
          ++j;
        }
      }
    }
    return 0;
  };
  auto duplicates = [&](bool same_class, double least) {
    return run([&, same_class, least](std::int32_t i, std::int32_t j) -> std::int32_t {
      if ((classes[i] == classes[j]) != same_class) return 0;
      const bool overlap = share(i, j);
      if (m_error == -1) return -1;
      const std::int32_t big = std::max(size(i), size(j));
      // The share is taken of the larger one: sizes 1000 and 980 with 960 pixels in common give
      // 0.96, enough within a class and across classes. On equal cost the later of the two is
      // removed.
      if (!overlap || shared >= big || double(shared) / big < least) return 0;
      if (same_class) return cost(i) < cost(j) ? 1 : 2;
      return cost(j) <= cost(i) ? 2 : 1;
    });
  };
  if (duplicates(true, kSameClassDuplicate) == -1) return m_error = -1;
  if (duplicates(false, kOtherClassDuplicate) == -1) return m_error = -1;
  // Has to follow the duplicate passes, because they change which classes are left in the range.
  // The result is compared with class labels below.
  const std::int32_t d = GridaneComputeDominantSkewIndex(first, last, classes);
  if (d < 0) return m_error = d;
  // A candidate nested in one of another class.
  if (run([&](std::int32_t i, std::int32_t j) -> std::int32_t {
        if (classes[i] == classes[j]) return 0;
        const bool overlap = share(i, j);
        if (m_error == -1) return -1;
        if (!overlap) return 0;
        // Sharing as many pixels as i has means that i lies wholly inside j. It survives only if
        // it belongs to the dominant class and costs at least as much as j; the next line applies
        // the same rule to j.
        if (shared == size(i)) return cost(j) <= cost(i) && classes[i] == d ? 0 : 1;
        if (shared == size(j)) return cost(j) < cost(i) || classes[j] != d ? 2 : 0;
        return 0;
      }) == -1) {
    return m_error = -1;
  }
  // A candidate nested in one of its own class.
  if (run([&](std::int32_t i, std::int32_t j) -> std::int32_t {
        if (classes[i] != classes[j]) return 0;
        const bool overlap = share(i, j);
        if (m_error == -1) return -1;
        if (!overlap) return 0;
        // Within a class a nested candidate goes only if the enclosing one costs more, so on equal
        // costs both stay.
        if (shared == size(i)) return cost(j) > cost(i) ? 1 : 0;
        if (shared == size(j)) return cost(j) < cost(i) ? 2 : 0;
        return 0;
      }) == -1) {
    return m_error = -1;
  }
  return m_error = 0;
}

// Groups candidates that overlap, or that are apposed, and settles the groups round by round until
// no pair joins. The labels and flags exist only during this call; their presence tells
// RemoveCandidate to shift them as well.
std::int32_t GridaneAnalysis::ClusterCandidates(std::int32_t first, std::int32_t& last,
                                                bool apposition, CandidateArrays& a) {
  const std::int32_t n0 = last - first;
  a.labels = GridaneAllocate<std::int32_t>(n0);
  a.flags = a.labels ? GridaneAllocate<bool>(n0) : nullptr;
  if (!a.flags) return m_error = -1;
  bool found = true;
  // A round that finds a pair removes at least one candidate, so the starting number of candidates
  // is enough as a bound.
  for (std::int32_t iteration = 0; iteration < n0 && found && last - first >= 2; ++iteration) {
    const std::int32_t n = last - first;
    for (std::int32_t k = 0; k < n; ++k) {
      a.labels[k] = k;
      a.flags[k] = false;
    }
    found = false;
    for (std::int32_t p = 0; p < n; ++p) {
      for (std::int32_t q = p + 1; q < n; ++q) {
        const RegionFull& ra = *m_full_regions[first + p];
        const RegionFull& rb = *m_full_regions[first + q];
        bool joined = false;
        if (apposition) {
          m_error = GridaneCanRegionsAppose(rb.Xmin, rb.Xmax, rb.Ymin, rb.Ymax, ra.Xmin, ra.Xmax,
                                            ra.Ymin, ra.Ymax, joined);
          if (m_error == -1) return -1;
          if (joined) {
            m_error =
                GridaneDoRegionsAppose(ra.Pyrange.get(), ra.Xcoordinates.get(), ra.Xmin, ra.Xmax,
                                       ra.Ymin, ra.Ymax, rb.Pyrange.get(), rb.Xcoordinates.get(),
                                       rb.Xmin, rb.Xmax, rb.Ymin, rb.Ymax, joined);
            if (m_error == -1) return -1;
          }
        } else {
          std::int32_t shared = 0;
          m_error = SharedPixels(ra, rb, joined, shared);
          if (m_error == -1) return -1;
        }
        if (!joined) continue;
        // The smaller label replaces the larger throughout, so joined groups merge fully and carry
        // the position of their first member. With pairs 0-2 and 2-3 the labels go from 0,1,2,3 to
        // 0,1,0,3 and then 0,1,0,0.
        const std::int32_t from = std::max(a.labels[p], a.labels[q]);
        const std::int32_t to = std::min(a.labels[p], a.labels[q]);
        for (std::int32_t k = 0; k < n; ++k) {
          if (a.labels[k] == from) a.labels[k] = to;
        }
        found = true;
      }
    }
    if (!found) break;
    for (std::int32_t c = 0; c < n; ++c) {
      m_error = SettleCluster(c, n, first, a);
      if (m_error < 0) return m_error;
    }
    // Removal waits until the clusters are settled, since they are addressed by position. Going
    // from the back, a removal shifts only positions already dealt with.
    for (std::int32_t k = last - first - 1; k >= 0; --k) {
      if (a.flags[k]) RemoveCandidate(first + k, a, first, last);
    }
  }
  a.labels.reset();
  a.flags.reset();
  return m_error = 0;
}

// Decides about the cluster labelled c: it is combined into its first member, or its cheapest
// candidate is flagged. Nothing is deleted here; ClusterCandidates removes the flagged ones.
std::int32_t GridaneAnalysis::SettleCluster(std::int32_t c, std::int32_t n, std::int32_t first,
                                            CandidateArrays& a) {
  std::int32_t lowest = -1, cheapest = -1;
  double best = 0, second = 0, sum = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    if (a.labels[k] != c) continue;
    const double cost = m_full_regions[first + k]->Cost;
    if (lowest < 0) lowest = k;
    if (cheapest < 0 || cost < m_full_regions[first + cheapest]->Cost) cheapest = k;
    sum += cost;
    if (cost > best) {
      second = best;
      best = cost;
    } else if (cost > second) {
      second = cost;
    }
  }
  // No candidate has this label any more, because its group was taken into one with a smaller
  // label.
  if (lowest < 0) return 0;
  std::int32_t xs[5] = {}, ys[5] = {};
  double w = 0, h = 0;
  m_error = GridaneDetermineVerticesAndDimensionsOfRectangularCluster(5, xs, ys, c, a.labels.get(),
                                                                      n, first, w, h);
  if (m_error < 0) return m_error;
  bool match = false;
  m_error = GridaneDetermineIfMatchesStandard(match, w, h);
  if (m_error < 0) return m_error;
  // The two highest costs must be comparable: 8 and 5 give 0.625 and may be combined, 8 and 3 give
  // 0.375 and may not. Testing best first avoids dividing by zero when the costs are all 0.
  if (match && (best < 1e-6 || second / best >= 0.5)) {
    // The combined candidate takes the sum of the costs, 13 for 8 and 5, and so ranks above either
    // of its parts.
    m_error = GridaneRenewRegionBoundaries(first + lowest, 5, xs, ys, sum);
    if (m_error < 0) return m_error;
    for (std::int32_t k = 0; k < n; ++k) {
      if (a.labels[k] == c && k != lowest) a.flags[k] = true;
    }
  } else {
    a.flags[cheapest] = true;
  }
  return m_error = 0;
}

// Finds the rectangle around a cluster, tilted by the skew of its first member, as a closed
// outline of five points, along with its size in inches. The first member is also the one
// SettleCluster renews, so outline and stored skew agree.
std::int32_t GridaneAnalysis::GridaneDetermineVerticesAndDimensionsOfRectangularCluster(
    std::int32_t nvertices, std::int32_t* xv, std::int32_t* yv, std::int32_t c,
    const std::int32_t* labels, std::int32_t n, std::int32_t first, double& width, double& height) {
  width = height = 0;
  if (first < 0 || first + n > m_number_of_full_regions || nvertices != 5) return 0;
  double t = 0, umin = 0, umax = 0, vmin = 0, vmax = 0;
  bool started = false;
  for (std::int32_t k = 0; k < n; ++k) {
    if (labels[k] != c) continue;
    const RegionFull& r = *m_full_regions[first + k];
    if (!started) {
      t = std::tan(r.Skew);
      if (r.Xvertices && r.Nvertices > 0) {
        umin = umax = r.Xvertices[0] + t * r.Yvertices[0];
        vmin = vmax = r.Yvertices[0] - t * r.Xvertices[0];
      }
      started = true;
    }
    for (std::int32_t v = 0; r.Xvertices && v < r.Nvertices; ++v) {
      // Vertices are turned into axes that follow the skew, where the enclosing rectangle is a
      // plain minimum and maximum. With t = 0.1 the point (100, 200) becomes u = 120 and w = 190.
      const double u = r.Xvertices[v] + t * r.Yvertices[v];
      const double w = r.Yvertices[v] - t * r.Xvertices[v];
      umin = std::min(umin, u);
      umax = std::max(umax, u);
      vmin = std::min(vmin, w);
      vmax = std::max(vmax, w);
    }
  }
  if (m_xresolution > 0) width = (umax - umin) / m_xresolution;
  if (m_yresolution > 0) height = (vmax - vmin) / m_yresolution;
  const double d = 1 + t * t;
  const double corners[5][2] = {
      {umin, vmin}, {umin, vmax}, {umax, vmax}, {umax, vmin}, {umin, vmin}};
  std::int32_t xs[5], ys[5];
  for (std::int32_t k = 0; k < 5; ++k) {
    // Reverses that change of axes; dividing by 1 + t * t undoes its stretch. For the same point
    // (120 - 19) / 1.01 = 100 and (12 + 190) / 1.01 = 200.
    xs[k] = GridaneRoundedValue((corners[k][0] - t * corners[k][1]) / d);
    ys[k] = GridaneRoundedValue((t * corners[k][0] + corners[k][1]) / d);
    // A corner off the image voids the rectangle: the size is reported as 0 and the caller's
    // points stay as they were, since they are copied only after all five have passed. A
    // coordinate equal to the width or height is accepted.
    if (xs[k] < 0 || xs[k] > m_width || ys[k] < 0 || ys[k] > m_height) {
      width = height = 0;
      return 0;
    }
  }
  std::copy(xs, xs + 5, xv);
  std::copy(ys, ys + 5, yv);
  return 0;
}

// Replaces the outline and cost of a candidate while keeping its skew. A bad index or fewer than
// five vertices changes nothing and returns 0.
std::int32_t GridaneAnalysis::GridaneRenewRegionBoundaries(std::int32_t index,
                                                           std::int32_t nvertices,
                                                           const std::int32_t* xv,
                                                           const std::int32_t* yv, double cost) {
  if (index < 0 || index >= m_number_of_full_regions || nvertices < 5) return m_error = 0;
  RegionFull& r = *m_full_regions[index];
  ClearOutline(r);
  m_error = GridaneFillRectangularFullRegionFields(r, index, nvertices, xv, yv, cost, r.Skew);
  return m_error < 0 ? (m_error = -1) : 0;
}

// Sorts the full list, highest cost first, by moving the candidates into a new array that then
// replaces the old one. If the allocation fails nothing has been moved yet, and the list is still
// whole.
std::int32_t GridaneAnalysis::GridaneOrderRegionsByCost() {
  const std::int32_t n = m_number_of_full_regions;
  if (n < 2) return m_error = 0;
  // Allocated for the full capacity, not just the n in use, because this array becomes the list
  // and must hold as many regions as the old one could.
  std::unique_ptr<std::unique_ptr<RegionFull>[]> list =
      GridaneAllocate<std::unique_ptr<RegionFull>>(m_full_region_capacity);
  if (!list) return m_error = -1;
  for (std::int32_t i = 0; i < n; ++i) list[i] = std::move(m_full_regions[i]);
  // Stable: equal costs keep their order.
  std::stable_sort(list.get(), list.get() + n,
                   [](const std::unique_ptr<RegionFull>& a, const std::unique_ptr<RegionFull>& b) {
                     return a->Cost > b->Cost;
                   });
  m_full_regions = std::move(list);
  return m_error = 0;
}

}  // namespace orv::zoning::engine
