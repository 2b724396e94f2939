#include "scanner/enhance/TsharpMap.h"

#include "scanner/enhance/EnhanceSupport.h"
#include "scanner/pipeline/CollabMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

TsharpMap::TsharpMap(cCollabMap* board) : Tsharp(board) {}

TsharpMap::~TsharpMap() = default;

void TsharpMap::calcAutoSharpen() {
  if (fLevel == 2) return;
  fLevel = 2;
  CoPostMessage(kIMsharpenLevel);
}

std::int16_t TsharpMap::postInit() {
  fCurve = orv::enhance::NewSamples<std::uint16_t>(65536);
  fCorrection = orv::enhance::NewSamples<std::int32_t>(131072);
  if (!fCurve || !fCorrection) {
    fCurve.reset();
    fCorrection.reset();
    return 2;
  }
  if (fAuto != 0) calcAutoSharpen();
  const std::int32_t level = std::clamp(fLevel, 0, 4);
  auto strength =
      static_cast<std::int32_t>(CollabInt(CoGetValue(COLLAB_MSG(kIMsharpenStrength0 + level))));
  const bool previewMap = fInputMap.fPreview != 0;
  if (previewMap) {
    const auto middle = static_cast<std::int32_t>(CollabInt(CoGetValue(kIMsharpenStrength2)));
    if (strength != middle) strength = (strength + middle) / 2;
  } else {
    const double output =
        CoGetDouble(kIMpercentScale) * double(CollabInt(CoGetValue(kIMfinalResolution))) / 100.0;
    if (static_cast<std::int32_t>(output) > 2399) {
      fPassThrough = true;
      return 0;
    }
  }
  if (CollabInt(CoGetValue(kIMscannerLacksBWSharpening)) != 0 &&
      CollabInt(CoGetValue(kIMimageType)) == 0) {
    strength = 0;
  }
  double gain = std::pow(std::abs(strength) / 100.0, 1.5);
  if (strength < 0) gain = -0.5 * gain;
  if (previewMap) gain *= std::sqrt(fInputMap.fScale);
  fGain = gain;
  const double magnitude = std::abs(gain);
  for (std::int32_t i = 0; i < 65536; ++i) {
    fCurve[i] = static_cast<std::uint16_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(i * magnitude), kMaxCorrection));
  }
  const std::int32_t sign = gain >= 0 ? 1 : -1;
  for (std::int32_t d = 0; d < 65536; ++d) {
    fCorrection[65536 + d] = sign * fCurve[d];
    fCorrection[65536 - d] = -sign * fCurve[d];
  }
  if (CollabInt(CoGetValue(kIMisPreview)) != 0) {
    fBypass = gain == 0;
  } else {
    fBypass = gain == 0 || CollabInt(CoGetValue(kIMsoftwareSharpenNeeded)) == 0;
  }
  return Tsharp::postInit();
}

std::int16_t TsharpMap::postTerm() {
  fCurve.reset();
  fCorrection.reset();
  return Tbuf5::postTerm();
}

std::int16_t TsharpMap::Table(std::uint16_t* out, const std::uint16_t* above,
                              const std::uint16_t* centre, const std::uint16_t* below) {
  const int n = fInputMap.fSamplesPerPixel;
  const int width = fInputMap.fWidth;
  std::memcpy(out, centre, std::size_t(width) * std::size_t(n) * 2);
  const std::int32_t* table = fCorrection.get() + 65536;
  for (int at = n; at < (width - 1) * n; ++at) {
    const std::int32_t v = centre[at];
    const std::int32_t s = above[at] + below[at] + centre[at - n] + centre[at + n];
    const std::int32_t laplacian = std::clamp(4 * v - s, -65535, 65535);
    out[at] = static_cast<std::uint16_t>(std::clamp(v + table[laplacian], 0, 65535));
  }
  return 0;
}

std::int16_t TsharpMap::normalGray(std::uint16_t* out, const std::uint16_t* a,
                                   const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
std::int16_t TsharpMap::negativeGray(std::uint16_t* out, const std::uint16_t* a,
                                     const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
std::int16_t TsharpMap::printGray(std::uint16_t* out, const std::uint16_t* a,
                                  const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
std::int16_t TsharpMap::slideGray(std::uint16_t* out, const std::uint16_t* a,
                                  const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
std::int16_t TsharpMap::normalColor(std::uint16_t* out, const std::uint16_t* a,
                                    const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
std::int16_t TsharpMap::negativeColor(std::uint16_t* out, const std::uint16_t* a,
                                      const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
std::int16_t TsharpMap::printColor(std::uint16_t* out, const std::uint16_t* a,
                                   const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
std::int16_t TsharpMap::slideColor(std::uint16_t* out, const std::uint16_t* a,
                                   const std::uint16_t* c, const std::uint16_t* b) {
  return Table(out, a, c, b);
}
