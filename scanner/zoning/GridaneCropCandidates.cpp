// The cropper's rectangle candidates: the skews of the solids' edges, and
// for each skew the rectangles two strong edges of each profile family
// make, scored by the edge on their sides and their likeness to a
// standard print; for the skew nearest zero also the axis-aligned
// rectangles that take missing sides from the image border.

#include "scanner/zoning/GridaneAlloc.h"
#include "scanner/zoning/GridaneAnalysis.h"
#include "scanner/zoning/GridaneSkewBins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orv::zoning::engine {

namespace {

// Turns a region map and an edge map into scored rectangles held in m_full_regions. The skew
// angles come first, from thinned edges; then for each angle one family of profile lines (p)
// supplies the top and bottom sides and another (l) the left and right ones. MinimumRequiredCost
// derives a bar from both families, and the scoring methods add the rectangles whose cost lies
// above it, so a high cost is a good one here. A negative m_error ends the run at once, and
// regions added before that stay in the list.
constexpr double kMinimumCost = 1.5;
// Ten edges make 45 pairs in a family, so one skew yields at most 45 * 45 = 2025 rectangles.
constexpr std::int32_t kMostStrongEdges = 10;
// Also the bar used when there is nothing to build a histogram from, or once a standard print has
// been seen.
constexpr double kMaximumCost = 1.8;
// The extra candidates' minimum after a standard print was seen.
constexpr double kStandardExtraMargin = 0.15000000000000002;

}  // namespace

// Drops the edges where the region map is white, thins the rest and takes the skews from them,
// then runs the profiles for those skews. The caller's skews and weights are filled on the way and
// need room for n entries. An empty image returns 0 and leaves the outputs untouched; a failed
// allocation returns -1.
std::int32_t GridaneAnalysis::GridaneDetermineSolidSkewCandidatesAndWeighting(
    const std::uint8_t* region_map, const std::uint8_t* edge_map, std::int32_t width,
    std::int32_t height, double* skews, double* weights, std::int32_t n, double& confidence) {
  if (width <= 0 || height <= 0) return m_error = 0;
  const std::int64_t pixels = std::int64_t(width) * height;
  std::unique_ptr<std::uint8_t[]> skew_map = GridaneAllocate<std::uint8_t>(pixels);
  std::unique_ptr<std::uint8_t[]> thinned =
      skew_map ? GridaneAllocate<std::uint8_t>(pixels) : nullptr;
  if (!thinned) return m_error = -1;
  for (std::int64_t k = 0; k < pixels; ++k) {
    skew_map[k] = region_map[k] == m_white ? m_white : edge_map[k];
  }
  // Isolated and interior pixels go; the boundary stays.
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int64_t k = std::int64_t(y) * width + x;
      thinned[k] = skew_map[k];
      if (skew_map[k] != m_black) continue;
      std::int32_t inside = 0, black = 0;
      const std::int32_t dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
      for (std::int32_t d = 0; d < 4; ++d) {
        const std::int32_t nx = x + dx[d], ny = y + dy[d];
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
        ++inside;
        black += skew_map[std::int64_t(ny) * width + nx] == m_black ? 1 : 0;
      }
      // Neighbours outside the image are not counted, so a pixel on the image border goes too when
      // those it has are all black. A 3 by 3 block away from the border loses only its centre (4
      // of 4), while its corners (2 of 4) stay. Reading skew_map and writing thinned keeps one
      // removal from changing the verdict on the next pixel.
      if (black == 0 || black == inside) thinned[k] = m_white;
    }
  }
  m_error = GridaneFindSkewCandidatesFromSkewMap(skews, weights, n, thinned.get(), width, height,
                                                 confidence);
  if (m_error < 0) return m_error;
  std::int32_t used = n;
  // The count goes in as n and comes back as the number to try; the profiles then read that many
  // entries from the front of the arrays.
  m_error = GridaneFindNSkewsUsed(skews, weights, used);
  if (m_error < 0) return m_error;
  m_number_of_skews_used = used;
  // The sides are measured on the whole edge map, since masked and thinned edges would give lower
  // counts of black along a line. The skew search is finished, so its buffer can be overwritten.
  std::memcpy(thinned.get(), edge_map, std::size_t(pixels));
  return GridanePerformIterativeProjectionProfiles(skews, weights, used, thinned.get(), width,
                                                   height);
}

