/*
 * FromConfig walks the configured records, drops those whose media code does not match the scan's
 * XPA setting or template type, and paints the others straight into the caller's pixels. Records
 * are painted in list order, so where two overlap the later one's level stays.
 */
#include "scanner/finding/CFillArea.h"

#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/ImageUtils.h"

#include <algorithm>
#include <vector>

namespace orv::finding {
namespace {

bool Applies(std::int32_t media, std::int32_t xpa, std::int32_t templateType) {
  switch (media) {
    case 0:
      return xpa != 1;
    case 1:
      return xpa == 1;
    case 2:
      return templateType == 1 || templateType == 4;
    case 3:
      return templateType == 2 || templateType == 5;
    case 4:
      return templateType == 3;
    default:
      return false;
  }
}

// Inches × resolution in pixels, kept within what a rectangle can hold.
std::int32_t Pixels(float inches, float resolution) {
  // With each value held to ±1.0e9, the sum of a left and a width stays within ±2.0e9 and fits 32
  // bits.
  return static_cast<std::int32_t>(std::clamp(inches * resolution, -1.0e9f, 1.0e9f));
}

}  // namespace

CFillArea::CFillArea(std::uint8_t* image, std::int32_t width, std::int32_t height,
                     std::int32_t rowBytes)
    : m_image(image),
      m_width(width),
      m_height(height),
      m_rowBytes(rowBytes),
      m_log("FillLog", "_LogFill.txt") {
  m_log.ClearLog();
}

std::int32_t CFillArea::FromConfig() {
  const auto* areas = CoGetPointer<const std::vector<sFillAreaDescr>>(kConfigFillAreas);
  if (areas == nullptr) return 0;
  const float resolution = float(CoGetValue(kAnalysisResolution));
  const std::int32_t xpa = CoGetValue(kScannerUseXPA);
  const std::int32_t templateType = CoGetValue(kTemplateType);
  for (const sFillAreaDescr& a : *areas) {
    if (!Applies(a.media, xpa, templateType) || m_image == nullptr) continue;
    tagRECT r;
    r.left = Pixels(a.left, resolution);
    r.top = Pixels(a.top, resolution);
    // Position and size are cut to whole pixels separately: at resolution 75, left 0.5 and width
    // 0.5 give 37 + 37 = 74, not 75.
    r.right = r.left + Pixels(a.width, resolution);
    r.bottom = r.top + Pixels(a.height, resolution);
    ValidateBmpRect(r, m_width, m_height);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
      std::uint8_t* row = m_image + std::size_t(y) * std::size_t(m_rowBytes);
      // Taking the larger of right and left makes an inverted span fill nothing instead of running
      // backwards.
      std::fill(row + std::size_t(r.left) * 3, row + std::size_t(std::max(r.right, r.left)) * 3,
                a.fillLevel);
    }
  }
  // Counts skipped records too, so a positive result does not mean that something was painted.
  return static_cast<std::int32_t>(areas->size());
}

}  // namespace orv::finding
