/*
 * Builds element trees from a parser's callbacks and hands out parsers by class name. ParserNamed
 * has the plug-in manager load the plug-in listing the class, and MakeProxies turns that plug-in's
 * table into a factory of ParserProxy objects. A proxy runs the table's parse function through
 * BuildXMLTree, whose local TreeBuilder is the state the callbacks share. The callbacks return
 * nothing, so one that is out of order sets a flag there, and the tree is dropped even if the
 * parser reports success. The protocol must be registered before a plug-in is loaded, which
 * FactoryClass sees to.
 */
#include "devicemodel/xml/ADMXMLParserFactory.h"

#include <vector>

#include "devicemodel/base/ADMLogger.h"
#include "devicemodel/base/ADMPlugInManager.h"

namespace orv::dm {
namespace {

// What the builder's calls make: the elements begun and not yet ended.
struct TreeBuilder {
  // Kept apart from the stack because the root leaves `open` when it ends. A root with nothing
  // open therefore means a finished document.
  std::shared_ptr<ADMXMLRootElement> root;
  std::vector<std::shared_ptr<ADMXMLElementImp>> open;
  bool broken = false;  // a call out of order: the tree is not used
};

TreeBuilder& Of(void* context) { return *static_cast<TreeBuilder*>(context); }

void StartElement(void* context, const char* name, const char* const* attributes, size_t count) {
  TreeBuilder& b = Of(context);
  // The last condition refuses a second root: an element that starts after the first root has
  // ended.
  if (b.broken || name == nullptr || (b.root && b.open.empty())) {
    b.broken = true;
    return;
  }
  std::shared_ptr<ADMXMLElementImp> element;
  if (!b.root) {
    b.root = std::make_shared<ADMXMLRootElement>(name);
    element = b.root;
  } else {
    element = std::make_shared<ADMXMLElementImp>(name);
  }
  // Without attributes SetAttributes is not called, so Attributes() stays null instead of giving
  // an empty dictionary.
  if (count > 0) {
    PlistValue::Dictionary dictionary;
    for (size_t i = 0; i < count; ++i) {
      // Names and values alternate in one array: with a count of 2, the names are at 0 and 2 and
      // the values at 1 and 3.
      const char* key = attributes[2 * i];
      const char* value = attributes[2 * i + 1];
      // The first of two attributes with the same name wins.
      if (key && value && !dictionary.Find(key)) dictionary.Set(key, value);
    }
    element->SetAttributes(std::move(dictionary));
  }
  // The element joins its parent in EndElement, once its own children are complete.
  b.open.push_back(std::move(element));
}

void AddNamespace(void* context, const char* prefix, const char* uri) {
  TreeBuilder& b = Of(context);
  // Namespaces belong to the root, so they are taken only while it is the one open element.
  if (b.broken || b.open.size() != 1 || prefix == nullptr || uri == nullptr) {
    b.broken = true;
    return;
  }
  b.root->AddNamespace(prefix, uri);
}

void Text(void* context, int32_t kind, const char* bytes, size_t length) {
  TreeBuilder& b = Of(context);
  if (b.broken || b.open.empty() || (bytes == nullptr && length > 0) ||
      (kind != DM_XML_KIND_TEXT && kind != DM_XML_KIND_CDATA)) {
    b.broken = true;
    return;
  }
  auto node = std::make_shared<ADMXMLElementImp>();
  node->SetKind(kind);
  node->SetContent(std::string(bytes ? bytes : "", length));
  b.open.back()->AddElement(std::move(node));
}

void EndElement(void* context) {
  TreeBuilder& b = Of(context);
  if (b.broken || b.open.empty()) {
    b.broken = true;
    return;
  }
  // Moved out first, since pop_back destroys the slot. The root has no parent to join and lives on
  // through `b.root`.
  std::shared_ptr<ADMXMLElementImp> element = std::move(b.open.back());
  b.open.pop_back();
  if (!b.open.empty()) b.open.back()->AddElement(std::move(element));
}

const DMXMLBuilder kBuilder{StartElement, AddNamespace, Text, EndElement};

}  // namespace

std::shared_ptr<ADMXMLRootElement> BuildXMLTree(XMLParseFunction parse, const uint8_t* bytes,
                                                std::size_t length,
                                                std::optional<std::string>* errorDescription) {
  TreeBuilder builder;
  // Zeroed, so a parser that fails without writing a reason gives an empty string. The last byte
  // is ended by force below, which leaves at most 255 characters.
  char reason[256] = {};
  const int32_t status = parse(bytes, length, &kBuilder, &builder, reason, sizeof reason);
  if (status != 0) {
    reason[sizeof reason - 1] = '\0';
    if (errorDescription) *errorDescription = std::string(reason);
    return nullptr;
  }
  // Status 0 is not enough: starting a, starting b and ending once leaves a open, and such a tree
  // is refused.
  if (builder.broken || !builder.root || !builder.open.empty()) {
    if (errorDescription) *errorDescription = std::string("the parser described no whole tree");
    return nullptr;
  }
  return builder.root;
}

}  // namespace orv::dm

