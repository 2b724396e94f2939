#pragma once
// Making setting values: from a model node (AAttributeValueDecoder), from
// their stored form (a dictionary written by ISettingValue::Encode) and from
// the text a PPD or a job option gives. The registry knows every value class
// by its type name (the type tag of a setting).

#include "platform/orvutils/settings/ISettingValue.h"

#include <cstdint>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

class AAttribute;

// Names of the children of a value's node in the model files (beside the
// tree names of PrinterInfoDefs); docs/job-settings.md describes them.
namespace SettingsModelDefs {
inline const CFStringRef kJobSettingsAttr = CFSTR("job-settings");
inline const CFStringRef kUserNameAttr = CFSTR("user-name");
inline const CFStringRef kValueAttr = CFSTR("value");
inline const CFStringRef kCustomAttr = CFSTR("custom");
inline const CFStringRef kBorderlessAttr = CFSTR("borderless");
inline const CFStringRef kBannerAttr = CFSTR("banner");
inline const CFStringRef kProfileIDAttr = CFSTR("profile-id");
inline const CFStringRef kExcludedAttr = CFSTR("excluded");
// Paper sizes and types: whether the automatic duplexer takes them; paper
// types: whether black ink may print on them (bool, true when absent).
inline const CFStringRef kAutoDuplexAttr = CFSTR("auto-duplex");
inline const CFStringRef kBlackInkAttr = CFSTR("black-ink");
// Paper sources: the sizes and types they take or refuse (the child names
// are code names; PrinterInfoDefs::kDisallowedMediaTypesAttr names the
// refused types).
inline const CFStringRef kAllowedMediaSizesAttr = CFSTR("allowed-media-sizes");
inline const CFStringRef kDisallowedMediaSizesAttr = CFSTR("disallowed-media-sizes");
inline const CFStringRef kAllowedMediaTypesAttr = CFSTR("allowed-media-types");
// The default matrix of a setting (cells hold value code strings).
inline const CFStringRef kMatrixValuesAttr = CFSTR("matrix-values");
// XML attributes of a setting's node ("type" is taken by the value kinds
// of the model files).
inline const CFStringRef kTypeXMLAttr = CFSTR("value-type");
inline const CFStringRef kUserNameXMLAttr = CFSTR("user-name");
inline const CFStringRef kValuesXMLAttr = CFSTR("values");
inline const CFStringRef kFollowsXMLAttr = CFSTR("follows");
inline const CFStringRef kDependsOnXMLAttr = CFSTR("depends-on");
inline const CFStringRef kInstallableXMLAttr = CFSTR("installable");
inline const CFStringRef kSyntheticXMLAttr = CFSTR("synthetic");
inline const CFStringRef kEnabledStateXMLAttr = CFSTR("enabled-state");
inline const CFStringRef kCustomSizesXMLAttr = CFSTR("custom-sizes");
}  // namespace SettingsModelDefs

// One value node of the model tree and the node's position among its
// siblings (the default marker counted).
class AAttributeValueDecoder {
 public:
  AAttributeValueDecoder(const AAttribute& node, std::int32_t position)
      : fNode(&node), fPosition(position) {}
  const AAttribute& GetNode() const noexcept { return *fNode; }
  std::int32_t GetPosition() const noexcept { return fPosition; }

 private:
  const AAttribute* fNode;
  std::int32_t fPosition;
};

class ATypeRegistry {
 public:
  // The name of the value class of a type tag ("ABooleanValue" for
  // ABooleanValue::kTypeName); an unknown tag throws AOrvNotFoundException
  // "Unknown setting type tag \"<tag>\"".
  static AOrvString TypeNameFromTag(const AOrvString& tag);
  static bool IsKnownTag(const AOrvString& tag);
  // Every type tag, in a fixed order.
  static std::vector<AOrvString> GetAllTags();

  // A new value (count 1) of the type `tag` read from a model node.
  // An unknown tag throws as TypeNameFromTag; a node whose data does not
  // read as the type throws the attribute tree's exception.
  static ISettingValue* CreateFromDecoder(const AOrvString& tag,
                                          const AAttributeValueDecoder& decoder);
  // A new value (count 1) from its stored form; a form that is not one
  // throws AOrvBadParameterException "Bad job-settings data: <what>".
  static ISettingValue* CreateFromDictionary(CFDictionaryRef dict);
  // A new dictionary (caller releases) holding the stored form of `value`.
  static CFMutableDictionaryRef CreateDictionary(const ISettingValue& value);
};

}  // namespace com_orv_cups_tessel1_util_1_0
