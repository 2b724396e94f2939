#pragma once
// A pixel map as a PNG file in memory: the picture the memory branch hands
// over. Indexed pixel maps (1, 4 or 8 bits) are written with their colour
// table as the palette, pixel-map colour (32 bits, the first byte unused)
// as 8-bit RGB; the resolution goes into the pHYs chunk (pixels a metre).

#include "platform/carbon/QuickDraw.h"
#include "platform/cf/CFData.h"

// The PNG of the pixel map's rows inside the frame's size (width x height
// from its origin), or null when the map's depth has no PNG form or the
// file cannot be made. The caller owns the result.
CFDataRef CreatePNGFromPixMap(const PixMap& pm, const Rect& frame);
