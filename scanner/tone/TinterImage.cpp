/*
 * Corrects a pixel through density and back, using the shared lookup tables of Tdensity and
 * fixed-point factors read from the board. The constructor loads the matrix; initialize loads the
 * coefficients and builds the tables, and has to succeed before apply has an effect to rely on.
 */
#include "scanner/tone/TinterImage.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <new>

namespace {

std::int32_t ToFixed13(double v) { return static_cast<std::int32_t>(v * 8192.0); }

// The density shift of channel `own` against `other` with the pair (up,
// down): the own excess adds, the other's excess subtracts.
std::int64_t Shift(std::int64_t own, std::int64_t other, std::int64_t up, std::int64_t down) {
  // With 4096 (0.5) for both factors, densities 3000 against 2000 give +500, and 2000 against 3000
  // give -500. Equal densities give 0.
  if (own > other) return ((own - other) * up) >> 13;
  return -(((other - own) * down) >> 13);
}

}  // namespace

TinterImage::TinterImage(cCollabMap* board) : TransformSW(board) {
  if (orv::carbon::MayAllocate(sizeof(Tdensity))) fDensity.reset(new (std::nothrow) Tdensity);
  double back[9] = {};
  CoGetValue(kIMneg3x3Matrix, back, 9);
  for (int i = 0; i < 9; ++i) fMatrix[i] = ToFixed13(back[i]);
}

TinterImage::~TinterImage() = default;

bool TinterImage::initialize() {
  double values[18] = {};
  CoGetValue(kIMneg6x3Matrix, values, 18);
  for (int i = 0; i < 18; ++i) fCoefficients[i] = ToFixed13(values[i]);
  if (CollabInt(CoGetValue(kIMuseNextGenPipeline)) != 0) {
    for (int group = 0; group < 3; ++group) {
      const int base = group * 6;
      // Reads from values, not fCoefficients, because this line has already overwritten base + 1
      // when the next one needs its loaded value. For group 1, coefficients 6 and 7 both take
      // value 6, and 8 and 9 both take value 7.
      fCoefficients[base] = fCoefficients[base + 1] = ToFixed13(values[base]);
      fCoefficients[base + 2] = fCoefficients[base + 3] = ToFixed13(values[base + 1]);
    }
  }
  return fDensity != nullptr && fDensity->buildTables();
}

bool TinterImage::isZero() const {
  return std::all_of(std::begin(fCoefficients), std::end(fCoefficients),
                     [](std::int32_t c) { return c == 0; });
}

void TinterImage::apply(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) const {
  const std::uint16_t* toD = Tdensity::m_toDensity;
  const std::uint16_t* toR = Tdensity::m_toRadiance;
  // Without tables the pixel is left as it was.
  if (toD == nullptr || toR == nullptr) return;
  const std::int64_t d[3] = {toD[*red], toD[*green], toD[*blue]};
  // The floor of 255 applies only to the differences: densities 100 and 200 count as equal and
  // cause no shift, yet each keeps its own value as the base of the sum.
  const std::int64_t f[3] = {std::max<std::int64_t>(d[0], 255), std::max<std::int64_t>(d[1], 255),
                             std::max<std::int64_t>(d[2], 255)};
  const std::int32_t* c = fCoefficients;
  std::int64_t corrected[3] = {
      d[0] + Shift(f[0], f[1], c[0], c[1]) + Shift(f[0], f[2], c[2], c[3]),
      d[1] + Shift(f[1], f[0], c[6], c[7]) + Shift(f[1], f[2], c[8], c[9]),
      d[2] + Shift(f[2], f[0], c[12], c[13]) + Shift(f[2], f[1], c[14], c[15]),
  };
  std::int64_t r[3];
  // The shifts can push a density below 0 or above 65535; the clamp keeps the table index in
  // range.
  for (int k = 0; k < 3; ++k) r[k] = toR[std::clamp<std::int64_t>(corrected[k], 0, 65535)];
  std::uint16_t* out[3] = {red, green, blue};
  for (int k = 0; k < 3; ++k) {
    const std::int64_t sum =
        (fMatrix[k * 3] * r[0] + fMatrix[k * 3 + 1] * r[1] + fMatrix[k * 3 + 2] * r[2]) >> 13;
    *out[k] = static_cast<std::uint16_t>(std::clamp<std::int64_t>(sum, 0, 65535));
  }
}
