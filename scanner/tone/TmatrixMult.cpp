/*
 * Applies a 3 x 3 colour matrix to 16-bit RGB lines in place, after an optional correction between
 * channels in the density domain. preInit turns the floating-point matrices into 14-bit integers
 * and builds the tables; postInit then decides whether the stage has work to do, and postGetImage
 * runs the two passes on each batch of lines. delegateToHW may hand the main matrix to the scanner
 * instead, and has to run after preInit, which clears fDelegated and sets the fSkip it tests. A
 * change to a matrix reaches the lines only through the next preInit.
 */
#include "scanner/tone/TmatrixMult.h"

#include "platform/carbon/MacMemory.h"
#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/ScanControls.h"
#include "scanner/pipeline/Tbuffer.h"
#include "scanner/pipeline/TmatrixControl.h"
#include "scanner/tone/ToneSupport.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Coefficients of 0 or more round to the nearest step: 1.0 gives 16384 and 0.3 gives 4915.
std::int32_t Fixed14(double x) { return static_cast<std::int32_t>(x * 16384 + 0.5); }

std::int64_t Clamp16(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, 65535); }

// The six off-diagonal elements, in the order (0,1), (0,2), (1,0), (1,2),
// (2,0), (2,1).
constexpr short kOffRow[6] = {0, 0, 1, 1, 2, 2};
// This order is also the index order of fDensityTerms, which doLogMatrix and getPixel rely on:
// term 3, for instance, is row 1, column 2, and weighs green minus blue.
constexpr short kOffColumn[6] = {1, 2, 0, 2, 0, 1};

// A pixel's own row weight and the other rows' weight (14-bit fixed point)
// from its pastel weight.
std::int32_t PastelOwnWeight(double xw) {
  // Own weight plus twice the other weight makes 1, so blending keeps the overall level. At a
  // pastel weight of 0.66667 both come to 5461, all three rows become equal and the pixel turns
  // gray.
  return static_cast<std::int32_t>((1 - xw) * 16384 + 0.5);
}
std::int32_t PastelOtherWeight(double xw) {
  return static_cast<std::int32_t>(xw * 0.5 * 16384 + 0.5);
}

}  // namespace

TmatrixMult::TmatrixMult(cCollabMap* board) : TransformSW(board) {
  // Both allocations may fail without stopping the stage. Without the pastel table doMatrix takes
  // its unblended paths, and without the density object the density pass does nothing.
  if (orv::carbon::MayAllocate(std::int64_t(kPastelEntries) * sizeof(double))) {
    fPastelTable.reset(new (std::nothrow) double[kPastelEntries]);
  }
  if (orv::carbon::MayAllocate(sizeof(Tdensity))) fDensity.reset(new (std::nothrow) Tdensity);
  CoSubscribeAndUpdate(kIMuseFixAlgorithm);
  CoSubscribeAndUpdate(kIMdarkAchromMidpointDensity);
  CoSubscribeAndUpdate(kIMdarkAchromSlope);
}

TmatrixMult::~TmatrixMult() {
  CoCancelSubscription(kIMuseFixAlgorithm);
  CoCancelSubscription(kIMdarkAchromMidpointDensity);
  CoCancelSubscription(kIMdarkAchromSlope);
}

void TmatrixMult::CoReceiveMessage(COLLAB_MSG id) {
  switch (id) {
    case kIMdarkAchromMidpointDensity:
    case kIMdarkAchromSlope: {
      const double v = CoGetDouble(id);
      double& field = id == kIMdarkAchromSlope ? fPastelSteepness : fPastelCentre;
      // Only a real change marks the table as stale. The costly rebuild waits for the next
      // preInit, and happens there only while the pastel blend is on.
      if (v != field) {
        field = v;
        fPastelRebuild = 1;
      }
      break;
    }
    case kIMuseFixAlgorithm:
      if ((CollabInt(CoGetValue(id)) != 0) != (fPastel != 0)) {
        fPastel = fPastel != 0 ? 0 : 1;
        fPastelRebuild = 1;
      }
      break;
    default:
      break;
  }
}

// Fills one weight for each possible sum of a pixel's three samples, 0 to 3 x 65535 = 196605. The
// sum becomes a density, and a tanh step around fPastelCentre turns that into a weight between 0
// and the amplitude. With the default values white (density 0) gets about 0.005, density 1.2 gets
// half the amplitude, and the darkest sums come close to all of it.
void TmatrixMult::buildPastelMap() {
  fPastelRebuild = 0;
  // Cleared first, so that a blend table left half filled by an early return is not used.
  fPastelBlendValid = false;
  if (fPastelTable == nullptr) return;
  double* w = fPastelTable.get();
  // Entry 0 is set by hand because the logarithm of 0 is not finite; the amplitude is the limit of
  // the curve there.
  w[0] = fPastelAmplitude;
  for (std::int32_t i = 1; i < kPastelEntries; ++i) {
    w[i] = (std::tanh((-std::log10(i / 196605.0) - fPastelCentre) * fPastelSteepness) + 1) * 0.5 *
           fPastelAmplitude;
  }
  buildPastelBlend();
}

