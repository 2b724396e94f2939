/*
 * Builds the in-memory tree of an XML document and answers lookups on it. AddElement appends a
 * child; an element child also raises a count and goes into a cache under its identifier, while a
 * text child supplies the content. Lookups with attributes try that cache first and then scan the
 * children in order; lookups by name alone only scan. Comparing the count with the cache size
 * tells arrays from matrices. A child's identifier is computed once and becomes its key, so its
 * attributes have to be set before it is added.
 */
#include "devicemodel/xml/ADMXMLElementImp.h"

#include <algorithm>

#include "devicemodel/base/DMDictionaryExtension.h"
#include "platform/foundation/NSString.h"

// --- nodes ---

ADMXMLNodeImp::ADMXMLNodeImp(std::string name) : fName(std::move(name)) { fChildren.reserve(10); }

void ADMXMLNodeImp::AddChild(std::shared_ptr<ADMXMLNode> child) {
  if (child) fChildren.push_back(std::move(child));
}

void ADMXMLNodeImp::RemoveChildren() {
  // Swapping with a temporary frees the old storage, which clear() would keep.
  ADMXMLNodeList().swap(fChildren);
  fChildren.reserve(10);
  if (fKind == kDMXMLElementKind) fContent = PlistValue();
}

std::optional<ADMXMLNodeList> ADMXMLNodeImp::Children() const {
  if (fChildren.empty()) return std::nullopt;
  return fChildren;
}

bool ADMXMLNodeImp::IsLeaf() const {
  // One text child still makes a leaf, but a text child beside any other child does not.
  return fChildren.empty() || (fChildren.size() == 1 && fChildren[0]->Kind() == kDMXMLTextKind);
}

void ADMXMLNodeImp::RemoveChildAtIndex(std::uint32_t index) {
  // The bound is checked first because erasing at or past the end is undefined; such an index is
  // ignored.
  if (index < fChildren.size()) fChildren.erase(fChildren.begin() + index);
}

// --- elements ---

ADMXMLElementImp::ADMXMLElementImp(std::string name) : ADMXMLNodeImp(std::move(name)) {
  fElementCache.reserve(10);
}

void ADMXMLElementImp::AddElement(std::shared_ptr<ADMXMLNode> child) {
  if (!child) return;
  // Passed as a copy, not moved, because child is still read below.
  AddChild(child);
  if (child->Kind() == kDMXMLElementKind) {
    ++fElementsCount;
    if (auto element = std::dynamic_pointer_cast<ADMXMLElementImp>(child)) {
      // Both branches build the key by the same rule; this one also fixes the child's own
      // identifier from now on.
      fElementCache[element->ElementIdentifier()] = element;
    } else if (auto other = std::dynamic_pointer_cast<ADMXMLElement>(child)) {
      fElementCache[IdentifierNamed(other->Name(), other->Attributes())] = other;
    }
  } else if (child->Kind() == kDMXMLTextKind) {
    SetContent(child->Content());
  }
}

void ADMXMLElementImp::RemoveAllElements() {
  RemoveChildren();
  fElementsCount = 0;
  decltype(fElementCache)().swap(fElementCache);
  fElementCache.reserve(10);
}

std::optional<ADMXMLElementList> ADMXMLElementImp::ElementsNamed(const std::string& name) const {
  std::optional<ADMXMLElementList> found;
  for (const auto& child : ChildList()) {
    if (child->Name() != name) continue;
    auto element = std::dynamic_pointer_cast<ADMXMLElement>(child);
    if (!element) continue;
    // The list is created at the first match, so a result that is present is never empty.
    if (!found) found.emplace().reserve(5);
    found->push_back(std::move(element));
  }
  return found;
}

std::shared_ptr<ADMXMLElement> ADMXMLElementImp::ElementNamed(const std::string& name) const {
  for (const auto& child : ChildList()) {
    if (child->Name() != name) continue;
    if (auto element = std::dynamic_pointer_cast<ADMXMLElement>(child)) return element;
  }
  return nullptr;
}

std::shared_ptr<ADMXMLElement> ADMXMLElementImp::Cached(const std::string& identifier) const {
  const auto it = fElementCache.find(identifier);
  return it == fElementCache.end() ? nullptr : it->second;
}

std::shared_ptr<ADMXMLElement> ADMXMLElementImp::ElementNamedWithAttributes(
    const std::string& name, const PlistValue::Dictionary* attributes) const {
  // When two children share an identifier the cache holds the later one, so a hit here can differ
  // from the first match the scan below would find.
  if (auto hit = Cached(IdentifierNamed(name, attributes))) return hit;
  static const PlistValue::Dictionary kNone;
  const PlistValue::Dictionary& pattern = attributes ? *attributes : kNone;
  for (const auto& child : ChildList()) {
    if (child->Name() != name) continue;
    auto element = std::dynamic_pointer_cast<ADMXMLElement>(child);
    if (!element) continue;
    const PlistValue::Dictionary* has = element->Attributes();
    if (ContainsObjectsFromDictionary(has ? *has : kNone, pattern)) return element;
  }
  return nullptr;
}

