#pragma once
// The framework's XML trees: ADMXMLNode is any node, ADMXMLElement an
// element with attributes and lookups by name.  ADMXMLElementImp.h holds the
// framework's classes of them.
//
// Node kinds: 0 element, 1 text (content = the text), 4 CDATA section
// (content = its text); a parser may set others, which count as neither.
// Lookups that find nothing answer nothing (std::nullopt or null), never an
// empty list.  Trees are not safe for concurrent change; once built, any
// thread may read them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

class ADMXMLNode;
class ADMXMLElement;
using ADMXMLNodeList = std::vector<std::shared_ptr<ADMXMLNode>>;
using ADMXMLElementList = std::vector<std::shared_ptr<ADMXMLElement>>;

inline constexpr std::int32_t kDMXMLElementKind = 0;
inline constexpr std::int32_t kDMXMLTextKind = 1;
inline constexpr std::int32_t kDMXMLCDATAKind = 4;

class ADMXMLNode : public virtual NSObject {
 public:
  // Nothing when the node has no children.
  virtual std::optional<ADMXMLNodeList> Children() const = 0;
  virtual const std::string& Name() const = 0;
  virtual std::int32_t Kind() const = 0;
  virtual void SetKind(std::int32_t kind) = 0;
  virtual const PlistValue& Content() const = 0;
  virtual void SetContent(PlistValue content) = 0;
  virtual const PlistValue& UserInfo() const = 0;
  virtual void SetUserInfo(PlistValue userInfo) = 0;
  // No children, or exactly one child of kind 1.
  virtual bool IsLeaf() const = 0;
  // An index not below the number of children is ignored.
  virtual void RemoveChildAtIndex(std::uint32_t index) = 0;
};

class ADMXMLElement : public virtual ADMXMLNode {
 public:
  // The children named `name`, in order.
  virtual std::optional<ADMXMLElementList> ElementsNamed(const std::string& name) const = 0;
  virtual std::shared_ptr<ADMXMLElement> ElementNamed(const std::string& name) const = 0;
  virtual std::shared_ptr<ADMXMLElement> ElementNamedWithAttributes(
      const std::string& name, const PlistValue::Dictionary* attributes) const = 0;
  virtual std::shared_ptr<ADMXMLElement> ElementNamedWithAttributeValue(
      const std::string& name, const std::string& value, const std::string& attribute) const = 0;
  virtual std::optional<ADMXMLNodeList> ElementsForXPath(const std::string& path) const = 0;
  // Null until attributes are set.
  virtual const PlistValue::Dictionary* Attributes() const = 0;
  virtual void SetAttributes(std::optional<PlistValue::Dictionary> attributes) = 0;
  virtual std::optional<ADMXMLNodeList> Namespaces() const = 0;
  virtual std::optional<std::string> StringRepresentation() const = 0;
};
