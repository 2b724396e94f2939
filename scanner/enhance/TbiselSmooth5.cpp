/*
 * Smooths 16-bit lines over a 3 x 3 neighbourhood, limiting each neighbour pair's influence by a
 * threshold taken from the noise estimate. postInit fixes multipliers and buffers for the pass.
 * processLine then expects windows that advance by one line per call, because after the first call
 * the estimator and the converted lines in fYcc are fed just the newest line. With fConverts set,
 * the smoothing runs wholly on converted copies and the finished output line is converted back
 * last. The SSE2 runs and the plain loop must give equal results.
 */
#include "scanner/enhance/TbiselSmooth5.h"

#include "scanner/enhance/EnhanceSupport.h"
#include "scanner/enhance/Ycc.h"
#include "scanner/pipeline/CollabMessages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Formats for which postInit may leave fPassThrough clear. Of these, processLine alters only
// kFormat16Bit and copies the others.
bool SmoothsFormat(IMAGE_FORMAT format) {
  return format == kFormat16Bit || format == kFormatDIB || format == kFormat8Bit ||
         format == kFormat8Bit6 || format == kFormat8Bit7 || format == kFormatPlain;
}

// A second difference softened by its magnitude against the threshold.
std::int32_t Softened(std::int32_t d, std::int32_t t) {
  const std::int32_t m = std::abs(d);
  if (m < t) return d;
  // Between t and 5t the value fades linearly, without a jump at either end. With t = 100, d = 60
  // stays 60, d = 100 gives (500 - 100) / 4 = 100, d = -300 gives -50 and d = 500 gives 0.
  if (m < 5 * t) {
    const std::int32_t counted = (5 * t - m) / 4;
    return d < 0 ? -counted : counted;
  }
  return 0;
}

}  // namespace

TbiselSmooth5::TbiselSmooth5(cCollabMap* board, std::uint8_t mode) : Tbuf5(board), fMode(mode) {
  NoiseEst::SqrtTableInitialize();
  CoPublish(kIMnoiseReductionEnabled);
}

TbiselSmooth5::~TbiselSmooth5() { CoUnPublish(kIMnoiseReductionEnabled); }

COLLAB_VALUE TbiselSmooth5::CoPublisherGetValue(COLLAB_MSG id) {
  if (id == kIMnoiseReductionEnabled) return fEnabled;
  return Tbuf5::CoPublisherGetValue(id);
}

void TbiselSmooth5::CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) {
  if (id != kIMnoiseReductionEnabled) {
    Tbuf5::CoPublisherPutValue(id, value);
    return;
  }
  // postInit reads the switch, so a change made during a pass takes effect at the next one.
  fEnabled = CollabInt(value) != 0 ? 1 : 0;
}

std::int16_t TbiselSmooth5::postInit() {
  const bool lineArt = fInputMap.fType == kTypeLineArt || fInputMap.fType == kTypeThresholded;
  fPassThrough = !(fEnabled != 0 && SmoothsFormat(fInputMap.fFormat) && !lineArt);
  fConverts = false;
  if (!fPassThrough) {
    fError = 0;
    fFirstLine = 1;
    const int n = fInputMap.fSamplesPerPixel;
    fSamples = fInputMap.fWidth * n;
    // Without memory the estimator stays empty and the default level holds.
    fNoise.init(fInputMap.fWidth, fInputMap.fHeight, n, 5, 3, 2, 1);
    // With the default level of 1536, mode 1 yields thresholds of 1536 for sample 0 and 6144 for
    // the others; mode 0 yields 3840 for every sample.
    if (fMode == 1) {
      fLumaMultiplier = 1.0;
      fChromaMultiplier = 4.0;
    } else {
      fLumaMultiplier = 2.5;
      fChromaMultiplier = 2.5;
    }
    // Without memory for the thresholds the lines are smoothed one
    // sample at a time.
    fThresholds = orv::enhance::NewSamples<std::int32_t>(std::size_t(fSamples));
    if (fMode == 1 && n >= 3 && fInputMap.fFormat == kFormat16Bit) {
      fConverts = true;
      for (auto& line : fYcc) {
        line = orv::enhance::NewSamples<std::uint16_t>(std::size_t(fSamples));
        if (!line) {
          fNoise.term();
          return 2;
        }
      }
    }
  }
  return Tbuf5::postInit();
}

