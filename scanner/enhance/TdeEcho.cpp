#include "scanner/enhance/TdeEcho.h"

#include "scanner/enhance/EnhanceSupport.h"
#include "scanner/pipeline/CollabMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr COLLAB_MSG kSubscribed[] = {kIMdeEchoFilterXPA, kIMdeEchoFilterReflective,
                                      kIMdestreakCount, kIMdestreakCoeffs};

std::int32_t Mode(COLLAB_VALUE v) {
  const auto m = static_cast<std::int32_t>(CollabInt(v));
  return m >= 0 && m <= 2 ? m : 0;
}

}  // namespace

TdeEcho::TdeEcho(cCollabMap* board) : Tbuf5(board) {
  for (COLLAB_MSG id : kSubscribed) CoSubscribeAndUpdate(id);
}

TdeEcho::~TdeEcho() {
  for (COLLAB_MSG id : kSubscribed) CoCancelSubscription(id);
}

void TdeEcho::ReadBoard() {
  fModeXPA = Mode(CoGetValue(kIMdeEchoFilterXPA));
  fModeReflective = Mode(CoGetValue(kIMdeEchoFilterReflective));
  fRowCount = std::max(static_cast<std::int32_t>(CollabInt(CoGetValue(kIMdestreakCount))), 0);
  fRows = reinterpret_cast<const _DESTREAK_COEFFS*>(CoGetValue(kIMdestreakCoeffs));
}

void TdeEcho::CoReceiveMessage(COLLAB_MSG id) {
  for (COLLAB_MSG mine : kSubscribed) {
    if (id == mine) ReadBoard();
  }
}

TdeEcho::Taps TdeEcho::TapsFor(std::int32_t f, std::int32_t mode) {
  static const struct {
    std::int32_t above;  // the band holds resolutions above this
    Taps one, two;
  } kBands[] = {
      {1200, {2, 2.0}, {3, 2.5}},  {600, {1, 2.0}, {2, 2.0}},    {300, {1, 1.0}, {1, 2.0}},
      {200, {1, 0.5}, {1, 1.0}},   {150, {1, 0.333}, {1, 0.75}}, {100, {1, 0.25}, {1, 0.5}},
      {75, {1, 0.16}, {1, 0.375}}, {-1, {1, 0.125}, {1, 0.25}},
  };
  for (const auto& band : kBands) {
    if (f > band.above) return mode == 2 ? band.two : band.one;
  }
  return mode == 2 ? kBands[7].two : kBands[7].one;
}

std::int16_t TdeEcho::postInit() {
  ReadBoard();
  const std::int32_t mode =
      CollabInt(CoGetValue(kIMxpaScanEnabled)) != 0 ? fModeXPA : fModeReflective;
  const bool oneBit = fInputMap.fType == kTypeLineArt || fInputMap.fType == kTypeThresholded;
  fPassThrough = fRowCount == 0 || fRows == nullptr || mode == 0 ||
                 fInputMap.fFormat != kFormat16Bit || oneBit || fInputMap.fWidth < 9;
  fFilterOn = fSecondOn = 0;
  if (!fPassThrough) {
    const double scale = IsPublished(kIMpercentScale) ? CoGetDouble(kIMpercentScale) : 100.0;
    const auto r = static_cast<std::int32_t>(fInputMap.fXResolution * scale / 100.0 + 0.5);
    const _DESTREAK_COEFFS* row = fRows + (fRowCount - 1);
    for (std::int32_t i = 0; i < fRowCount; ++i) {
      if (static_cast<std::int64_t>(fRows[i].minResolution) >= r) {
        row = fRows + i;
        break;
      }
    }
    if (row->destreakChannel >= 1 && row->destreakChannel <= 3) {
      fFilterOn = 1;
      fFilterChannel = static_cast<std::int32_t>(row->destreakChannel) - 1;
    } else {
      fPassThrough = true;
    }
    if (row->deechoChannel >= 1 && row->deechoChannel <= 3) {
      fSecondOn = 1;
      fSecondChannel = static_cast<std::int32_t>(row->deechoChannel) - 1;
    }
    fNeighbourhoodLimit = std::max(static_cast<std::int32_t>(row->maxNeighborhoodDiff), 0);
    fPixelLimit = std::max(static_cast<std::int32_t>(row->maxPixelValue), 0);
  }
  if (!fPassThrough) {
    const Taps taps = TapsFor(fInputMap.fXResolution, mode);
    fDistance = taps.distance;
    fStrength = taps.strength;
    fSmoothed = orv::enhance::NewSamples<double>(std::size_t(fInputMap.fWidth));
    fRoots = orv::enhance::NewSamples<std::uint16_t>(std::size_t(fInputMap.fWidth));
    fSquare = orv::enhance::NewSamples<std::uint16_t>(65536);
    fSquareRoot = orv::enhance::NewSamples<std::uint16_t>(65536);
    if (!fSmoothed || !fRoots || !fSquare || !fSquareRoot) {
      postTerm();
      return 2;
    }
    for (std::int32_t j = 0; j < 65536; ++j) {
      fSquare[j] = static_cast<std::uint16_t>(std::int64_t(j) * j / 65536);
      fSquareRoot[j] = static_cast<std::uint16_t>(std::sqrt(double(j) * 65536.0));
    }
    fLineCounter = 0;
  }
  return Tbuf5::postInit();
}