void TmatrixMult::buildPastelBlend() {
  // Allocated at the first build and kept for later ones. If it is refused, doMatrix works the
  // weights out from fPastelTable for each new sum.
  if (fPastelBlend == nullptr &&
      orv::carbon::MayAllocate(std::int64_t(kPastelEntries) * sizeof(std::uint32_t))) {
    fPastelBlend.reset(new (std::nothrow) std::uint32_t[kPastelEntries]);
  }
  if (fPastelBlend == nullptr) return;
  const double* w = fPastelTable.get();
  std::uint32_t* blend = fPastelBlend.get();
  for (std::int32_t i = 0; i < kPastelEntries; ++i) {
    const std::int32_t E = PastelOwnWeight(w[i]), F = PastelOtherWeight(w[i]);
    // Weights outside 16 bits (an unusual amplitude) keep the table unused.
    if (E < 0 || E > 65535 || F < 0 || F > 65535) return;
    blend[i] = std::uint32_t(E) | std::uint32_t(F) << 16;
  }
  fPastelBlendValid = true;
}

std::int16_t TmatrixMult::preInit() {
  fDensityOn = fDensityMatrix.isIdentity() ? 0 : 1;
  fSkip = isIdentityMatrix() && fPastel == 0 && fDensityOn == 0 ? 1 : 0;
  fDelegated = 0;
  fDensityTables = fDensity != nullptr && fDensity->buildTables();
  if (fPastel != 0 && fPastelRebuild != 0) buildPastelMap();
  // doMatrix and getPixel use this integer copy, not fMain.
  for (short r = 0; r < 3; ++r) {
    for (short c = 0; c < 3; ++c) fFixed[r * 3 + c] = Fixed14(fMain.mat(r, c));
  }
  if (fDensityOn != 0) {
    bool any = false;
    for (int k = 0; k < 6; ++k) {
      fDensityTerms[k] = Fixed14(fDensityMatrix.mat(kOffRow[k], kOffColumn[k]));
      any = any || fDensityTerms[k] != 0;
    }
    // A matrix can differ from the identity on its diagonal alone. The density pass uses only the
    // off-diagonal terms, so it is switched off when they all round to 0.
    fDensityOn = any ? 1 : 0;
  }
  return 0;
}

std::int16_t TmatrixMult::postInit() {
  // Decided again here, because preInit may have cleared fDensityOn after setting fSkip, and
  // because the input format counts too: only 16-bit RGB that is not line art is processed.
  fSkip = !orv::tone::Is16BitRGB(fInputMap) || orv::tone::IsLineArt(fInputMap) ||
                  (isIdentityMatrix() && fPastel == 0 && fDensityOn == 0)
              ? 1
              : 0;
  fRow = 0;
  return 0;
}

// Lets the base fetch the lines, then trims the count so that a pass never exceeds the image
// height: with 96 of 100 lines done, a batch of 16 is cut to 4. The density correction has to come
// before the matrix, which works on its result.
std::int16_t TmatrixMult::postGetImage(std::int32_t* count, Tbuffer* out) {
  const std::int16_t base = TransformSW::postGetImage(count, out);
  if (base != 0) return base;
  *count = std::max(0, std::min(*count, fInputMap.fHeight - fRow));
  if (fDelegated == 0 && fSkip == 0) {
    if (fDensityOn != 0) doLogMatrix(out, count);
    doMatrix(out, count);
  }
  // Counts skipped and delegated lines too, since the trimming above depends on it.
  fRow += *count;
  return 0;
}

