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
  // The table's magnitudes formed arithmetically, used by the vector loop
  // only when they equal the table at every entry.
  fMagnitude = magnitude;
  fNegative = gain < 0;
  fArithmetic = true;
  for (std::int32_t i = 0; i < 65536 && fArithmetic; ++i) {
    fArithmetic = ArithmeticCurve(i, fMagnitude) == fCurve[i];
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

std::int32_t TsharpMap::ArithmeticCurve(std::int32_t i, double magnitude) {
  return static_cast<std::int32_t>(std::min(double(i) * magnitude, double(kMaxCorrection)));
}

#if defined(__SSE2__)
namespace {

// Lanes of a where the mask is set, else of b.
inline __attribute__((always_inline)) __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __attribute__((always_inline)) __m128i Min(__m128i a, __m128i b) {
  return Select(_mm_cmplt_epi32(a, b), a, b);
}
inline __attribute__((always_inline)) __m128i Max(__m128i a, __m128i b) {
  return Select(_mm_cmpgt_epi32(a, b), a, b);
}

// Four samples: v moved by the correction of its Laplacian (`flip` all
// ones for a negative gain).
inline __attribute__((always_inline)) __m128i Sharpen4(__m128i v, __m128i sum, __m128d magnitude,
                                                       __m128i flip) {
  const __m128i limit = _mm_set1_epi32(65535);
  const __m128i lap = Max(Min(_mm_sub_epi32(_mm_slli_epi32(v, 2), sum), limit),
                          _mm_sub_epi32(_mm_setzero_si128(), limit));
  const __m128i negative = _mm_srai_epi32(lap, 31);
  const __m128i size = _mm_sub_epi32(_mm_xor_si128(lap, negative), negative);
  // The table's product in double precision, bounded before it is cut.
  const __m128d most = _mm_set1_pd(TsharpMap::kMaxCorrection);
  const __m128i low =
      _mm_cvttpd_epi32(_mm_min_pd(_mm_mul_pd(_mm_cvtepi32_pd(size), magnitude), most));
  const __m128i high = _mm_cvttpd_epi32(
      _mm_min_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(size, 0xEE)), magnitude), most));
  __m128i c = _mm_unpacklo_epi64(low, high);
  const __m128i sign = _mm_xor_si128(negative, flip);
  c = _mm_sub_epi32(_mm_xor_si128(c, sign), sign);
  return Max(Min(_mm_add_epi32(v, c), limit), _mm_setzero_si128());
}

// Eight samples of 16 bits as two halves of 32.
inline __attribute__((always_inline)) void Widen(__m128i x, __m128i& low, __m128i& high) {
  low = _mm_unpacklo_epi16(x, _mm_setzero_si128());
  high = _mm_unpackhi_epi16(x, _mm_setzero_si128());
}

inline __attribute__((always_inline)) __m128i Load(const std::uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// 0 ... 65535 in 32 bits back to 16.
inline __attribute__((always_inline)) __m128i Narrow(__m128i low, __m128i high) {
  const __m128i bias = _mm_set1_epi32(32768);
  return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(low, bias), _mm_sub_epi32(high, bias)),
                       _mm_set1_epi16(static_cast<short>(0x8000)));
}

}  // namespace
#endif

std::int16_t TsharpMap::Table(std::uint16_t* out, const std::uint16_t* above,
                              const std::uint16_t* centre, const std::uint16_t* below) {
  const int n = fInputMap.fSamplesPerPixel;
  const int width = fInputMap.fWidth;
  std::memcpy(out, centre, std::size_t(width) * std::size_t(n) * 2);
  const std::int32_t* table = fCorrection.get() + 65536;
  int at = n;
#if defined(__SSE2__)
  if (fArithmetic) {
    const __m128d magnitude = _mm_set1_pd(fMagnitude);
    const __m128i flip = fNegative ? _mm_set1_epi32(-1) : _mm_setzero_si128();
    for (; at + 8 <= (width - 1) * n; at += 8) {
      __m128i vl, vh, al, ah, bl, bh, ll, lh, rl, rh;
      Widen(Load(centre + at), vl, vh);
      Widen(Load(above + at), al, ah);
      Widen(Load(below + at), bl, bh);
      Widen(Load(centre + at - n), ll, lh);
      Widen(Load(centre + at + n), rl, rh);
      const __m128i sl = _mm_add_epi32(_mm_add_epi32(al, bl), _mm_add_epi32(ll, rl));
      const __m128i sh = _mm_add_epi32(_mm_add_epi32(ah, bh), _mm_add_epi32(lh, rh));
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(out + at),
          Narrow(Sharpen4(vl, sl, magnitude, flip), Sharpen4(vh, sh, magnitude, flip)));
    }
  }
#endif
  for (; at < (width - 1) * n; ++at) {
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
