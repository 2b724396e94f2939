/*
 * Turns an input and an output length into per-pixel steps, applies them to 16-bit samples, and
 * works out what to ask of the scanner along one axis. Build or BuildCentred fills the tables and
 * sets start and copyLast, which ResampleLine then follows; a failed build leaves the tables
 * empty, so ResampleLine writes nothing. On the scanner's side, BoardAxis supplies the board's
 * values, the caller adds the rest, and NegotiateAxis decides whether the stage has to resample.
 */
#include "scanner/pipeline/stages/ScaleSteps.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Collab.h"
#include "scanner/pipeline/stages/Tgeom.h"

#include <algorithm>
#include <cstdint>
#include <new>

bool ScaleSteps::Allocate(std::int32_t entries) {
  if (!orv::carbon::MayAllocate(std::int64_t(entries) * 8)) return false;
  try {
    fraction.resize(std::size_t(entries));
    advance.resize(std::size_t(entries));
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

bool ScaleSteps::Build(std::int64_t spanIn, std::int64_t spanOut, std::int32_t entries) {
  Clear();
  if (spanOut <= 0 || spanIn < 0 || entries <= 0) return false;
  if (!Allocate(entries)) return false;
  const std::uint64_t step = std::uint64_t(spanIn) * 65536 / std::uint64_t(spanOut);
  std::uint64_t n = 0;
  for (std::int32_t i = 0; i < entries; ++i) {
    fraction[std::size_t(i)] = static_cast<std::uint32_t>(n);
    n += step;
    std::uint64_t moves = 0;
    if (n > 65535) {
      // Leaves 1 to 65535, which fits the 16-bit fraction. From 1 input to 2 outputs the step is
      // 32768: entry 0 has fraction 0 and advance 0, entry 1 has fraction 32768 and, as n reaches
      // 65536, advance 1 with 1 carried over.
      moves = (n - 1) / 65535;
      n -= moves * 65535;
    }
    advance[std::size_t(i)] = static_cast<std::uint32_t>(moves);
  }
  return true;
}

bool ScaleSteps::BuildCentred(std::int64_t in, std::int64_t out, std::int64_t inPitch,
                              std::int64_t outPitch) {
  Clear();
  if (in <= 0 || out <= 0 || out > INT32_MAX) return false;
  const auto entries = static_cast<std::int32_t>(out);
  if (!Allocate(entries)) return false;
  // Must follow Clear, which sets it to true; here the last output pixel is interpolated like the
  // others.
  copyLast = false;
  if (inPitch <= 0 || outPitch <= 0) {
    inPitch = in;
    outPitch = out;
  }
  // The place of output pixel i in 1/65536 input pixels:
  // ((2i + 1) x inPitch - outPitch) x 65536 / (2 outPitch), within 0 and
  // (in - 1) x 65536.
  const std::int64_t top = (in - 1) * 65536;
  // 4 inputs to 2 outputs: place(0) = (4 - 2) x 65536 / 4 = 32768, half-way between inputs 0 and
  // 1, and place(1) = 163840, or 2.5, so the first advance is 2. When enlarging, the outermost
  // places can fall outside the input and are clamped to it.
  auto place = [&](std::int64_t i) {
    const std::int64_t p = ((2 * i + 1) * inPitch - outPitch) * 65536 / (2 * outPitch);
    return std::clamp<std::int64_t>(p, 0, top);
  };
  std::int64_t here = place(0);
  start = here >> 16;
  for (std::int32_t i = 0; i < entries; ++i) {
    const std::int64_t next = i + 1 < entries ? place(i + 1) : here;
    fraction[std::size_t(i)] = static_cast<std::uint32_t>(here & 0xFFFF);
    advance[std::size_t(i)] = static_cast<std::uint32_t>((next >> 16) - (here >> 16));
    here = next;
  }
  return true;
}

void ScaleSteps::ResampleLine(const std::uint16_t* in, std::uint16_t* out, std::int32_t inWidth,
                              std::int32_t outWidth, std::int32_t samples) const {
  const std::int32_t width = std::min<std::int32_t>(outWidth, std::int32_t(fraction.size()));
  if (width <= 0 || inWidth <= 0) return;
  const std::int64_t last = inWidth - 1;
  std::int64_t p = std::min<std::int64_t>(start, last);
  const std::int32_t interpolated = copyLast ? width - 1 : width;
  for (std::int32_t j = 0; j < interpolated; ++j) {
    const std::uint16_t* a = in + p * samples;
    // At the last input pixel both neighbours are the same one, so nothing beyond the line is
    // read.
    const std::uint16_t* b = in + std::min(p + 1, last) * samples;
    const std::int64_t f = fraction[std::size_t(j)];
    for (std::int32_t c = 0; c < samples; ++c) {
      // With a = 100, b = 200 and f = 32768 the term is -100 x 32768 >> 16 = -50, giving 150; the
      // difference is signed because b may exceed a.
      out[std::int64_t(j) * samples + c] =
          static_cast<std::uint16_t>(a[c] - (((std::int64_t(a[c]) - b[c]) * f) >> 16));
    }
    p = std::min(p + advance[std::size_t(j)], last);
  }
  if (!copyLast) return;
  for (std::int32_t c = 0; c < samples; ++c) {
    out[std::int64_t(width - 1) * samples + c] = in[p * samples + c];
  }
}

void InterpolateLines(std::uint16_t* out, const std::uint16_t* line, const std::uint16_t* below,
                      std::int64_t n, std::int64_t fraction) {
  for (std::int64_t i = 0; i < n; ++i) {
    out[i] = static_cast<std::uint16_t>(line[i] -
                                        (((std::int64_t(line[i]) - below[i]) * fraction) >> 16));
  }
}

void ScaleSteps::Clear() {
  start = 0;
  copyLast = true;
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<std::uint32_t>().swap(fraction);
  std::vector<std::uint32_t>().swap(advance);
}

// The caller still has to set resolution, extent300, requested, the limits and the list; with
// maxResolution left at 0, a positive needed resolution would count as out of range.
AxisNegotiation BoardAxis(cCollaborator& stage, std::int32_t bed) {
  AxisNegotiation axis;
  const std::int32_t mode = CollabInt(stage.CoGetValue(kIMscanMode));
  axis.percentScale = stage.CoGetDouble(kIMpercentScale);
  axis.hasPreview = CollabInt(stage.CoGetValue(kIMhasPreview)) != 0;
  axis.finalPass = mode == 2 || mode == 64;
  axis.previewAtOutput = CollabInt(stage.CoGetValue(kIMpreviewMode)) == 20184;
  axis.bedInches = stage.CoGetDouble(bed);
  axis.optical = CollabInt(stage.CoGetValue(kIMhwOpticalResolution));
  return axis;
}

std::int32_t ScannedResolution(Transform* upstream, bool x) {
  for (Transform* stage = upstream; stage != nullptr; stage = stage->fUpstream) {
    if (dynamic_cast<Tgeom*>(stage) != nullptr) {
      return x ? stage->fInputMap.fXResolution : stage->fInputMap.fYResolution;
    }
  }
  return 0;
}

bool AtResolution(cCollaborator& stage, std::int32_t scanned, std::int32_t output) {
  const double percent = stage.CoGetDouble(kIMpercentScale);
  return scanned > 0 && output > 0 && percent > 99.5 && percent < 100.5;
}

std::int16_t NegotiateAxis(AxisNegotiation& axis) {
  const auto r = static_cast<std::int32_t>(axis.resolution * axis.percentScale / 100 + 0.5);
  axis.controlResolution = r;
  axis.controlPixels = axis.requested;
  const std::int32_t w300 = axis.extent300;
  const double needed = w300 > 0 ? double(axis.requested) * 300 / w300 : 0;
  // The resolution that yields the requested pixels replaces r only when they are at least 1 dpi
  // apart: with r = 150 and extent300 = 2400, 1201 pixels need 150.125 and e stays 150, while 1210
  // need 151.25 and e becomes 151.
  std::int32_t e =
      static_cast<std::int32_t>(needed - r) != 0 ? static_cast<std::int32_t>(needed) : r;
  bool resample = false;
  if (axis.hasPreview) {
    if (axis.finalPass) {
      if (e < r) {
        axis.controlPixels = static_cast<std::int32_t>(w300 / 300.0 * r);
        e = r;
      }
    } else if (axis.previewAtOutput) {
      // The scanner scans the bed at the output resolution (the no-rescan
      // cache keeps that scan); the lines are scaled to the preview here.
      axis.requested = static_cast<std::int32_t>(axis.bedInches * e + 0.5);
      axis.controlPixels = static_cast<std::int32_t>(w300 / 300.0 * r);
      // Raised only now, because requested above needs the former value: 8.5 inches at e = 75 make
      // 638 pixels.
      e = r;
      resample = true;
    }
  }
  if (e < axis.minResolution || e > axis.maxResolution) {
    // e itself is not limited, so the list below is checked against the needed resolution.
    const std::int32_t limit = e < axis.minResolution ? axis.minResolution : axis.maxResolution;
    axis.controlPixels = static_cast<std::int32_t>(std::int64_t(limit) * w300 / 300);
    resample = true;
  }
  // The list is ascending, so the first larger entry proves that e is not in it; an e above the
  // whole list does not set resample here.
  for (std::int32_t i = 0; i < axis.resolutionCount && i < 25; ++i) {
    if (axis.resolutions[i] == e) break;
    if (axis.resolutions[i] > e) {
      resample = true;
      break;
    }
  }
  // Applied only when nothing above asked for resampling, so it does not replace the pixel count
  // of a limit already applied. An optical 600 over extent300 = 2400 gives 4800 pixels.
  if (!resample && axis.limitToOptical && e > axis.optical) {
    axis.controlPixels = static_cast<std::int32_t>(std::int64_t(axis.optical) * w300 / 300);
    resample = true;
  }
  axis.resample = resample;
  return 2;
}
