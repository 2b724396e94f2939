/*
 * Shifts a pixel's three channels by one common amount in density, using the shared density tables
 * and the offsets that whitePoint stored beforehand.
 */
#include "scanner/tone/TtransparencySurround.h"

#include "platform/carbon/MacMemory.h"

#include <algorithm>
#include <cmath>
#include <new>

TtransparencySurround::TtransparencySurround() {
  if (orv::carbon::MayAllocate(sizeof(Tdensity))) fDensity.reset(new (std::nothrow) Tdensity);
}

TtransparencySurround::~TtransparencySurround() = default;

std::int32_t TtransparencySurround::initialize() {
  return fDensity != nullptr && fDensity->buildTables() ? 1 : 0;
}

void TtransparencySurround::whitePoint(std::int32_t& r, std::int32_t& g, std::int32_t& b) {
  const std::int32_t* in[3] = {&r, &g, &b};
  for (int c = 0; c < 3; ++c) {
    // The scale puts density 4.9 at 65535: a channel at 65535 gives offset 0, one at a tenth of
    // that about 13374.
    fOffset[c] =
        static_cast<std::int32_t>(-std::log10(std::max(*in[c], 1) / 65535.0) * 65535 / 4.9);
  }
}

void TtransparencySurround::apply(const Ttonemap* curve, std::uint16_t* r, std::uint16_t* g,
                                  std::uint16_t* b) const {
  const std::uint16_t* toD = Tdensity::m_toDensity;
  const std::uint16_t* toR = Tdensity::m_toRadiance;
  if (toD == nullptr || toR == nullptr || curve == nullptr || curve->size() != 65536) return;
  std::uint16_t* v[3] = {r, g, b};
  std::int32_t d[3];
  for (int c = 0; c < 3; ++c) d[c] = std::clamp(toD[*v[c]] - fOffset[c], 0, 65535);
  // Picks the channel of least density, the brightest.
  const int k = d[1] >= d[0] && d[2] >= d[0] ? 0 : (d[1] >= d[0] || d[2] < d[1]) ? 2 : 1;
  // Densities 1000, 3000 and 5000 with a curve value of 1500 at 1000 shift by 500 to 1500, 3500
  // and 5500, so the distances remain unless the clamp cuts them.
  const std::int32_t shift = (*curve)[d[k]] - d[k];
  for (int c = 0; c < 3; ++c) *v[c] = toR[std::clamp(d[c] + shift, 0, 65535)];
}
