#pragma once
// The mounted-slide template's finder: the configuration's layout records
// (template 1: a grid and points) say where the slots are; a slot whose
// centre is flat holds no slide; each slide's orientation is the brighter
// of the two, its edges are measured and weak ones repaired from what the
// other slides show. Rectangles in analysis pixels, in slot order.
#include "scanner/finding/CSlide.h"
#include "scanner/finding/DebugLog.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/cDataCollab.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orv::finding {

class CFindSlidesInTemplate : public cDataCollab {
 public:
  static constexpr std::int32_t kMaxSlots = 25;

  CFindSlidesInTemplate();

  // False when the layout gives no slot; else true with `count`
  // rectangles appended.
  bool FindSlides(const std::uint8_t* image, std::int32_t width, std::int32_t height,
                  std::int32_t& count, std::vector<tagRECT>& rects);
  void NoSlideTest(CSlide& slide) const;
  void OrientationTest(CSlide& slide) const;
  std::int32_t AvgEnergy(tagRECT rect) const;

  // Rules 2-5 over the slots' measured edges (the strong ones marked):
  // weak edges take offsets from their opposite, the slides' mean, the
  // best edge of their row or column, or their own.
  void ApplyEdgeRules();

  // The slots of the last FindSlides (a test may set them and the count).
  std::array<CSlide, kMaxSlots>& slides() { return m_slides; }
  std::int32_t& slotCount() { return m_slots; }

 private:
  std::int64_t Sum(tagRECT rect) const;
  void MarkStrongEdges();
  void WriteResults(std::int32_t deltaMajor, std::int32_t deltaMinor, std::int32_t nominalX,
                    std::int32_t nominalY);

  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::int32_t m_rowBytes = 0;
  const std::uint8_t* m_image = nullptr;
  std::array<CSlide, kMaxSlots> m_slides;
  std::int32_t m_slots = 0;
  struct BestEdge {
    std::int32_t strength = 0;
    std::int32_t offset = 0;
  };
  // By orientation, grid index and edge: the strongest edge seen.
  BestEdge m_best[2][6][4] = {};
  DebugLog m_log;
};

}  // namespace orv::finding
