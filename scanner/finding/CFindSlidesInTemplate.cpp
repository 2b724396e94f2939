/*
 * FindSlides lays out slots from the configuration's grid and point records, marks the empty ones,
 * picks an orientation for the others and has CEdgeSnap measure their four edges. ApplyEdgeRules
 * then compares all slides with each other to replace edges that were measured poorly, and the
 * resulting targets are appended to the caller's list. The order matters: orientation comes before
 * measuring, and every slide must be measured before the rules run, since they use averages and
 * best edges over the whole template. Slots, image geometry and the best-edge table are members
 * shared by these steps.
 */
#include "scanner/finding/CFindSlidesInTemplate.h"

#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/CEdgeSnap.h"
#include "scanner/finding/CStats.h"

#include <algorithm>

namespace orv::finding {
namespace {

constexpr std::int32_t kStrong = 60;  // an edge above it is trusted
constexpr std::int32_t kWeak = 30;    // at most it, an edge is repaired
// Bounds the row and column index into m_best; TableIndex turns anything outside 0 to 5 into -1.
constexpr std::int32_t kGridIndices = 6;

// Edge 1 gives 3, and 3 gives 5 % 4 = 1, so opposite sides must be numbered two apart.
std::int32_t Opposite(std::int32_t edge) { return (edge + 2) % 4; }

// The grid index an edge is compared by: the row for top and bottom, the
// column for left and right; -1 when the slot has none the table holds.
std::int32_t TableIndex(const CSlide& s, std::int32_t edge) {
  const std::int32_t i = edge == CSlide::kTop || edge == CSlide::kBottom ? s.row : s.column;
  return i >= 0 && i < kGridIndices ? i : -1;
}

}  // namespace

CFindSlidesInTemplate::CFindSlidesInTemplate() : m_log("VardeenResults", "_VardeenResults.txt") {}

// The total is kept in 64 bits because three bytes per pixel over a large rectangle can exceed 32.
std::int64_t CFindSlidesInTemplate::Sum(tagRECT r) const {
  ValidateBmpRect(r, m_width, m_height);
  std::int64_t sum = 0;
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    const std::uint8_t* p = m_image + std::size_t(y) * std::size_t(m_rowBytes);
    for (std::int32_t x = r.left; x < r.right; ++x) sum += p[x * 3] + p[x * 3 + 1] + p[x * 3 + 2];
  }
  return sum;
}

std::int32_t CFindSlidesInTemplate::AvgEnergy(tagRECT r) const {
  ValidateBmpRect(r, m_width, m_height);
  const std::int64_t n = std::int64_t(r.right - r.left) * std::int64_t(r.bottom - r.top);
  // Dividing by 3 and then by the pixel count gives the mean channel value; a rectangle with no
  // pixels left gives 0 instead of a division by zero.
  return n > 0 ? static_cast<std::int32_t>(Sum(r) / 3 / n) : 0;
}

void CFindSlidesInTemplate::NoSlideTest(CSlide& s) const {
  tagRECT box{s.centreX - 10, s.centreY - 10, s.centreX + 10, s.centreY + 10};
  // The column step is computed from the box as it is meant: (right - 2 -
  // start) / 20 is 0 for a 20-pixel box, so every pass samples one column.
  std::int32_t column = s.centreX - 8;
  const std::int32_t step = (box.right - 2 - column) / 20;
  ValidateBmpRect(box, m_width, m_height);
  CStats stats;
  for (std::int32_t pass = 0; pass < 20; ++pass, column += step) {
    if (column < box.left || column >= box.right) continue;
    for (std::int32_t y = std::max(s.centreY - 8, box.top); y <= s.centreY + 7 && y < box.bottom;
         ++y) {
      const std::uint8_t* p =
          m_image + std::size_t(y) * std::size_t(m_rowBytes) + std::size_t(column) * 3;
      stats.AddValue(static_cast<std::int32_t>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]), 1);
    }
  }
  // A nearly flat centre means no picture. Every later pass skips slots with this flag, so it must
  // be set before orientation and edges are looked at.
  s.empty = stats.StandardDeviation() <= 2.0;
}

