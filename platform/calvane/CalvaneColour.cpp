// The halftoning framework's colour side: the tone tables (sliders, ink
// density, linearisation curves, drop volumes) and the separation of RGB
// and black input rows into contone inks under the ink limit.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/calvane/CalvaneClones.h"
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

namespace {

// Pixels a span of the separation holds (a call for each: on a photo row a
// few calls, not eighty), and pixels separated at once.
constexpr uint32_t kSpan = 1024;
constexpr uint32_t kGroup = 16;

// What the separation of a span reads of the configuration.
struct SpanInks {
  const uint8_t* bright;  // the brightness table; null: brightness 0
  bool gray, composite, fortify;
  int16_t limit;
};

// The lanes of a group: kGroup pixels of 16 and 32 bits, and their bytes.
typedef int16_t Group16 __attribute__((vector_size(2 * kGroup)));
typedef uint16_t GroupU16 __attribute__((vector_size(2 * kGroup)));
typedef int32_t Group32 __attribute__((vector_size(4 * kGroup)));
typedef uint32_t GroupU32 __attribute__((vector_size(4 * kGroup)));
typedef float GroupFloat __attribute__((vector_size(4 * kGroup)));
typedef uint8_t GroupBytes __attribute__((vector_size(kGroup)));

// The inks of kGroup XRGB pixels at p, as the pixel by pixel separation
// gives them with saturation and tone at 0.  The same arithmetic for every
// pixel, without branches, in 16-bit lanes (inks and their sums stay below
// 1024) of the compiler's generic vectors, so that the pixels go at once
// within the build's baseline and the group stays in registers from its
// load to its stores; each test is a mask.  Only a group with a pixel above
// the ink limit divides: a float division corrected to the exact quotient
// (which is below 2^16, so the float is off by one at most).
[[gnu::always_inline]] inline void SeparateGroup(const SpanInks& s, const uint8_t* p,
                                                 uint8_t* __restrict outK, uint8_t* __restrict outC,
                                                 uint8_t* __restrict outM,
                                                 uint8_t* __restrict outY) {
  GroupU32 px;
  std::memcpy(&px, p, sizeof px);
  Group16 r = __builtin_convertvector((px >> 8) & 0xFF, Group16);
  Group16 g = __builtin_convertvector((px >> 16) & 0xFF, Group16);
  Group16 b = __builtin_convertvector(px >> 24, Group16);
  if (s.bright != nullptr) {
    for (uint32_t i = 0; i < kGroup; ++i) {
      r[i] = s.bright[r[i]];
      g[i] = s.bright[g[i]];
      b[i] = s.bright[b[i]];
    }
  }
  if (s.gray) {
    // The weighted sum reaches 65408: unsigned lanes.
    const GroupU16 sum = GroupU16(r) * 77 + GroupU16(g) * 150 + GroupU16(b) * 29 + 128;
    r = g = b = Group16(sum >> 8);
  }
  const int16_t keepK = s.composite ? 0 : -1;
  const int16_t fortify = s.fortify ? -1 : 0;
  const int16_t limit = s.limit;
  const Group16 cc = 255 - r, mm = 255 - g, yy = 255 - b;
  Group16 k = cc < mm ? cc : mm;
  k = (k < yy ? k : yy) & keepK;
  const Group16 add = (k >> 2) & fortify;  // the black's fortification
  const Group16 c1 = cc - k + add, m1 = mm - k + add, y1 = yy - k + add;
  Group16 c = c1 < 255 ? c1 : 255;
  Group16 m = m1 < 255 ? m1 : 255;
  Group16 y = y1 < 255 ? y1 : 255;
  const Group16 sum = c + m + y;
  const Group16 over = sum + k > limit;  // all ones, or 0
  uint64_t anyOver[sizeof over / 8];
  std::memcpy(anyOver, &over, sizeof over);
  uint64_t any = 0;
  for (const uint64_t word : anyOver) any |= word;
  if (any != 0) {
    const Group16 full = k >= limit;  // black alone reaches the limit
    const Group16 divide16 = over & ~full;
    const Group32 divide = __builtin_convertvector(divide16, Group32);
    // The scale (limit - k) / (c + m + y) in 16.16, below 1.0.
    const Group32 num = (__builtin_convertvector(limit - k, Group32) << 16) & divide;
    const Group32 den = (__builtin_convertvector(sum, Group32) & divide) | (1 & ~divide);
    Group32 q = __builtin_convertvector(
        __builtin_convertvector(num, GroupFloat) / __builtin_convertvector(den, GroupFloat),
        Group32);
    const Group32 rest = num - q * den;
    q += rest < 0;  // -1 where true
    q -= rest >= den;
    const GroupU32 scale = GroupU32(q & divide);
    // By reference: a vector of this size passed or returned by value has
    // an ABI of its own with AVX.
    const auto scale16 = [&](Group16& ink) {
      const GroupU32 wide = __builtin_convertvector(ink, GroupU32) * scale;
      ink = (__builtin_convertvector(wide >> 16, Group16) & divide16) | (ink & ~over);
    };
    const Group16 black = over & full;
    k = (limit & black) | (k & ~black);
    scale16(c);
    scale16(m);
    scale16(y);
  }
  const auto store = [](uint8_t* out, const Group16& ink) {
    const GroupBytes bytes = __builtin_convertvector(ink, GroupBytes);
    std::memcpy(out, &bytes, sizeof bytes);
  };
  store(outK, k);
  store(outC, c);
  store(outM, m);
  store(outY, y);
}

// The inks of `count` XRGB pixels at p (a multiple of 8), group by group; a
// last half group is separated from a copy.  Built twice, for the baseline
// and for processors with AVX2 (twice the lanes, chosen when the program
// loads); integer lanes and one float division either way, so both give the
// same inks.
ORV_CALVANE_CLONES void SeparateSpan(const SpanInks& s, const uint8_t* p, uint32_t count,
                                     uint8_t* outK, uint8_t* outC, uint8_t* outM, uint8_t* outY) {
  uint32_t x = 0;
  for (; x + kGroup <= count; x += kGroup)
    SeparateGroup(s, p + size_t(x) * 4, outK + x, outC + x, outM + x, outY + x);
  if (x == count) return;
  const uint32_t rest = count - x;
  uint8_t in[4 * kGroup] = {}, inks[4][kGroup];
  std::memcpy(in, p + size_t(x) * 4, size_t(rest) * 4);
  SeparateGroup(s, in, inks[0], inks[1], inks[2], inks[3]);
  std::memcpy(outK + x, inks[0], rest);
  std::memcpy(outC + x, inks[1], rest);
  std::memcpy(outM + x, inks[2], rest);
  std::memcpy(outY + x, inks[3], rest);
}

}  // namespace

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
  // eight white RGB pixels gives white's inks eight times.  Any other group
  // joins a span that is separated at once, its black bits set afterwards
  // (saturation and tone at 0), or takes its pixels' bits and bytes
  // directly, separating only a pixel unlike the one before it.  The rest
  // goes pixel by pixel.
  uint32_t x = 0;
  if (rgbRow != nullptr && rgbSame && (kRow == nullptr || k->hdpi == gridH)) {
    uint32_t whole = gridW & ~7u;
    if (kRow != nullptr) whole = std::min(whole, k->width & ~7u);
    constexpr uint64_t kX = 0x000000FF000000FFull;  // the X bytes, unread
    // The pixel separated last, as its bytes X, R, G, B read little-endian
    // with X set: white.
    uint32_t lastKey = 0xFFFFFFFFu;
    const SpanInks inks{identityBright ? nullptr : h.brightLut, gray, composite, fortify,
                        int16_t(limit)};
    uint32_t spanAt = 0, spanEnd = 0;  // pixels of the span not yet separated
    const auto flush = [&] {
      if (spanEnd == spanAt) return;
      SeparateSpan(inks, rgbRow + size_t(spanAt) * 4, spanEnd - spanAt, outK + spanAt,
                   outC + spanAt, outM + spanAt, outY + spanAt);
      for (uint32_t g = spanAt; kRow != nullptr && g < spanEnd; g += 8) {
        const unsigned kByte = kRow[g >> 3];
        for (uint32_t i = 0; kByte != 0 && i < 8; ++i) {
          if ((kByte >> (7 - i)) & 1) {
            outK[g + i] = 255;
            outC[g + i] = outM[g + i] = outY[g + i] = 0;
          }
        }
      }
      spanAt = spanEnd;
    };
    for (; x < whole; x += 8) {
      const unsigned kByte = kRow != nullptr ? kRow[x >> 3] : 0u;
      const uint8_t* p = rgbRow + size_t(x) * 4;
      uint64_t v[4];
      std::memcpy(v, p, sizeof v[0]);
      if (kByte == 0 && (v[0] | kX) == ~uint64_t{0}) {
        std::memcpy(v, p, sizeof v);
        if (((v[1] | kX) & (v[2] | kX) & (v[3] | kX)) == ~uint64_t{0}) {
          flush();
          spanAt = spanEnd = x + 8;
          std::memset(outK + x, wk, 8);
          std::memset(outC + x, wc, 8);
          std::memset(outM + x, wm, 8);
          std::memset(outY + x, wy, 8);
          continue;
        }
      }
      if (plain) {
        if (spanEnd - spanAt == kSpan) flush();
        spanEnd = x + 8;
        continue;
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
    flush();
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
