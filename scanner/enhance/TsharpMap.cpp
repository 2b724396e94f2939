/*
 * Replaces the fixed kernels with a correction looked up from the Laplacian, 4v minus the four
 * neighbours. postInit turns the level's strength into a gain, fills fCurve with magnitudes and
 * fCorrection with signed values, and lets PrepareArithmetic test whether SSE2 arithmetic
 * reproduces the curve exactly. All eight kernels then run Table, which uses that arithmetic where
 * it passed the test and the lookup for the rest. The tables live from postInit to postTerm, so no
 * line may be processed outside that span.
 */
#include "scanner/enhance/TsharpMap.h"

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

#if defined(__SSE2__)
// The table's magnitude for eight distances at once: floor(d * M / 2^32)
// with M split into three 16-bit parts, capped at the largest correction.
// `d` is at most the distance where the table reaches the cap.
inline __m128i Curve8(__m128i d, __m128i hi, __m128i mid, __m128i lo, __m128i cap) {
  // With M = hi * 2^32 + mid * 2^16 + lo, the result is d * hi plus the upper half of d * mid plus
  // a carry from the lower parts. For a gain of 0.5, mid is 32768 and the others are 0, so d = 7
  // gives 3.
  const __m128i low = _mm_mullo_epi16(d, mid);
  const __m128i sum = _mm_add_epi16(low, _mm_mulhi_epu16(d, lo));
  // SSE2 compares 16-bit values as signed only; flipping the top bit of both sides gives the
  // unsigned order.
  const __m128i bias = _mm_set1_epi16(-32768);
  // -1 where the low sum wrapped: a carry into the result.
  const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(low, bias), _mm_xor_si128(sum, bias));
  const __m128i q = _mm_add_epi16(_mm_mullo_epi16(d, hi), _mm_mulhi_epu16(d, mid));
  // The minimum is signed as well: a product of 32768 or more would look negative and slip under
  // the cap, which is why d must be limited beforehand.
  return _mm_min_epi16(_mm_sub_epi16(q, carry), cap);
}

// min(|x|, limit) of four 32-bit values, and the mask of the negative ones.
inline __m128i Distance4(__m128i x, __m128i limit, __m128i* negative) {
  *negative = _mm_srai_epi32(x, 31);
  // XOR with the mask and subtracting it negates the negative values and leaves the others. SSE2
  // has no 32-bit minimum, so the limit is then blended in by mask.
  const __m128i a = _mm_sub_epi32(_mm_xor_si128(x, *negative), *negative);
  const __m128i over = _mm_cmpgt_epi32(a, limit);
  return _mm_or_si128(_mm_andnot_si128(over, a), _mm_and_si128(over, limit));
}
#endif

}  // namespace

TsharpMap::TsharpMap(cCollabMap* board) : Tsharp(board) {}

TsharpMap::~TsharpMap() = default;

void TsharpMap::calcAutoSharpen() {
  // The automatic level is 2 whatever the resolution. Returning early avoids a repeated post, and
  // fLevel is set first so that it already holds 2 when the message goes out.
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
  // This can change fLevel, so it has to come before the strength is looked up.
  if (fAuto != 0) calcAutoSharpen();
  const std::int32_t level = std::clamp(fLevel, 0, 4);
  // The strengths have consecutive ids, one per level; the clamp keeps the sum within those five.
  auto strength =
      static_cast<std::int32_t>(CollabInt(CoGetValue(COLLAB_MSG(kIMsharpenStrength0 + level))));
  const bool previewMap = fInputMap.fPreview != 0;
  if (previewMap) {
    const auto middle = static_cast<std::int32_t>(CollabInt(CoGetValue(kIMsharpenStrength2)));
    // A preview moves halfway towards the middle level's strength: 200 with a middle of 100
    // becomes 150.
    if (strength != middle) strength = (strength + middle) / 2;
  } else {
    const double output =
        CoGetDouble(kIMpercentScale) * double(CollabInt(CoGetValue(kIMfinalResolution))) / 100.0;
    // From an output resolution of 2400 on, such as 1200 at 200 percent, lines pass unchanged. The
    // fraction is dropped first, so 2399.9 is still sharpened.
    if (static_cast<std::int32_t>(output) > 2399) {
      fPassThrough = true;
      return 0;
    }
  }
  if (CollabInt(CoGetValue(kIMscannerLacksBWSharpening)) != 0 &&
      CollabInt(CoGetValue(kIMimageType)) == 0) {
    strength = 0;
  }
  // A strength of 100 gives a gain of 1 and 25 gives 0.125. A negative strength smooths, at half
  // the gain: -100 gives -0.5.
  double gain = std::pow(std::abs(strength) / 100.0, 1.5);
  if (strength < 0) gain = -0.5 * gain;
  if (previewMap) gain *= std::sqrt(fInputMap.fScale);
  fGain = gain;
  const double magnitude = std::abs(gain);
  for (std::int32_t i = 0; i < 65536; ++i) {
    // The product is capped while still 64 bits wide, since a large gain would not fit the 16-bit
    // entry.
    fCurve[i] = static_cast<std::uint16_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(i * magnitude), kMaxCorrection));
  }
  const std::int32_t sign = gain >= 0 ? 1 : -1;
  for (std::int32_t d = 0; d < 65536; ++d) {
    // The table is odd around its middle entry, 65536, which holds 0; a sample brighter than its
    // neighbours moves away from them under a positive gain and towards them under a negative one.
    fCorrection[65536 + d] = sign * fCurve[d];
    fCorrection[65536 - d] = -sign * fCurve[d];
  }
  // Needs the finished fCurve, both to find the cap and to check against it.
  PrepareArithmetic(magnitude, sign);
  if (CollabInt(CoGetValue(kIMisPreview)) != 0) {
    fBypass = gain == 0;
  } else {
    // Outside a preview, software sharpening also gives way when the scanner has taken over the
    // level.
    fBypass = gain == 0 || CollabInt(CoGetValue(kIMsoftwareSharpenNeeded)) == 0;
  }
  return Tsharp::postInit();
}

