/*
 * Builds a 256-entry gamma table and maps an image through it in place. The manual and the current
 * variant also set the row length in bytes, which the mapping needs: until one of them has run it
 * is 0 and applying does nothing. Applying twice puts the curve on twice.
 */
#include "scanner/finding/CTonemap.h"

#include "platform/win32compat/Win32Memory.h"
#include "scanner/finding/DebugLog.h"

#include <cmath>
#include <cstring>

namespace orv::finding {

void CTonemap::MakeTonemap(double gamma, double slopeLimit) {
  WriteLogFmt("Gamma = %f", gamma);
  for (int i = 0; i < 256; ++i) {
    m_curve[std::size_t(i)] =
        static_cast<std::uint8_t>(static_cast<int>(255.0 * std::pow(i / 255.0, 1.0 / gamma) + 0.5));
  }
  // Finds the first entry whose ratio to its index is within the limit and draws a line from 0 to
  // it. With gamma 2.2 and limit 4 that is entry 20 (80 / 20 = 4), so entry 19 drops from 78 to
  // 76; with limit 1000 entry 1 already passes and the curve stays as it was.
  for (int i = 1; i < 256; ++i) {
    const double s = double(m_curve[std::size_t(i)]) / i;
    if (s > slopeLimit) continue;
    for (int j = i; j >= 0; --j) m_curve[std::size_t(j)] = static_cast<std::uint8_t>(int(j * s));
    break;
  }
}

void CTonemap::MakeManualTonemap(double gamma, std::int32_t width) {
  MakeTonemap(gamma, 4);
  m_rowBytes = width * 3;
}

void CTonemap::MakeCurrentTonemap() {
  const char* model = CoGetPointer<const char>(kScannerModel);
  const char* xpa = CoGetPointer<const char>(kXpaModel);
  const bool negatives = model != nullptr && std::strncmp(model, "Z908", 128) == 0 &&
                         xpa != nullptr && std::strncmp(xpa, "K4", 128) == 0 &&
                         CoGetValue(kPhotoNegative) != 0;
  const double slope = CoGetValue(kAdfPresent) == 0 || CoGetValue(kAdfType) != 0 ? 4 : 1000;
  MakeTonemap(negatives ? 1.6 : 2.2, slope);
  m_rowBytes = CoGetValue(kAnalysisWidth) * (CoGetValue(kDepth) / 8);
}

void CTonemap::ApplyTonemap(std::uint8_t* image, std::int32_t rows) const {
  if (image == nullptr || m_rowBytes <= 0) return;
  for (std::int32_t y = 0; y < rows; ++y) {
    std::uint8_t* row = image + std::size_t(y) * std::size_t(m_rowBytes);
    // A group is valid when its address is (non-null): within one row
    // every group is when the row's start is.
    if (_CrtIsValidPointer(row, 3, 1) == 0) continue;
    const std::int32_t whole = m_rowBytes - m_rowBytes % 3;
    for (std::int32_t b = 0; b < whole; ++b) row[b] = m_curve[row[b]];
  }
}

}  // namespace orv::finding
