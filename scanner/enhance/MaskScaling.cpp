/*
 * Resamples a 16-bit image in two passes: each input line is first brought to the output width in
 * a temporary buffer, then output lines are blended from pairs of buffered lines. The output is
 * not touched until both step tables and the buffer exist, so an early false leaves it as it was.
 */
#include "scanner/enhance/MaskScaling.h"

#include "scanner/enhance/EnhanceSupport.h"
#include "scanner/pipeline/Neuron.h"
#include "scanner/pipeline/stages/ScaleSteps.h"

#include <algorithm>
#include <cstring>

namespace orv::enhance {

bool ResampleImage(const std::uint8_t* in, const TransformMap& inMap, std::uint8_t* out,
                   const TransformMap& outMap, cCollaborator* owner) {
  const std::int32_t n = inMap.fSamplesPerPixel;
  const std::int32_t inWidth = inMap.fWidth;
  const std::int32_t inHeight = inMap.fHeight;
  const std::int32_t width = outMap.fWidth;
  const std::int32_t height = outMap.fHeight;
  if (inWidth <= 0 || inHeight <= 0 || width <= 0 || height <= 0) return false;
  ScaleSteps x;
  ScaleSteps y;
  if (!x.BuildCentred(inWidth, width) || !y.BuildCentred(inHeight, height)) return false;
  const std::size_t row = std::size_t(width) * std::size_t(n);
  // Holds inHeight lines, already at the output width.
  auto along = NewSamples<std::uint16_t>(row * std::size_t(inHeight));
  if (!along) return false;
  for (std::int32_t r = 0; r < inHeight; ++r) {
    x.ResampleLine(
        reinterpret_cast<const std::uint16_t*>(in + std::int64_t(r) * inMap.fBytesPerRow),
        along.get() + row * std::size_t(r), inWidth, width, n);
  }
  const std::int64_t last = inHeight - 1;
  std::int64_t p = std::min<std::int64_t>(y.start, last);
  for (std::int32_t k = 0; k < height; ++k) {
    auto* target = reinterpret_cast<std::uint16_t*>(out + std::int64_t(k) * outMap.fBytesPerRow);
    const std::uint16_t* a = along.get() + row * std::size_t(p);
    const std::uint16_t* b = along.get() + row * std::size_t(std::min(p + 1, last));
    InterpolateLines(target, a, b, std::int64_t(row), y.fraction[std::size_t(k)]);
    p = std::min<std::int64_t>(p + y.advance[std::size_t(k)], last);
    if (owner != nullptr) ClearMessageQueue{owner}();
  }
  return true;
}

}  // namespace orv::enhance
