#include "platform/orvutils/RegionUtils.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

namespace RegionUtils {

std::vector<AOrvString> GetPossibleRegionNames() {
  return {AOrvString("US"),    AOrvString("FrenchCanada"), AOrvString("InternationalEnglish"),
          AOrvString("Japan"), AOrvString("Other"),        AOrvString("Brazil")};
}

long GetRegionCodeForLocale(const char* locale) {
  std::string name = locale ? locale : "";
  // Drop ".charset" and "@modifier".
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return kRegionUS;
  std::string::size_type underscore = name.find('_');
  std::string language = name.substr(0, underscore);
  if (underscore != std::string::npos) {
    std::string territory = name.substr(underscore + 1);
    struct Territory {
      const char* code;
      long region;
    };
    static const Territory territories[] = {{"US", kRegionUS},
                                            {"GB", kRegionInternationalEnglish},
                                            {"IE", kRegionInternationalEnglish},
                                            {"JP", kRegionJapan},
                                            {"BR", kRegionBrazil}};
    if (territory == "CA") return language == "fr" ? kRegionFrenchCanada : kRegionUS;
    for (const Territory& t : territories)
      if (territory == t.code) return t.region;
    return kRegionOther;
  }
  if (language == "en") return kRegionUS;
  if (language == "ja") return kRegionJapan;
  return kRegionOther;
}

Units GetUnitsForLocale(const char* locale) {
  std::string name = locale ? locale : "";
  name = name.substr(0, name.find_first_of(".@"));
  const std::string::size_type underscore = name.find('_');
  if (underscore == std::string::npos) return kUnitsCentimetres;
  const std::string territory = name.substr(underscore + 1);
  for (const char* inches : {"US", "LR", "MM"})
    if (territory == inches) return kUnitsInches;
  return kUnitsCentimetres;
}

Units GetCurrentUnits() {
  for (const char* variable : {"LC_ALL", "LC_MEASUREMENT", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return GetUnitsForLocale(value);
  }
  return kUnitsCentimetres;
}

namespace {

std::atomic<long> gRegionOverride{-1};

}  // namespace

void SetScriptManagerVariable(int selector, long value) noexcept {
  if (selector == kScriptManagerRegionCode) gRegionOverride.store(value < 0 ? -1 : value);
}

long GetCurrentRegionCode() {
  const long override = gRegionOverride.load();
  if (override >= 0) return override;
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return GetRegionCodeForLocale(value);
  }
  return kRegionUS;
}

namespace {

// The Script Manager's language codes.
struct Language {
  const char* code;
  short language;
};
constexpr Language kLanguages[] = {
    {"en", 0},  {"fr", 1},  {"de", 2},  {"it", 3},  {"nl", 4},   {"sv", 5},  {"es", 6},
    {"da", 7},  {"pt", 8},  {"nb", 9},  {"he", 10}, {"ja", 11},  {"ar", 12}, {"fi", 13},
    {"el", 14}, {"is", 15}, {"mt", 16}, {"tr", 17}, {"hr", 18},  {"ur", 20}, {"hi", 21},
    {"th", 22}, {"ko", 23}, {"lt", 24}, {"pl", 25}, {"hu", 26},  {"et", 27}, {"lv", 28},
    {"fa", 31}, {"ru", 32}, {"zh", 33}, {"ga", 35}, {"ro", 37},  {"cs", 38}, {"sk", 39},
    {"sl", 40}, {"uk", 45}, {"bg", 44}, {"vi", 80}, {"ca", 130}, {"no", 9},
};

// The Script Manager's region codes and the locale each stands for.
struct Region {
  const char* locale;
  short region;
};
constexpr Region kRegions[] = {
    {"en_US", 0},  {"fr_FR", 1},  {"en_GB", 2},  {"de_DE", 3},  {"it_IT", 4},  {"nl_NL", 5},
    {"nl_BE", 6},  {"sv_SE", 7},  {"es_ES", 8},  {"da_DK", 9},  {"pt_PT", 10}, {"fr_CA", 11},
    {"nb_NO", 12}, {"he_IL", 13}, {"ja_JP", 14}, {"en_AU", 15}, {"ar_SA", 16}, {"fi_FI", 17},
    {"fr_CH", 18}, {"de_CH", 19}, {"el_GR", 20}, {"is_IS", 21}, {"mt_MT", 22}, {"el_CY", 23},
    {"tr_TR", 24}, {"hr_HR", 25}, {"hi_IN", 33}, {"ur_PK", 34}, {"it_CH", 36}, {"ro_RO", 39},
    {"lt_LT", 41}, {"pl_PL", 42}, {"hu_HU", 43}, {"et_EE", 44}, {"lv_LV", 45}, {"fa_IR", 48},
    {"ru_RU", 49}, {"ga_IE", 50}, {"ko_KR", 51}, {"zh_CN", 52}, {"zh_TW", 53}, {"th_TH", 54},
    {"cs_CZ", 56}, {"sk_SK", 57}, {"uk_UA", 62}, {"sl_SI", 66}, {"pt_BR", 71}, {"bg_BG", 72},
    {"ca_ES", 73}, {"en_CA", 82}, {"de_AT", 92}, {"vi_VN", 97}, {"fr_BE", 98}, {"en_IE", 108},
};

}  // namespace

bool LocaleStringToLangAndRegionCodes(const std::string& locale, short* language, short* region) {
  std::string name = locale;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  const std::string::size_type underscore = name.find('_');
  const std::string code = name.substr(0, underscore);
  const Language* lang = nullptr;
  for (const Language& l : kLanguages) {
    if (code == l.code) lang = &l;
  }
  if (lang == nullptr) return false;
  short reg = kNoRegionCode;
  if (underscore != std::string::npos) {
    const Region* found = nullptr;
    for (const Region& r : kRegions) {
      if (name == r.locale) found = &r;
    }
    if (found == nullptr) return false;
    reg = found->region;
  }
  *language = lang->language;
  *region = reg;
  return true;
}

std::string GetCurrentLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return std::string();
}

void GetCurrentLangAndRegionCodes(short* language, short* region) {
  std::string name = GetCurrentLocaleName();
  name = name.substr(0, name.find_first_of(".@"));
  short lang = 0, reg = 0;
  if (!LocaleStringToLangAndRegionCodes(name, &lang, &reg) &&
      !LocaleStringToLangAndRegionCodes(name.substr(0, name.find_first_of("_-")), &lang, &reg)) {
    lang = 0;
    reg = 0;
  }
  if (language) *language = lang;
  if (region) *region = reg;
}

std::string LocaleStringFromLangAndRegionCodes(short language, short region) {
  const Language* lang = nullptr;
  for (const Language& l : kLanguages) {
    if (l.language == language && lang == nullptr) lang = &l;
  }
  if (lang == nullptr) return std::string();
  if (region == kNoRegionCode) return lang->code;
  for (const Region& r : kRegions) {
    if (r.region != region) continue;
    const std::string locale = r.locale;
    short ofRegion = 0, unused = 0;
    if (!LocaleStringToLangAndRegionCodes(locale, &ofRegion, &unused) || ofRegion != language) {
      return std::string();
    }
    return locale;
  }
  return std::string();
}

}  // namespace RegionUtils

}  // namespace com_orv_cups_tessel1_util_1_0
