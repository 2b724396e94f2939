// Table finding: large, nearly rectangular non-solids whose profiles show
// rules in both directions with text bands between them.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"

#include <algorithm>
#include <cmath>

namespace orv::zoning::engine {

namespace {

// A projection line or cell holds 0 (nothing found), text or a rule.
constexpr std::int32_t kText = 1, kRule = 2;

}  // namespace

// Turns runs of marked lines into text bands if they are longer than a twentieth of an inch. At
// 300 dpi a run of 16 lines becomes text and one of 15 is dropped. All marks are cleared either
// way, and a run overwrites whatever labels it covers.
std::int32_t GridaneAnalysis::GridaneLabelTextInProjectionArray(const GRIDANE_PROJ*, bool* marks,
                                                                std::int32_t* lines,
                                                                std::int32_t count) const {
  const std::int32_t longer = std::max(GridaneRoundedValue(m_resolution * 0.05), 1);
  for (std::int32_t i = 0; i < count;) {
    if (!marks[i]) {
      ++i;
      continue;
    }
    std::int32_t end = i;
    while (end < count && marks[end]) ++end;
    for (std::int32_t k = i; k < end; ++k) {
      if (end - i > longer) lines[k] = kText;
      marks[k] = false;
    }
    i = end;
  }
  return 0;
}

// Measures how many text bands there are, how even their lengths are, and what share of the black
// pixels they hold. With no band, shortest stays at count and longest at 0, so a longest /
// shortest ratio comes out as 0.
std::int32_t GridaneAnalysis::GridaneGenerateTextStatisticsForTable(
    const GRIDANE_PROJ* projections, const std::int32_t* lines, std::int32_t count,
    std::int32_t& bands, std::int32_t& shortest, std::int32_t& longest, double& fraction) {
  bands = 0;
  shortest = count;
  longest = 0;
  fraction = 0.0;
  double inside = 0, all = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    all += projections[i].Nblack;
    if (lines[i] == kText) inside += projections[i].Nblack;
  }
  for (std::int32_t i = 0; i < count;) {
    if (lines[i] != kText) {
      ++i;
      continue;
    }
    std::int32_t end = i;
    while (end < count && lines[end] == kText) ++end;
    ++bands;
    shortest = std::min(shortest, end - i);
    longest = std::max(longest, end - i);
    i = end;
  }
  fraction = all > 0 ? inside / all : 0.0;
  return 0;
}

// Compares how much neighbouring lines differ with how much lines sampled across the whole profile
// differ. Smooth profiles come out near 1, and noisy ones are clamped to 0. Mean differences of
// 0.05 near and 0.2 far give 0.75.
std::int32_t GridaneAnalysis::GridaneDetermineProjectionArrayCorrelation(
    const GRIDANE_PROJ* projections, std::int32_t count, double& correlation) {
  const auto f = [&](std::int32_t i) { return projections[i].Blackfraction; };
  const std::int32_t a = count / 10 + 1;
  // The sampling steps a / 3 (0 below 20 lines) and a: at least 1.
  const std::int32_t far_step = std::max(a, 1), near_step = std::max(a / 3, 1);
  double far = 0;
  std::int64_t far_pairs = 0;
  for (std::int32_t index = a / 4; index < count; index += far_step) {
    for (std::int32_t idx = a / 2; idx < count; idx += near_step) {
      far += std::fabs(f(idx) - f(index));
      ++far_pairs;
    }
  }
  double near = 0;
  std::int64_t near_terms = 0;
  for (std::int32_t j = 1; j < count - 1; j += 2) {
    near += std::fabs(f(j) - f(j - 1)) + std::fabs(f(j) - f(j + 1));
    ++near_terms;
  }
  // Fewer than three lines offer no line with two neighbours, and the answer is then 1.
  if (far_pairs == 0 || near_terms == 0) {
    correlation = 1.0;
    return 0;
  }
  const double mean_far = far / double(far_pairs), mean_near = near / double(near_terms);
  correlation = mean_far >= 1e-6 ? std::max(0.0, 1 - mean_near / mean_far) : 0.0;
  return 0;
}

