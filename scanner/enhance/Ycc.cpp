/*
 * Converts pixels with integer weights scaled by 2048, clipping each sum before it is shifted back
 * to 16 bits.
 */
#include "scanner/enhance/Ycc.h"

#include <algorithm>

namespace {

// The largest sum that still shifts down to 65535: 65535 * 2048 + 2047.
constexpr std::int64_t kTop = 134217727;  // 65535.99... x 2048

std::uint16_t Shifted(std::int64_t sum) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(sum, 0, kTop) >> 11);
}

struct Rgb {
  std::int64_t r, g, b;
};

// The constants remove the chrominance centre 32767 and add 1024 for rounding: -2871 * 32767 +
// 1024 = -94073033.
Rgb Scaled(std::int64_t y, std::int64_t cb, std::int64_t cr) {
  return {2048 * y + 2871 * cr - 94073033, 2048 * y - 707 * cb - 1463 * cr + 71105414,
          2048 * y + 3627 * cb - 118844885};
}

}  // namespace

void rgb2ycc(std::uint16_t* line, int pixels, int samplesPerPixel) {
  if (line == nullptr || samplesPerPixel < 3) return;
  for (int i = 0; i < pixels; ++i) {
    std::uint16_t* p = line + std::size_t(i) * std::size_t(samplesPerPixel);
    const std::int64_t r = p[0];
    const std::int64_t g = p[1];
    const std::int64_t b = p[2];
    p[0] = Shifted(612 * r + 1201 * g + 234 * b + 1024);
    p[1] = Shifted(1024 * b - 345 * r - 678 * g + 67107840);
    p[2] = Shifted(1024 * r - 856 * g - 167 * b + 67107840);
  }
}

void ycc2rgb(std::uint16_t* line, int pixels, int samplesPerPixel) {
  if (line == nullptr || samplesPerPixel < 3) return;
  for (int i = 0; i < pixels; ++i) {
    std::uint16_t* p = line + std::size_t(i) * std::size_t(samplesPerPixel);
    Rgb v = Scaled(p[0], p[1], p[2]);
    auto inside = [](std::int64_t x) { return x >= 0 && x <= kTop; };
    // For 65000, 32767, 40000 red overshoots by 19669240, so the luminance drops by 9604 + 1 to
    // 55395 and red lands on 65535. If the moved luminance leaves 0 to 65535, the first result is
    // clipped instead.
    if (!inside(v.r) || !inside(v.g) || !inside(v.b)) {
      std::int64_t y = p[0];
      for (const std::int64_t x : {v.r, v.g, v.b}) {
        if (x < 0) y += ((-x) >> 11) + 1;
        if (x > kTop) y -= ((x - kTop) >> 11) + 1;
      }
      if (y >= 0 && y <= 65535) v = Scaled(y, p[1], p[2]);
    }
    p[0] = Shifted(v.r);
    p[1] = Shifted(v.g);
    p[2] = Shifted(v.b);
  }
}
