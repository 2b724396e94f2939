/*
 * Moves the sides of a rough rectangle onto nearby brightness edges and rates the edges around a
 * slide. A window slightly larger than the rectangle is reduced to one value per row and per
 * column, and each profile is searched from its outer end inward, then reversed so that the same
 * search serves the opposite side. SnapRectFromProfile works on brightness alone; SnapRect and
 * EvaluateSlideEdges also need the Laplacian image that the constructor builds once. The edge
 * finders return a count of lines from the window border, with 0 meaning no edge.
 */
#include "scanner/finding/CEdgeSnap.h"

#include "scanner/finding/CSlide.h"
#include "scanner/finding/FindingMemory.h"
#include "scanner/finding/WriteDebugBmp.h"

#include <algorithm>
#include <cmath>

namespace orv::finding {
namespace {

// The weights add up to zero, so an evenly lit area gives no response and changes of brightness
// do.
constexpr double kLaplace[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};

// p[i], or 0 past either end.
std::int32_t At(const std::vector<std::int32_t>& p, std::int64_t i) {
  return i >= 0 && std::size_t(i) < p.size() ? p[std::size_t(i)] : 0;
}

// d[i] is the step from line i to line i + 1. The last entry repeats the one before it, which
// keeps both vectors the same length.
std::vector<std::int32_t> Differences(const std::vector<std::int32_t>& p) {
  std::vector<std::int32_t> d(p.size(), 0);
  for (std::size_t i = 0; i + 1 < p.size(); ++i) d[i] = p[i + 1] - p[i];
  if (d.size() >= 2) d.back() = d[d.size() - 2];
  return d;
}

}  // namespace

CEdgeSnap::CEdgeSnap(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                     std::int32_t rowBytes, bool brightObjects)
    : m_image(image),
      m_width(width),
      m_height(height),
      m_rowBytes(rowBytes),
      m_brightObjects(brightObjects),
      m_log("SnapLog", "_LogSnap.txt") {
  m_log.ClearLog();
  // If the memory cannot be had, m_laplacian stays empty; the methods that need it test for that
  // and leave their input rectangle or edges as they are.
  if (Allocate(m_laplacian,
               std::size_t(std::max(height, 0)) * std::size_t(std::max(rowBytes, 0)))) {
    Apply3x3Kernel(m_laplacian.data(), image, width, height, rowBytes, kLaplace);
    WriteDebugImage("_Laplace.bmp", m_laplacian.data(), width, height, 75, 24);
  }
}

tagRECT CEdgeSnap::Window(const tagRECT& rect, float margin, std::int32_t& m) const {
  // The margin is in inches and the product is cut to whole pixels: 0.14 at 75 dpi gives 10. `m`
  // reports this full margin even where the image border makes the window narrower.
  m = static_cast<std::int32_t>(float(CoGetValue(kAnalysisResolution)) * margin);
  tagRECT w = rect;
  if (m > 0) {
    w.left = std::max(rect.left - m, 0);
    w.top = std::max(rect.top - m, 0);
    w.right = std::min(rect.right + m, m_width);
    w.bottom = std::min(rect.bottom + m, m_height);
  }
  w.right = std::min(w.right, m_width);
  w.bottom = std::min(w.bottom, m_height);
  return w;
}

namespace {

// One value per row (alongRows) or per column of the rectangle: the mean
// grey of its pixels, or (`threshold`) the count of pixels whose R + G + B
// exceeds 452.
void Profile(const std::uint8_t* image, std::int32_t rowBytes, const tagRECT& r, bool alongRows,
             bool threshold, std::vector<std::int32_t>& out) {
  const std::int32_t outer = alongRows ? r.bottom - r.top : r.right - r.left;
  const std::int32_t inner = alongRows ? r.right - r.left : r.bottom - r.top;
  out.assign(std::size_t(std::max(outer, 0)), 0);
  // A rectangle without inner extent keeps the zeros, which also avoids dividing by zero below.
  for (std::int32_t i = 0; i < outer && inner > 0; ++i) {
    std::int64_t sum = 0;
    for (std::int32_t j = 0; j < inner; ++j) {
      const std::int32_t x = alongRows ? r.left + j : r.left + i;
      const std::int32_t y = alongRows ? r.top + i : r.top + j;
      const std::uint8_t* p = image + std::size_t(y) * std::size_t(rowBytes) + std::size_t(x) * 3;
      // A sum of 453, a mean of 151, is the lowest that counts. The pixel offset assumes three
      // bytes per pixel.
      sum += threshold ? (p[0] + p[1] + p[2] > 452 ? 1 : 0) : (p[0] + p[1] + p[2]) / 3;
    }
    out[std::size_t(i)] = static_cast<std::int32_t>(threshold ? sum : sum / inner);
  }
}

}  // namespace

void CEdgeSnap::BuildProfileAlongRows(const std::uint8_t* image, const tagRECT& r,
                                      std::vector<std::int32_t>& out) const {
  Profile(image, m_rowBytes, r, true, false, out);
}

void CEdgeSnap::BuildProfileAlongColumns(const std::uint8_t* image, const tagRECT& r,
                                         std::vector<std::int32_t>& out) const {
  Profile(image, m_rowBytes, r, false, false, out);
}

void CEdgeSnap::BuildThresholdProfileAlongRows(const tagRECT& r,
                                               std::vector<std::int32_t>& out) const {
  Profile(m_laplacian.data(), m_rowBytes, r, true, true, out);
}

void CEdgeSnap::BuildThresholdProfileAlongColumns(const tagRECT& r,
                                                  std::vector<std::int32_t>& out) const {
  Profile(m_laplacian.data(), m_rowBytes, r, false, true, out);
}

void CEdgeSnap::ReverseProfile(std::vector<std::int32_t>& p) { std::reverse(p.begin(), p.end()); }

// Makes a dark object on a light lid look like a bright one on black, the form the searches
// expect. Lid 240 and photo 100 become 15 and 155; with a threshold of 16 they end at -1 and 139.
// Values may therefore be negative.
void CEdgeSnap::InvertProfile(std::vector<std::int32_t>& p) {
  for (std::int32_t& v : p) v = 255 - v;
  std::int32_t threshold = 0;  // the first level past 5 %, plus one
  orv::finding::FindLowerThreshold(p.data(), std::int32_t(p.size()), threshold);
  for (std::int32_t& v : p) v -= threshold;
}

std::int32_t CEdgeSnap::FindEdge(const std::vector<std::int32_t>& p) {
  const std::vector<std::int32_t> d = Differences(p);
  const auto n = std::int64_t(p.size());
  double total = 0.0;
  // Starting at 1 keeps the division valid when no line reaches 11. Otherwise the mean roughly
  // describes the lines that hold the object, not the dark border.
  std::int64_t count = 1;
  for (std::int32_t v : p) {
    total += v;
    if (v >= 11) ++count;
  }
  const double mean = total / double(count);
  double l1 = 35, l2 = 30, l3 = 25, l4 = 50;
  // Faint objects get proportionally lower limits: a mean of 60 gives 21, 18, 15 and 30.
  if (mean <= 100) {
    l1 = 35 * mean / 100;
    l2 = 30 * mean / 100;
    l3 = mean / 4;
    l4 = mean / 2;
  }
  double before = 0.0;
  // The search covers the outer quarter and gives up once the lines passed hold 3 % of the total,
  // since the object has then begun without a clear edge. A total of zero or less skips the loop.
  for (std::int64_t j = 0; j < n / 4 && before < 3 * total / 100; ++j) {
    // The edge is put behind the whole ramp. Among 40 lines reading 0, 0, 0, 60 and then 120, the
    // step at j = 2 is 60 and the next is 60 too, so the result is 4, the first line at full
    // brightness.
    if (At(d, j) > l1) {
      std::int32_t edge = std::int32_t(j + 1);
      if (At(d, j + 1) > l2) edge = std::int32_t(j + 2);
      if (At(d, j + 2) > l3) edge = std::int32_t(j + 3);
      return edge;
    }
    // Catches a softer edge spread over two steps, such as 27 and 27 against the limit of 50.
    if (At(d, j) + At(d, j + 1) > l4) {
      return At(d, j + 2) > l2 ? std::int32_t(j + 3) : std::int32_t(j + 2);
    }
    before += At(p, j);
  }
  return 0;
}

std::int32_t CEdgeSnap::FindLaplaceEdge(const std::vector<std::int32_t>& c,
                                        const std::vector<std::int32_t>& laplace,
                                        const std::vector<std::int32_t>& p) {
  const auto n = std::int64_t(p.size());
  std::int64_t counted = 0;  // c[1] + … + c[i - 2]
  for (std::int64_t i = 1; i < n / 4; ++i) {
    if (i >= 3) counted += At(c, i - 2);
    if (counted > 4) break;
    // Both signs are needed: a strong response and a rise of brightness inward. With laplace[6] =
    // 45, p[5] = 20 and p[7] = 60 the result is 7.
    if (At(laplace, i) > 30 && At(p, i + 1) - At(p, i - 1) > 15) return std::int32_t(i + 1);
  }
  return 0;
}

std::int32_t CEdgeSnap::SnapRectFromProfile(tagRECT& rect, float margin) {
  std::int32_t m = 0;
  const tagRECT w = Window(rect, margin, m);
  std::vector<std::int32_t> p;
  BuildProfileAlongRows(m_image, w, p);
  if (!m_brightObjects) InvertProfile(p);
  const std::int32_t top = FindEdge(p);
  ReverseProfile(p);
  const std::int32_t bottom = FindEdge(p);
  BuildProfileAlongColumns(m_image, w, p);
  if (!m_brightObjects) InvertProfile(p);
  const std::int32_t left = FindEdge(p);
  ReverseProfile(p);
  const std::int32_t right = FindEdge(p);
  // Offsets count from the window, not from the rectangle, so a side can move outward as well as
  // inward. With w.top = 90 a result of 12 puts the top at 102; a side without an edge keeps its
  // place.
  if (top != 0) rect.top = w.top + top;
  if (bottom != 0) rect.bottom = w.bottom - bottom;
  if (left != 0) rect.left = w.left + left;
  if (right != 0) rect.right = w.right - right;
  return 1;
}

std::int32_t CEdgeSnap::SnapRect(tagRECT& rect, float margin) {
  if (m_laplacian.empty()) return 1;
  std::int32_t m = 0;
  const tagRECT w = Window(rect, margin, m);
  std::vector<std::int32_t> p, lp, c;
  BuildProfileAlongRows(m_image, w, p);
  if (!m_brightObjects) InvertProfile(p);
  BuildProfileAlongRows(m_laplacian.data(), w, lp);
  BuildThresholdProfileAlongRows(w, c);
  const std::int32_t top = FindLaplaceEdge(c, lp, p);
  // All three profiles must be reversed together, because the search compares them line by line.
  ReverseProfile(p);
  ReverseProfile(lp);
  ReverseProfile(c);
  const std::int32_t bottom = FindLaplaceEdge(c, lp, p);
  BuildProfileAlongColumns(m_image, w, p);
  if (!m_brightObjects) InvertProfile(p);
  BuildProfileAlongColumns(m_laplacian.data(), w, lp);
  BuildThresholdProfileAlongColumns(w, c);
  const std::int32_t left = FindLaplaceEdge(c, lp, p);
  ReverseProfile(p);
  ReverseProfile(lp);
  ReverseProfile(c);
  const std::int32_t right = FindLaplaceEdge(c, lp, p);
  m_log.WriteLogFmt("L %d    T %d    R %d    B %d", left, top - m, right, bottom);
  if (top != 0) rect.top = w.top + top;
  if (bottom != 0) rect.bottom = w.bottom - bottom;
  if (left != 0) rect.left = w.left + left;
  if (right != 0) rect.right = w.right - right;
  return 1;
}

// Finds the strongest edge in the outer half rather than the first one. The size of `s` is the
// line where the edge is expected, and its sign tells the side: negative for a reversed profile.
void CEdgeSnap::FindLaplaceEdgeStatistics(const std::vector<std::int32_t>& c,
                                          const std::vector<std::int32_t>& laplace,
                                          const std::vector<std::int32_t>& p, std::int32_t s,
                                          SEdgeStatistics& result) {
  const auto n = std::int64_t(p.size());
  const float half = float(n) * 0.5f;
  const std::int32_t a = s < 0 ? -s : s;
  std::int32_t best = 0, bestIndex = 0, level = 0;
  std::int64_t counted = 0;  // c[0] + … + c[i - 2]
  for (std::int64_t i = 1; i < n / 2; ++i) {
    if (i >= 2) counted += At(c, i - 2);
    if (counted > 4) break;
    const std::int32_t slope = i == 1 ? At(p, 3) - At(p, 0) : At(p, i + 2) - At(p, i - 2);
    std::int32_t v = slope < 0 ? 0 : At(laplace, i);
    if (v <= level) continue;
    if (i > a) {
      v = static_cast<std::int32_t>(float(v) * (half - float(i)) / (half - float(a)));
      if (v <= level) continue;
    }
    // A later line must beat the best by more than a quarter: after 40 the level is 50. This
    // favours the outer of two similar edges.
    level = 5 * v / 4;
    best = v;
    bestIndex = std::int32_t(i + 1);
  }
  result.strength = best;
  // Positive means down or right for either side. With an expected line of 10, an edge at 13 gives
  // 3 at the top and -3 at the bottom. Without an edge the strength is 0 and the offset carries no
  // position.
  result.offset = s >= 0 ? bestIndex - s : -s - bestIndex;
  result.source = 0;
}

void CEdgeSnap::EvaluateSlideEdges(CSlide* slide) {
  if (slide == nullptr) return;
  const tagRECT r = slide->EdgeRect();
  // Set before the early returns, so it tells that the slide was handled, not that its edges were
  // measured.
  slide->evaluated = true;
  if (m_laplacian.empty()) return;
  std::int32_t m = 0;
  const tagRECT w = Window(r, 0.14f, m);
  if (w.right <= w.left || w.bottom <= w.top) return;
  std::vector<std::int32_t> p, lp, c;
  // Leaves the three profiles reversed, so they have to be built anew before the next call. They
  // are not inverted here: the slide is taken as brighter than its surroundings whatever
  // m_brightObjects says.
  auto measure = [&](SEdgeStatistics& first, SEdgeStatistics& last) {
    FindLaplaceEdgeStatistics(c, lp, p, m, first);
    ReverseProfile(p);
    ReverseProfile(lp);
    ReverseProfile(c);
    FindLaplaceEdgeStatistics(c, lp, p, -m, last);
  };
  BuildProfileAlongRows(m_image, w, p);
  BuildProfileAlongRows(m_laplacian.data(), w, lp);
  BuildThresholdProfileAlongRows(w, c);
  measure(slide->edges[CSlide::kTop], slide->edges[CSlide::kBottom]);
  BuildProfileAlongColumns(m_image, w, p);
  BuildProfileAlongColumns(m_laplacian.data(), w, lp);
  BuildThresholdProfileAlongColumns(w, c);
  measure(slide->edges[CSlide::kLeft], slide->edges[CSlide::kRight]);
}

}  // namespace orv::finding
