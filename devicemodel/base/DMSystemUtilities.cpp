/*
 * Reduces ink colour names and the preferred locale to one canonical spelling and hands on the
 * system version. The functions share no state. A colour name passes through text replacements and
 * a letter filter, while the locale is turned into language and region codes and back, which also
 * settles its spelling.
 */
#include "devicemodel/base/DMSystemUtilities.h"

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/orvutils/RegionUtils.h"

namespace RegionUtils = com_orv_cups_tessel1_util_1_0::RegionUtils;

std::optional<std::string> DMCanonicalColorName(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string s = LowercaseString(*name);
  // Taking " ink" out first lets "Cyan Ink Cartridge" shrink to "cyan cartridge" and then "cyan".
  s = StringByReplacingOccurrencesOfString(s, " ink", "", NSCaseInsensitiveSearch);
  s = StringByReplacingOccurrencesOfString(s, " cartridge", "", NSCaseInsensitiveSearch);
  const NSCharacterSet& letters = NSCharacterSet::LetterCharacterSet();
  std::string out;
  for (const Utf8Character& c : Utf8Characters(s)) {
    // Copying by offset and length keeps a letter of several bytes whole.
    if (letters.CharacterIsMember(c.character)) out.append(s, c.offset, c.length);
  }
  return out;
}

std::optional<std::string> DMSystemLocaleString() {
  const PlistValue languages =
      NSUserDefaults::StandardUserDefaults().ObjectForKey("AppleLanguages");
  const PlistValue::Array* list = languages.AsArray();
  if (list == nullptr || list->empty() || (*list)[0].AsString() == nullptr) return std::nullopt;
  short language = 0, region = 0;
  if (!RegionUtils::LocaleStringToLangAndRegionCodes(*(*list)[0].AsString(), &language, &region)) {
    return std::nullopt;
  }
  const std::string locale = RegionUtils::LocaleStringFromLangAndRegionCodes(language, region);
  if (locale.empty()) return std::nullopt;
  return StringByReplacingOccurrencesOfString(locale, "_", "-");
}

std::uint32_t DMGetLocalSysVersion() { return RegionUtils::kSystemVersion; }