namespace {

// An object of a plug-in's parser class: parsing goes to its table.
class ParserProxy final : public ADMXMLParser {
 public:
  ParserProxy(std::string name, const DMXMLParserClass* table)
      : fName(std::move(name)), fTable(table) {}
  std::string ClassName() const override { return fName; }

  std::shared_ptr<ADMXMLRootElement> ParseData(
      const NSData& data, std::optional<std::string>* errorDescription) override {
    if (errorDescription) errorDescription->reset();
    return orv::dm::BuildXMLTree(fTable->parse, data.data(), data.size(), errorDescription);
  }
  std::shared_ptr<ADMXMLRootElement> ParseString(
      std::string_view text, std::optional<std::string>* errorDescription) override {
    if (errorDescription) errorDescription->reset();
    return orv::dm::BuildXMLTree(fTable->parse, reinterpret_cast<const uint8_t*>(text.data()),
                                 text.size(), errorDescription);
  }

 private:
  const std::string fName;
  // Not owned: the plug-in's table must outlive every proxy that points to it.
  const DMXMLParserClass* const fTable;
};

NSClass::Factory MakeProxies(const std::string& name, const DMPlugInClass* header) {
  // The size and version are checked through the common header before the cast, because a smaller
  // table would have no parse field to read. Newer protocol versions are accepted.
  if (header->size < sizeof(DMXMLParserClass) ||
      header->protocolVersion < DM_XML_PARSER_PROTOCOL_VERSION) {
    return nullptr;
  }
  const auto* table = reinterpret_cast<const DMXMLParserClass*>(header);
  if (!table->parse) return nullptr;
  return [name, table] { return std::make_shared<ParserProxy>(name, table); };
}

// The factory's own class, held by the framework's bundle.
Class FactoryClass() {
  // The static initializer registers the protocol once, and ParserNamed comes through here before
  // it asks for a load.
  static const Class cls = [] {
    ADMPlugInManager::RegisterProtocol(DM_XML_PARSER_PROTOCOL, MakeProxies);
    return NSRegisterClass("ADMXMLParserFactory", nullptr);
  }();
  return cls;
}

}  // namespace

std::shared_ptr<ADMXMLParserFactory> ADMXMLParserFactory::DefaultFactory() {
  static const auto factory = std::make_shared<ADMXMLParserFactory>();
  return factory;
}

std::shared_ptr<ADMXMLParser> ADMXMLParserFactory::ParserNamed(const std::string& name) const {
  const PlistValue::Dictionary pattern{{kDMPlugInClasses, name}};
  if (ADMPlugInManager::SharedManager()->LoadPlugInForClass(FactoryClass(), pattern)) {
    // Loading is expected to make the class known by name. If it is not, or its object is no
    // ADMXMLParser, the answer is null without a log line.
    if (Class cls = NSClassFromString(name)) {
      return std::dynamic_pointer_cast<ADMXMLParser>(cls->New());
    }
    return nullptr;
  }
  if (DMIsLoggingEnabled()) {
    ZMFLog("debug", "XMLParser: not found plug-in with '%@' implementation.", name);
  }
  return nullptr;
}