void TmatrixMult::doLogMatrix(Tbuffer* buffer, std::int32_t* lines) {
  if (buffer == nullptr || buffer->data() == nullptr || lines == nullptr || *lines <= 0 ||
      !orv::tone::Is16BitRGB(fInputMap) || fDensityOn == 0 || !fDensityTables) {
    return;
  }
  const std::uint16_t* toD = Tdensity::m_toDensity;
  const std::uint16_t* toR = Tdensity::m_toRadiance;
  // Limits the densities used in the differences to that of sample 255, so very dark samples don't
  // drive the correction. The pixel's own density is still added uncapped.
  const std::int64_t cap = toD[255];
  const std::int32_t* t = fDensityTerms;
  const std::int32_t n = std::min(*lines, buffer->capacity());
  for (std::int32_t y = 0; y < n; ++y) {
    std::uint16_t* p = buffer->buf16(0, y);
    for (std::int32_t x = 0; x < fInputMap.fWidth; ++x, p += 3) {
      const std::int64_t dr = toD[p[0]], dg = toD[p[1]], db = toD[p[2]];
      const std::int64_t cr = std::min(dr, cap), cg = std::min(dg, cap), cb = std::min(db, cap);
      // Only differences between channels are weighted, so equal samples get no correction. With
      // term 0 at 1638 (0.1), densities of 20000, 10000 and 20000, all under the cap, give red
      // 20000 + 999 = 20999.
      const std::int64_t r = dr + (((cr - cg) * t[0] + (cr - cb) * t[1]) >> 14);
      const std::int64_t g = dg + (((cg - cr) * t[2] + (cg - cb) * t[3]) >> 14);
      const std::int64_t b = db + (((cb - cr) * t[4] + (cb - cg) * t[5]) >> 14);
      p[0] = toR[Clamp16(r)];
      p[1] = toR[Clamp16(g)];
      p[2] = toR[Clamp16(b)];
    }
  }
}

// Chooses one of three paths for each pixel: the pastel blend when it is on, the fade when all
// three samples lie below its upper end, and otherwise the plain matrix. The fade is therefore
// never used together with the pastel blend.
void TmatrixMult::doMatrix(Tbuffer* buffer, std::int32_t* lines) {
  if (buffer == nullptr || buffer->data() == nullptr || lines == nullptr || *lines <= 0 ||
      !orv::tone::Is16BitRGB(fInputMap)) {
    return;
  }
  // Local copies: the stores into the lines must not make the loop reload them.
  std::int64_t M[9];
  // Widened to 64 bits because a coefficient of 3 times a full sample, 49152 x 65535, no longer
  // fits in a signed 32-bit integer.
  for (int k = 0; k < 9; ++k) M[k] = fFixed[k];
  const std::int32_t width = fInputMap.fWidth;
  const bool pastel = fPastel != 0 && fPastelTable != nullptr;
  const double* w = fPastelTable.get();
  const std::uint32_t* blend = fPastelBlendValid ? fPastelBlend.get() : nullptr;
  // Half the fade range in 16-bit units. A break of 10 and a range of 4 give a half of 512, so the
  // fade runs from 2048 to 3072.
  const std::int64_t half = std::int64_t(fFadeRange) * 128;
  const std::int64_t top = std::int64_t(fFadeBreak) * 256 + half;
  const std::int64_t bottom = std::int64_t(fFadeBreak) * 256 - half;
  const bool fade = fFadeRange != 0;
  const std::int64_t colSum[3] = {M[0] + M[3] + M[6], M[1] + M[4] + M[7], M[2] + M[5] + M[8]};
  std::int64_t lastSum = -1;  // no blended matrix yet
  std::int64_t N[9] = {};
  std::int64_t rowSum[3] = {};
  const std::int32_t n = std::min(*lines, buffer->capacity());
  for (std::int32_t y = 0; y < n; ++y) {
    std::uint16_t* p = buffer->buf16(0, y);
    for (std::int32_t x = 0; x < width; ++x, p += 3) {
      const std::int64_t s[3] = {p[0], p[1], p[2]};
      // The floor of 255 applies to the channel differences only. In a pixel of (100, 200, 50)
      // they all become 0, and each sample is just scaled by its row sum, which keeps noise near
      // black from turning into colour.
      const std::int64_t f[3] = {std::max<std::int64_t>(s[0], 255),
                                 std::max<std::int64_t>(s[1], 255),
                                 std::max<std::int64_t>(s[2], 255)};
      std::int64_t out[3];
      if (pastel) {
        // The blended matrix depends only on the pixel's sample sum: runs of
        // equal sums (flat areas) reuse the last one.
        const std::int64_t sum3 = s[0] + s[1] + s[2];
        // Entries a few pixels on are cache lines away as a rule: ask for them now.
        if (blend != nullptr && x + 8 < width) __builtin_prefetch(blend + p[24] + p[25] + p[26]);
        if (sum3 != lastSum) {
          lastSum = sum3;
          std::int64_t E, F;
          if (blend != nullptr) {
            E = blend[sum3] & 0xffff;
            F = blend[sum3] >> 16;
          } else {
            E = PastelOwnWeight(w[sum3]);
            F = PastelOtherWeight(w[sum3]);
          }
          // E * M[r][c] + F * (the other two rows' M[.][c]), as
          // (E - F) * M[r][c] + F * (the column's sum): the same integer.
          const std::int64_t D = E - F;
          for (int c = 0; c < 3; ++c) {
            const std::int64_t FT = F * colSum[c];
            for (int r = 0; r < 3; ++r) N[r * 3 + c] = (D * M[r * 3 + c] + FT) >> 14;
          }
          for (int r = 0; r < 3; ++r) rowSum[r] = N[r * 3] + N[r * 3 + 1] + N[r * 3 + 2];
        }
        for (int r = 0; r < 3; ++r) {
          // The row product is rewritten as own sample times row sum, minus each other coefficient
          // times the difference to that channel. With samples of 255 and more this equals the
          // ordinary product.
          const int a = (r + 1) % 3, b = (r + 2) % 3;
          out[r] =
              (s[r] * rowSum[r] - N[r * 3 + a] * (f[r] - f[a]) - N[r * 3 + b] * (f[r] - f[b])) >>
              14;
        }
      } else if (fade && s[0] < top && s[1] < top && s[2] < top) {
        for (int r = 0; r < 3; ++r) {
          if (s[r] <= bottom) {
            out[r] = s[r];
            continue;
          }
          const std::int64_t P =
              Clamp16((M[r * 3] * s[0] + M[r * 3 + 1] * s[1] + M[r * 3 + 2] * s[2]) >> 14);
          // Runs from bottom, where the sample is unchanged, up to the full matrix result P at
          // top. With the fade from 2048 to 3072, a sample of 2560 and P = 3048 give 2048 + 512 x
          // 1000 / 1024 = 2548. The divisor is not 0, because a zero range switches the fade off.
          out[r] = bottom + (s[r] - bottom) * (P - bottom) / (2 * half);
        }
      } else {
        for (int r = 0; r < 3; ++r) {
          const int a = (r + 1) % 3, b = (r + 2) % 3;
          const std::int64_t sum = std::int64_t(M[r * 3]) + M[r * 3 + 1] + M[r * 3 + 2];
          out[r] = (s[r] * sum - M[r * 3 + a] * (f[r] - f[a]) - M[r * 3 + b] * (f[r] - f[b])) >> 14;
        }
      }
      // Clamped before narrowing: negative coefficients can push a result below 0 and large ones
      // past 65535, and either would wrap in 16 bits.
      for (int r = 0; r < 3; ++r) p[r] = static_cast<std::uint16_t>(Clamp16(out[r]));
    }
  }
}

