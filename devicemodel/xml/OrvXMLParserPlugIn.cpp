// The framework's XML parser plug-in (docs/devicemodel-plugins.md): one
// parser on pugixml that serves both parser classes the framework asks for.
// It reads the whole document into pugixml's tree, checks it, and only then
// describes it to the host's builder, so the host builds nothing of a
// document that fails.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>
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

// The first element deeper than the limit or with an attribute given
// twice (which pugixml lets through), with the reason; an empty node when
// there is none.
std::pair<pugi::xml_node, const char*> Refused(const pugi::xml_node& root) {
  std::vector<std::pair<pugi::xml_node, unsigned>> stack{{root, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > DM_XML_MAX_DEPTH) return {node, "elements nested deeper than 256"};
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
      for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
        if (std::strcmp(a.name(), b.name()) == 0) return {node, "attribute given twice"};
      }
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (IsElement(child)) stack.emplace_back(child, depth + 1);
    }
  }
  return {pugi::xml_node(), nullptr};
}

void Describe(const pugi::xml_node& root, const DMXMLBuilder& builder, void* context) {
  std::vector<const char*> attributes;
  // Each entry: a node whose start is yet to be told, or (second true) one
  // whose end is.
  std::vector<std::pair<pugi::xml_node, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [node, ending] = stack.back();
    stack.pop_back();
    if (ending) {
      builder.endElement(context);
      continue;
    }
    switch (node.type()) {
      case pugi::node_element: {
        attributes.clear();
        for (const pugi::xml_attribute& a : node.attributes()) {
          attributes.push_back(a.name());
          attributes.push_back(a.value());
        }
        builder.startElement(context, node.name(), attributes.data(), attributes.size() / 2);
        if (node == root) {
          for (const pugi::xml_attribute& a : node.attributes()) {
            const char* name = a.name();
            if (std::strcmp(name, "xmlns") == 0) {
              builder.addNamespace(context, "", a.value());
            } else if (std::strncmp(name, "xmlns:", 6) == 0) {
              builder.addNamespace(context, name + 6, a.value());
            }
          }
        }
        stack.emplace_back(node, true);
        std::vector<pugi::xml_node> children;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
          children.push_back(child);
        }
        for (auto it = children.rbegin(); it != children.rend(); ++it)
          stack.emplace_back(*it, false);
        break;
      }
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