std::int16_t TbiselSmooth5::postTerm() {
  fNoise.term();
  for (auto& line : fYcc) line.reset();
  fThresholds.reset();
  return Tbuf5::postTerm();
}

void TbiselSmooth5::Convert(const std::uint16_t* line, int slot) {
  // rgb2ycc works in place, so it gets a copy and the caller's line stays as delivered.
  std::memcpy(fYcc[slot].get(), line, std::size_t(fSamples) * 2);
  rgb2ycc(fYcc[slot].get(), fInputMap.fWidth, fInputMap.fSamplesPerPixel);
}

std::int16_t TbiselSmooth5::processLine(std::uint16_t* out, const std::uint16_t* l1,
                                        const std::uint16_t* l2, const std::uint16_t* l3,
                                        const std::uint16_t* l4, const std::uint16_t* l5) {
  if (out == nullptr || l1 == nullptr || l2 == nullptr || l3 == nullptr || l4 == nullptr ||
      l5 == nullptr) {
    return 1;
  }
  if (fInputMap.fFormat != kFormat16Bit) {
    // Lines of the other formats carry the centre line as it came.
    std::memcpy(out, l3, std::size_t(fInputMap.fBytesPerRow));
    return 1;
  }
  const std::uint16_t* window[5] = {l1, l2, l3, l4, l5};
  // The first window primes the estimator and slots 0 to 3 with its four upper lines. Later calls
  // add l5 alone, so a skipped or repeated window would put the noise levels and the slots out of
  // step with l3.
  if (fFirstLine != 0) {
    fFirstLine = 0;
    for (int k = 0; k < 4; ++k) {
      fNoise.PutImageLine(window[k]);
      if (fConverts) Convert(window[k], k);
    }
  }
  fNoise.PutImageLine(l5);
  if (fConverts) {
    Convert(l5, 4);
    for (int k = 0; k < 5; ++k) window[k] = fYcc[k].get();
  }
  const std::uint16_t* noise = fNoise.GetNoise();
  const std::uint16_t* above = window[1];
  const std::uint16_t* centre = window[2];
  const std::uint16_t* below = window[3];
  const int n = fInputMap.fSamplesPerPixel;
  const int width = fInputMap.fWidth;
  // The first and last pixels lack a neighbour on one side and are copied. They come from
  // `centre`, not l3, since ycc2rgb later converts the whole output line.
  std::memcpy(out, centre, std::size_t(n) * 2);
  int from = 1;
#if defined(__SSE2__)
  if (fThresholds != nullptr && width > 2) {
    // Each sample's threshold, then eight samples at a time: the same
    // whole-number steps, the ninth by a single-precision division (exact
    // here: a sum is below 2^20 and a quotient not whole lies at least 1/9
    // from every whole number).
    std::int32_t* thresholds = fThresholds.get();
    for (int x = 1; x < width - 1; ++x) {
      const std::int32_t level = noise != nullptr ? noise[x] : kDefaultNoise;
      const auto tY = static_cast<std::int32_t>(level * fLumaMultiplier);
      const auto tC = static_cast<std::int32_t>(level * fChromaMultiplier);
      for (int c = 0; c < n; ++c) thresholds[x * n + c] = fMode == 1 && c >= 1 ? tC : tY;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128 ninth = _mm_set1_ps(9.0f);
    const __m128i offset = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(-32768);
    auto load = [](const std::uint16_t* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // Runs stop before the last pixel, which keeps the loads at + n inside the line.
    const int end = (width - 1) * n;
    int at = n;
    for (; at + 8 <= end; at += 8) {
      const __m128i v = load(centre + at);
      const __m128i d[4][2] = {{load(above + at - n), load(below + at + n)},
                               {load(above + at), load(below + at)},
                               {load(above + at + n), load(below + at - n)},
                               {load(centre + at - n), load(centre + at + n)}};
      __m128i halves[2];
      for (int part = 0; part < 2; ++part) {
        auto widen = [&](__m128i x) {
          return part == 0 ? _mm_unpacklo_epi16(x, zero) : _mm_unpackhi_epi16(x, zero);
        };
        const __m128i c = widen(v);
        const __m128i twice = _mm_add_epi32(c, c);
        const __m128i t =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + at + 4 * part));
        // 5t is built as 4t + t because SSE2 has no 32-bit low multiply.
        const __m128i t5 = _mm_add_epi32(_mm_slli_epi32(t, 2), t);
        __m128i sum = zero;
        for (const auto& pair : d) {
          const __m128i e = _mm_sub_epi32(_mm_add_epi32(widen(pair[0]), widen(pair[1])), twice);
          // `sign` is all ones for a negative e, otherwise 0. Xor and subtract give the magnitude,
          // and the same two steps put the sign back on `counted`.
          const __m128i sign = _mm_srai_epi32(e, 31);
          const __m128i m = _mm_sub_epi32(_mm_xor_si128(e, sign), sign);
          const __m128i near = _mm_cmpgt_epi32(t, m);
          const __m128i within = _mm_cmpgt_epi32(t5, m);
          // The shift equals the plain loop's division by 4 for positive values; `within` masks
          // out the others.
          const __m128i counted = _mm_srai_epi32(_mm_sub_epi32(t5, m), 2);
          const __m128i signed_ = _mm_sub_epi32(_mm_xor_si128(counted, sign), sign);
          sum = _mm_add_epi32(sum,
                              _mm_or_si128(_mm_and_si128(near, e),
                                           _mm_andnot_si128(near, _mm_and_si128(within, signed_))));
        }
        const __m128i q = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(sum), ninth));
        // 70000 becomes 37232 here, packs to 32767 and ends as 65535 after the flip; -5 becomes
        // -32773, packs to -32768 and ends as 0.
        halves[part] = _mm_sub_epi32(_mm_add_epi32(c, q), offset);
      }
      // Clamped to 0 ... 65535 by the signed pack about 32768.
      const __m128i result = _mm_xor_si128(_mm_packs_epi32(halves[0], halves[1]), flip);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), result);
    }
    // The pixel the runs stopped in (if any) again, whole, below.
    from = at / n;
  }
