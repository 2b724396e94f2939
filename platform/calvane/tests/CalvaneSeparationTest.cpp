// The separation of RGB and black rows into contone inks against the
// separation worked pixel by pixel: every colour of a grid through the
// colour cube and the dark colours near each ink limit, among white, runs of
// one colour and black bits, for each kind of configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/calvane/CalvaneInternal.h"

namespace {

struct Setting {
  const char* name;
  int limitPercent;
  int8_t saturation, tone, brightness;
  uint8_t grayscale, mode2, fortify;
};

int Clamp(int v) { return std::max(0, std::min(255, v)); }

// The inks of one pixel, as the separation is defined.
std::array<uint8_t, 4> Reference(const Setting& s, int limit, int r, int g, int b, bool black) {
  if (black) return {255, 0, 0, 0};
  const auto bright = [&](int v) {
    return s.brightness >= 0 ? v + (255 - v) * s.brightness / 50 : v * (50 + s.brightness) / 50;
  };
  r = bright(r), g = bright(g), b = bright(b);
  if (s.grayscale) r = g = b = (77 * r + 150 * g + 29 * b + 128) >> 8;
  int c = 255 - r, m = 255 - g, y = 255 - b;
  int k = std::min({c, m, y});
  if (s.grayscale && s.mode2) {
    k = 0;
  } else {
    c -= k, m -= k, y -= k;
  }
  c = Clamp(c * (50 + s.saturation) / 50);
  m = Clamp(m * (50 + s.saturation) / 50);
  y = Clamp(y * (50 + s.saturation) / 50);
  c = Clamp(c * (100 - s.tone) / 100);
  y = Clamp(y * (100 + s.tone) / 100);
  if (s.fortify && k > 0) c = Clamp(c + k / 4), m = Clamp(m + k / 4), y = Clamp(y + k / 4);
  if (c + m + y + k > limit) {
    if (k >= limit) {
      k = limit, c = m = y = 0;
    } else {
      const int scale = ((limit - k) << 16) / (c + m + y);
      c = (c * scale) >> 16, m = (m * scale) >> 16, y = (y * scale) >> 16;
    }
  }
  return {uint8_t(k), uint8_t(c), uint8_t(m), uint8_t(y)};
}

// The colours of a row: the cube in steps of 15, every grey, colours of two
// strong inks over some black, white groups of eight, runs of one colour,
// random colours, then an odd end.
std::vector<uint32_t> Colours() {
  std::vector<uint32_t> colours;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) colours.push_back(uint32_t(r) << 16 | g << 8 | b);
  for (uint32_t v = 0; v < 256; ++v) colours.push_back(v << 16 | v << 8 | v);
  for (int low = 0; low < 256; low += 3)
    for (int high = low; high < 256; high += 7) {
      colours.push_back(uint32_t(low) << 16 | uint32_t(low) << 8 | uint32_t(high));
      colours.push_back(uint32_t(high) << 16 | uint32_t(low) << 8 | uint32_t(low));
    }
  std::vector<uint32_t> row;
  for (size_t i = 0; i < colours.size(); ++i) {
    row.push_back(colours[i]);
    if (i % 97 == 0) row.insert(row.end(), 8 + i % 16, 0xFFFFFF);
    if (i % 89 == 0) row.insert(row.end(), 5 + i % 11, colours[i]);
  }
  // Random colours, a few of them repeated or white.
  uint32_t seed = 0x2545F491u;
  for (int i = 0; i < 6000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t colour = seed >> 8;
    row.push_back(colour);
    if ((seed & 0x3F) == 0)
      row.insert(row.end(), 1 + (seed >> 6 & 15), (seed & 0x40) ? colour : 0xFFFFFF);
  }
  row.resize(row.size() / 8 * 8 + 5, 0x102030);
  return row;
}

