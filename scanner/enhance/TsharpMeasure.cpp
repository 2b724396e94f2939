/*
 * Feeds the lines passing through to two statistics gatherers and turns their totals into one
 * sharpness figure. postInit decides whether the pass is measured and sizes both gatherers,
 * getImage hands them the delivered lines, and the line that completes the image height sets
 * fResult. In a measured pass, term puts fResult back to the unmeasured value, so a reader has to
 * take it before then.
 */
#include "scanner/enhance/TsharpMeasure.h"

#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/Tbuffer.h"

#include <algorithm>

TsharpMeasure::TsharpMeasure(cCollabMap* board) : TransformSW(board) {}

bool TsharpMeasure::Measurable(const TransformMap& map) {
  if (map.fFormat != kFormat16Bit) return false;
  if (map.fType == kTypeLineArt || map.fType == kTypeThresholded) return false;
  if (map.fSamplesPerPixel != 3 && !(map.fSamplesPerPixel == 1 && map.fBitsPerPixel == 16)) {
    return false;
  }
  return map.fWidth >= 35 && map.fHeight > 34 && map.fBitsPerPixel != 1;
}

bool TsharpMeasure::skipTransform() {
  if (CollabInt(CoGetValue(kIMautoSharpenPresent)) == 0) return true;
  if (CollabInt(CoGetValue(kIMcopyScanEnabled)) != 0) return true;
  if (CollabInt(CoGetValue(kIMadfEnabled)) != 0) return true;
  if (CollabInt(CoGetValue(kIMimageType)) == 4) return true;
  if (CollabInt(CoGetValue(kIMsharpenLevel)) == 0) return true;
  return !Measurable(fOutputMap);
}

std::int16_t TsharpMeasure::postInit() {
  fBypass = skipTransform() ? 1 : 0;
  fResult = kUnmeasured;
  fComplete = false;
  fLineCounter = 0;
  fError = 0;
  if (fBypass != 0) return 0;
  if (fFine.init(fOutputMap) != 0 || fCoarse.init(fOutputMap) != 0) {
    fFine.term();
    fCoarse.term();
    return 2;
  }
  return 0;
}

float TsharpMeasure::ResultOf(const sharpMeasure& m) {
  // The count must exceed both 100 and 0.2 % of the samples: of 100000 samples, 200 are too few
  // and 201 are enough.
  if (m.fCountAbove > 100 && static_cast<std::int32_t>(m.fCountAll * 0.002) < m.fCountAbove) {
    const float spacing = float(m.fSpacing);
    return m.fTotal / (float(m.fCountAbove) * spacing * spacing);
  }
  return 0;
}

std::int16_t TsharpMeasure::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0 || count == nullptr || *count < 0) return Transform::getImage(count, out);
  // Keeps the request inside the image: with 40 lines, 32 of them passed and 16 asked for, 8 are
  // requested.
  const std::int32_t height = fOutputMap.fHeight;
  *count = std::min(*count, std::max(height - fLineCounter, 0));
  const std::int16_t result = Transform::getImage(count, out);
  if (result != 0) return result;
  for (std::int32_t i = 0; i < *count; ++i) {
    const std::uint16_t* line = out->buf16(0, i);
    fFine.processLine(line);
    fCoarse.processLine(line);
    ++fLineCounter;
    if (fLineCounter == height) {
      // The last processLine has just added the filter totals; before it the counts here are still
      // zero. The negated comparison also sends a NaN on to the next fallback.
      float r = ResultOf(fFine);
      if (!(r > 0)) r = ResultOf(fCoarse);
      if (!(r > 0)) r = kLeast;
      fResult = r;
      fComplete = true;
    }
  }
  return 0;
}

std::int16_t TsharpMeasure::term() {
  if (fBypass == 0) {
    fFine.term();
    fCoarse.term();
    fResult = kUnmeasured;
    fComplete = false;
    const std::int16_t error = fError;
    if (error != 0) {
      Transform::term();
      return error;
    }
  }
  return Transform::term();
}
