/*
 * Presents one property-list value as a node that can be searched by name, by index or as a list
 * of children. The constructor sorts the value into one flag, and later calls branch on that flag.
 * Child nodes come from Wrap and hold a share of the whole tree, so a child stays usable after the
 * node it came from is gone. The lookups by name all end in InfoNamedAtIndex, while the child list
 * is built on first need and then kept.
 */
#include "devicemodel/modelinfo/ADMPlistInfoElement.h"

#include <cstdlib>

#include "devicemodel/base/DMCategories.h"
#include "platform/foundation/NSString.h"

std::shared_ptr<ADMPlistInfoElement> ADMPlistInfoElement::PlistInfoWithName(
    std::optional<std::string> name, PlistValue info) {
  return std::make_shared<ADMPlistInfoElement>(std::move(name),
                                               std::make_shared<const PlistValue>(std::move(info)));
}

// fName is declared before fGivenName and so is filled first, while `name` is still intact. With
// the two fields swapped, it would read a string already moved from. fGivenName keeps a missing
// name apart from an empty one.
ADMPlistInfoElement::ADMPlistInfoElement(std::optional<std::string> name,
                                         std::shared_ptr<const PlistValue> info)
    : fName(name.value_or("")), fGivenName(std::move(name)), fInfo(std::move(info)) {
  // From here on fInfo is never null, so the methods dereference it without a check.
  if (!fInfo) fInfo = std::make_shared<const PlistValue>();
  switch (fInfo->GetKind()) {
    case PlistValue::Kind::kDictionary:
      fFlags = kIsDictionary;
      break;
    case PlistValue::Kind::kArray:
      fFlags = kIsArray;
      break;
    case PlistValue::Kind::kString:
      fFlags = kIsString;
      break;
    case PlistValue::Kind::kBool:
    case PlistValue::Kind::kInteger:
    case PlistValue::Kind::kReal:
      fFlags = kIsNumber;
      break;
    case PlistValue::Kind::kData:
      fFlags = kIsData;
      break;
    case PlistValue::Kind::kDate:
      fFlags = kIsDate;
      break;
    // Any other kind leaves fFlags at 0: no children and nothing from the typed getters.
    default:
      break;
  }
}

std::shared_ptr<ADMInfo> ADMPlistInfoElement::Wrap(std::optional<std::string> name,
                                                   const PlistValue& value) const {
  // The aliasing constructor points at `value` but counts references on fInfo's owner, so `value`
  // must lie inside that tree.
  return std::make_shared<ADMPlistInfoElement>(std::move(name),
                                               std::shared_ptr<const PlistValue>(fInfo, &value));
}

std::string ADMPlistInfoElement::Description() const {
  return StringWithFormat("<%@ %p name = \"%@\", properties = \"%@\", contents = \"%p\">",
                          ClassName(), static_cast<const void*>(this), fGivenName, nullptr,
                          static_cast<const void*>(fInfo.get()));
}

std::uint32_t ADMPlistInfoElement::Count() const {
  const std::optional<ADMInfoList> infos = AllInfos();
  return infos ? std::uint32_t(infos->size()) : 0;
}

std::optional<ADMInfoList> ADMPlistInfoElement::AllInfos() const {
  // The guard lets several threads ask at once. The cached children own the tree, not this node,
  // so keeping them makes no reference cycle.
  std::call_once(fInfoListOnce, [this] {
    ADMInfoList list;
    if (fFlags & kIsArray) {
      for (const PlistValue& v : *fInfo->AsArray()) list.push_back(Wrap(std::nullopt, v));
    } else if (fFlags & kIsDictionary) {
      for (const auto& [key, v] : *fInfo->AsDictionary()) list.push_back(Wrap(key, v));
    }
    if (!list.empty()) fInfoList = std::move(list);
  });
  return fInfoList;
}

std::optional<ADMInfoList> ADMPlistInfoElement::InfoForPath(const std::string& path) const {
  return orv::dm::InfoForPathByNames(*this, path);
}

std::shared_ptr<ADMInfo> ADMPlistInfoElement::InfoNamedAtIndex(const std::string& name,
                                                               std::size_t index) const {
  if (fFlags & kIsDictionary) {
    const PlistValue* v = fInfo->AsDictionary()->Find(name);
    // Each lookup makes a new node, so compare values and not pointers with what AllInfos gives.
    return v ? Wrap(name, *v) : nullptr;
  }
  if ((fFlags & kIsArray) && index != kDMInfoNotFound && index < fInfo->AsArray()->size()) {
    return Wrap(std::nullopt, (*fInfo->AsArray())[index]);
  }
  return nullptr;
}

std::shared_ptr<ADMInfo> ADMPlistInfoElement::InfoNamed(const std::string& name) const {
  // Without an index an array has no match, so this finds entries of dictionaries only.
  return InfoNamedAtIndex(name, kDMInfoNotFound);
}

std::shared_ptr<ADMInfo> ADMPlistInfoElement::InfoNamedWithProperties(
    const std::string& name, const PlistValue::Dictionary*) const {
  return InfoNamedAtIndex(name, kDMInfoNotFound);
}

std::shared_ptr<ADMInfo> ADMPlistInfoElement::InfoNamedWithPropertyValue(const std::string& name,
                                                                         const std::string&,
                                                                         const std::string&) const {
  return InfoNamedAtIndex(name, kDMInfoNotFound);
}

std::optional<std::string> ADMPlistInfoElement::StringValue() const {
  if (fFlags & kIsString) return *fInfo->AsString();
  if (fFlags & kIsDate) return fInfo->Description();
  return std::nullopt;
}

std::optional<double> ADMPlistInfoElement::NumberValue() const {
  if (fFlags & kIsNumber) {
    if (const bool* b = fInfo->AsBool()) return *b ? 1.0 : 0.0;
    return fInfo->AsNumber();
  }
  // Reads the leading number at float precision: "12abc" gives 12, "abc" gives 0.
  if (fFlags & kIsString) return double(std::strtof(fInfo->AsString()->c_str(), nullptr));
  return std::nullopt;
}

std::optional<NSData> ADMPlistInfoElement::DataValue() const {
  if (fFlags & kIsData) return *fInfo->AsData();
  // A dictionary is written out as an XML property list; an array gives nothing.
  if (fFlags & kIsDictionary) return fInfo->PropertyListData(kCFPropertyListXMLFormat_v1_0);
  return std::nullopt;
}

std::optional<NSDate> ADMPlistInfoElement::DateValue() const {
  if (fFlags & kIsDate) return *fInfo->AsDate();
  if (fFlags & kIsString) return DateUsingFormat(*fInfo->AsString(), "%Y-%m-%d %H:%M:%S %z");
  return std::nullopt;
}
