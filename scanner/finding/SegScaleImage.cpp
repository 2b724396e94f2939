/*
 * Shrinks 16-bit prescan lines to the 8-bit, three-channel analysis image by keeping some lines
 * and pixels and dropping the rest. Init works out the step between kept pixels from the two
 * resolutions and must run before either scaling method. Both of those go through Decimate and
 * differ in how they fetch a pixel. The line accumulator lives across calls, so the bands of one
 * image must come in order with no Init between them.
 */
#include "scanner/finding/SegScaleImage.h"

#include <cstring>

namespace orv::finding {

std::int32_t Convert16To8(std::uint8_t* destination, const std::uint16_t* source,
                          std::int32_t width, std::int32_t lines) {
  const std::int64_t pixels = std::int64_t(width) * lines;
  // Sample i is read from bytes 2i and 2i + 1 before byte i is written, so a forward walk works in
  // place.
  for (std::int64_t i = 0; i < pixels * 3; ++i) {
    destination[i] = static_cast<std::uint8_t>(source[i] >> 8);
  }
  return static_cast<std::int32_t>(pixels);
}

void ConvertGray16ToColor48(std::uint16_t* destination, const std::uint16_t* source,
                            std::int32_t width, std::int32_t lines) {
  const std::int64_t pixels = std::int64_t(width) * lines;
  // Each sample grows from two bytes to six, so a destination over the source would overwrite
  // samples not yet read.
  for (std::int64_t i = 0; i < pixels; ++i) {
    destination[i * 3] = destination[i * 3 + 1] = destination[i * 3 + 2] = source[i];
  }
}

std::int32_t SegScaleImage::Init() {
  const std::int32_t resolution = CoGetValue(kResolution);
  // The image is never enlarged: 50 dpi input lowers a 75 dpi target to 50, and the scale becomes
  // 1.
  if (resolution < CoGetValue(kAnalysisResolution)) CoPutValue(kAnalysisResolution, resolution);
  const std::int32_t width = CoGetValue(kWidth);
  // At 300 dpi with a target of 75 the scale is 0.25 and the step 4, so a 2550-pixel line yields
  // 637 pixels.
  m_scale = resolution != 0 ? float(CoGetValue(kAnalysisResolution)) / float(resolution) : 1.0f;
  m_lineBytes = width * 3;
  m_inWidth = width;
  m_outWidth = static_cast<std::int32_t>(float(width) * m_scale);
  CoPutValue(kAnalysisWidth, m_outWidth);
  CoPutValue(kAnalysisHeight, static_cast<std::int32_t>(float(CoGetValue(kHeight)) * m_scale));
  CoPutValue(kAnalysisScale1000, static_cast<std::int32_t>(1000.0f * m_scale));
  m_step = m_scale != 0.0f ? 1.0f / m_scale : 1.0f;
  m_lineAcc = 0.0f;
  m_columnsReady = false;
  return 0;
}

void SegScaleImage::BuildColumns() {
  // The walk along a line is the same for every kept line (its accumulator
  // starts at zero each time): it is made once and kept.
  m_columns.clear();
  float pixelAcc = 0.0f;
  for (std::int32_t k = 0; k < m_inWidth && std::int32_t(m_columns.size()) < m_outWidth; ++k) {
    pixelAcc += 1.0f;
    const bool last = k == m_inWidth - 1;
    // The last input pixel is taken even short of a full step, as long as the output line has room
    // for it.
    if (pixelAcc >= m_step || last) {
      m_columns.push_back(k);
      if (pixelAcc >= m_step) pixelAcc -= m_step;
    }
  }
  m_columnsReady = true;
}

template <class Copy>
void SegScaleImage::Decimate(std::uint8_t* destination, std::int32_t& outLines, std::int32_t lines,
                             Copy copy) {
  outLines = 0;
  std::uint8_t* out = destination;
  for (std::int32_t y = 0; y < lines; ++y) {
    m_lineAcc += 1.0f;
    if (m_lineAcc < m_step) continue;
    m_lineAcc -= m_step;
    if (!m_columnsReady) BuildColumns();
    std::int32_t copied = 0;
    for (const std::int32_t k : m_columns) {
      copy(out + std::size_t(copied) * 3, y, k);
      ++copied;
    }
    // Rounding may leave the line a pixel short: its last pixel repeats.
    for (; copied < m_outWidth && copied > 0; ++copied) {
      std::memmove(out + std::size_t(copied) * 3, out + std::size_t(copied - 1) * 3, 3);
    }
    out += std::size_t(m_outWidth) * 3;
    ++outLines;
  }
}

void SegScaleImage::ScaleBuffer(std::uint8_t* destination, const std::uint8_t* source,
                                std::int32_t& outLines, std::int32_t lines) {
  // In place the write never overtakes the read: output line and pixel
  // indices never pass the input's.
  const std::size_t lineBytes = std::size_t(m_lineBytes);
  Decimate(destination, outLines, lines,
           [source, lineBytes](std::uint8_t* out, std::int32_t y, std::int32_t k) {
             std::memmove(out, source + std::size_t(y) * lineBytes + std::size_t(k) * 3, 3);
           });
}

void SegScaleImage::ScaleBuffer16(std::uint8_t* destination, const std::uint16_t* source,
                                  std::int32_t channels, std::int32_t& outLines,
                                  std::int32_t lines) {
  const std::size_t line = std::size_t(m_inWidth) * std::size_t(channels);
  const bool grey = channels == 1;
  Decimate(destination, outLines, lines,
           [source, line, grey](std::uint8_t* out, std::int32_t y, std::int32_t k) {
             const std::uint16_t* p =
                 source + std::size_t(y) * line + std::size_t(k) * (grey ? 1 : 3);
             out[0] = static_cast<std::uint8_t>(p[0] >> 8);
             out[1] = static_cast<std::uint8_t>(p[grey ? 0 : 1] >> 8);
             out[2] = static_cast<std::uint8_t>(p[grey ? 0 : 2] >> 8);
           });
}

}  // namespace orv::finding