// Works in two passes: the first finds how many edges and profile lines there are, the second
// fills arrays of exactly those sizes. With no lines or no edges it returns 0 with nedges at 0 and
// null arrays, so a caller must check nedges before it reads indices or positions.
std::int32_t GridaneAnalysis::BuildProfileFamily(bool portrait, const std::uint8_t* map,
                                                 std::int32_t width, std::int32_t height, double t,
                                                 std::int32_t candidate, ProfileFamily& f) {
  f = ProfileFamily{};
  m_error = portrait ? GridaneObtainPortraitProjArraySizes(width, height, map, t, f.nedges,
                                                           f.length, candidate)
                     : GridaneObtainLandscapeProjArraySizes(width, height, map, t, f.nedges,
                                                            f.length, candidate);
  if (m_error < 0) return m_error;
  if (f.length <= 0 || f.nedges <= 0) {
    f.nedges = 0;
    return m_error = 0;
  }
  f.profile = GridaneAllocate<GRIDANE_PROJ>(f.length);
  // Each allocation is tried only if the one before it succeeded, so testing the last pointer
  // covers all three.
  f.indices = f.profile ? GridaneAllocate<std::int32_t>(f.nedges) : nullptr;
  f.positions = f.indices ? GridaneAllocate<double>(f.nedges) : nullptr;
  if (!f.positions) return m_error = -1;
  m_error = portrait ? GridaneObtainPortraitProjectionProfileStatistics(
                           width, height, map, t, f.nedges, f.positions.get(), f.indices.get(),
                           f.profile.get(), f.length, candidate)
                     : GridaneObtainLandscapeProjectionProfileStatistics(
                           width, height, map, t, f.nedges, f.positions.get(), f.indices.get(),
                           f.profile.get(), f.length, candidate);
  return m_error < 0 ? m_error : (m_error = 0);
}

// Handles the skews one after another, building both families and scoring their rectangles. The
// flag standard_seen lives across the loop: after one skew has shown a standard print, later skews
// face the highest regular bar without a new histogram.
std::int32_t GridaneAnalysis::GridanePerformIterativeProjectionProfiles(
    const double* skews, const double*, std::int32_t n, const std::uint8_t* edge_map,
    std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1 || n < 1) return m_error = 0;
  std::int32_t z = 0;
  for (std::int32_t i = 1; i < n; ++i) {
    // On a tie the earlier candidate stays, so of -0.01 and 0.01 the first listed is taken.
    if (std::fabs(skews[i]) < std::fabs(skews[z])) z = i;
  }
  // Every candidate's profiles are kept until the call ends.
  std::unique_ptr<ProfileFamily[]> portrait = GridaneAllocate<ProfileFamily>(n);
  std::unique_ptr<ProfileFamily[]> landscape =
      portrait ? GridaneAllocate<ProfileFamily>(n) : nullptr;
  if (!landscape) return m_error = -1;
  bool standard_seen = false, extras_made = false;
  for (std::int32_t i = 0; i < n; ++i) {
    const double t = std::tan(skews[i]);
    ProfileFamily& p = portrait[i];
    ProfileFamily& l = landscape[i];
    m_error = BuildProfileFamily(true, edge_map, width, height, t, i, p);
    if (m_error < 0) return m_error;
    m_error = BuildProfileFamily(false, edge_map, width, height, t, i, l);
    if (m_error < 0) return m_error;
    // The paring keeps at most 10 strong edges unless every line is as
    // strong as the strongest: then no line stands out as a side (and the
    // candidates would grow with the square of the image's size).
    if (p.nedges <= 1 || l.nedges <= 1 || p.nedges > kMostStrongEdges ||
        l.nedges > kMostStrongEdges) {
      continue;
    }
    double minimum = 0.0;
    m_error = MinimumRequiredCost(p, l, minimum, standard_seen, false);
    if (m_error < 0) return m_error;
    m_error = ScoreRectangularCandidates(p, l, skews[i], minimum);
    if (m_error < 0) return m_error;
    if (std::fabs(skews[i]) <= kSixTenthsDegree && i == z && !extras_made) {
      // A separate flag, because standard_seen may already be true and would make the call return
      // early with 1.8; the border rectangles need a bar computed from the histogram.
      bool fresh = false;
      m_error = MinimumRequiredCost(p, l, minimum, fresh, true);
      if (m_error < 0) return m_error;
      m_error = ScoreExtraRectangularCandidates(p, l, minimum);
      if (m_error < 0) return m_error;
      extras_made = true;
    }
  }
  return m_error = 0;
}

