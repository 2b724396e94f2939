#pragma once
// User defaults: the preferences of the Core Foundation layer
// (platform/cf/CFPreferences.h), searched as the platform searches them:
// the application's domain, then the global one, then the defaults that
// every process has.  Of those, only "AppleLanguages" is known: the list
// the bundle layer takes from the locale (the first of LC_ALL, LC_MESSAGES
// and LANG that is set, "ll_CC.charset" giving "ll_CC" and then "ll";
// none, "C" and "POSIX" giving the empty list).

#include <string>
#include <string_view>

#include "platform/foundation/PlistValue.h"

class NSUserDefaults {
 public:
  static NSUserDefaults& StandardUserDefaults();

  // The value of `key`; null when there is none.
  PlistValue ObjectForKey(std::string_view key) const;

 private:
  NSUserDefaults() = default;
};