// Compares the brightness under the target in both orientations, taking the brighter one as the
// better fit on the slide. A tie goes back to orientation 0.
void CFindSlidesInTemplate::OrientationTest(CSlide& s) const {
  s.SetOrientation(0);
  const std::int64_t upright = Sum(s.target);
  s.SetOrientation(1);
  if (Sum(s.target) <= upright) s.SetOrientation(0);
}

bool CFindSlidesInTemplate::FindSlides(const std::uint8_t* image, std::int32_t width,
                                       std::int32_t height, std::int32_t& count,
                                       std::vector<tagRECT>& rects) {
  count = 0;
  m_image = image;
  m_width = std::max(width, 0);
  m_height = std::max(height, 0);
  m_rowBytes = m_width * 3;
  m_slots = 0;
  // The object can be used again, so slides of a former run, with their edge sources and offsets,
  // are cleared first.
  for (CSlide& s : m_slides) {
    s = CSlide();
  }
  const float r = float(CoGetValue(kAnalysisResolution));
  const auto* layouts = CoGetPointer<const std::vector<STMALayoutDescr>>(kConfigTemplateLayouts);
  const auto* reference = CoGetPointer<const std::int32_t>(kTemplateFeatures);
  const std::int32_t refX = reference != nullptr ? reference[0] : 0;
  const std::int32_t refY = reference != nullptr ? reference[1] : 0;
  auto place = [&](std::int32_t x, std::int32_t y, std::int32_t row, std::int32_t column) {
    // Slots beyond the fixed array are dropped, which also covers point records following a full
    // grid.
    if (m_slots >= kMaxSlots) return;
    CSlide& s = m_slides[std::size_t(m_slots++)];
    s.SetLoc(x, y);
    s.row = row;
    s.column = column;
  };
  if (layouts != nullptr) {
    // The first matching grid record is used and later ones are ignored, unlike the point records
    // below, which are all placed.
    const auto g = std::find_if(layouts->begin(), layouts->end(), [](const STMALayoutDescr& d) {
      return d.kind == 'G' && d.value[0].i == 1;
    });
    if (g != layouts->end()) {
      const auto X0 = TruncPixels(r * g->value[1].f);
      const auto Y0 = TruncPixels(r * g->value[2].f);
      const auto DX = TruncPixels(r * g->value[3].f);
      const auto DY = TruncPixels(r * g->value[4].f);
      for (std::int32_t row = 0; row < g->value[6].i && m_slots < kMaxSlots; ++row) {
        for (std::int32_t c = 0; c < g->value[5].i && m_slots < kMaxSlots; ++c) {
          // The pitch is converted to pixels once and then multiplied, so slots are evenly spaced;
          // the template's reference offset shifts the whole grid.
          place(X0 + c * DX + refX, Y0 + row * DY + refY, row, c);
        }
      }
    }
    for (const STMALayoutDescr& d : *layouts) {
      if (d.kind != 'P' || d.value[0].i != 1) continue;
      // A point belongs to no row or column. With -1 for both it adds nothing to the best-edge
      // table and takes nothing from it in rule 4.
      place(TruncPixels(r * d.value[1].f), TruncPixels(r * d.value[2].f), -1, -1);
    }
  }
  if (m_slots == 0 || image == nullptr || m_width == 0 || m_height == 0) return false;
  for (std::int32_t i = 0; i < m_slots; ++i) NoSlideTest(m_slides[std::size_t(i)]);

  CEdgeSnap snapper(image, m_width, m_height, m_rowBytes, true);
  for (std::int32_t i = 0; i < m_slots; ++i) {
    CSlide& s = m_slides[std::size_t(i)];
    if (s.empty) continue;
    OrientationTest(s);
    snapper.EvaluateSlideEdges(&s);
  }
  ApplyEdgeRules();
  for (std::int32_t i = 0; i < m_slots; ++i) {
    CSlide& s = m_slides[std::size_t(i)];
    if (s.empty) continue;
    s.SetEdgeRect(s.EdgeRect());
    // Empty slots add nothing, so the method can answer true with a count of 0.
    rects.push_back(s.target);
    ++count;
  }
  return true;
}

