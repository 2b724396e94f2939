#pragma once
// Regions: the names of the regions the printer models know, in the order
// whose positions stand for the region codes, and the current region from
// the locale.

#include "platform/orvutils/AOrvString.h"

#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

namespace RegionUtils {

// The region codes that have a name of their own.
enum RegionCode {
  kRegionUS = 0,
  kRegionFrenchCanada = 11,
  kRegionInternationalEnglish = 37,
  kRegionJapan = 14,
  kRegionBrazil = 71,
  // Every other region (paper of the ISO sizes).
  kRegionOther = 2
};

// "US", "FrenchCanada", "InternationalEnglish", "Japan", "Other", "Brazil":
// positions 0 to 5 stand for the codes 0, 11, 37, 14, 2 and 71.
std::vector<AOrvString> GetPossibleRegionNames();

// The region code of a locale name ("ll_CC.charset@modifier"): the
// territory decides (US 0; CA 11 for French and 0 otherwise; GB and IE 37;
// JP 14; BR 71; any other 2); without a territory the language decides (en
// 0, ja 14, any other 2); an empty name, "C" and "POSIX" give 0.
long GetRegionCodeForLocale(const char* locale);

// The region of this process: the first of LC_ALL, LC_PAPER and LANG that
// is set and not empty, read as above (0 when none is).
long GetCurrentRegionCode();

}  // namespace RegionUtils

}  // namespace com_orv_cups_tessel1_util_1_0
