/*
 * Hands each switch over as the dictionary holds it, one after the other; a null value makes
 * CFPreferencesSetAppValue remove the key, and one synchronize after the loop covers both changes.
 */
#include "stitch/action/OrvCommonFunctions.h"

#include "platform/cf/CFBundle.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"

namespace orv::stitch {

void OrvCommonFunctions::setLocalizationSettings() {
  CFBundleRef main = CFBundleGetMainBundle();
  for (CFStringRef key :
       {CFSTR("NSShowNonLocalizedStrings"), CFSTR("NSShowNonLocalizableStrings")}) {
    CFTypeRef value = main != nullptr ? CFBundleGetValueForInfoDictionaryKey(main, key) : nullptr;
    CFPreferencesSetAppValue(key, value, kCFPreferencesCurrentApplication);
  }
  CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
}

}  // namespace orv::stitch
