#pragma once
// The image type of a region of the 24-bit analysis image: 3 colour, 2
// grey, 0 text (a light page with at most spot colour), from colour
// classes and lightness, saturation and hue histograms of its pixels. One
// object serves every region of an analysis; the image outlives it.

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/cDataCollab.h"

#include <array>
#include <cstdint>

namespace orv::finding {

class CColorLevel : public cDataCollab {
 public:
  CColorLevel(const std::uint8_t* image, std::int32_t width, std::int32_t height,
              std::int32_t rowBytes);

  // The code of the rectangle (analysis pixels, right and bottom
  // exclusive), clamped to the image; 3 when its buffer cannot be had.
  std::int32_t FindColorLevel(tagRECT rect);

  void Init();
  void HLSMeasurements(const std::uint8_t* pixel);
  void RGBMeasurements(const std::uint8_t* pixel);
  std::int32_t AnalyzeMeasurements();
  std::int32_t findImageTypeColor();
  std::int32_t findImageTypeGray();
  std::int32_t isSpotColorOrText();

  // The class counts, as the tests set them.
  struct Classes {
    std::uint32_t white = 0, black = 0, lightNeutral = 0, darkNeutral = 0, colourful = 0,
                  tinted = 0;
  };
  Classes& classes() { return m_classes; }
  void SetPixels(std::uint32_t pixels) { m_pixels = pixels; }
  const std::array<std::uint32_t, 10>& saturation() const { return m_saturation; }
  const std::array<std::uint32_t, 10>& lightness() const { return m_lightness; }
  const std::array<std::uint32_t, 13>& hue() const { return m_hue; }  // [12]: no hue
  std::uint32_t lightWarm() const { return m_lightWarm; }

 private:
  const std::uint8_t* m_image;
  std::int32_t m_width;
  std::int32_t m_height;
  std::int32_t m_rowBytes;
  std::uint32_t m_pixels = 0;
  DebugLog m_log;
  Classes m_classes;
  std::uint32_t m_lightWarm = 0;
  std::array<std::uint32_t, 10> m_saturation{};
  std::array<std::uint32_t, 10> m_lightness{};
  std::array<std::uint32_t, 13> m_hue{};
};

}  // namespace orv::finding
