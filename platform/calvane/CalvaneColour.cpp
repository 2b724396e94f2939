// The halftoning framework's colour side: the tone tables (sliders, ink
// density, linearisation curves, drop volumes) and the separation of RGB
// and black input rows into contone inks under the ink limit.

#include <algorithm>
#include <cstdint>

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
  for (uint32_t x = 0; x < gridW; ++x) {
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
    if (px != last) {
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
    }
    outK[x] = lk;
    outC[x] = lc;
    outM[x] = lm;
    outY[x] = ly;
  }
}

}  // namespace calvane
