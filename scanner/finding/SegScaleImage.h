#pragma once
// Reduction of the prescan to the analysis image: 16-bit samples to their
// high byte, grey widened to three channels, and nearest-pixel decimation
// to the analysis resolution (parameter 30) with accumulators that carry
// over from band to band, so the result does not depend on how the input
// was split. Every output line holds exactly analysisWidth pixels.

#include "scanner/finding/cDataCollab.h"

#include <cstdint>
#include <vector>

namespace orv::finding {

// The high byte of each of width × lines pixels of three 16-bit samples
// (native order), 3 bytes a pixel; `destination` may be `source`.
// Returns the pixel count.
std::int32_t Convert16To8(std::uint8_t* destination, const std::uint16_t* source,
                          std::int32_t width, std::int32_t lines);
// Each 16-bit grey sample written three times (a 48-bit pixel).
void ConvertGray16ToColor48(std::uint16_t* destination, const std::uint16_t* source,
                            std::int32_t width, std::int32_t lines);

class SegScaleImage : public cDataCollab {
 public:
  // Derives the geometry and publishes parameters 30 (lowered to the input
  // resolution), 31, 32 and 33; resets the accumulators. Returns 0.
  std::int32_t Init();
  // Decimates `lines` lines of 24-bit pixels; `destination` may be
  // `source`. `outLines` is the number of analysis lines made.
  void ScaleBuffer(std::uint8_t* destination, const std::uint8_t* source, std::int32_t& outLines,
                   std::int32_t lines);
  // The same decimation straight from 16-bit samples (`channels` 3, or 1
  // for grey, widened), keeping the high byte of the pixels it keeps: the
  // result of Convert16To8 (after ConvertGray16ToColor48 for grey) and then
  // ScaleBuffer, without converting the pixels it drops.
  void ScaleBuffer16(std::uint8_t* destination, const std::uint16_t* source, std::int32_t channels,
                     std::int32_t& outLines, std::int32_t lines);

  std::int32_t outWidth() const { return m_outWidth; }

 private:
  // The decimation, `copy(out, line, k)` writing input pixel k of input
  // line `line` as 3 bytes at `out`; in place when the output never
  // overtakes the input.
  template <class Copy>
  void Decimate(std::uint8_t* destination, std::int32_t& outLines, std::int32_t lines, Copy copy);
  // The input pixels a kept line keeps, in order (at most m_outWidth).
  void BuildColumns();

  float m_scale = 1.0f;
  std::int32_t m_lineBytes = 3;
  std::int32_t m_inWidth = 1;
  std::int32_t m_outWidth = 1;
  float m_step = 1.0f;
  float m_lineAcc = 0.0f;
  // Made at the first kept line after Init, when the geometry is that of
  // a real intake.
  std::vector<std::int32_t> m_columns;
  bool m_columnsReady = false;
};

}  // namespace orv::finding