std::int16_t TsharpMap::postTerm() {
  fCurve.reset();
  fCorrection.reset();
  return Tbuf5::postTerm();
}

void TsharpMap::PrepareArithmetic(double magnitude, std::int32_t sign) {
  fArithmetic = false;
#if defined(__SSE2__)
  // Keeps the integer part of the multiplier within 16 bits; written as a negation, the test also
  // turns away a NaN.
  if (!(magnitude < 8192)) return;
  fLimit = 65535;
  // Finds the first distance at the cap. The curve never falls, so larger distances can be
  // replaced by this one without changing the result.
  for (std::int32_t d = 0; d < 65536; ++d) {
    if (fCurve[d] >= kMaxCorrection) {
      fLimit = d;
      break;
    }
  }
  // Rounding up keeps exact products from landing one too low: for 0.1 and d = 10 the table holds
  // 1, but a multiplier rounded down to 429496729 would give 0, while 429496730 gives 1.
  const auto m = static_cast<std::uint64_t>(std::ceil(std::ldexp(magnitude, 32)));
  fMulHi = static_cast<std::uint16_t>(m >> 32);
  fMulMid = static_cast<std::uint16_t>(m >> 16);
  fMulLo = static_cast<std::uint16_t>(m);
  fNegativeGain = sign < 0;
  // The arithmetic is used only where it gives the table's every entry.
  const __m128i hi = _mm_set1_epi16(static_cast<std::int16_t>(fMulHi));
  const __m128i mid = _mm_set1_epi16(static_cast<std::int16_t>(fMulMid));
  const __m128i lo = _mm_set1_epi16(static_cast<std::int16_t>(fMulLo));
  const __m128i cap = _mm_set1_epi16(kMaxCorrection);
  alignas(16) std::uint16_t d[8];
  alignas(16) std::uint16_t q[8];
  // Tries all 65536 distances; a single mismatch leaves fArithmetic false, and Table then uses the
  // lookup throughout.
  for (std::int32_t first = 0; first < 65536; first += 8) {
    for (int i = 0; i < 8; ++i) d[i] = static_cast<std::uint16_t>(std::min(first + i, fLimit));
    _mm_store_si128(reinterpret_cast<__m128i*>(q),
                    Curve8(_mm_load_si128(reinterpret_cast<const __m128i*>(d)), hi, mid, lo, cap));
    for (int i = 0; i < 8; ++i) {
      if (q[i] != fCurve[first + i]) return;
    }
  }
  fArithmetic = true;
#else
  (void)magnitude;
  (void)sign;
#endif
}

