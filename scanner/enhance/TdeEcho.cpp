/*
 * Corrects one or two channels of 16-bit lines along the row, working on the samples' square
 * roots. ReadBoard takes in the scanner's settings; postInit picks a destreak row, tap distance
 * and strength from them and builds two lookup tables. processLine copies the centre line to the
 * output, and FilterChannel adds its corrections on top while reading from the unchanged input
 * line. The line buffers for roots, smoothed roots and rounded results are shared, so channels are
 * filtered one after the other.
 */
#include "scanner/enhance/TdeEcho.h"

#include "scanner/enhance/EnhanceSupport.h"
#include "scanner/pipeline/CollabMessages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The constructor, the destructor and CoReceiveMessage all walk this list, so a message added here
// is subscribed, cancelled and acted on alike.
constexpr COLLAB_MSG kSubscribed[] = {kIMdeEchoFilterXPA, kIMdeEchoFilterReflective,
                                      kIMdestreakCount, kIMdestreakCoeffs};

std::int32_t Mode(COLLAB_VALUE v) {
  // A mode outside 0 to 2 counts as 0, which postInit takes as off.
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

// All four values are read again whichever message came. The rows are held by pointer only;
// postInit copies the chosen row's channels and limits, so processLine does not depend on the
// table.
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
  // The bands run from the highest down and their bounds are exclusive. In mode 1, 300 falls to
  // the 200 band with strength 0.5, while 301 takes the 300 band with strength 1.0.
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
  // A width of 9 is the least that leaves a pixel to filter at distance 2, with four untouched at
  // each end. At distance 3, lines narrower than 13 come out as plain copies because the loops
  // find no pixel.
  fPassThrough = fRowCount == 0 || fRows == nullptr || mode == 0 ||
                 fInputMap.fFormat != kFormat16Bit || oneBit || fInputMap.fWidth < 9;
  fFilterOn = fSecondOn = 0;
  if (!fPassThrough) {
    const double scale = IsPublished(kIMpercentScale) ? CoGetDouble(kIMpercentScale) : 100.0;
    // The row is chosen by the scaled resolution, for example 300 at 50 percent gives 150, whereas
    // TapsFor below gets the unscaled one.
    const auto r = static_cast<std::int32_t>(fInputMap.fXResolution * scale / 100.0 + 0.5);
    // The last row is the fallback. With rows for 150, 300 and 600, r = 200 takes the 300 row and
    // r = 1200 keeps the 600 row. The first match in table order wins, so this relies on rising
    // resolutions.
    const _DESTREAK_COEFFS* row = fRows + (fRowCount - 1);
    for (std::int32_t i = 0; i < fRowCount; ++i) {
      if (static_cast<std::int64_t>(fRows[i].minResolution) >= r) {
        row = fRows + i;
        break;
      }
    }
    // The row counts channels from 1, the filter from 0. Without a valid destreak channel the
    // whole stage passes through, even if the de-echo channel is valid.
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
    fRounded = orv::enhance::NewSamples<std::int32_t>(std::size_t(fInputMap.fWidth));
    fSquare = orv::enhance::NewSamples<std::uint16_t>(65536);
    fSquareRoot = orv::enhance::NewSamples<std::uint16_t>(65536);
    if (!fSmoothed || !fRoots || !fRounded || !fSquare || !fSquareRoot) {
      // Gives back whichever of the buffers were obtained before the failure is reported.
      postTerm();
      return 2;
    }
    for (std::int32_t j = 0; j < 65536; ++j) {
      // The product is taken in 64 bits because 65535 squared exceeds 32 signed bits. The two
      // tables undo each other up to truncation: 16384 has the root 32768, whose square entry is
      // 16384 again.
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
  fRounded.reset();
  fSquare.reset();
  fSquareRoot.reset();
  return Tbuf5::postTerm();
}

std::int16_t TdeEcho::processLine(std::uint16_t* out, const std::uint16_t*, const std::uint16_t*,
                                  const std::uint16_t* l3, const std::uint16_t*,
                                  const std::uint16_t*) {
  if (out == nullptr || l3 == nullptr) return 1;
  // The filters only add to this copy, so other channels, line ends and gated pixels need no
  // handling of their own.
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
    // Too close to an end for five taps, the smoothed root is the root itself, so such a position
    // adds no difference when a neighbour d away uses it.
    if (x < 2 * d || x >= width - 2 * d) {
      m[x] = s[x];
      continue;
    }
    // The weights add up to 1, so an even area keeps its level and s - m shows only local detail.
    m[x] = kWeights[0] * s[x - 2 * d] + kWeights[1] * s[x - d] + kWeights[2] * s[x] +
           kWeights[3] * s[x + d] + kWeights[4] * s[x + 2 * d];
  }
  // Every sample's filtered root first, two at a time where SSE2 is
  // there, then the samples that take it.
  std::int32_t* rounded = fRounded.get();
  const double strength = fStrength;
  auto filtered = [&](std::int32_t x) {
    const double e = s[x];
    const double f = std::abs(e - m[x - d]);
    const double h = std::abs(e - m[x]);
    const double l = std::abs(e - m[x + d]);
    const double least = std::min({f, h, l});
    // The smoothed value nearest to the sample gets weight 1, as does one up to 2 farther off; one
    // 5 farther off gets 3 / 6 = 0.5. The total o is therefore at least 1 and can be divided by.
    const double wf = std::min(1.0, 3.0 / (f - least + 1));
    const double wh = std::min(1.0, 3.0 / (h - least + 1));
    const double wl = std::min(1.0, 3.0 / (l - least + 1));
    const double o = wf + wh + wl;
    // Adds to the root the weighted mean of the three differences between root and smoothed root,
    // scaled by the strength. Neighbours across an edge weigh little, as their smoothed values lie
    // far from this sample.
    const double v = e + strength * ((wf / o) * (s[x - d] - m[x - d]) + (wh / o) * (e - m[x]) +
                                     (wl / o) * (s[x + d] - m[x + d]));
    // To the nearest whole number, halves away from zero (the value is
    // clamped at 0 first): the whole part and the exact remainder.
    const double clamped = std::clamp(v, 0.0, 65535.0);
    // After the clamp the result is at most 65535, so it can index fSquare.
    const auto whole = static_cast<std::int32_t>(clamped);
    return whole + (clamped - whole >= 0.5 ? 1 : 0);
  };
  std::int32_t x = 2 * d;
#if defined(__SSE2__)
  {
    // The same operations in the same order; min(a, b) is b < a ? b : a,
    // as _mm_min_pd(b, a) gives it.
    const __m128i zero = _mm_setzero_si128();
    auto roots = [&](std::int32_t at) {
      // Exactly two 16-bit roots are loaded, so the read at x + d stays within the line.
      std::int32_t pair;
      std::memcpy(&pair, s + at, sizeof pair);
      return _mm_cvtepi32_pd(_mm_unpacklo_epi16(_mm_cvtsi32_si128(pair), zero));
    };
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d three = _mm_set1_pd(3.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d top = _mm_set1_pd(65535.0);
    const __m128d gain = _mm_set1_pd(strength);
    for (; x + 2 <= width - 2 * d; x += 2) {
      const __m128d e = roots(x);
      const __m128d mb = _mm_loadu_pd(m + x - d);
      const __m128d mc = _mm_loadu_pd(m + x);
      const __m128d ma = _mm_loadu_pd(m + x + d);
      const __m128d f = _mm_andnot_pd(sign, _mm_sub_pd(e, mb));
      const __m128d h = _mm_andnot_pd(sign, _mm_sub_pd(e, mc));
      const __m128d l = _mm_andnot_pd(sign, _mm_sub_pd(e, ma));
      const __m128d least = _mm_min_pd(l, _mm_min_pd(h, f));
      auto weight = [&](__m128d g) {
        return _mm_min_pd(_mm_div_pd(three, _mm_add_pd(_mm_sub_pd(g, least), one)), one);
      };
      const __m128d wf = weight(f);
      const __m128d wh = weight(h);
      const __m128d wl = weight(l);
      const __m128d o = _mm_add_pd(_mm_add_pd(wf, wh), wl);
      const __m128d sum =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_div_pd(wf, o), _mm_sub_pd(roots(x - d), mb)),
                                _mm_mul_pd(_mm_div_pd(wh, o), _mm_sub_pd(e, mc))),
                     _mm_mul_pd(_mm_div_pd(wl, o), _mm_sub_pd(roots(x + d), ma)));
      const __m128d v = _mm_add_pd(e, _mm_mul_pd(gain, sum));
      // std::clamp(v, 0, 65535): v < 0 ? 0 : (65535 < v ? 65535 : v).
      const __m128d low = _mm_cmplt_pd(v, _mm_setzero_pd());
      const __m128d clamped = _mm_min_pd(top, _mm_andnot_pd(low, v));
      const __m128i whole = _mm_cvttpd_epi32(clamped);
      const __m128d up = _mm_cmpge_pd(_mm_sub_pd(clamped, _mm_cvtepi32_pd(whole)), half);
      // The 64-bit masks' low halves as two 32-bit lanes.
      const __m128i up32 = _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0));
      // A set mask is -1 as an integer, so subtracting it adds the 1 that rounds up.
      const __m128i result = _mm_sub_epi32(whole, up32);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(rounded + x), result);
    }
  }
