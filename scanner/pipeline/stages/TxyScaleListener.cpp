/*
 * Resamples 16-bit lines to a reduced width and interpolates between reduced lines to get the
 * output height back. buildTables must succeed before any scaling, since the steps come from fX
 * and fY. The gray and colour entry points differ just in the samples per pixel they pass to
 * ScaleX and ScaleY, and processLine picks between them from the input map.
 */
#include "scanner/pipeline/stages/TxyScaleListener.h"

#include <algorithm>
#include <cstring>

TxyScaleListener::TxyScaleListener(cCollabMap* board) : TransformSW(board) {
  fInputLines = std::make_unique<Tbuffer>(&fInputMap);
  fReducedLines = std::make_unique<Tbuffer>(&fReducedMap);
  fOutputLines = std::make_unique<Tbuffer>(&fOutputMap);
  for (auto& spare : fReducedSpare) spare = std::make_unique<Tbuffer>(&fReducedMap);
}

TxyScaleListener::~TxyScaleListener() = default;

std::int16_t TxyScaleListener::buildTables() {
  if (!fX.Build(fInputMap.fWidth - 1, fReducedMap.fWidth, fReducedMap.fWidth)) {
    return kivra_error::kOutOfMemory;
  }
  // A failure here also drops the X table, so a failed build leaves no half-built pair behind.
  if (!fY.Build(fReducedMap.fHeight - 2, fOutputMap.fHeight - 1, fOutputMap.fHeight)) {
    fX.Clear();
    return kivra_error::kOutOfMemory;
  }
  return 0;
}

void TxyScaleListener::releaseTables() {
  fX.Clear();
  fY.Clear();
}

void TxyScaleListener::ScaleX(const std::uint16_t* in, std::uint16_t* out, std::int32_t lines,
                              std::int32_t samples) {
  const std::int32_t inWidth = fInputMap.fWidth;
  const std::int32_t width = fReducedMap.fWidth;
  for (std::int32_t y = 0; y < lines; ++y) {
    // The offsets are widened to 64 bits before multiplying, so large bands do not overflow 32
    // bits.
    fX.ResampleLine(in + std::int64_t(y) * inWidth * samples,
                    out + std::int64_t(y) * width * samples, inWidth, width, samples);
  }
}

void TxyScaleListener::scaleXGray(const std::uint16_t* in, std::uint16_t* out, std::int32_t lines) {
  ScaleX(in, out, lines, 1);
}

void TxyScaleListener::scaleXColor(const std::uint16_t* in, std::uint16_t* out,
                                   std::int32_t lines) {
  ScaleX(in, out, lines, 3);
}

std::int16_t TxyScaleListener::ScaleY(std::uint16_t* out, const std::uint16_t* line,
                                      const std::uint16_t* next, std::int32_t samples) {
  // Both source lines must hold at least fOutputMap.fWidth pixels, as the output width sets how
  // much is read.
  const std::int64_t n = std::int64_t(fOutputMap.fWidth) * samples;
  // fLineCounter is the output line and is not moved here; the caller steps it. A negative counter
  // uses entry 0, and one past the table returns 0 with out untouched.
  const std::size_t k = std::size_t(std::max(fLineCounter, 0));
  if (k >= fY.fraction.size()) return 0;
  if (next == nullptr) {
    std::memmove(out, line, std::size_t(n) * 2);
  } else {
    InterpolateLines(out, line, next, n, fY.fraction[k]);
  }
  return static_cast<std::int16_t>(fY.advance[k]);
}

std::int16_t TxyScaleListener::scaleYGray(std::uint16_t* out, std::uint16_t*,
                                          const std::uint16_t* line, const std::uint16_t* next) {
  return ScaleY(out, line, next, 1);
}

std::int16_t TxyScaleListener::scaleYColor(std::uint16_t* out, std::uint16_t*,
                                           const std::uint16_t* line, const std::uint16_t* next) {
  return ScaleY(out, line, next, 3);
}

std::int16_t TxyScaleListener::processLine(std::uint16_t* out, std::uint16_t* spare,
                                           const std::uint16_t* line, const std::uint16_t* next) {
  // Other formats and sample counts write nothing and ask for no advance.
  if (fInputMap.fFormat != kFormat16Bit) return 0;
  if (fInputMap.fSamplesPerPixel == 3) return scaleYColor(out, spare, line, next);
  if (fInputMap.fSamplesPerPixel == 1) return scaleYGray(out, spare, line, next);
  return 0;
}
