#pragma once
// Regions: the names of the regions the printer models know, in the order
// whose positions stand for the region codes, and the current region from
// the locale; the Script Manager's language and region codes of locale
// names; the system version the platform reports.

#include "platform/orvutils/AOrvString.h"

#include <string>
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

// The region of this process: the override of SetScriptManagerVariable
// when one is set; otherwise the first of LC_ALL, LC_PAPER and LANG that is
// set and not empty, read as above (0 when none is).
long GetCurrentRegionCode();

// The Script Manager variable of the region code.
inline constexpr int kScriptManagerRegionCode = 40;

// Sets a process-wide Script Manager variable.  Only the region code is
// kept: a code of 0 or more overrides the locale's region for every later
// GetCurrentRegionCode (objects built afterwards see it), a negative code
// removes the override.  Other selectors are ignored.  Tool modes (the
// command server) set it; filter mode never does.  Any thread.
void SetScriptManagerVariable(int selector, long value) noexcept;

// The measuring units of "CurrentUnits": inches for the territories that
// measure in inches (US, LR, MM), centimetres for every other one and for a
// locale name without a territory ("ll_CC.charset@modifier" as above).
enum Units { kUnitsInches = 1, kUnitsCentimetres = 2 };
Units GetUnitsForLocale(const char* locale);
// The units of this process: the first of LC_ALL, LC_MEASUREMENT and LANG
// that is set and not empty, read as above (centimetres when none is).
Units GetCurrentUnits();

// The system version that Gestalt's 'sysv' answers: 10.4.0.
inline constexpr unsigned kSystemVersion = 0x1040;

// The Script Manager's codes of a locale name "ll" or "ll_CC" ("-" may
// stand for "_"): the language code of "ll" and the region code of the
// region whose locale is "ll_CC" (kNoRegionCode for "ll" alone).  False,
// with both left as they were, when the language or the region is not in
// the Script Manager's table.
inline constexpr short kNoRegionCode = -1;
bool LocaleStringToLangAndRegionCodes(const std::string& locale, short* language, short* region);

// The locale of this process's texts: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty, as it is ("" when none is).
std::string GetCurrentLocaleName();

// The Script Manager's codes of that locale, its ".charset" and "@modifier"
// dropped, read as LocaleStringToLangAndRegionCodes reads them; a territory
// the table lacks gives the language alone (kNoRegionCode); no locale, "C",
// "POSIX" or a language the table lacks give English (0) in the US (0).
void GetCurrentLangAndRegionCodes(short* language, short* region);

// The locale name of the codes: "ll_CC" of the region when it is given,
// else "ll" of the language; empty when the code is not in the table (or
// the region's language is not the language given).
std::string LocaleStringFromLangAndRegionCodes(short language, short region);

}  // namespace RegionUtils

}  // namespace com_orv_cups_tessel1_util_1_0
