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

}  // namespace RegionUtils

}  // namespace com_orv_cups_tessel1_util_1_0