// Gives the scale for the edge sums: it divides them in the bar and sizes the histogram. Edges
// whose index lies outside the profile are passed over, and the result is 0 when neither family
// has black on a usable edge, so callers test for 0 before dividing.
std::int32_t GridaneAnalysis::MaxEdgePixelsForARectangle(const ProfileFamily& p,
                                                         const ProfileFamily& l) {
  auto two_largest = [](const ProfileFamily& f) {
    std::int32_t a = 0, b = 0, seen = 0;
    for (std::int32_t k = 0; k < f.nedges; ++k) {
      const std::int32_t index = f.indices[k];
      if (index < 0 || index >= f.length) continue;
      const std::int32_t v = f.profile[index].Nblack;
      if (seen == 0) {
        a = v;
      } else if (seen == 1) {
        b = v;
      } else if (v > a) {
        a = v;
      } else if (v > b) {
        b = v;
      }
      ++seen;
    }
    return a + b;
  };
  return two_largest(l) + two_largest(p);
}

// Sets the bar one standard deviation below the mean edge sum of all possible rectangles, as a
// share of m plus 0.9. With m = 1000, mean 800 and sigma 100 it is 700 / 1000 + 0.9 = 1.6. In the
// regular case the result stays between 1.5 and 1.8, which shares of 0.6 and 0.9 reach.
std::int32_t GridaneAnalysis::MinimumRequiredCost(const ProfileFamily& p, const ProfileFamily& l,
                                                  double& cost, bool& standard_seen, bool extra) {
  cost = kMaximumCost;
  if (standard_seen) return m_error = 0;
  const std::int32_t m = MaxEdgePixelsForARectangle(p, l);
  if (m <= 0) return m_error = 0;
  // The counts are incremented without being set first, so this relies on the allocator returning
  // zeroed memory. The extra entry makes m itself a valid index.
  std::unique_ptr<std::int64_t[]> histogram = GridaneAllocate<std::int64_t>(std::int64_t(m) + 1);
  if (!histogram) return m_error = -1;
  bool matched = false;
  for (std::int32_t l1 = 0; l1 < l.nedges; ++l1) {
    for (std::int32_t l2 = l1 + 1; l2 < l.nedges; ++l2) {
      for (std::int32_t p1 = 0; p1 < p.nedges; ++p1) {
        for (std::int32_t p2 = p1 + 1; p2 < p.nedges; ++p2) {
          const std::int32_t e = l.Black(l1) + l.Black(l2) + p.Black(p1) + p.Black(p2);
          // Sums outside 0 to m are left out, which also keeps the index inside the array.
          if (e >= 0 && e <= m) ++histogram[e];
          // One match settles the question, so the test is not repeated for the remaining
          // rectangles.
          if (!matched) {
            matched = GridaneIsHighQuality(l.indices[l1], l.indices[l2], p.indices[p1],
                                           p.indices[p2]) == 1;
          }
        }
      }
    }
  }
  double count = 0, sum = 0, squares = 0;
  for (std::int32_t e = 0; e <= m; ++e) {
    count += double(histogram[e]);
    sum += double(histogram[e]) * e;
  }
  const double mean = count > 0 ? sum / count : 0.0;
  for (std::int32_t e = 0; e <= m; ++e) squares += double(histogram[e]) * (e - mean) * (e - mean);
  const double sigma = count > 0 ? std::sqrt(squares / count) : 0.0;
  const double d = std::max(GridaneRoundedValue(mean - sigma), 0) / double(m) + 0.9;
  cost = std::clamp(d, kMinimumCost, kMaximumCost);
  if (matched) {
    if (!extra) {
      cost = kMaximumCost;
      standard_seen = true;
    } else {
      // Builds on the unclamped d and has no upper limit: d = 1.75 gives 1.9, above the regular
      // maximum, while d = 1.2 still gives 1.5.
      cost = std::max(d + kStandardExtraMargin, kMinimumCost);
    }
  }
  return m_error = 0;
}