// Corrects a single pixel reading with the density terms and the main matrix, without the pastel
// blend or the fade. The samples are copied first, so that writing red does not change the input
// of the green and blue rows.
std::int16_t TmatrixMult::getPixel(Tpixel& pixel) {
  const std::int16_t found = Transform::getPixel(pixel);
  if (found == 0 || fSkip != 0 || !orv::tone::Is16BitRGB(fInputMap)) return found;
  std::int64_t s[3] = {pixel.value.red, pixel.value.green, pixel.value.blue};
  if (fDensityOn != 0 && fDensityTables) {
    const std::uint16_t* toD = Tdensity::m_toDensity;
    const std::uint16_t* toR = Tdensity::m_toRadiance;
    const std::int32_t* t = fDensityTerms;
    const std::int64_t dr = toD[s[0]], dg = toD[s[1]], db = toD[s[2]];
    const std::int64_t r = dr + (((dr - dg) * t[0] + (dr - db) * t[1]) >> 14);
    const std::int64_t g = dg + (((dg - dr) * t[2] + (dg - db) * t[3]) >> 14);
    const std::int64_t b = db + (((db - dr) * t[4] + (db - dg) * t[5]) >> 14);
    s[0] = toR[Clamp16(r)];
    s[1] = toR[Clamp16(g)];
    s[2] = toR[Clamp16(b)];
  }
  std::uint16_t* out[3] = {&pixel.value.red, &pixel.value.green, &pixel.value.blue};
  for (int r = 0; r < 3; ++r) {
    const std::int64_t sum = std::int64_t(fFixed[r * 3]) * s[0] +
                             std::int64_t(fFixed[r * 3 + 1]) * s[1] +
                             std::int64_t(fFixed[r * 3 + 2]) * s[2];
    *out[r] = sum < 0                          ? 0
              : sum >= (std::int64_t(1) << 30) ? 65535
                                               : static_cast<std::uint16_t>(sum >> 14);
  }
  return found;
}

// Multiplies the main matrix into the control's own matrix, so each successful call adds it once
// more. The result is 2 whether or not the matrix was taken; fDelegated tells the two apart, and
// while it is set postGetImage runs neither pass.
std::int16_t TmatrixMult::delegateToHW(TscanControl* control) {
  if (control == nullptr) return 2;
  auto* matrix = dynamic_cast<TmatrixControl*>(control);
  if (matrix != nullptr && fSkip == 0 && CollabInt(CoGetValue(kIMxpaScanEnabled)) == 0) {
    matrix->matrix *= fMain;
    fDelegated = 1;
  }
  return 2;
}