#endif
  for (int x = from; x < width - 1; ++x) {
    const std::int32_t level = noise != nullptr ? noise[x] : kDefaultNoise;
    const auto tY = static_cast<std::int32_t>(level * fLumaMultiplier);
    const auto tC = static_cast<std::int32_t>(level * fChromaMultiplier);
    for (int c = 0; c < n; ++c) {
      const std::int32_t t = fMode == 1 && c >= 1 ? tC : tY;
      const int at = x * n + c;
      const std::int32_t centreSample = centre[at];
      const std::int32_t twice = 2 * centreSample;
      // If all four pairs count in full, the sum is the eight neighbours less eight times the
      // centre, and centre + sum / 9 is the mean of the nine samples. An even slope has second
      // differences of 0 and passes unchanged.
      const std::int32_t sum = Softened(above[at - n] + below[at + n] - twice, t) +
                               Softened(above[at] + below[at] - twice, t) +
                               Softened(above[at + n] + below[at - n] - twice, t) +
                               Softened(centre[at - n] + centre[at + n] - twice, t);
      out[at] = static_cast<std::uint16_t>(std::clamp(centreSample + sum / 9, 0, 65535));
    }
  }
  if (width > 1) {
    std::memcpy(out + std::size_t(width - 1) * n, centre + std::size_t(width - 1) * n,
                std::size_t(n) * 2);
  }
  if (fConverts) ycc2rgb(out, width, n);
  // Just the pointers move: the oldest line's buffer goes to slot 4, where the next Convert
  // overwrites it, and the rest stay in top-first order.
  if (fConverts) std::rotate(std::begin(fYcc), std::begin(fYcc) + 1, std::end(fYcc));
  return 1;
}
