#pragma once
// Moves the sides of a rough rectangle onto the real edges of a photo,
// slide or film frame, from row and column profiles of the 24-bit image and
// of its Laplacian (centre 8, the others -1; its border is zero). The image
// outlives the object. Edge searches never read past a profile's end.

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/cDataCollab.h"

#include <cstdint>
#include <vector>

namespace orv::finding {

class CSlide;
struct SEdgeStatistics;

class CEdgeSnap : public cDataCollab {
 public:
  CEdgeSnap(const std::uint8_t* image, std::int32_t width, std::int32_t height,
            std::int32_t rowBytes, bool brightObjects);

  // Each answers 1; the rectangle's sides move onto the edges found within
  // `margin` inches of them.
  std::int32_t SnapRectFromProfile(tagRECT& rect, float margin);
  std::int32_t SnapRect(tagRECT& rect, float margin);

  // Measures the slide's four edges within 0.14 in of its edge rectangle,
  // moving nothing; marks it evaluated.
  void EvaluateSlideEdges(CSlide* slide);
  const std::vector<std::uint8_t>& laplacian() const { return m_laplacian; }

  // Profiles over a rectangle (right and bottom exclusive).
  void BuildProfileAlongRows(const std::uint8_t* image, const tagRECT& r,
                             std::vector<std::int32_t>& out) const;
  void BuildProfileAlongColumns(const std::uint8_t* image, const tagRECT& r,
                                std::vector<std::int32_t>& out) const;
  void BuildThresholdProfileAlongRows(const tagRECT& r, std::vector<std::int32_t>& out) const;
  void BuildThresholdProfileAlongColumns(const tagRECT& r, std::vector<std::int32_t>& out) const;
  static void ReverseProfile(std::vector<std::int32_t>& p);
  static void InvertProfile(std::vector<std::int32_t>& p);
  // The edge index from the profile's start, 0 when none.
  static std::int32_t FindEdge(const std::vector<std::int32_t>& p);
  static std::int32_t FindLaplaceEdge(const std::vector<std::int32_t>& counts,
                                      const std::vector<std::int32_t>& laplace,
                                      const std::vector<std::int32_t>& p);
  // The strongest Laplacian edge in the first half of the profiles, the
  // far half weighted down; `margin` is the window's widening, signed by
  // the side the profile starts from.
  static void FindLaplaceEdgeStatistics(const std::vector<std::int32_t>& counts,
                                        const std::vector<std::int32_t>& laplace,
                                        const std::vector<std::int32_t>& p, std::int32_t margin,
                                        SEdgeStatistics& result);

 private:
  tagRECT Window(const tagRECT& rect, float margin, std::int32_t& m) const;

  const std::uint8_t* m_image;
  std::vector<std::uint8_t> m_laplacian;
  std::int32_t m_width;
  std::int32_t m_height;
  std::int32_t m_rowBytes;
  bool m_brightObjects;
  DebugLog m_log;
};

}  // namespace orv::finding
