// The framework's XML parser plug-in (docs/devicemodel-plugins.md): one
// parser on pugixml that serves both parser classes the framework asks for.
// It reads the whole document into pugixml's tree, checks it, and only then
// describes it to the host's builder, so the host builds nothing of a
// document that fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "devicemodel/base/DMPlugIn.h"

namespace {

// "line L, column C: reason" for the byte `offset` of the document.
void Fail(const uint8_t* bytes, size_t length, ptrdiff_t offset, const char* reason, char* error,
          size_t capacity) {
  if (error == nullptr || capacity == 0) return;
  size_t line = 1, column = 1;
  const size_t end = offset < 0 ? 0 : std::min(size_t(offset), length);
  for (size_t i = 0; i < end; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      column = 1;
    } else if ((bytes[i] & 0xC0) != 0x80) {
      ++column;
    }
  }
  std::snprintf(error, capacity, "line %zu, column %zu: %s", line, column, reason);
}

bool IsElement(const pugi::xml_node& node) { return node.type() == pugi::node_element; }

// The next node of a walk of the tree below `root` in document order:
// the first child when `down`, else the next sibling of the node or of the
// nearest ancestor that has one below `root`; `depth` follows the walk.
// Empty at the end. The walk keeps nothing but the node it is at.
pugi::xml_node Next(pugi::xml_node node, const pugi::xml_node& root, bool down, unsigned& depth) {
  if (down && node.first_child()) {
    ++depth;
    return node.first_child();
  }
  while (node != root) {
    if (node.next_sibling()) return node.next_sibling();
    node = node.parent();
    --depth;
  }
  return pugi::xml_node();
}

// Whether two attributes of the element share a name: pairs compared for
// a few, else a hash table of the names (open addressing, `slots` reused
// from element to element).
using NameSlot = std::pair<std::size_t, const char*>;  // the name's hash, the name

bool HasAttributeTwice(const pugi::xml_node& node, std::vector<NameSlot>& slots) {
  constexpr std::size_t kCompared = 8;
  std::size_t count = 0;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) ++count;
  if (count <= kCompared) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
        if (std::strcmp(a.name(), b.name()) == 0) return true;
      }
    }
    return false;
  }
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  slots.assign(size, NameSlot(0, nullptr));
  const std::hash<std::string_view> hash;
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    const std::size_t hashed = hash(name);
    std::size_t at = hashed & (size - 1);
    while (slots[at].second != nullptr) {
      if (slots[at].first == hashed && std::strcmp(slots[at].second, name) == 0) return true;
      at = (at + 1) & (size - 1);
    }
    slots[at] = NameSlot(hashed, name);
  }
  return false;
}

// The first element deeper than the limit or with an attribute given
// twice (which pugixml lets through), with the reason; an empty node when
// there is none.
std::pair<pugi::xml_node, const char*> Refused(const pugi::xml_node& root) {
  std::vector<NameSlot> names;
  unsigned depth = 1;
  for (pugi::xml_node node = root; node; node = Next(node, root, IsElement(node), depth)) {
    if (!IsElement(node)) continue;
    if (depth > DM_XML_MAX_DEPTH) return {node, "elements nested deeper than 256"};
    if (HasAttributeTwice(node, names)) return {node, "attribute given twice"};
  }
  return {pugi::xml_node(), nullptr};
}

// Tells the builder the element's start (with the root's namespaces).
void Start(const pugi::xml_node& node, const pugi::xml_node& root, const DMXMLBuilder& builder,
           void* context, std::vector<const char*>& attributes) {
  attributes.clear();
  for (const pugi::xml_attribute& a : node.attributes()) {
    attributes.push_back(a.name());
    attributes.push_back(a.value());
  }
  builder.startElement(context, node.name(), attributes.data(), attributes.size() / 2);
  if (node != root) return;
  for (const pugi::xml_attribute& a : node.attributes()) {
    const char* name = a.name();
    if (std::strcmp(name, "xmlns") == 0) {
      builder.addNamespace(context, "", a.value());
    } else if (std::strncmp(name, "xmlns:", 6) == 0) {
      builder.addNamespace(context, name + 6, a.value());
    }
  }
}

// The tree in document order: each element's start, its text and children,
// its end. Walked by the tree's own links, so the walk costs no memory of
// its own, however many elements there are.
void Describe(const pugi::xml_node& root, const DMXMLBuilder& builder, void* context) {
  std::vector<const char*> attributes;
  pugi::xml_node node = root;
  for (;;) {
    switch (node.type()) {
      case pugi::node_element:
        Start(node, root, builder, context, attributes);
        if (node.first_child()) {
          node = node.first_child();
          continue;
        }
        builder.endElement(context);
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata: {
        const char* text = node.value();
        builder.text(context,
                     node.type() == pugi::node_pcdata ? DM_XML_KIND_TEXT : DM_XML_KIND_CDATA, text,
                     std::strlen(text));
        break;
      }
      default:
        break;
    }
    // Up to the next sibling, ending each element left on the way.
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      builder.endElement(context);
    }
    if (node == root) return;
    node = node.next_sibling();
  }
}

int32_t Parse(const uint8_t* bytes, size_t length, const DMXMLBuilder* builder, void* context,
              char* error, size_t capacity) {
  if (error != nullptr && capacity > 0) error[0] = '\0';
  if (builder == nullptr || (bytes == nullptr && length > 0)) {
    Fail(bytes, 0, 0, "no document", error, capacity);
    return 1;
  }
  if (length > DM_XML_MAX_DOCUMENT_BYTES) {
    Fail(bytes, 0, 0, "document larger than 16 MiB", error, capacity);
    return 1;
  }
  pugi::xml_document document;
  const pugi::xml_parse_result result =
      document.load_buffer(bytes ? bytes : reinterpret_cast<const uint8_t*>(""), length);
  if (!result) {
    Fail(bytes, length, result.offset, result.description(), error, capacity);
    return 1;
  }
  pugi::xml_node root;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
    if (!IsElement(node)) continue;
    if (root) {
      Fail(bytes, length, node.offset_debug(), "more than one root element", error, capacity);
      return 1;
    }
    root = node;
  }
  if (!root) {
    Fail(bytes, length, ptrdiff_t(length), "no root element", error, capacity);
    return 1;
  }
  if (const auto [node, reason] = Refused(root); node) {
    Fail(bytes, length, node.offset_debug(), reason, error, capacity);
    return 1;
  }
  Describe(root, *builder, context);
  return 0;
}

const DMXMLParserClass kParser{{DM_PLUGIN_ABI_VERSION, sizeof(DMXMLParserClass),
                                DM_XML_PARSER_PROTOCOL, DM_XML_PARSER_PROTOCOL_VERSION},
                               Parse};

}  // namespace

extern "C" const DMPlugInClass* DMPlugInGetClass(const char* className, uint32_t abiVersion) {
  if (className == nullptr || abiVersion != DM_PLUGIN_ABI_VERSION) return nullptr;
  if (std::strcmp(className, "ADMLibXMLParserImp") == 0 ||
      std::strcmp(className, "ADMCFXMLParserImp") == 0) {
    return &kParser.header;
  }
  return nullptr;
}
