#pragma once
// The framework's node and element classes, and the root element a parser
// gives (ADMXMLNode.h has the protocols).
//
// An element counts the children of kind 0 added with AddElement and keeps
// them in a cache under their identifiers: the element's name followed by
// its attributes' names and values, with no separators (several attributes
// sorted by their names without regard to case).  A later child with the
// same identifier takes the cache entry; both stay children.  An element's
// own identifier is fixed when it is first asked.
//
// Every element is also a node of the info protocol (ADMInfo.h): its
// elements are its infos, its attributes its properties; a leaf's value is
// its text, an array's the list of its elements' values, a matrix's a
// dictionary from each element's info identifier to its value ("" for
// none); text and CDATA nodes join neither, and a list or dictionary that
// would be empty is nothing.  The value is computed once, on first use, by
// any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "devicemodel/modelinfo/ADMInfo.h"
#include "devicemodel/xml/ADMXMLNode.h"

class ADMXMLNodeImp : public virtual ADMXMLNode {
 public:
  explicit ADMXMLNodeImp(std::string name = {});

  std::string ClassName() const override { return "ADMXMLNodeImp"; }

  // Appends the node; null is ignored.
  void AddChild(std::shared_ptr<ADMXMLNode> child);
  // An empty child list; a node of kind 0 loses its content too.
  void RemoveChildren();

  std::optional<ADMXMLNodeList> Children() const override;
  const std::string& Name() const override { return fName; }
  std::int32_t Kind() const override { return fKind; }
  void SetKind(std::int32_t kind) override { fKind = kind; }
  const PlistValue& Content() const override { return fContent; }
  void SetContent(PlistValue content) override { fContent = std::move(content); }
  const PlistValue& UserInfo() const override { return fUserInfo; }
  void SetUserInfo(PlistValue userInfo) override { fUserInfo = std::move(userInfo); }
  bool IsLeaf() const override;
  void RemoveChildAtIndex(std::uint32_t index) override;

  // The children as they are (empty when there are none).
  const ADMXMLNodeList& ChildList() const { return fChildren; }

 private:
  const std::string fName;
  PlistValue fUserInfo;
  ADMXMLNodeList fChildren;
  PlistValue fContent;
  std::int32_t fKind = kDMXMLElementKind;
};

class ADMXMLElementImp : public ADMXMLNodeImp,
                         public virtual ADMXMLElement,
                         public virtual ADMInfo {
 public:
  explicit ADMXMLElementImp(std::string name = {});

  std::string ClassName() const override { return "ADMXMLElementImp"; }
  // See ADMXMLElementImp.cpp: the tag with its attributes and children.
  std::string Description() const override;

  // Appends the child; one of kind 0 is counted and cached under its
  // identifier, one of kind 1 gives this element its content.
  void AddElement(std::shared_ptr<ADMXMLNode> child);
  // RemoveChildren, the count to 0, an empty cache; the identifier stays.
  void RemoveAllElements();

  std::optional<ADMXMLElementList> ElementsNamed(const std::string& name) const override;
  std::shared_ptr<ADMXMLElement> ElementNamed(const std::string& name) const override;
  // The cached child of that identifier, else the first child of the name
  // whose attributes contain all of `attributes`.
  std::shared_ptr<ADMXMLElement> ElementNamedWithAttributes(
      const std::string& name, const PlistValue::Dictionary* attributes) const override;
  // The cached child of that identifier, else the first child of the name
  // whose attribute `attribute` is the text `value`.
  std::shared_ptr<ADMXMLElement> ElementNamedWithAttributeValue(
      const std::string& name, const std::string& value,
      const std::string& attribute) const override;
  // No path queries, namespaces or serialisation here: always nothing.
  std::optional<ADMXMLNodeList> ElementsForXPath(const std::string& path) const override;
  std::optional<ADMXMLNodeList> Namespaces() const override;
  std::optional<std::string> StringRepresentation() const override;
  const PlistValue::Dictionary* Attributes() const override;
  void SetAttributes(std::optional<PlistValue::Dictionary> attributes) override;

  const std::string& ElementIdentifier() const;
  static std::string IdentifierNamed(std::string_view name,
                                     const PlistValue::Dictionary* attributes);
  static std::string IdentifierNamed(std::string_view name, std::string_view value,
                                     std::string_view attribute);

  // One identifier in the cache and more than one element.
  bool IsArray() const;
  // Not a leaf, and no two elements share an identifier.
  bool IsMatrix() const;
  std::uint32_t ElementsCount() const { return fElementsCount; }

  const std::string& Name() const override { return ADMXMLNodeImp::Name(); }

  // --- the info protocol ---
  // The name followed by each attribute's name and value in the
  // attributes' order, no separators.
  std::string Identifier() const;
  std::uint32_t Count() const override { return fElementsCount; }
  std::optional<ADMInfoList> AllInfos() const override;
  std::optional<ADMInfoList> InfoForPath(const std::string& path) const override;
  std::shared_ptr<ADMInfo> InfoNamed(const std::string& name) const override;
  std::shared_ptr<ADMInfo> InfoNamedAtIndex(const std::string& name,
                                            std::size_t index) const override;
  std::shared_ptr<ADMInfo> InfoNamedWithProperties(
      const std::string& name, const PlistValue::Dictionary* properties) const override;
  std::shared_ptr<ADMInfo> InfoNamedWithPropertyValue(const std::string& name,
                                                      const std::string& value,
                                                      const std::string& property) const override;
  const PlistValue::Dictionary* Properties() const override { return Attributes(); }
  PlistValue Value() const override;
  // A leaf's value as text, a number (its leading float), bytes (Base64,
  // else the text's own) or a date; nothing for other nodes.
  std::optional<std::string> StringValue() const override;
  std::optional<double> NumberValue() const override;
  std::optional<NSData> DataValue() const override;
  std::optional<NSDate> DateValue() const override;

 private:
  PlistValue ComputeValue() const;

  std::shared_ptr<ADMXMLElement> Cached(const std::string& identifier) const;

  std::uint32_t fElementsCount = 0;
  std::optional<PlistValue::Dictionary> fAttributes;
  mutable std::once_flag fIdentifierOnce;
  mutable std::string fIdentifier;
  std::unordered_map<std::string, std::shared_ptr<ADMXMLElement>> fElementCache;
  mutable std::once_flag fValueOnce;
  mutable PlistValue fValue;
};

// The root element of a parsed document: its namespaces are nodes of kind
// 2 named by the prefix ("" for the default one) whose content is the URI.
class ADMXMLRootElement : public ADMXMLElementImp {
 public:
  using ADMXMLElementImp::ADMXMLElementImp;
  std::string ClassName() const override { return "ADMXMLRootElement"; }
  void AddNamespace(const std::string& prefix, const std::string& uri);
  std::optional<ADMXMLNodeList> Namespaces() const override;

 private:
  ADMXMLNodeList fNamespaces;
};