// Turns a rectangle in the skewed frame into image corners. A line of one family has a constant u
// = x + y * t, one of the other a constant v = y - x * t, and the corners solve both for x and y.
// Sides must come in ascending order; equal ones are refused. On false, xs and ys may be partly
// written.
bool GridaneAnalysis::RectangleCandidateCorners(std::int32_t x1, std::int32_t x2, std::int32_t y1,
                                                std::int32_t y2, double skew, double va, double ua,
                                                std::int32_t* xs, std::int32_t* ys) const {
  if (x1 >= x2 || y1 >= y2) return false;
  const double t = std::tan(skew), s = 1 + t * t;
  // Only the first line of each family needs its exact position; the opposite side follows from
  // the index difference, with one profile line per unit of u or v.
  const double ub = ua + (x2 - x1), vb = va + (y2 - y1);
  // The fifth point repeats the first and closes the outline.
  const double corners[5][2] = {{ua, va}, {ua, vb}, {ub, vb}, {ub, va}, {ua, va}};
  for (std::int32_t k = 0; k < 5; ++k) {
    const double u = corners[k][0], v = corners[k][1];
    // With t = 0.1, u = 101 and v = 0, s is 1.01 and the corner is x = 100, y = 10.
    xs[k] = GridaneRoundedValue((u - v * t) / s);
    ys[k] = GridaneRoundedValue((v + u * t) / s);
    // The limits are inclusive, as a right or bottom side may lie just past the last pixel. A
    // rectangle with one corner outside is dropped, not clipped.
    if (xs[k] < 0 || xs[k] > m_width || ys[k] < 0 || ys[k] > m_height) return false;
  }
  return true;
}

// Tries each pair of p lines with each pair of l lines. Without a positive resolution no physical
// size can be computed, so nothing is added and the result is 0.
std::int32_t GridaneAnalysis::ScoreRectangularCandidates(const ProfileFamily& p,
                                                         const ProfileFamily& l, double skew,
                                                         double minimum) {
  if (m_xresolution <= 0 || m_yresolution <= 0) return m_error = 0;
  const std::int32_t m = MaxEdgePixelsForARectangle(p, l);
  // If no edge pixels set the scale, the perimeter of the whole image stands in and the division
  // stays defined.
  const double e = m > 0 ? 1.0 / m : 1.0 / (2.0 * m_width + 2.0 * m_height);
  for (std::int32_t p1 = 0; p1 < p.nedges; ++p1) {
    for (std::int32_t p2 = p1 + 1; p2 < p.nedges; ++p2) {
      for (std::int32_t l1 = 0; l1 < l.nedges; ++l1) {
        for (std::int32_t l2 = l1 + 1; l2 < l.nedges; ++l2) {
          const std::int32_t x1 = l.indices[l1], x2 = l.indices[l2];
          const std::int32_t y1 = p.indices[p1], y2 = p.indices[p2];
          if (x1 < 0 || x2 >= l.length || y1 < 0 || y2 >= p.length || x2 < 0 || y2 < 0) continue;
          std::int32_t xs[5], ys[5];
          if (!RectangleCandidateCorners(x1, x2, y1, y2, skew, p.positions[p1], l.positions[l1], xs,
                                         ys)) {
            continue;
          }
          const std::int32_t w = std::abs(x2 - x1), hgt = std::abs(y2 - y1);
          // A profile line runs across the whole image and may hold black beyond the rectangle, so
          // each side counts for no more than its own length. For w = 400 and hgt = 300, counts of
          // 500, 380, 300 and 200 give 400 + 380 + 300 + 200 = 1280 of 1400, a density of 0.91.
          const std::int32_t n = std::min(w, p.Black(p1)) + std::min(w, p.Black(p2)) +
                                 std::min(hgt, l.Black(l1)) + std::min(hgt, l.Black(l2));
          const double density = 2 * w + 2 * hgt > 0 ? double(n) / (2 * w + 2 * hgt) : 0.0;
          double cost = 0.0;
          bool standard = false;
          m_error = GridaneComputeCostForCroppedRectangularCandidate(double(w) / m_xresolution,
                                                                     double(hgt) / m_yresolution,
                                                                     density, e, n, cost, standard);
          if (m_error < 0) return m_error;
          if (cost <= minimum) continue;
          const std::int32_t before = m_number_of_full_regions;
          m_error = GridaneAddRectangularFullRegionToList(5, xs, ys, cost, skew);
          if (m_error < 0) return m_error;
          // If the call added nothing, the count is unchanged and there is no entry at index
          // before to tag.
          if (standard && m_number_of_full_regions > before) {
            m_full_regions[before]->SetStandardSizeTag(true);
          }
        }
      }
    }
  }
  return m_error = 0;
}

