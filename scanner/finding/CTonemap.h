#pragma once
// The 256-entry gamma curve with a straight toe that the engine puts over
// the analysis image before finding.

#include "scanner/finding/cDataCollab.h"

#include <array>
#include <cstdint>

namespace orv::finding {

class CTonemap : public cDataCollab {
 public:
  // curve[i] = trunc(255 (i / 255)^(1 / gamma) + 0.5), its start replaced
  // by a line of slope at most `slopeLimit`.
  void MakeTonemap(double gamma, double slopeLimit);
  void MakeManualTonemap(double gamma, std::int32_t width);
  // Gamma 1.6 for negatives on the Z908 with the K4, else 2.2; slope 4
  // unless a feeder of type 0 is present (then 1000).
  void MakeCurrentTonemap();
  // Every whole 3-byte group of `rows` rows mapped through the curve.
  void ApplyTonemap(std::uint8_t* image, std::int32_t rows) const;

  const std::array<std::uint8_t, 256>& curve() const { return m_curve; }

 private:
  std::array<std::uint8_t, 256> m_curve{};
  std::int32_t m_rowBytes = 0;
};

}  // namespace orv::finding