TEST(CalvaneSeparation, EveryPixelGetsTheInksOfThePixelByPixelSeparation) {
  const Setting kSettings[] = {
      // A limit the black of dark colours reaches alone.
      {"plain, 60 %", 60, 0, 0, 0, 0, 0, 0},
      {"plain, 100 %", 100, 0, 0, 0, 0, 0, 0},
      {"plain, 150 %", 150, 0, 0, 0, 0, 0, 0},
      {"plain, 180 %", 180, 0, 0, 0, 0, 0, 0},
      {"plain, 220 %", 220, 0, 0, 0, 0, 0, 0},
      {"plain, 400 %", 400, 0, 0, 0, 0, 0, 0},
      {"brightness +20", 150, 0, 0, 20, 0, 0, 0},
      {"brightness -35", 120, 0, 0, -35, 0, 0, 0},
      {"grayscale", 100, 0, 0, 0, 1, 0, 0},
      {"grayscale mode 2", 100, 0, 0, 0, 1, 1, 0},
      // Limits where the division's first guess for some grey is one too high.
      {"grayscale mode 2, 147 %", 147, 0, 0, 0, 1, 1, 0},
      {"grayscale mode 2, 208 %", 208, 0, 0, 0, 1, 1, 0},
      {"fortified black", 100, 0, 0, 0, 0, 0, 1},
      {"fortified grayscale", 130, 0, 0, 10, 1, 0, 1},
      {"saturation", 150, 30, 0, 0, 0, 0, 0},
      {"tone", 150, 0, -20, 0, 0, 0, 0},
  };
  const std::vector<uint32_t> colours = Colours();
  ASSERT_LT(colours.size(), 65536u);  // a band's width
  const auto width = uint16_t(colours.size());
  std::vector<uint8_t> rgbRow(size_t(width) * 4), kRow((width + 7u) / 8u);
  for (size_t x = 0; x < colours.size(); ++x) {
    rgbRow[x * 4 + 1] = uint8_t(colours[x] >> 16);
    rgbRow[x * 4 + 2] = uint8_t(colours[x] >> 8);
    rgbRow[x * 4 + 3] = uint8_t(colours[x]);
  }
  // Black bits: whole bytes, single bits, none.
  for (size_t i = 0; i < kRow.size(); ++i) kRow[i] = i % 13 == 0 ? 0xFF : (i % 7 == 0 ? 0x24 : 0);
  for (const Setting& s : kSettings) {
    __TOrvHalftone h;
    h.config.saturation = s.saturation;
    h.config.colorTone = s.tone;
    h.config.brightness = s.brightness;
    h.config.grayscale = s.grayscale;
    h.config.grayscaleMode2 = s.mode2;
    h.config.kFortification = s.fortify;
    calvane::BuildLuts(h);
    h.inkLimit = s.limitPercent * 255 / 100;
    for (const bool withBlack : {false, true}) {
      __TOrvBand rgb, k;
      rgb.width = k.width = width;
      rgb.rows = k.rows = 1;
      rgb.hdpi = rgb.vdpi = k.hdpi = k.vdpi = 600;
      rgb.data = rgbRow.data();
      k.kind = calvane::BandKind::kK;
      k.data = kRow.data();
      std::vector<uint8_t> inks[4];
      for (auto& ink : inks) ink.assign(width, 0xAA);
      uint8_t* const out[4] = {inks[0].data(), inks[1].data(), inks[2].data(), inks[3].data()};
      calvane::SeparateRow(h, &rgb, withBlack ? &k : nullptr, width, 600, 600, 0, out);
      int wrong = 0;
      for (uint32_t x = 0; x < width && wrong < 5; ++x) {
        const bool black = withBlack && ((kRow[x / 8] >> (7 - x % 8)) & 1);
        const auto want = Reference(s, h.inkLimit, rgbRow[x * 4 + 1], rgbRow[x * 4 + 2],
                                    rgbRow[x * 4 + 3], black);
        const std::array<uint8_t, 4> got = {inks[0][x], inks[1][x], inks[2][x], inks[3][x]};
        if (got != want) {
          ++wrong;
          ADD_FAILURE() << s.name << (withBlack ? ", black bits" : "") << ": pixel " << x
                        << " colour " << std::hex << colours[x] << std::dec << " gives K C M Y "
                        << int(got[0]) << " " << int(got[1]) << " " << int(got[2]) << " "
                        << int(got[3]) << ", not " << int(want[0]) << " " << int(want[1]) << " "
                        << int(want[2]) << " " << int(want[3]);
        }
      }
    }
  }
}

}  // namespace