std::int16_t TsharpMap::Table(std::uint16_t* out, const std::uint16_t* above,
                              const std::uint16_t* centre, const std::uint16_t* below) {
  const int n = fInputMap.fSamplesPerPixel;
  const int width = fInputMap.fWidth;
  const int end = (width - 1) * n;
  // The first and last pixels as they came.
  std::memcpy(out, centre, std::size_t(n) * 2);
  std::memcpy(out + end, centre + end, std::size_t(n) * 2);
  int at = n;
#if defined(__SSE2__)
  if (fArithmetic) {
    const __m128i hi = _mm_set1_epi16(static_cast<std::int16_t>(fMulHi));
    const __m128i mid = _mm_set1_epi16(static_cast<std::int16_t>(fMulMid));
    const __m128i lo = _mm_set1_epi16(static_cast<std::int16_t>(fMulLo));
    const __m128i cap = _mm_set1_epi16(kMaxCorrection);
    const __m128i limit = _mm_set1_epi32(fLimit);
    // Distances up to 65535 do not fit a signed pack, so they are shifted down by 32768 and the
    // top bit is flipped back afterwards: 40000 packs as 7232 and returns as 40000.
    const __m128i offset = _mm_set1_epi32(32768);
    const __m128i flip = _mm_set1_epi16(-32768);
    // A negative gain swaps the samples that are lowered with those that are raised.
    const __m128i invert = fNegativeGain ? _mm_set1_epi16(-1) : _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    const bool narrow = fLimit <= 32767;
    const __m128i limit16 = _mm_set1_epi16(static_cast<std::int16_t>(std::min(fLimit, 32767)));
    // The pack can yield -32768, whose negation does not fit 16 bits, so the lowest value is
    // -32767.
    const __m128i lowest = _mm_set1_epi16(-32767);
    auto load = [](const std::uint16_t* p) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    // The furthest load, centre + at + n, ends at the line's last sample when at + 8 equals end,
    // so nothing beyond the line is read.
    for (; at + 8 <= end; at += 8) {
      const __m128i v = load(centre + at);
      const __m128i u = load(above + at);
      const __m128i w = load(below + at);
      const __m128i l = load(centre + at - n);
      const __m128i r = load(centre + at + n);
      auto laplacian = [&](__m128i (*widen)(__m128i, __m128i)) {
        const __m128i s = _mm_add_epi32(_mm_add_epi32(widen(u, zero), widen(w, zero)),
                                        _mm_add_epi32(widen(l, zero), widen(r, zero)));
        // Held in 32 bits because four times a sample reaches 262140.
        return _mm_sub_epi32(_mm_slli_epi32(widen(v, zero), 2), s);
      };
      const __m128i lapLow = laplacian(&_mm_unpacklo_epi16);
      const __m128i lapHigh = laplacian(&_mm_unpackhi_epi16);
      __m128i d;
      __m128i negative;
      if (narrow) {
        // The cap is reached below 32767: the signed pack's saturation
        // keeps every distance that matters.
        const __m128i x = _mm_max_epi16(_mm_packs_epi32(lapLow, lapHigh), lowest);
        negative = _mm_srai_epi16(x, 15);
        d = _mm_min_epi16(_mm_sub_epi16(_mm_xor_si128(x, negative), negative), limit16);
      } else {
        __m128i negLow;
        __m128i negHigh;
        const __m128i dLow = Distance4(lapLow, limit, &negLow);
        const __m128i dHigh = Distance4(lapHigh, limit, &negHigh);
        // The distances (at most 65535) packed as 16-bit through a signed pack.
        d = _mm_xor_si128(
            _mm_packs_epi32(_mm_sub_epi32(dLow, offset), _mm_sub_epi32(dHigh, offset)), flip);
        negative = _mm_packs_epi32(negLow, negHigh);
      }
      const __m128i q = Curve8(d, hi, mid, lo, cap);
      const __m128i lower = _mm_xor_si128(negative, invert);
      // The saturating operations stop at 0 and 65535, matching the clamp in the scalar loop.
      const __m128i result = _mm_or_si128(_mm_and_si128(lower, _mm_subs_epu16(v, q)),
                                          _mm_andnot_si128(lower, _mm_adds_epu16(v, q)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), result);
    }
  }
#endif
  // Points at the middle entry so that negative Laplacians can index it directly.
  const std::int32_t* table = fCorrection.get() + 65536;
  // Finishes the samples left over from the blocks of eight, or does the whole line without them.
  // For v = 1000, neighbours of 900 and a gain of 0.125, the Laplacian is 400, the correction 50
  // and the output 1050.
  for (; at < end; ++at) {
    const std::int32_t v = centre[at];
    const std::int32_t s = above[at] + below[at] + centre[at - n] + centre[at + n];
    const std::int32_t laplacian = std::clamp(4 * v - s, -65535, 65535);
    out[at] = static_cast<std::uint16_t>(std::clamp(v + table[laplacian], 0, 65535));
  }
  return 0;
}

// The kernels share one routine: the medium makes no difference here, and Table takes the sample
// count from the map.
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
