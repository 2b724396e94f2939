#pragma once
// OrvCommonFunctions: copies the two localization switches
// "NSShowNonLocalizedStrings" and "NSShowNonLocalizableStrings" from the
// main bundle's information dictionary into the user defaults of the
// current application (a key the dictionary lacks is removed there), then
// synchronizes them. Through the Core Foundation layer's bundle and
// preferences, which the Foundation layer's user defaults read.

namespace orv::stitch {

class OrvCommonFunctions {
 public:
  static void setLocalizationSettings();
};

}  // namespace orv::stitch