void CFindSlidesInTemplate::ApplyEdgeRules() {
  const float r = float(CoGetValue(kAnalysisResolution));
  for (auto& byOrientation : m_best) {
    for (auto& byIndex : byOrientation) {
      for (BestEdge& b : byIndex) b = BestEdge{};
    }
  }
  for (std::int32_t i = 0; i < m_slots; ++i) {
    CSlide& s = m_slides[std::size_t(i)];
    if (s.empty) continue;
    for (std::int32_t e = 0; e < 4; ++e) {
      SEdgeStatistics& edge = s.edges[std::size_t(e)];
      // A strong edge is settled here with source 1. The later rules act on source 0 alone, so
      // their order is their priority.
      if (edge.strength <= kStrong) continue;
      edge.source = 1;
      const std::int32_t index = TableIndex(s, e);
      if (index < 0) continue;
      // Kept apart by orientation, since an upright and a turned slide in the same row have
      // different nominal edges. On equal strength the earlier slot stays.
      BestEdge& b = m_best[s.orientation != 0 ? 1 : 0][index][e];
      if (edge.strength > b.strength) b = {edge.strength, edge.offset};
    }
  }
  // The nominal long and short sides of the opening in pixels; at resolution 75 the long side is
  // 102.
  const auto major = static_cast<std::int32_t>(r * 1.36f);
  const auto minor = static_cast<std::int32_t>(r * 0.96f);
  std::int64_t sumX = 0, countX = 0, sumY = 0, countY = 0;
  std::int64_t majorSum = 0, majorCount = 0, minorSum = 0, minorCount = 0;
  auto strong = [](const SEdgeStatistics& e) { return e.strength > kStrong; };
  for (std::int32_t i = 0; i < m_slots; ++i) {
    const CSlide& s = m_slides[std::size_t(i)];
    if (s.empty) continue;
    const auto& e = s.edges;
    std::int32_t spanX = 0, spanY = 0;
    if (strong(e[CSlide::kLeft]) && strong(e[CSlide::kRight])) {
      // Offsets are relative to the nominal sides: with nominal 102, left +2 and right -2, the
      // measured span is 98.
      spanX =
          (s.orientation == 0 ? minor : major) + e[CSlide::kRight].offset - e[CSlide::kLeft].offset;
      // Both offsets are added, so dividing by twice the count later gives the slide's mean shift:
      // offsets 2 and 6 mean a shift of 4.
      sumX += e[CSlide::kLeft].offset + e[CSlide::kRight].offset;
      ++countX;
    }
    if (strong(e[CSlide::kTop]) && strong(e[CSlide::kBottom])) {
      spanY =
          (s.orientation == 0 ? major : minor) + e[CSlide::kBottom].offset - e[CSlide::kTop].offset;
      sumY += e[CSlide::kTop].offset + e[CSlide::kBottom].offset;
      ++countY;
    }
    const std::int32_t majorMeasure = s.orientation == 0 ? spanY : spanX;
    const std::int32_t minorMeasure = s.orientation == 0 ? spanX : spanY;
    // Spans of four fifths of nominal or less are left out as false edges; for 102 the limit is
    // 408 / 5 = 81. This also drops the 0 of a side that was not measured.
    if (majorMeasure > 4 * major / 5) {
      majorSum += majorMeasure;
      ++majorCount;
    }
    if (minorMeasure > 4 * minor / 5) {
      minorSum += minorMeasure;
      ++minorCount;
    }
  }
  // Positive when the openings measure smaller than nominal: spans 98 and 99 average to 98, and
  // 102 - 98 = 4. With no usable span it is 0, so the nominal size stands.
  const auto deltaMajor =
      static_cast<std::int32_t>(majorCount > 0 ? major - majorSum / majorCount : 0);
  const auto deltaMinor =
      static_cast<std::int32_t>(minorCount > 0 ? minor - minorSum / minorCount : 0);
  const auto nominalX = static_cast<std::int32_t>(countX > 0 ? sumX / (2 * countX) : 0);
  const auto nominalY = static_cast<std::int32_t>(countY > 0 ? sumY / (2 * countY) : 0);

  for (std::int32_t i = 0; i < m_slots; ++i) {
    CSlide& s = m_slides[std::size_t(i)];
    if (s.empty) continue;
    auto& e = s.edges;
    const bool upright = s.orientation == 0;
    // Rule 2: a weak edge from its strong opposite and the measured size.
    for (std::int32_t k = 0; k < 4; ++k) {
      SEdgeStatistics& edge = e[std::size_t(k)];
      const SEdgeStatistics& other = e[std::size_t(Opposite(k))];
      if (edge.strength > kWeak || edge.source != 0 || !strong(other)) continue;
      const bool sides = k == CSlide::kLeft || k == CSlide::kRight;
      const std::int32_t t = sides == upright ? deltaMajor : deltaMinor;
      // The sign follows the side so that a positive t moves the weak edge inward: with right at
      // -1 and t = 4, left becomes 3, a span 4 below nominal.
      edge.replacement =
          k == CSlide::kLeft || k == CSlide::kTop ? other.offset + t : other.offset - t;
      edge.source = 2;
    }
    // Rule 3: both sides weak: centred on the nominal offset.
    auto centre = [](SEdgeStatistics& first, SEdgeStatistics& last, std::int32_t nominal,
                     std::int32_t t) {
      if (first.strength > kWeak || first.source != 0 || last.strength > kWeak ||
          last.source != 0) {
        return;
      }
      // Moves both sides inward by the same amount around the common shift: nominal 1 and t = 2
      // give 3 and -1.
      first.replacement = nominal + t;
      last.replacement = nominal - t;
      first.source = last.source = 3;
    };
    centre(e[CSlide::kLeft], e[CSlide::kRight], nominalX,
           upright ? deltaMajor / 2 : deltaMinor / 2);
    centre(e[CSlide::kTop], e[CSlide::kBottom], nominalY,
           upright ? deltaMinor / 2 : deltaMajor / 2);
    // Rule 4: the best edge of the same row or column.
    for (std::int32_t k = 0; k < 4; ++k) {
      SEdgeStatistics& edge = e[std::size_t(k)];
      const std::int32_t index = TableIndex(s, k);
      // An edge still open here has an opposite of middling strength, 31 to 60: a strong one would
      // have led to rule 2 and a weak one to rule 3.
      if (edge.strength > 29 || edge.source != 0 || index < 0) continue;
      const BestEdge& b = m_best[s.orientation != 0 ? 1 : 0][index][k];
      if (b.strength <= kStrong) continue;
      edge.replacement = b.offset;
      edge.source = 4;
    }
    // Rule 5: a middling edge keeps its own offset.
    for (SEdgeStatistics& edge : e) {
      // Takes strengths 15 to 60 that no earlier rule settled. An edge of 14 or less without a
      // repair keeps source 0.
      if (edge.strength > 14 && edge.source == 0) {
        edge.replacement = edge.offset;
        edge.source = 5;
      }
    }
  }
  if (CoGetValue(kLogMode) == 2) WriteResults(deltaMajor, deltaMinor, nominalX, nominalY);
}

void CFindSlidesInTemplate::WriteResults(std::int32_t deltaMajor, std::int32_t deltaMinor,
                                         std::int32_t nominalX, std::int32_t nominalY) {
  m_log.WriteLogFmt("DeltaMajor %d   DeltaMinor %d", deltaMajor, deltaMinor);
  m_log.WriteLogFmt("Nominal X  %d   Nominal Y  %d", nominalX, nominalY);
  std::int32_t number = 0;
  for (std::int32_t i = 0; i < m_slots; ++i) {
    CSlide& s = m_slides[std::size_t(i)];
    if (s.empty) continue;
    // Numbers run over the slides that are not empty, so they match the order in which FindSlides
    // appends the rectangles.
    m_log.WriteLogFmt("># %d", ++number);
    s.LogTargetRect();
    s.LogRect();
    s.LogStatistics();
  }
  m_log.WriteLog("># 0");
}

}  // namespace orv::finding
