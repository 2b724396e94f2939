#pragma once
// Parsers of XML documents and the factory that hands them out by class
// name.  Parser classes come from plug-ins (docs/devicemodel-plugins.md):
// the factory loads the plug-in that lists the class and makes a new
// parser of it on every call; the framework builds the tree the parser
// describes of ADMXMLElementImp elements under an ADMXMLRootElement.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devicemodel/base/DMPlugIn.h"
#include "devicemodel/xml/ADMXMLElementImp.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

class ADMXMLParser : public NSObject {
 public:
  // The root element, or null; `errorDescription` (when given) is set to
  // nothing first and may then hold the reason of a failure.
  virtual std::shared_ptr<ADMXMLRootElement> ParseData(
      const NSData& data, std::optional<std::string>* errorDescription) = 0;
  virtual std::shared_ptr<ADMXMLRootElement> ParseString(
      std::string_view text, std::optional<std::string>* errorDescription) = 0;
};

class ADMXMLParserFactory : public NSObject {
 public:
  // Made on first use, kept for the life of the process.
  static std::shared_ptr<ADMXMLParserFactory> DefaultFactory();

  std::string ClassName() const override { return "ADMXMLParserFactory"; }

  std::shared_ptr<ADMXMLParser> DefaultParser() const { return LibXMLParser(); }
  std::shared_ptr<ADMXMLParser> LibXMLParser() const { return ParserNamed("ADMLibXMLParserImp"); }
  std::shared_ptr<ADMXMLParser> CFXMLParser() const { return ParserNamed("ADMCFXMLParserImp"); }
  // A new parser of the class `name` from the framework's plug-ins; null
  // (and a "debug" line) when no plug-in provides it.
  std::shared_ptr<ADMXMLParser> ParserNamed(const std::string& name) const;
};

namespace orv::dm {

using XMLParseFunction = int32_t (*)(const uint8_t*, size_t, const DMXMLBuilder*, void*, char*,
                                     size_t);

// The tree a parse function describes; null, with the parser's reason in
// `errorDescription` (when given), when it fails.
std::shared_ptr<ADMXMLRootElement> BuildXMLTree(XMLParseFunction parse, const uint8_t* bytes,
                                                std::size_t length,
                                                std::optional<std::string>* errorDescription);

}  // namespace orv::dm
