#pragma once
// The film-strip template's finder: the configuration's layout records
// (template 2, 'W') give each strip's window; a fresh zoning engine finds
// the frames in each window (negatives or positive strips), the frames
// holding picture content are kept, and on negatives each frame's top and
// bottom move onto the film's frame edges. Analysis pixels, strip order.
#include "scanner/finding/CStats.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/cDataCollab.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orv::finding {

// One edge search of a frame.
struct CEdgeSurveyor {
  enum Edge : std::int32_t { kTop = 1, kBottom = 3 };
  tagRECT region;
  std::int32_t edge = kTop;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t baseColumn = 0;  // the column searched is baseColumn + offset
  std::int32_t offset = 0;
  std::int32_t startRow = 0;
};

class CFindRectsInStripTemplate : public cDataCollab {
 public:
  using LevelTable = std::array<std::uint8_t, 256>;

  // Appends the frames of all strips; true when there is one.
  bool FindStrips(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                  std::int32_t& count, std::vector<tagRECT>& rects);
  void GetStripLocations();
  void FindRegionsInStrip(std::int32_t strip, std::vector<tagRECT>& regions);
  bool CheckRegionForData(const tagRECT& rect) const;
  void SnapEdges(const std::vector<tagRECT>& regions, std::vector<tagRECT>& result) const;
  void SnapEdge(const CEdgeSurveyor& survey, CStats& stats, const LevelTable& table) const;
  // Levels 128 to 200 spread over the whole range.
  static LevelTable FrameEdgeTable();

  const std::vector<tagRECT>& windows() const { return m_windows; }
  void SetImage(const std::uint8_t* image, std::int32_t width, std::int32_t height);

 private:
  std::int32_t Luminance(std::int32_t x, std::int32_t y) const;

  const std::uint8_t* m_image = nullptr;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::vector<tagRECT> m_windows;
};

}  // namespace orv::finding
