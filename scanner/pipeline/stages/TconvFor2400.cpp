/*
 * Filters 16-bit lines along their length, one line at a time, with a kernel picked by the
 * conversion mode put on the board. postInit decides once per pass whether lines are filtered or
 * handed to the base class, and sizes the one-line buffer. getImage fills that buffer from
 * upstream and has processLine write the result into the caller's row, so postInit has to run
 * first.
 */
#include "scanner/pipeline/stages/TconvFor2400.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint16_t Clamp(std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); }

// Filters channel `c` of the line; `edge` pixels at each end are left.
void FilterChannel(const std::uint16_t* in, std::uint16_t* out, std::int32_t width,
                   std::int32_t step, std::int32_t c, std::int32_t mode) {
  // The kernel reaches this far to each side, so no read leaves the line; a line no wider than
  // twice this value is not filtered at all.
  const std::int32_t edge = mode == 1 ? 2 : 4;
  auto v = [&](std::int32_t x) { return std::int32_t(in[std::int64_t(x) * step + c]); };
  for (std::int32_t x = edge; x < width - edge; ++x) {
    std::int32_t sum;
    if (mode == 1) {
      sum = 6 * v(x) + 2 * v(x - 1) + 2 * v(x + 1) - v(x - 2) - v(x + 2);
    } else {
      sum = 4 * v(x) + v(x - 1) + v(x + 1) + v(x - 2) + v(x + 2) + v(x - 3) + v(x + 3) - v(x - 4) -
            v(x + 4);
    }
    // Both kernels' weights add up to 8, so the shift keeps a flat area's level: in mode 1 with
    // every sample at 100, 600 + 200 + 200 - 100 - 100 = 800, and 800 >> 3 = 100. The negative
    // weights can push the result below 0 or above 65535 beside a sharp step, hence the clamp.
    out[std::int64_t(x) * step + c] = Clamp(sum >> 3);
  }
}

}  // namespace

TconvFor2400::TconvFor2400(cCollabMap* board) : TransformSW(board) {
  fLine = std::make_unique<Tbuffer>(&fInputMap);
  CoPublish(kIMccdConversionMode);
}

TconvFor2400::~TconvFor2400() { CoUnPublish(kIMccdConversionMode); }

void TconvFor2400::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id == kIMccdConversionMode) fMode = CollabInt(value);
}

std::int16_t TconvFor2400::postInit() {
  const IMAGE_TYPE type = fInputMap.fType;
  fBypass = !(fMode != 0 && fInputMap.fFormat == kFormat16Bit && type != kTypeLineArt &&
              type != kTypeThresholded);
  if (fBypass == 0 && !fLine->resize(1)) return kivra_error::kOutOfMemory;
  return 0;
}

void TconvFor2400::processLine(const std::uint16_t* in, std::uint16_t* out, std::int32_t width,
                               std::int32_t samples, std::int32_t mode) {
  // The whole line is copied before filtering because FilterChannel leaves the end pixels and a
  // fourth sample unwritten. The two lines must not overlap.
  if (samples <= 0) return;
  // Modes other than the two known ones pass the line as it is.
  std::memcpy(out, in, std::size_t(width) * std::size_t(samples) * 2);
  if (mode != 1 && mode != 2) return;
  const std::int32_t channels = samples > 2 ? 3 : 1;
  for (std::int32_t c = 0; c < channels; ++c) FilterChannel(in, out, width, samples, c, mode);
}

std::int16_t TconvFor2400::getImage(std::int32_t* count, Tbuffer* out) {
  if (fBypass != 0) return TransformSW::getImage(count, out);
  if (count == nullptr || *count < 0 || out == nullptr) return kivra_error::kProgrammer;
  std::int32_t i = 0;
  // When upstream has no more lines the loop ends early and the count reports the rows really
  // written; an error leaves the caller's count as it was.
  for (; i < *count; ++i) {
    std::int32_t one = 1;
    const std::int16_t result = fUpstream != nullptr ? fUpstream->getImage(&one, fLine.get()) : 0;
    if (result != 0) return result;
    if (one == 0) break;
    if (fInputMap.fFormat == kFormat16Bit) {
      processLine(fLine->buf16(0, 0), out->buf16(0, i), fInputMap.fWidth,
                  fInputMap.fSamplesPerPixel, fMode);
    }
  }
  *count = i;
  fLinesDelivered += i;
  return 0;
}

std::int16_t TconvFor2400::postTerm() {
  fLine->resize(0);
  return 0;
}
