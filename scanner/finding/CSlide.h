#pragma once
// One slot of a mounted-slide holder: where it lies, which way its slide is
// turned, and how strong and where each of its four edges was found.
#include "scanner/finding/DebugLog.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/cDataCollab.h"

#include <array>
#include <cstdint>

namespace orv::finding {

// One edge of a slide, measured without moving it.
struct SEdgeStatistics {
  std::int32_t strength = 0;     // Laplacian strength, 0 when none found
  std::int32_t offset = 0;       // from the nominal edge, towards larger columns or rows
  std::int32_t replacement = 0;  // the finder's offset where the edge itself is weak
  std::int32_t source = 0;       // 0 unused, 1 own offset, 2-5 the finder's rule
};

class CSlide : public cDataCollab {
 public:
  enum Edge { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

  CSlide();

  // The slot's centre (analysis pixels); orientation 0, not evaluated.
  void SetLoc(std::int32_t x, std::int32_t y);
  // 0: 0.96 in wide and 1.36 in high; 1: turned. The target is centred.
  void SetOrientation(std::int32_t orientation);
  // The target moved by each edge's adjustment once evaluated.
  tagRECT EdgeRect() const;
  void SetEdgeRect(const tagRECT& rect);
  void LogTargetRect();
  void LogRect();
  void LogStatistics();

  // Slide size in pixels at the analysis resolution for an orientation.
  static std::int32_t Width(std::int32_t orientation);
  static std::int32_t Height(std::int32_t orientation);

  bool empty = false;
  std::int32_t row = -1;
  std::int32_t column = -1;
  std::int32_t centreX = 0;
  std::int32_t centreY = 0;
  tagRECT target;
  std::int32_t orientation = 0;
  bool evaluated = false;
  std::array<SEdgeStatistics, 4> edges{};

 private:
  DebugLog m_log;
};

}  // namespace orv::finding
