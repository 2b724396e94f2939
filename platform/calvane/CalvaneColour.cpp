// The halftoning framework's colour side: the tone tables (sliders, ink
// density, linearisation curves, drop volumes) and the separation of RGB
// and black input rows into contone inks under the ink limit.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/calvane/CalvaneInternal.h"

namespace calvane {

void BuildLuts(__TOrvHalftone& h) {
  const TOrvConfig& c = h.config;
  Sliders& s = h.sliders;
  s.saturation = ClampSlider(c.saturation);
  s.brightness = ClampSlider(c.brightness);
  s.tone = ClampSlider(c.colorTone);
  s.adjust[kInkK] = ClampSlider(c.blackAdjustment);
  s.adjust[kInkC] = ClampSlider(c.cyanAdjustment);
  s.adjust[kInkM] = ClampSlider(c.magentaAdjustment);
  s.adjust[kInkY] = ClampSlider(c.yellowAdjustment);
  s.density = std::max(-2, std::min(2, int(c.inkDensity)));
  for (int v = 0; v < 256; ++v) {
    int b = s.brightness;
    h.brightLut[v] = uint8_t(b >= 0 ? v + (255 - v) * b / 50 : v * (50 + b) / 50);
  }
  h.inkLimit = h.resource.InkLimitPercent(c.mediaType) * 255 / 100;
  for (size_t i = 0; i < h.dyes.size(); ++i) {
    DyeState& d = h.dyes[i];
    const TOrvDyeFormat& f = h.geometry.dyes[i];
    const std::vector<uint16_t>& curve = h.curves[i];
    int adjust = d.ink < 4 ? s.adjust[d.ink] : 0;
    for (int v = 0; v < 256; ++v) {
      if (v == 0 || d.ink == kInkEmpty) {
        d.lut[v] = 0;
        continue;
      }
      int64_t t = int64_t(v) * (100 + adjust) * (100 + 10 * s.density) / 10000;
      t = std::min<int64_t>(t, 255) * 4095 / 255;
      if (curve.size() >= 2) {
        uint64_t pos = uint64_t(t) * (curve.size() - 1);
        size_t i0 = size_t(pos / 4095);
        uint64_t frac = pos % 4095;
        size_t i1 = std::min(i0 + 1, curve.size() - 1);
        int64_t cv =
            (int64_t(curve[i0]) * int64_t(4095 - frac) + int64_t(curve[i1]) * int64_t(frac)) / 4095;
        uint32_t cal = f.calibrationValue ? f.calibrationValue : 4095;
        t = cv * 4095 / cal;
      }
      if (f.dropVolume > 0)
        t = t * NominalDropVolume(f.dyeCode, h.config.productType) / f.dropVolume;
      d.lut[v] = uint16_t(std::max<int64_t>(0, std::min<int64_t>(t, 4095)));
    }
  }
}

void SeparateRow(const __TOrvHalftone& h, const __TOrvBand* rgb, const __TOrvBand* k,
                 uint32_t gridW, uint16_t gridH, uint16_t gridV, uint32_t row,
                 uint8_t* const out[4]) {
  uint8_t* outK = out[kInkK];
  uint8_t* outC = out[kInkC];
  uint8_t* outM = out[kInkM];
  uint8_t* outY = out[kInkY];
  const uint8_t* rgbRow = nullptr;
  bool rgbSame = false;
  if (rgb != nullptr) {
    uint32_t r = uint32_t(uint64_t(row) * rgb->vdpi / gridV);
    if (r < rgb->rows) rgbRow = rgb->data + size_t(r) * rgb->width * 4;
    rgbSame = rgb->hdpi == gridH && rgb->width == gridW;
  }
  const uint8_t* kRow = nullptr;
  if (k != nullptr) {
    uint32_t r = uint32_t(uint64_t(row) * k->vdpi / gridV);
    if (r < k->rows) kRow = k->data + size_t(r) * ((k->width + 7u) / 8u);
  }
  const TOrvConfig& c = h.config;
  const Sliders& s = h.sliders;
  const bool plain = s.saturation == 0 && s.tone == 0;
  const bool gray = c.grayscale != 0;
  const bool composite = gray && c.grayscaleMode2 != 0;
  const bool fortify = c.kFortification != 0;
  const int limit = h.inkLimit;
  const bool identityBright = s.brightness == 0;
  uint32_t last = 0xFFFFFFFFu;
  uint8_t lk = 0, lc = 0, lm = 0, ly = 0;
  // The inks of pixel `px` (0x00RRGGBB) into lk, lc, lm, ly.
  const auto separate = [&](uint32_t px) {
    last = px;
    int r = px >> 16, g = (px >> 8) & 0xFF, b = px & 0xFF;
    if (!identityBright) {
      r = h.brightLut[r];
      g = h.brightLut[g];
      b = h.brightLut[b];
    }
    if (gray) r = g = b = (77 * r + 150 * g + 29 * b + 128) >> 8;
    int cc = 255 - r, mm = 255 - g, yy = 255 - b;
    int kk = std::min(cc, std::min(mm, yy));
    if (composite) {
      kk = 0;
    } else {
      cc -= kk;
      mm -= kk;
      yy -= kk;
    }
    if (!plain) {
      cc = Clamp255(cc * (50 + s.saturation) / 50);
      mm = Clamp255(mm * (50 + s.saturation) / 50);
      yy = Clamp255(yy * (50 + s.saturation) / 50);
      cc = Clamp255(cc * (100 - s.tone) / 100);
      yy = Clamp255(yy * (100 + s.tone) / 100);
    }
    if (fortify && kk > 0) {
      cc = Clamp255(cc + kk / 4);
      mm = Clamp255(mm + kk / 4);
      yy = Clamp255(yy + kk / 4);
    }
    int total = cc + mm + yy + kk;
    if (total > limit) {
      if (kk >= limit) {
        kk = limit;
        cc = mm = yy = 0;
      } else {
        const int room = limit - kk, sum = cc + mm + yy;
        const int scale = (room << 16) / sum;  // below 1.0 in 16.16
        cc = (cc * scale) >> 16;
        mm = (mm * scale) >> 16;
        yy = (yy * scale) >> 16;
      }
    }
    lk = uint8_t(kk);
    lc = uint8_t(cc);
    lm = uint8_t(mm);
    ly = uint8_t(yy);
  };
  // White's inks, separated once per row.
  separate(0x00FFFFFFu);
  const uint8_t wk = lk, wc = lc, wm = lm, wy = ly;
  // Where the black and RGB rows have the grid's pixels, whole groups of
  // eight go without the resolution steps: a group without a black bit over
  // eight white RGB pixels gives white's inks eight times; any other takes
  // its pixels' bits and bytes directly, separating only a pixel unlike the
  // one before it.  The rest goes pixel by pixel.
  uint32_t x = 0;
  if (rgbRow != nullptr && rgbSame && (kRow == nullptr || k->hdpi == gridH)) {
    uint32_t whole = gridW & ~7u;
    if (kRow != nullptr) whole = std::min(whole, k->width & ~7u);
    constexpr uint64_t kX = 0x000000FF000000FFull;  // the X bytes, unread
    // The pixel separated last, as its bytes X, R, G, B read little-endian
    // with X set: white.
    uint32_t lastKey = 0xFFFFFFFFu;
    for (; x < whole; x += 8) {
      const unsigned kByte = kRow != nullptr ? kRow[x >> 3] : 0u;
      const uint8_t* p = rgbRow + size_t(x) * 4;
      uint64_t v[4];
      std::memcpy(v, p, sizeof v[0]);
      if (kByte == 0 && (v[0] | kX) == ~uint64_t{0}) {
        std::memcpy(v, p, sizeof v);
        if (((v[1] | kX) & (v[2] | kX) & (v[3] | kX)) == ~uint64_t{0}) {
          std::memset(outK + x, wk, 8);
          std::memset(outC + x, wc, 8);
          std::memset(outM + x, wm, 8);
          std::memset(outY + x, wy, 8);
          continue;
        }
      }
      for (uint32_t i = 0; i < 8; ++i) {
        if ((kByte >> (7 - i)) & 1) {
          outK[x + i] = 255;
          outC[x + i] = outM[x + i] = outY[x + i] = 0;
          continue;
        }
        uint32_t key;
        std::memcpy(&key, p + 4 * i, sizeof key);
        key |= 0xFFu;
        if (key != lastKey) {
          lastKey = key;
          separate(uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3]);
        }
        outK[x + i] = lk;
        outC[x + i] = lc;
        outM[x + i] = lm;
        outY[x + i] = ly;
      }
    }
  }
  for (; x < gridW; ++x) {
    bool kBit = false;
    if (kRow != nullptr) {
      uint32_t kx = k->hdpi == gridH ? x : uint32_t(uint64_t(x) * k->hdpi / gridH);
      if (kx < k->width) kBit = (kRow[kx >> 3] >> (7 - (kx & 7))) & 1;
    }
    if (kBit) {
      outK[x] = 255;
      outC[x] = outM[x] = outY[x] = 0;
      continue;
    }
    uint32_t px = 0x00FFFFFFu;
    if (rgbRow != nullptr) {
      uint32_t rx = rgbSame ? x : uint32_t(uint64_t(x) * rgb->hdpi / gridH);
      if (rx < rgb->width) {
        const uint8_t* p = rgbRow + size_t(rx) * 4;
        px = uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
      }
    }
    if (px != last) separate(px);
    outK[x] = lk;
    outC[x] = lc;
    outM[x] = lm;
    outY[x] = ly;
  }
}

}  // namespace calvane
