// Documents from outside (model files, archives) through the parser
// plug-in's code, linked directly, into trees, and the trees read as infos.
#include <cstdint>
#include <string>

#include "devicemodel/xml/ADMXMLParserFactory.h"

extern "C" const DMPlugInClass* DMPlugInGetClass(const char* className, uint32_t abiVersion);

namespace {

void Read(const ADMInfo& info, int depth) {
  info.Value();
  info.StringValue();
  info.NumberValue();
  info.DataValue();
  info.InfoForPath("a/b");
  info.InfoNamedWithProperties("a", info.Properties());
  if (depth > 300) return;
  if (auto infos = info.AllInfos()) {
    for (const auto& child : *infos) Read(*child, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto* table =
      reinterpret_cast<const DMXMLParserClass*>(DMPlugInGetClass("ADMLibXMLParserImp", 1));
  std::optional<std::string> error;
  auto root = orv::dm::BuildXMLTree(table->parse, data, size, &error);
  if (root) {
    root->Description();
    root->IsArray();
    root->IsMatrix();
    Read(*root, 0);
  }
  return 0;
}