#endif
  // Finishes an odd last pixel, or does the entire line without SSE2.
  for (; x < width - 2 * d; ++x) rounded[x] = filtered(x);
  for (std::int32_t x = 2 * d; x < width - 2 * d; ++x) {
    if (gated) {
      // The gate compares the delivered samples, not their roots. With a neighbourhood limit of
      // 2000, tap neighbours of 10000 and 12500 block the correction.
      const std::int32_t before = centre[(x - d) * n + channel];
      const std::int32_t at = centre[x * n + channel];
      const std::int32_t after = centre[(x + d) * n + channel];
      if (std::abs(before - after) > fNeighbourhoodLimit ||
          std::max({before, at, after}) > fPixelLimit) {
        continue;
      }
    }
    // The correction goes back through the square table as a difference,
    // so a sample the filter leaves keeps its value exactly.
    const std::int32_t moved = fSquare[rounded[x]] - fSquare[s[x]];
    std::uint16_t& sample = out[x * n + channel];
    sample = static_cast<std::uint16_t>(std::clamp(sample + moved, 0, 65535));
  }
}

void TdeEcho::filterGray(std::uint16_t* out, const std::uint16_t* centre) {
  // Gray lines have just channel 0, and the gate is not used for them.
  FilterChannel(out, centre, 1, 0, false);
  ++fLineCounter;
}

void TdeEcho::filterColor(std::uint16_t* out, const std::uint16_t* centre) {
  if (fFilterOn != 0) FilterChannel(out, centre, 3, fFilterChannel, false);
  // A second run over the same channel would add a correction twice, since FilterChannel adds to
  // what the output already holds.
  if (fSecondOn != 0 && (fFilterOn == 0 || fSecondChannel != fFilterChannel)) {
    FilterChannel(out, centre, 3, fSecondChannel, true);
  }
  ++fLineCounter;
}
