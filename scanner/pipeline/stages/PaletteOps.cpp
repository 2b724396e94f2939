/*
 * Builds fixed colour tables and completes partial ones. The fixed builders write by position
 * through Put, which neither checks the position nor touches the count, so they set the count
 * themselves. Completing a palette goes through Add instead, which skips colours already there and
 * stops at 256, so the order of its loops decides which colours get the remaining room.
 */
#include "scanner/pipeline/stages/PaletteOps.h"

namespace {

void Put(ThtPalette& p, int at, int r, int g, int b) {
  p.entries[at] =
      ThtPaletteEntry{std::uint16_t(at), std::uint16_t(r), std::uint16_t(g), std::uint16_t(b)};
}

bool Has(const ThtPalette& p, int r, int g, int b) {
  for (int i = 0; i < p.count && i < 256; ++i) {
    const ThtPaletteEntry& e = p.entries[i];
    if (e.red == r && e.green == g && e.blue == b) return true;
  }
  return false;
}

// Adds the colour at the end unless present or full; true when added.
bool Add(ThtPalette& p, int r, int g, int b) {
  if (p.count >= 256 || Has(p, r, g, b)) return false;
  Put(p, p.count, r, g, b);
  ++p.count;
  return true;
}

// The multiples of 17 from 221 down to 34 that are not multiples of 51.
const int kLevels[] = {221, 187, 170, 136, 119, 85, 68, 34};

}  // namespace

void setWebPalette(ThtPalette& palette) {
  int at = 0;
  for (int r = 255; r >= 0; r -= 51) {
    for (int g = 255; g >= 0; g -= 51) {
      // White lands at 0 and black at 215; a step of red moves 36 entries and one of green 6, so
      // (204, 255, 255) is entry 36.
      for (int b = 255; b >= 0; b -= 51) Put(palette, at++, r, g, b);
    }
  }
  palette.count = 216;
}

void setSystemPalette(ThtPalette& palette) {
  setWebPalette(palette);
  int at = 216;
  const int mid[][3] = {{128, 128, 128}, {128, 128, 0}, {128, 0, 128}, {128, 0, 0},
                        {0, 128, 128},   {0, 128, 0},   {0, 0, 128},   {192, 192, 192}};
  for (const auto& c : mid) Put(palette, at++, c[0], c[1], c[2]);
  for (int v : kLevels) Put(palette, at++, v, v, v);
  for (int v : kLevels) Put(palette, at++, v, 0, 0);
  for (int v : kLevels) Put(palette, at++, 0, v, 0);
  for (int v : kLevels) Put(palette, at++, 0, 0, v);
  palette.count = 256;
}

void setGrayPalette(ThtPalette& palette, std::int32_t levels) {
  palette = ThtPalette();
  for (auto& e : palette.entries) e = ThtPaletteEntry{0, 0, 0, 0};
  if (levels <= 0) return;
  const std::int32_t n = levels > 256 ? 256 : levels;
  // 16 levels give a step of 256 / 15 = 17, hence 0, 17 and so on to 255; a single level takes
  // step 0 and avoids a division by zero.
  const std::int32_t step = n == 256 ? 1 : n > 1 ? 256 / (n - 1) : 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const int v = (k * step) % 256;
    Put(palette, k, v, v, v);
  }
  palette.count = static_cast<std::uint16_t>(n);
}

void fillPalette(ThtPalette& palette) {
  if (palette.count > 256) palette.count = 256;
  Add(palette, 0, 0, 0);
  Add(palette, 255, 255, 255);
  Add(palette, 192, 192, 192);
  // A budget, not the palette's size: the 14 grays below raise 8 to 22 whether added or not, which
  // leaves room for 192 cube colours before it passes 213. An empty palette ends with 3 + 14 + 192
  // + 42 = 251 entries.
  int counter = palette.count >= 256 ? 0 : 8;
  for (int v = 238; v >= 17; v -= 17) {
    Add(palette, v, v, v);
    ++counter;
  }
  for (int r = 255; r >= 0; r -= 51) {
    for (int g = 255; g >= 0; g -= 51) {
      for (int b = 255; b >= 0; b -= 51) {
        if (counter > 213) break;
        const bool gray = r == g && g == b;
        const int zeros = (r == 0) + (g == 0) + (b == 0);
        if (gray || zeros == 2) continue;
        if (Add(palette, r, g, b)) ++counter;
      }
    }
  }
  for (int channel = 0; channel < 3; ++channel) {
    for (int v = 238; v >= 17; v -= 17) {
      Add(palette, channel == 0 ? v : 0, channel == 1 ? v : 0, channel == 2 ? v : 0);
    }
  }
}

// Positions that no entry names keep what they held, and of two entries with the same index the
// later one stays. The palettes must be distinct objects, or entries could be overwritten before
// they are read.
void rollOutputTable(const ThtPalette& palette, ThtPalette& byIndex) {
  byIndex.count = palette.count;
  for (int i = 0; i < palette.count && i < 256; ++i) {
    const ThtPaletteEntry& e = palette.entries[i];
    if (e.index < 256) byIndex.entries[e.index] = e;
  }
}