std::int16_t TdeEcho::postTerm() {
  fSmoothed.reset();
  fRoots.reset();
  fSquare.reset();
  fSquareRoot.reset();
  return Tbuf5::postTerm();
}

std::int16_t TdeEcho::processLine(std::uint16_t* out, const std::uint16_t*, const std::uint16_t*,
                                  const std::uint16_t* l3, const std::uint16_t*,
                                  const std::uint16_t*) {
  if (out == nullptr || l3 == nullptr) return 1;
  std::memcpy(out, l3, std::size_t(fInputMap.fBytesPerRow));
  if (fSquare == nullptr || fInputMap.fFormat != kFormat16Bit) return 1;
  if (fInputMap.fSamplesPerPixel == 3) {
    filterColor(out, l3);
  } else if (fInputMap.fSamplesPerPixel == 1) {
    filterGray(out, l3);
  }
  return 1;
}

void TdeEcho::FilterChannel(std::uint16_t* out, const std::uint16_t* centre, int n, int channel,
                            bool gated) {
  const std::int32_t width = fInputMap.fWidth;
  const std::int32_t d = fDistance;
  std::uint16_t* s = fRoots.get();
  double* m = fSmoothed.get();
  for (std::int32_t x = 0; x < width; ++x) s[x] = fSquareRoot[centre[x * n + channel]];
  for (std::int32_t x = 0; x < width; ++x) {
    if (x < 2 * d || x >= width - 2 * d) {
      m[x] = s[x];
      continue;
    }
    m[x] = kWeights[0] * s[x - 2 * d] + kWeights[1] * s[x - d] + kWeights[2] * s[x] +
           kWeights[3] * s[x + d] + kWeights[4] * s[x + 2 * d];
  }
  for (std::int32_t x = 2 * d; x < width - 2 * d; ++x) {
    if (gated) {
      const std::int32_t before = centre[(x - d) * n + channel];
      const std::int32_t at = centre[x * n + channel];
      const std::int32_t after = centre[(x + d) * n + channel];
      if (std::abs(before - after) > fNeighbourhoodLimit ||
          std::max({before, at, after}) > fPixelLimit) {
        continue;
      }
    }
    const double e = s[x];
    const double f = std::abs(e - m[x - d]);
    const double h = std::abs(e - m[x]);
    const double l = std::abs(e - m[x + d]);
    const double least = std::min({f, h, l});
    const double wf = std::min(1.0, 3.0 / (f - least + 1));
    const double wh = std::min(1.0, 3.0 / (h - least + 1));
    const double wl = std::min(1.0, 3.0 / (l - least + 1));
    const double o = wf + wh + wl;
    const double v = e + fStrength * ((wf / o) * (s[x - d] - m[x - d]) + (wh / o) * (e - m[x]) +
                                      (wl / o) * (s[x + d] - m[x + d]));
    // The correction goes back through the square table as a difference,
    // so a sample the filter leaves keeps its value exactly.
    const auto corrected = static_cast<std::int32_t>(std::lround(std::clamp(v, 0.0, 65535.0)));
    const std::int32_t moved = fSquare[corrected] - fSquare[s[x]];
    std::uint16_t& sample = out[x * n + channel];
    sample = static_cast<std::uint16_t>(std::clamp(sample + moved, 0, 65535));
  }
}

void TdeEcho::filterGray(std::uint16_t* out, const std::uint16_t* centre) {
  FilterChannel(out, centre, 1, 0, false);
  ++fLineCounter;
}

void TdeEcho::filterColor(std::uint16_t* out, const std::uint16_t* centre) {
  if (fFilterOn != 0) FilterChannel(out, centre, 3, fFilterChannel, false);
  if (fSecondOn != 0 && (fFilterOn == 0 || fSecondChannel != fFilterChannel)) {
    FilterChannel(out, centre, 3, fSecondChannel, true);
  }
  ++fLineCounter;
}