std::shared_ptr<ADMXMLElement> ADMXMLElementImp::ElementNamedWithAttributeValue(
    const std::string& name, const std::string& value, const std::string& attribute) const {
  // A hit needs a child whose whole identifier is this text. For name "item", attribute "id" and
  // value "7" the key is "itemid7"; a child that also has k="v" is filed as "itemid7kv" and is
  // found by the scan instead.
  if (auto hit = Cached(IdentifierNamed(name, value, attribute))) return hit;
  for (const auto& child : ChildList()) {
    if (child->Name() != name) continue;
    auto element = std::dynamic_pointer_cast<ADMXMLElement>(child);
    if (!element || !element->Attributes()) continue;
    const PlistValue* v = element->Attributes()->Find(attribute);
    if (v && v->AsString() && *v->AsString() == value) return element;
  }
  return nullptr;
}

std::optional<ADMXMLNodeList> ADMXMLElementImp::ElementsForXPath(const std::string&) const {
  return std::nullopt;
}

std::optional<ADMXMLNodeList> ADMXMLElementImp::Namespaces() const { return std::nullopt; }

std::optional<std::string> ADMXMLElementImp::StringRepresentation() const { return std::nullopt; }

const PlistValue::Dictionary* ADMXMLElementImp::Attributes() const {
  // The pointer refers to this element's own storage, so it must not be kept across SetAttributes
  // or beyond the element's life.
  return fAttributes ? &*fAttributes : nullptr;
}

void ADMXMLElementImp::SetAttributes(std::optional<PlistValue::Dictionary> attributes) {
  fAttributes = std::move(attributes);
}

const std::string& ADMXMLElementImp::ElementIdentifier() const {
  // call_once lets several threads ask at the same time; a later SetAttributes does not change the
  // stored text.
  std::call_once(fIdentifierOnce, [this] { fIdentifier = IdentifierNamed(Name(), Attributes()); });
  return fIdentifier;
}

namespace {

// The text of an attribute's value ("" for a value that is no text).
std::string_view TextOf(const PlistValue& value) {
  // The view borrows the string inside value, so value must outlive it.
  const std::string* s = value.AsString();
  return s ? std::string_view(*s) : std::string_view();
}

}  // namespace

// The value comes before the attribute in the parameters but after it in the result. All three
// have the same type, so the compiler does not notice swapped arguments.
std::string ADMXMLElementImp::IdentifierNamed(std::string_view name, std::string_view value,
                                              std::string_view attribute) {
  std::string identifier;
  identifier.reserve(name.size() + attribute.size() + value.size());
  identifier.append(name).append(attribute).append(value);
  return identifier;
}

std::string ADMXMLElementImp::IdentifierNamed(std::string_view name,
                                              const PlistValue::Dictionary* attributes) {
  if (!attributes || attributes->empty()) return std::string(name);
  if (attributes->size() == 1) {
    const auto& [key, value] = *attributes->begin();
    return IdentifierNamed(name, TextOf(value), key);
  }
  std::vector<const PlistValue::Dictionary::Entry*> entries;
  entries.reserve(attributes->size());
  for (const auto& entry : *attributes) entries.push_back(&entry);
  // Sorting makes the identifier independent of the attributes' order: name "x" with B="2" and
  // a="1" gives "xa1B2". Names that differ only in case compare equal, and the stable sort leaves
  // those in dictionary order.
  std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
    return CompareStrings(a->first, b->first, NSCaseInsensitiveSearch) == NSOrderedAscending;
  });
  std::string identifier(name);
  for (const auto* entry : entries) identifier.append(entry->first).append(TextOf(entry->second));
  return identifier;
}

// Two children "item" without attributes give one cache entry and a count of 2, which is an array;
// a single child is not.
bool ADMXMLElementImp::IsArray() const { return fElementCache.size() == 1 && fElementsCount > 1; }

bool ADMXMLElementImp::IsMatrix() const {
  // Without this test an empty element would pass, since both sizes are 0. Children a, b, c give 3
  // and 3, a matrix; a, a, b give 2 and 3, neither matrix nor array.
  if (IsLeaf()) return false;
  return fElementCache.size() == fElementsCount;
}

std::string ADMXMLElementImp::Description() const {
  if (Kind() == kDMXMLCDATAKind) {
    return StringWithFormat("%@ %p <![CDATA[%@]]>\n", ClassName(), static_cast<const void*>(this),
                            Content());
  }
  std::string text =
      StringWithFormat("%@ %p <%@", ClassName(), static_cast<const void*>(this), Name());
  if (fAttributes) {
    for (const auto& [key, value] : *fAttributes) text += StringWithFormat(" %@=%@", key, value);
  }
  text += ">";
  // Only a text node prints its content here; an element's text appears through its text child in
  // the loop below.
  if (Kind() == kDMXMLTextKind && !Content().IsNull()) text += StringWithFormat("%@", Content());
  if (!ChildList().empty()) {
    text += "\n";
    for (const auto& child : ChildList()) text += child->Description();
  }
  text += StringWithFormat("</%@>\n", Name());
  return text;
}

// --- the root of a document ---

void ADMXMLRootElement::AddNamespace(const std::string& prefix, const std::string& uri) {
  auto node = std::make_shared<ADMXMLNodeImp>(prefix);
  // A new node starts with the element kind, so the kind has to be set for it to count as a
  // namespace.
  node->SetKind(2);
  node->SetContent(uri);
  fNamespaces.push_back(std::move(node));
}

// Replaces the base class's constant nullopt. The copy keeps the order of the AddNamespace calls,
// which is the order in which ADMXMLCoder::DecodeObject tries the URIs.
std::optional<ADMXMLNodeList> ADMXMLRootElement::Namespaces() const {
  if (fNamespaces.empty()) return std::nullopt;
  return fNamespaces;
}
