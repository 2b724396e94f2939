#pragma once
// The operations on palettes (scanner/pipeline/Palette.h): the fixed
// palettes (web, system, gray), the rule that completes a partial palette,
// and the index-ordered copy.

#include "scanner/pipeline/Palette.h"

#include <cstdint>

// 216 entries from white to black (red slowest, 255 down to 0 by 51);
// entries 216 to 255 keep what they held.
void setWebPalette(ThtPalette& palette);
// The web palette, the eight mid colours, then gray, red, green and blue
// levels: 256 entries, every index its position.
void setSystemPalette(ThtPalette& palette);
// `levels` gray levels from 0 (256: every value).
void setGrayPalette(ThtPalette& palette, std::int32_t levels);
// Adds black, white, light gray, the gray levels, cube colours and the
// one-channel levels that are missing, up to 256 entries.
void fillPalette(ThtPalette& palette);
// `palette`'s entries at the positions of their index fields.
void rollOutputTable(const ThtPalette& palette, ThtPalette& byIndex);