// Scores one axis-aligned rectangle and adds it if it beats the bar. perimeter holds the length of
// the found sides only, so the density is not lowered by sides lying on the image border; sides
// says how many of those there are.
std::int32_t GridaneAnalysis::AddExtraCandidate(std::int32_t x1, std::int32_t x2, std::int32_t y1,
                                                std::int32_t y2, std::int32_t n,
                                                std::int32_t perimeter, std::int32_t sides,
                                                double e, double minimum) {
  const double density = perimeter >= 1 ? double(n) / perimeter : 0.0;
  double cost = 0.0;
  bool standard = false;
  m_error = GridaneComputeCostForCroppedRectangularCandidate(
      double(std::abs(x2 - x1)) / m_xresolution, double(std::abs(y2 - y1)) / m_yresolution, density,
      e, n, cost, standard);
  if (m_error < 0 || cost <= minimum) return m_error;
  const std::int32_t before = m_number_of_full_regions;
  m_error = GridaneAddNonskewedRectangularFullRegionToList(x1, x2, y1, y2, cost);
  if (m_error < 0) return m_error;
  if (m_number_of_full_regions > before) {
    m_full_regions[before]->SetBorderSides(sides);
    m_full_regions[before]->SetStandardSizeTag(standard);
  }
  return m_error = 0;
}

