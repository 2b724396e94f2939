/*
 * FindStrips reads the strip windows from the configuration, runs the zoning engine on a copy of
 * each window, and hands the frames that pass the content test to SnapEdges, which appends them to
 * the caller's list. The image pointer, its size and the windows are shared state, so SetImage and
 * GetStripLocations must come before any strip is searched. On negatives, SnapEdges surveys 20
 * columns per frame side and takes the median of the rows that SnapEdge reports.
 */
#include "scanner/finding/CFindRectsInStripTemplate.h"

#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/DebugLog.h"
#include "scanner/finding/FindingMemory.h"
#include "scanner/zoning/Gridane.h"

#include <algorithm>
#include <cmath>

namespace orv::finding {

// Rows are taken as packed, width × 3 bytes with no padding. A null image sets both sizes to 0,
// which makes FindStrips skip the search.
void CFindRectsInStripTemplate::SetImage(const std::uint8_t* image, std::int32_t width,
                                         std::int32_t height) {
  m_image = image;
  m_width = image != nullptr ? std::max(width, 0) : 0;
  m_height = image != nullptr ? std::max(height, 0) : 0;
}

// Checks no bounds: callers must keep x and y inside the image.
std::int32_t CFindRectsInStripTemplate::Luminance(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* p = m_image + (std::size_t(y) * std::size_t(m_width) + std::size_t(x)) * 3;
  return static_cast<std::int32_t>(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
}

void CFindRectsInStripTemplate::GetStripLocations() {
  const auto* layouts = CoGetPointer<const std::vector<STMALayoutDescr>>(kConfigTemplateLayouts);
  if (layouts == nullptr) return;
  const float r = float(CoGetValue(kAnalysisResolution));
  for (const STMALayoutDescr& d : *layouts) {
    if (d.kind != 'W' || d.value[0].i != 2) continue;
    const float x = d.value[1].f, y = d.value[2].f, w = d.value[3].f, h = d.value[4].f;
    // The far sides are converted from x + w and y + h as one sum, so the rounding of a position
    // and of a size does not add up.
    m_windows.push_back({TruncPixels(r * x), TruncPixels(r * y), TruncPixels((x + w) * r),
                         TruncPixels((y + h) * r)});
  }
}

bool CFindRectsInStripTemplate::FindStrips(const std::uint8_t* image, std::int32_t width,
                                           std::int32_t height, std::int32_t& count,
                                           std::vector<tagRECT>& rects) {
  SetImage(image, width, height);
  // GetStripLocations appends, so without this a second call would search the former windows
  // again.
  m_windows.clear();
  const std::size_t before = rects.size();
  if (m_image != nullptr && m_width > 0 && m_height > 0) {
    GetStripLocations();
    std::vector<tagRECT> regions;
    for (std::size_t i = 0; i < m_windows.size(); ++i) {
      regions.clear();
      FindRegionsInStrip(std::int32_t(i), regions);
      SnapEdges(regions, rects);
    }
  }
  count = std::int32_t(rects.size() - before);
  return count != 0;
}

void CFindRectsInStripTemplate::FindRegionsInStrip(std::int32_t strip,
                                                   std::vector<tagRECT>& regions) {
  WriteLogInt("Strip", strip);
  const tagRECT& window = m_windows[std::size_t(strip)];
  // Seven pixels on each side let the engine see some surroundings of the strip even when the
  // window is slightly off.
  tagRECT area{window.left - 7, window.top - 7, window.right + 7, window.bottom + 7};
  ValidateBmpRect(area, m_width, m_height);
  const std::int32_t w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint8_t> copy;
  // A failed allocation gives up this strip alone; FindStrips goes on to the next.
  if (!Allocate(copy, std::size_t(w) * std::size_t(h) * 3)) return;
  ExtractImage(copy.data(), m_image, area, m_width * 3);
  std::unique_ptr<orv::zoning::GridaneAnalysis> zoning = orv::zoning::MakeGridane();
  if (zoning == nullptr) return;
  const std::int32_t r = CoGetValue(kAnalysisResolution);
  if (zoning->GridaneInternalizeScannerData(24, w, h, r, r, copy.data()) != 0) return;
  if (CoGetValue(kPhotoNegative) != 0) {
    WriteLog("\tNegative Strips  >>  GridaneFindNegatives");
    zoning->GridaneFindNegatives();
  } else {
    WriteLog("\tPositive Strips  >>  GridaneAnalyzePositiveStrips");
    zoning->GridaneAnalyzePositiveStrips();
  }
  for (std::int32_t i = 0; i < zoning->NumberOfFullRegions(); ++i) {
    const orv::zoning::RegionFull& z = zoning->FullRegion(i);
    if (z.Hiddenflag) continue;
    // The engine saw the copy, whose origin is the corner of `area`, so that corner is added to
    // return to image coordinates. It has to be the corner after ValidateBmpRect, the one the copy
    // was cut from.
    const tagRECT frame{std::int32_t(z.Xmin) + area.left, std::int32_t(z.Ymin) + area.top,
                        std::int32_t(z.Xmax) + area.left, std::int32_t(z.Ymax) + area.top};
    if (CheckRegionForData(frame)) regions.push_back(frame);
  }
}

// Samples 20 columns inside the frame, leaving out an eighth at each side so that borders do not
// pass for content. For width 240, dx is 30 and the step 180 / 20 = 9, giving columns 30 to 201
// from the left. A frame whose brightness hardly varies is rejected.
bool CFindRectsInStripTemplate::CheckRegionForData(const tagRECT& r) const {
  const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  const std::int32_t dx = w / 8, dy = h / 8;
  CStats stats;
  for (std::int32_t k = 0; k < 20; ++k) {
    const std::int32_t x = r.left + dx + k * ((w - 2 * dx) / 20);
    if (x < 0 || x >= m_width) continue;
    for (std::int32_t y = std::max(r.top + dy, 0); y < std::min(r.bottom - dy, m_height); ++y) {
      stats.AddValue(Luminance(x, y), 1);
    }
  }
  return stats.StandardDeviation() > 2.0;
}

CFindRectsInStripTemplate::LevelTable CFindRectsInStripTemplate::FrameEdgeTable() {
  LevelTable t{};
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Maps level 128 to 0 and level 200 to 255, with everything outside held at those ends. Level
    // 164 falls halfway, at 0.5, and the power 4/3 lowers it to 0.397, stored as 101.
    double v = double(i) * 3.5416666666666665 - 453.33333333333326;
    v = v > 255 ? 1.0 : v < 0 ? 0.0 : v / 255;
    t[i] = static_cast<std::uint8_t>(255 * std::pow(v, 1.3333333333333333) + 0.5);
  }
  return t;
}

void CFindRectsInStripTemplate::SnapEdge(const CEdgeSurveyor& s, CStats& stats,
                                         const LevelTable& table) const {
  const std::int32_t c = s.baseColumn + s.offset;
  if (c < 0 || c >= m_width || s.startRow < 0 || s.startRow >= m_height) return;
  const bool top = s.edge == CEdgeSurveyor::kTop;
  auto level = [&](std::int32_t row) {
    return std::int32_t(table[std::size_t(Luminance(c, row))]);
  };
  std::vector<std::int32_t> first;
  std::int32_t previous = level(s.startRow);
  if (top) {
    // The walk starts 20 rows inside the frame and goes outward to 20 rows beyond it, so an edge
    // can move either way.
    for (std::int32_t row = s.startRow - 1; row >= std::max(s.region.top - 20, 0); --row) {
      const std::int32_t l = level(row);
      first.push_back(l - previous > 200 ? l - previous : 0);
      previous = l;
    }
  } else {
    for (std::int32_t row = s.startRow + 1; row <= std::min(s.region.bottom + 20, m_height - 1);
         ++row) {
      const std::int32_t l = level(row);
      first.push_back(l - previous > 200 ? l - previous : 0);
      previous = l;
    }
  }
  // A jump of the first list lies between the bright gap row it reached
  // and the row before, the frame's outermost; one of the second list (a
  // step up after none) is its later entry's: that frame row, its first
  // for the top, its last for the bottom.
  for (std::size_t k = 0; k + 1 < first.size(); ++k) {
    // Entries are 0 or 201 to 255, so a difference above 200 needs a jump that follows a 0. With
    // region.top 100 and the bright gap reached at row 100, the jump is entry 19, k is 18, and the
    // position is 100 + 20 - 18 - 1 = 101.
    const std::int32_t d = first[k + 1] - first[k];
    if (d <= 200) continue;
    const std::int32_t position =
        top ? s.region.top + 20 - std::int32_t(k) - 1 : s.region.bottom - 20 + std::int32_t(k) + 1;
    stats.AddValue(position, 1);
  }
}

void CFindRectsInStripTemplate::SnapEdges(const std::vector<tagRECT>& regions,
                                          std::vector<tagRECT>& result) const {
  // Positive strips keep the engine's rectangles unchanged.
  if (CoGetValue(kPhotoNegative) == 0) {
    result.insert(result.end(), regions.begin(), regions.end());
    return;
  }
  const LevelTable table = FrameEdgeTable();
  for (tagRECT r : regions) {
    const std::int32_t dx = (r.right - r.left) / 8;
    const std::int32_t step = (r.right - r.left - 2 * dx) / 20;
    auto survey = [&](std::int32_t edge, std::int32_t start, CStats& stats) {
      for (std::int32_t k = 0; k < 20; ++k) {
        SnapEdge({r, edge, m_width, m_height, r.left + dx, k * step, start}, stats, table);
      }
    };
    CStats top;
    survey(CEdgeSurveyor::kTop, r.top + 20, top);
    // With no jump in any column the side stays where the engine put it. Otherwise the median
    // keeps a few stray columns from dragging the edge.
    if (top.Count() > 0) {
      const std::int32_t median = top.Median();
      WriteLogFmt("Top Edge: %ld, %3.2f, %ld, %3.2f", long(r.top), top.Mean(), long(median),
                  top.StandardDeviation());
      r.top = median;
    }
    CStats bottom;
    survey(CEdgeSurveyor::kBottom, r.bottom - 20, bottom);
    if (bottom.Count() > 0) {
      // The survey reports the frame's last row, while a rectangle's bottom is exclusive, hence
      // the added 1: last row 299 gives bottom 300.
      const std::int32_t median = bottom.Median() + 1;
      WriteLogFmt("Bottom Edge: %ld, %3.2f, %ld, %3.2f", long(r.bottom), bottom.Mean(),
                  long(median), bottom.StandardDeviation());
      r.bottom = median;
    }
    result.push_back(r);
  }
}

}  // namespace orv::finding
