// The info protocol of the framework's XML elements.
#include <cstdlib>

#include "devicemodel/base/DMCategories.h"
#include "devicemodel/xml/ADMXMLElementImp.h"

namespace {

// A null element casts to null, so the lookups below can pass on a search that found nothing
// without a check of their own.
std::shared_ptr<ADMInfo> AsInfo(const std::shared_ptr<ADMXMLElement>& element) {
  return std::dynamic_pointer_cast<ADMInfo>(element);
}

}  // namespace

// Joins the name with each attribute's key and, when it is a string, its value: a row element with
// id="7" gives "rowid7". ComputeValue uses the result as the key of a matrix entry.
std::string ADMXMLElementImp::Identifier() const {
  std::string identifier = Name();
  if (const PlistValue::Dictionary* attributes = Attributes()) {
    for (const auto& [key, value] : *attributes) {
      identifier += key;
      if (const std::string* s = value.AsString()) identifier += *s;
    }
  }
  return identifier;
}

std::optional<ADMInfoList> ADMXMLElementImp::AllInfos() const {
  std::optional<ADMInfoList> infos;
  for (const auto& child : ChildList()) {
    // Text nodes can be ADMXMLElementImp objects too, so the cast alone would not keep them out.
    if (child->Kind() != kDMXMLElementKind) continue;
    auto info = std::dynamic_pointer_cast<ADMInfo>(child);
    if (!info) continue;
    // The list is made at the first match, so an element holding only text answers nothing rather
    // than an empty list.
    if (!infos) infos.emplace();
    infos->push_back(std::move(info));
  }
  return infos;
}

std::optional<ADMInfoList> ADMXMLElementImp::InfoForPath(const std::string& path) const {
  return orv::dm::InfoForPathByNames(*this, path);
}

std::shared_ptr<ADMInfo> ADMXMLElementImp::InfoNamed(const std::string& name) const {
  return AsInfo(ElementNamed(name));
}

// The index counts only the children of that name, from 0, not all children.
std::shared_ptr<ADMInfo> ADMXMLElementImp::InfoNamedAtIndex(const std::string& name,
                                                            std::size_t index) const {
  const std::optional<ADMXMLElementList> elements = ElementsNamed(name);
  if (!elements || index >= elements->size()) return nullptr;
  return AsInfo((*elements)[index]);
}

std::shared_ptr<ADMInfo> ADMXMLElementImp::InfoNamedWithProperties(
    const std::string& name, const PlistValue::Dictionary* properties) const {
  return AsInfo(ElementNamedWithAttributes(name, properties));
}

std::shared_ptr<ADMInfo> ADMXMLElementImp::InfoNamedWithPropertyValue(
    const std::string& name, const std::string& value, const std::string& property) const {
  return AsInfo(ElementNamedWithAttributeValue(name, value, property));
}

PlistValue ADMXMLElementImp::Value() const {
  // Threads may read a tree together: one computes the value and the others wait for it. Each
  // child guards its own value, so the recursion through ComputeValue does not enter the same
  // guard again.
  std::call_once(fValueOnce, [this] { fValue = ComputeValue(); });
  return fValue;
}

PlistValue ADMXMLElementImp::ComputeValue() const {
  if (IsLeaf()) {
    if (Kind() == kDMXMLTextKind) return Content();
    // A leaf element has at most one child, its text. One without children falls through and ends
    // up null.
    if (Kind() == kDMXMLElementKind && !ChildList().empty()) return ChildList()[0]->Content();
  }
  if (IsArray()) {
    PlistValue::Array values;
    for (const auto& child : ChildList()) {
      auto info = std::dynamic_pointer_cast<ADMInfo>(child);
      if (!info || child->Kind() != kDMXMLElementKind) continue;
      PlistValue v = info->Value();
      // Children without a value are left out, so positions can shift: of three children with the
      // middle one empty, the third becomes entry 1.
      if (!v.IsNull()) values.push_back(std::move(v));
    }
    if (values.empty()) return PlistValue();
    return values;
  }
  if (IsMatrix()) {
    PlistValue::Dictionary values;
    for (const auto& child : ChildList()) {
      auto element = std::dynamic_pointer_cast<ADMXMLElementImp>(child);
      if (!element || child->Kind() != kDMXMLElementKind) continue;
      PlistValue v = element->Value();
      // Unlike in an array, a child without a value keeps its entry here, so its identifier can
      // still be found.
      values.Set(element->Identifier(), v.IsNull() ? PlistValue("") : std::move(v));
    }
    if (values.empty()) return PlistValue();
    return values;
  }
  return PlistValue();
}

std::optional<std::string> ADMXMLElementImp::StringValue() const {
  if (!IsLeaf()) return std::nullopt;
  const PlistValue v = Value();
  if (const std::string* s = v.AsString()) return *s;
  return std::nullopt;
}

std::optional<double> ADMXMLElementImp::NumberValue() const {
  const std::optional<std::string> text = StringValue();
  if (!text) return std::nullopt;
  // Parsed in float precision and then widened, so "0.1" gives about 0.100000001. Text after the
  // number is ignored ("12px" gives 12), and text that starts with no number gives 0.
  return double(std::strtof(text->c_str(), nullptr));
}

std::optional<NSData> ADMXMLElementImp::DataValue() const {
  const std::optional<std::string> text = StringValue();
  if (!text) return std::nullopt;
  // Base64 is tried first; text that does not decode is returned as its own bytes.
  if (std::optional<NSData> decoded = DataDecodedWithBase64(*text)) return decoded;
  return NSData(text->begin(), text->end());
}

std::optional<NSDate> ADMXMLElementImp::DateValue() const {
  const std::optional<std::string> text = StringValue();
  if (!text) return std::nullopt;
  return DateUsingFormat(*text, "%Y-%m-%d %H:%M:%S %z");
}
