// The localization switches go from the main bundle's information
// dictionary to the user defaults: a switch the dictionary lacks (the test
// program has no bundle of its own) is removed there.

#include <gtest/gtest.h>

#include "platform/cf/CFBase.h"
#include "platform/cf/CFNumber.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "stitch/action/OrvCommonFunctions.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(OrvCommonFunctions, CopiesTheSwitchesIntoTheUserDefaults) {
  orv_test::TempFolder prefs;
  orv_test::EnvironmentScope env("ORV_PREFS_ROOT", prefs.Path());
  CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
  for (CFStringRef key : {CFSTR("NSShowNonLocalizedStrings"), CFSTR("NSShowNonLocalizableStrings")})
    CFPreferencesSetAppValue(key, kCFBooleanTrue, kCFPreferencesCurrentApplication);
  orv::stitch::OrvCommonFunctions::setLocalizationSettings();
  CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
  for (CFStringRef key :
       {CFSTR("NSShowNonLocalizedStrings"), CFSTR("NSShowNonLocalizableStrings")}) {
    CFPropertyListRef value = CFPreferencesCopyAppValue(key, kCFPreferencesCurrentApplication);
    EXPECT_EQ(value, nullptr);
    if (value != nullptr) CFRelease(value);
  }
}

}  // namespace
