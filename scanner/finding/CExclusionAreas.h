#pragma once
// Paints the scanner's exclusion areas (parameters 73 and 74) with the lid
// level in every band of the analysis image, so the finders take them for
// background: margin areas blank whole lines or the ends of lines, colour
// areas blank a rectangle, all of it or only its near-neutral pixels of
// chosen brightness ranges. Lines are numbered from 1 across the run.

#include "scanner/finding/cDataCollab.h"

#include <cstdint>
#include <string>

namespace orv::finding {

// An area as the client hands it in (lengths in 1/300 inch).
struct ExclusionArea {
  std::int32_t usage = 0;  // 1 margin, 8 colour with the neutral test, 16 colour
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

class CExclusionAreas : public cDataCollab {
 public:
  static constexpr std::int32_t kMaxColourAreas = 8;

  // Once per run, after the analysis geometry is set.
  void Init();
  // Blanks the areas in `lines` lines of 3-byte pixels in place; returns 1.
  std::int32_t ApplyExclusionAreas(std::uint8_t* band, std::int32_t lines);

  // The fill value of lid level `lid`: 255 × (lid / 255)^2.2, rounded.
  static std::uint8_t FillValue(std::int32_t lid);

 private:
  struct ColourArea {
    std::int32_t left, top, right, bottom;
    std::int32_t low1, high1, low2, high2;
  };
  std::int32_t ToPixels(std::int32_t length) const;

  std::int32_t m_count = 0;
  const ExclusionArea* m_areas = nullptr;
  std::int32_t m_width = 0;
  std::int32_t m_blankTop = 0;
  std::int32_t m_blankLeft = 0;
  std::int32_t m_blankRight = 0;
  std::int32_t m_blankBottomFrom = 1;
  std::int32_t m_lineCounter = 0;
  std::string m_model;
  std::int32_t m_xResolution = 75;
};

}  // namespace orv::finding
