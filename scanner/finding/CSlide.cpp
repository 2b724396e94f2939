/*
 * Keeps the nominal rectangle of one slide around its slot's centre and derives the measured one
 * from it. SetLoc() must come first, since SetOrientation() centres the target on the stored
 * point; the edge statistics count only while evaluated is set.
 */
#include "scanner/finding/CSlide.h"

namespace orv::finding {
namespace {

std::int32_t Side(double inches) {
  return static_cast<std::int32_t>(double(CoGetValue(kAnalysisResolution)) * inches);
}

// An edge with source 0, or one outside 1 to 5, stays at its nominal place.
std::int32_t Adjustment(const SEdgeStatistics& e) {
  if (e.source == 1) return e.offset;
  if (e.source >= 2 && e.source <= 5) return e.replacement;
  return 0;
}

}  // namespace

CSlide::CSlide() : m_log("VardeenResults", "_VardeenResults.txt") {}

std::int32_t CSlide::Width(std::int32_t o) { return o == 0 ? Side(0.96) : Side(1.36); }
std::int32_t CSlide::Height(std::int32_t o) { return o == 0 ? Side(1.36) : Side(0.96); }

void CSlide::SetLoc(std::int32_t x, std::int32_t y) {
  centreX = x;
  centreY = y;
  evaluated = false;
  SetOrientation(0);
}

void CSlide::SetOrientation(std::int32_t o) {
  orientation = o;
  const std::int32_t w = Width(o), h = Height(o);
  // At 75 pixels per inch orientation 0 is 72 by 102, so a centre column of 100 gives left 64 and
  // right 136.
  target.left = centreX - w / 2;
  target.top = centreY - h / 2;
  target.right = target.left + w;
  target.bottom = target.top + h;
}

tagRECT CSlide::EdgeRect() const {
  if (!evaluated) return target;
  return {target.left + Adjustment(edges[kLeft]), target.top + Adjustment(edges[kTop]),
          target.right + Adjustment(edges[kRight]), target.bottom + Adjustment(edges[kBottom])};
}

void CSlide::SetEdgeRect(const tagRECT& rect) {
  target = rect;
  // Without this, EdgeRect() would add the old edge offsets to the new rectangle.
  evaluated = false;
}

void CSlide::LogTargetRect() {
  m_log.WriteLogFmt(">T %d %d %d %d", target.left, target.top, target.right, target.bottom);
}

void CSlide::LogRect() {
  const tagRECT r = EdgeRect();
  m_log.WriteLogFmt(">I %d %d %d %d", r.left, r.top, r.right, r.bottom);
}

void CSlide::LogStatistics() {
  m_log.WriteLog(">M");
  static constexpr const char* kNames[4] = {"Lft", "Top", "Rgt", "Btm"};
  for (int i = 0; i < 4; ++i) {
    const SEdgeStatistics& e = edges[std::size_t(i)];
    m_log.WriteLogFmt("%s  %d  %d  %d  %d", kNames[i], e.source, e.strength, e.offset,
                      e.replacement);
  }
  m_log.WriteLog(">>");
}

}  // namespace orv::finding
