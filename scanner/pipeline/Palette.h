#pragma once
// The palette records: the animation table the tone stages and the
// display exchange (Tpalette), and the colour palette maps carry and the
// board copies whole (ThtPalette). The operations on palettes come with the
// palette stages.

#include <cstdint>

// A count and three runs of 256 16-bit entries.
struct Tpalette {
  std::uint16_t count = 0;
  std::uint16_t red[256] = {};
  std::uint16_t green[256] = {};
  std::uint16_t blue[256] = {};
};

// One entry: the pixel value that stands for it, then the colour (0 to
// 255).
struct ThtPaletteEntry {
  std::uint16_t index;
  std::uint16_t red;
  std::uint16_t green;
  std::uint16_t blue;
};

// A 16-bit count and 256 entries, 2050 bytes; a new palette has entry i =
// {i, 0, 0, 0} and count 0.
struct ThtPalette {
  ThtPalette() {
    for (int i = 0; i < 256; ++i) entries[i] = ThtPaletteEntry{std::uint16_t(i), 0, 0, 0};
  }

  std::uint16_t count = 0;
  ThtPaletteEntry entries[256];
};
static_assert(sizeof(ThtPalette) == 2050);