// Uses profile indices directly as pixel columns and rows, which fits only a skew close to zero;
// the caller makes sure of that. With ten edges in each family it tries 900 + 900 + 400 + 40 + 1 =
// 2241 rectangles.
std::int32_t GridaneAnalysis::ScoreExtraRectangularCandidates(const ProfileFamily& p,
                                                              const ProfileFamily& l,
                                                              double minimum) {
  if (m_xresolution <= 0 || m_yresolution <= 0 || m_width <= 0 || m_height <= 0) {
    return m_error = 0;
  }
  const std::int32_t W = m_width, H = m_height;
  const std::int32_t m = MaxEdgePixelsForARectangle(p, l);
  const double e = m >= 1 ? 1.0 / m : 1.0 / (2.0 * W + 2.0 * H);
  auto add = [&](std::int32_t x1, std::int32_t x2, std::int32_t y1, std::int32_t y2, std::int32_t n,
                 std::int32_t perimeter, std::int32_t sides) {
    return AddExtraCandidate(x1, x2, y1, y2, n, perimeter, sides, e, minimum);
  };
  auto nb = [](const ProfileFamily& f, std::int32_t k) { return f.Black(k); };
  // Two landscape sides with one portrait side, the fourth on the border.
  for (std::int32_t i = 0; i < l.nedges; ++i) {
    for (std::int32_t j = i + 1; j < l.nedges; ++j) {
      const std::int32_t X1 = l.indices[i], X2 = l.indices[j];
      for (std::int32_t k = 0; k < p.nedges; ++k) {
        const std::int32_t Y = p.indices[k];
        // One p line splits the strip between the two l lines into a part below and a part above.
        // With H = 1000, Y = 200 and sides at 100 and 700, the found sides measure 600 + 2 * 800 =
        // 2200 below and 600 + 2 * 200 = 1000 above.
        const std::int32_t below = std::abs(H - Y);
        if (add(X1, X2, Y, H,
                std::min(below, nb(l, i)) + std::min(below, nb(l, j)) + std::min(X2 - X1, nb(p, k)),
                (X2 - X1) + 2 * below, 1) < 0 ||
            add(X1, X2, 0, Y,
                std::min(Y, nb(l, i)) + std::min(Y, nb(l, j)) + std::min(X2 - X1, nb(p, k)),
                (X2 - X1) + 2 * Y, 1) < 0) {
          return m_error;
        }
      }
    }
  }
  // Two portrait sides with one landscape side.
  for (std::int32_t i = 0; i < p.nedges; ++i) {
    for (std::int32_t j = i + 1; j < p.nedges; ++j) {
      const std::int32_t Y1 = p.indices[i], Y2 = p.indices[j];
      for (std::int32_t k = 0; k < l.nedges; ++k) {
        const std::int32_t X = l.indices[k];
        const std::int32_t right = std::abs(W - X);
        if (add(X, W, Y1, Y2,
                std::min(Y2 - Y1, nb(l, k)) + std::min(right, nb(p, i)) + std::min(right, nb(p, j)),
                (Y2 - Y1) + 2 * right, 1) < 0 ||
            add(0, X, Y1, Y2,
                std::min(Y2 - Y1, nb(l, k)) + std::min(X, nb(p, i)) + std::min(X, nb(p, j)),
                (Y2 - Y1) + 2 * X, 1) < 0) {
          return m_error;
        }
      }
    }
  }
  // One side of each family, a corner on the border.
  for (std::int32_t k = 0; k < p.nedges; ++k) {
    const std::int32_t Y = p.indices[k];
    const std::int32_t below = std::abs(H - Y);
    for (std::int32_t q = 0; q < l.nedges; ++q) {
      const std::int32_t X = l.indices[q];
      const std::int32_t right = std::abs(W - X);
      // The two lines cross and cut the image into four quarters, each tried as a rectangle with
      // two found sides. The chain stops at the first failure, so m_error still holds that code
      // when it is returned.
      if (add(0, X, Y, H, std::min(X, nb(p, k)) + std::min(below, nb(l, q)), X + below, 2) < 0 ||
          add(0, X, 0, Y, std::min(X, nb(p, k)) + std::min(Y, nb(l, q)), X + Y, 2) < 0 ||
          add(X, W, Y, H, std::min(right, nb(p, k)) + std::min(below, nb(l, q)), right + below, 2) <
              0 ||
          add(X, W, 0, Y, std::min(right, nb(p, k)) + std::min(Y, nb(l, q)), right + Y, 2) < 0) {
        return m_error;
      }
    }
  }
  // One side, three on the border.
  for (std::int32_t k = 0; k < p.nedges; ++k) {
    const std::int32_t Y = p.indices[k];
    // The line cuts the image in two, and both parts are tried with the same edge count, as they
    // share their one found side.
    if (add(0, W, Y, H, std::min(W, nb(p, k)), W, 3) < 0 ||
        add(0, W, 0, Y, std::min(W, nb(p, k)), W, 3) < 0) {
      return m_error;
    }
  }
  for (std::int32_t q = 0; q < l.nedges; ++q) {
    const std::int32_t X = l.indices[q];
    if (add(X, W, 0, H, std::min(H, nb(l, q)), H, 3) < 0 ||
        add(0, X, 0, H, std::min(H, nb(l, q)), H, 3) < 0) {
      return m_error;
    }
  }
  // The whole image.
  if (add(0, W, 0, H, 0, 0, 4) < 0) return m_error;
  return m_error = 0;
}

}  // namespace orv::zoning::engine
