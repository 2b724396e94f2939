#pragma once
// The two code mappings shared by the sub-filter chain, the PPD generator,
// the halftoning client and the resource packets.

#include "driver/model/IPrinterInformation.h"

namespace CalvaneUtil {
// A colour-space (profile) number to the halftone framework's colour-space
// code: 3 and 7 give 4, the other values 1 to 8 give 0, 0 and every value
// above 8 give 3.
inline unsigned MapColorSpace(unsigned colorSpace) {
  if (colorSpace == 3 || colorSpace == 7) return 4;
  if (colorSpace >= 1 && colorSpace <= 8) return 0;
  return 3;
}
}  // namespace CalvaneUtil

namespace ProvisorUtils {
// Installed pens to the resource-download framework's ink-set code.
inline int MapInkSet(InstalledPensType pens) {
  static const int kCodes[] = {3, 1, 2, 6, 0, 4, 6, 5, 8, 10, 12, 14, 7, 16, 18, 17, 24, 26, 19};
  int index = static_cast<int>(pens);
  if (index < 0 || index >= static_cast<int>(sizeof kCodes / sizeof kCodes[0])) return 0;
  return kCodes[index];
}
}  // namespace ProvisorUtils