// The profile must have black over at least 80% of its length, no abrupt average change between
// lines, and a moderate correlation. An all-white profile leaves end at 0 and fails the first
// test.
std::int32_t GridaneAnalysis::GridaneDecideIfLegitPerpendicularTableProjection(
    bool& legit, const GRIDANE_PROJ* projections, const std::int32_t*, std::int32_t count) {
  legit = false;
  std::int32_t first = count - 1, end = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (projections[i].Nblack > 0) {
      first = std::min(first, i);
      end = i + 1;
    }
  }
  if (count <= 0 || double(end - first) / count < 0.8) return 0;
  double sum = 0;
  std::int32_t n = 0;
  for (std::int32_t k = 1; k < count; ++k) {
    if (projections[k].Blackfraction < 0.1) continue;
    sum += std::fabs(projections[k].Blackfraction - projections[k - 1].Blackfraction);
    ++n;
  }
  if (n > 0 && sum / n > 0.175) return 0;
  double c = 0;
  GridaneDetermineProjectionArrayCorrelation(projections, count, c);
  // Both ends matter: a flat profile correlates at 0 and one that changes too smoothly exceeds
  // 0.9, and neither looks like rows or columns.
  legit = c >= 0.1 && c <= 0.9;
  return 0;
}

std::int32_t GridaneAnalysis::GridaneFindTable() {
  const std::int32_t res = m_resolution;
  // One square inch of pixels is the least size, 90000 at 300 dpi.
  const std::int32_t large = std::max(GridaneRoundedValue(double(res) * res), 1);
  const std::int32_t longest_rule = std::max(GridaneRoundedValue(res * 0.05), 1);
  for (std::int32_t index = 0; index < m_number_of_polygon_regions; ++index) {
    RegionPolygon& r = *m_polygon_regions[index];
    const std::int32_t w = r.Xmax - r.Xmin, h = r.Ymax - r.Ymin;
    if (r.Solidflag || r.Sizeinpixels < large || w < 1 || h < 1 || !r.Xvertices ||
        double(r.Sizeinpixels) / (double(w) * h) < 0.85) {
      continue;
    }
    RegionPad pad;
    if (MakeRegionPad(r, pad) == -1) return -1;
    if (!pad.pad || pad.portrait_lines <= 0 || pad.landscape_lines <= 0) continue;
    struct Direction {
      std::unique_ptr<GRIDANE_PROJ[]> lines;
      std::unique_ptr<std::int32_t[]> state;
      std::unique_ptr<bool[]> marks;
      std::int32_t n = 0, rules = 0, bands = 0, shortest = 0, longest = 0;
      double fraction = 0;
    } dir[2];
    // Index 0 holds the portrait lines and index 1 the landscape lines. Every later d == 0 relies
    // on this order.
    for (std::int32_t d = 0; d < 2; ++d) {
      dir[d].n = d == 0 ? pad.portrait_lines : pad.landscape_lines;
      dir[d].lines = GridaneAllocate<GRIDANE_PROJ>(dir[d].n);
      dir[d].state = dir[d].lines ? GridaneAllocate<std::int32_t>(dir[d].n) : nullptr;
      dir[d].marks = dir[d].state ? GridaneAllocate<bool>(dir[d].n) : nullptr;
      if (!dir[d].marks) return -1;
      ProjectRegionPad(pad, d == 0, dir[d].lines.get());
    }
    // Rules: runs of dense lines no longer than a twentieth of an inch, and
    // single dense line pairs between light ones.
    for (Direction& g : dir) {
      const auto bf = [&](std::int32_t i) { return g.lines[i].Blackfraction; };
      for (std::int32_t m = 0; m < g.n;) {
        if (bf(m) >= 0.833333) {
          std::int32_t end = m;
          while (end < g.n && bf(end) >= 0.833333) ++end;
          if (end - m <= longest_rule) {
            // The line on each side of the run is labelled too, so it is blanked along with the
            // rule and cannot join a text band.
            for (std::int32_t k = std::max(m - 1, 0); k < std::min(end + 1, g.n); ++k) {
              g.state[k] = kRule;
            }
            ++g.rules;
          }
          m = end;
          continue;
        }
        if (bf(m) >= 0.7) {
          const bool before = m == 0 || bf(m - 1) <= 0.2;
          // The line after m may have any density, but the one before and the one after the pair
          // must be light. Fractions 0.1, 0.75, 0.6, 0.1 make one rule. At the end of the profile
          // only the line before is checked.
          if (m + 2 < g.n ? (bf(m + 2) <= 0.2 && before) : before) {
            g.state[m] = kRule;
            if (m + 1 < g.n) g.state[m + 1] = kRule;
            ++g.rules;
          }
        }
        ++m;
      }
    }
    // Erasing starts only after both directions have been searched, since blanking a row's pixels
    // would thin the column profiles and the reverse.
    for (std::int32_t d = 0; d < 2; ++d) {
      for (std::int32_t k = 0; k < dir[d].n; ++k) {
        if (dir[d].state[k] != kRule) continue;
        pad.ForEachPixel(d == 0, k, [&](std::uint8_t& v) {
          if (v == m_black) v = m_interior;
        });
      }
    }
    for (std::int32_t d = 0; d < 2; ++d) {
      if (dir[d].rules > 0) ProjectRegionPad(pad, d == 0, dir[d].lines.get());
    }
    const std::int32_t rules_r = dir[0].rules, rules_c = dir[1].rules;
    if (rules_r > 0 || rules_c > 0) {
      for (Direction& g : dir) {
        std::int32_t npeaks = 0, maxw = 0, minw = 0;
        double meanw = 0, endw = 0;
        m_error = GridaneGenerateTablePeaksAndPeakStatisticsForProjectionArray(
            g.lines.get(), g.marks.get(), g.n, npeaks, maxw, minw, meanw, endw, true);
        if (m_error == -1) return -1;
        // Rule lines must lose their marks before labelling. Otherwise a run could relabel them as
        // text and merge the bands on either side.
        for (std::int32_t k = 0; k < g.n; ++k) {
          if (g.state[k] == kRule) g.marks[k] = false;
        }
        GridaneLabelTextInProjectionArray(g.lines.get(), g.marks.get(), g.state.get(), g.n);
        GridaneGenerateTextStatisticsForTable(g.lines.get(), g.state.get(), g.n, g.bands,
                                              g.shortest, g.longest, g.fraction);
      }
    }
    const std::int32_t n = rules_r, p = rules_c;
    const std::int32_t tr = dir[0].bands, tc = dir[1].bands;
    const double fr = dir[0].fraction, fc = dir[1].fraction;
    bool table = n >= 1 || p >= 1;
    // A direction with at most one band and one rule is weak evidence, so the region then needs
    // six or more rules in all, with rules and bands both ways. One rule one way and five the
    // other suffice; one and four do not.
    if (table && ((tr <= 1 && n < 2) || (tc <= 1 && p <= 1))) {
      table = p + n > 5 && n > 0 && tr > 0 && p > 0 && tc > 0;
    }
    // When text bands hold less of the black, rules can make up for it, most of all with three or
    // more each way. Fractions of 0.85 each with 3 and 4 rules give 0.885 + 0.07 = 0.955 and pass;
    // with 3 and 1 they give 0.87 and fail.
    if (table && fr + fc < 1.8) {
      const double s = (n + p) * 0.01;
      double v = (fr + fc + s) * 0.5;
      if (n > 2 && p > 2) {
        v += s;
      } else if ((n > 2 && p == 2) || (n == 2 && p > 1)) {
        v += s * 0.5;
      }
      table = v >= 0.9;
    }
    if (table && dir[0].shortest > 0 && dir[1].shortest > 0) {
      // Uneven band lengths count against a table, less so the more rules there are. Bands of 5 to
      // 60 lines give 12, which 3 rules and 4 bands reduce to 8. Only a value above 3 in both
      // directions rejects the region.
      double yr = double(dir[0].longest) / dir[0].shortest;
      double yc = double(dir[1].longest) / dir[1].shortest;
      if (n > 0) yr = yr / std::sqrt(double(n)) * std::sqrt(double(tr) / n);
      if (p > 0) yc = yc / std::sqrt(double(p)) * std::sqrt(double(tc) / p);
      if (yr > 3 && yc > 3) table = false;
    }
    if (table) {
      double sr = n * tr * fr, sc = p * tc * fc;
      if (dir[0].shortest > 0 && dir[0].shortest < dir[0].longest) {
        sr *= double(dir[0].shortest) / dir[0].longest;
      }
      if (dir[1].shortest > 0 && dir[1].shortest < dir[1].longest) {
        sc *= double(dir[1].shortest) / dir[1].longest;
      }
      // The direction with the lower score gets the profile check, as the other already has the
      // better evidence. Its verdict replaces table.
      const Direction& across = sr >= sc ? dir[1] : dir[0];
      m_error = GridaneDecideIfLegitPerpendicularTableProjection(table, across.lines.get(),
                                                                 across.state.get(), across.n);
      if (m_error == -1) return -1;
    }
    if (table) {
      r.Photoprobability = 0.1;
      r.Drawingprobability = 0.2;
      r.Junkprobability = 0.05;
      r.Textprobability = 0.25;
      // With 7 rules and 9 bands this is 0.35 + 0.16 = 0.51. At least one rule is certain here, so
      // it exceeds the other four values. Regions that fail keep the probabilities they had.
      r.Tableprobability = 0.25 + ((tr + tc + n + p) * 0.01 + 0.1);
    }
  }
  return 0;
}

}  // namespace orv::zoning::engine
