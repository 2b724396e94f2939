// Deciphered model bytes from outside into a tree merged with a fixed
// parent, as a handler builds it: the format check, the property-list or
// XML parse (the parser plug-in's code, linked directly), the merge rules,
// and the merged tree read as infos.
#include <cstdint>
#include <string>

#include "devicemodel/modelinfo/ADMModelInfoHandler.h"
#include "devicemodel/modelinfo/ADMPlistInfoElement.h"
#include "devicemodel/xml/ADMXMLParserFactory.h"

extern "C" const DMPlugInClass* DMPlugInGetClass(const char* className, uint32_t abiVersion);

namespace {

const DMXMLParserClass& Parser() {
  static const auto* table =
      reinterpret_cast<const DMXMLParserClass*>(DMPlugInGetClass("ADMLibXMLParserImp", 1));
  return *table;
}

std::shared_ptr<ADMXMLRootElement> ParseXML(std::string_view text) {
  return orv::dm::BuildXMLTree(Parser().parse, reinterpret_cast<const uint8_t*>(text.data()),
                               text.size(), nullptr);
}

void Read(const ADMInfo& info, int depth) {
  info.Value();
  info.StringValue();
  info.InfoForPath("Information/VendorName");
  if (depth > 300) return;
  if (auto infos = info.AllInfos()) {
    for (const auto& child : *infos) Read(*child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const NSData bytes(data, data + size);
  switch (ADMModelInfoHandlerFactory::InfoFormatForData(bytes)) {
    case kDMPlistFormat: {
      static const PlistValue::Dictionary parent{
          {"Information", PlistValue::Dictionary{{"VendorName", "Orv"}, {"ModelId", "1"}}},
          {"Limits", PlistValue::Dictionary{{"Pages", 10}}},
          {"List", PlistValue::Array{"a"}}};
      std::optional<PlistValue> tree = PlistValue::FromPropertyListData(bytes);
      if (tree && tree->AsDictionary()) {
        ADMPlistModelInfoHandler::MergeModelInfo(*tree->AsDictionary(), parent);
      }
      Read(*ADMPlistInfoElement::PlistInfoWithName(std::nullopt, tree.value_or(PlistValue())), 0);
      break;
    }
    case kDMXMLFormat: {
      auto root = ParseXML(std::string_view(reinterpret_cast<const char*>(data), size));
      if (!root) break;
      // A fresh parent each time: a merge shares the parent's nodes.
      auto parent = ParseXML(
          "<M><Information><VendorName>Orv</VendorName></Information>"
          "<DeviceClass name=\"printer\"><FunctionalInterface name=\"print\"/></DeviceClass>"
          "<List><I>1</I><I>2</I></List></M>");
      if (root->IsMatrix() && parent->IsMatrix()) {
        ADMXMLModelInfoHandler::MergeXMLElement(root, parent);
      } else if (auto nodes = parent->Children()) {
        ADMXMLModelInfoHandler::AddXMLElements(*nodes, root);
      }
      Read(*root, 0);
      break;
    }
    default:
      break;
  }
  return 0;
}
