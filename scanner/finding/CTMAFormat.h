#pragma once
// Which transparency template the film lies in, told from the 24-bit
// analysis image by the configuration's identification records (holes,
// features, the code box, lid media; inches from the bed's origin). The
// constructor runs the four identifications in order, each free to change
// the type the one before left: 0 none, 1 and 4 mounted slides, 2 and 5
// film strips, 3 large format.
#include "scanner/finding/CConfigFile.h"
#include "scanner/finding/DebugLog.h"
#include "scanner/finding/ImageUtils.h"
#include "scanner/finding/cDataCollab.h"

#include <array>
#include <cstdint>

namespace orv::finding {

// The hole part of an 'H' record.
struct SIDHole {
  std::int32_t group = 0;
  std::int32_t shape = 0;
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;  // inches
};

// One measured square of a hole record (analysis pixels); the peak is
// relative to the square.
struct AreaStruct {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t group = 0;
  std::int32_t score = 0;
  std::int32_t peakX = 0, peakY = 0;
};

struct PeakResult {
  std::int32_t centre = 0;
  std::int32_t strength = 0;
  std::int32_t falls = 0;
};

class CTMAFormat : public cDataCollab {
 public:
  static constexpr std::int32_t kMaxAreas = 10;
  using AreaTable = std::array<AreaStruct, kMaxAreas>;

  CTMAFormat(const std::uint8_t* image, std::int32_t width, std::int32_t height,
             std::int32_t rowBytes);
  ~CTMAFormat();
  CTMAFormat(const CTMAFormat&) = delete;
  CTMAFormat& operator=(const CTMAFormat&) = delete;

  std::int32_t templateType() const { return m_templateType; }

  // Appends the squares of one hole record, none past the table's end and
  // none for a group outside 0-3.
  void LoadArea(AreaTable& areas, std::int32_t& count, const SIDHole& hole) const;
  // Score and peak of one square (clamped to the image first).
  void EvaluateArea(AreaStruct& area) const;
  static PeakResult FindPeak(const std::int32_t* profile, std::int32_t n);
  // The hole groups' decision from their score sums and counts: group 0 a
  // sum over its baseline 10, groups 1-3 averages; ties go to the higher.
  static std::int32_t TypeFromGroups(std::array<std::int64_t, 4> sums,
                                     const std::array<std::int64_t, 4>& counts);

 private:
  void IdentifyTemplateFromHoles();
  void IdentifyTemplateFromFeatures();
  void IdentifyTemplateFromCodeBox();
  void IdentifyLidMedia();
  std::int32_t Pixels(float inches) const;
  // The first record of a kind, or none.
  const STMAIDDescr* First(char kind) const;
  // x, y, width, height (inches) in analysis pixels, clamped to the image.
  tagRECT ImageRect(const DescrValue* values) const;
  std::int32_t Grey(std::int32_t x, std::int32_t y) const;

  const std::uint8_t* m_image;
  std::int32_t m_width;
  std::int32_t m_height;
  std::int32_t m_rowBytes;
  std::int32_t m_resolution;
  std::int32_t m_templateType = 0;
  std::array<std::int32_t, 2> m_reference{};
  const std::vector<STMAIDDescr>* m_records = nullptr;
  DebugLog m_log;
};

}  // namespace orv::finding
