/*
 * Looks a key up in the application's preferences, then in those of any application, and for
 * "AppleLanguages" alone falls back to a list built from the locale variables. Each stage runs
 * only while the result is still null, and this layer stores no result, so every call asks again.
 */
#include "platform/foundation/NSUserDefaults.h"

#include <cstdlib>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"

namespace {

// "AppleLanguages" of a process whose preferences have none.
PlistValue LanguagesOfTheLocale() {
  PlistValue::Array languages;
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    name = name.substr(0, name.find_first_of(".@"));
    // This ends the search instead of trying the next variable: LC_ALL=C gives the empty list even
    // when LANG names a language.
    if (name.empty() || name == "C" || name == "POSIX") break;
    languages.push_back(PlistValue(name));
    const std::size_t territory = name.find('_');
    if (territory != std::string::npos && territory > 0) {
      languages.push_back(PlistValue(name.substr(0, territory)));
    }
    break;
  }
  return PlistValue(std::move(languages));
}

PlistValue Copy(CFStringRef key, CFStringRef domain) {
  const orv::cf::CFHolder<CFPropertyListRef> value(CFPreferencesCopyAppValue(key, domain));
  if (!value) return PlistValue();
  // A value with no PlistValue form reads as null, so ObjectForKey goes on to the next domain.
  return PlistValue::FromCFPropertyList(value.get()).value_or(PlistValue());
}

}  // namespace

NSUserDefaults& NSUserDefaults::StandardUserDefaults() {
  // Never deleted, so it stays usable while other statics are destroyed.
  static NSUserDefaults* defaults = new NSUserDefaults;
  return *defaults;
}

PlistValue NSUserDefaults::ObjectForKey(std::string_view key) const {
  const orv::cf::CFHolder<CFStringRef> k(
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(key.data()),
                              CFIndex(key.size()), kCFStringEncodingUTF8, false));
  if (!k) return PlistValue();
  PlistValue v = Copy(k.get(), kCFPreferencesCurrentApplication);
  if (v.IsNull()) v = Copy(k.get(), kCFPreferencesAnyApplication);
  if (v.IsNull() && key == "AppleLanguages") v = LanguagesOfTheLocale();
  return v;
}
