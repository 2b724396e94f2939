#pragma once
// Paints the configured fill areas (parameter 40) of the 24-bit analysis
// image with their grey level, so that parts of the bed or a template known
// to hold no picture cannot be taken for one. The image outlives the object.

#include "scanner/finding/DebugLog.h"
#include "scanner/finding/cDataCollab.h"

#include <cstdint>

namespace orv::finding {

class CFillArea : public cDataCollab {
 public:
  CFillArea(std::uint8_t* image, std::int32_t width, std::int32_t height, std::int32_t rowBytes);

  // Paints every record that applies to this scan; the number of records.
  std::int32_t FromConfig();

 private:
  std::uint8_t* m_image;
  std::int32_t m_width;
  std::int32_t m_height;
  std::int32_t m_rowBytes;
  DebugLog m_log;
};

}  // namespace orv::finding
