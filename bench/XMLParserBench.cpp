// The XML parser plug-in on a document of 16 MiB of attributes (one
// element, about 1.5 million attributes, each name once: every one is
// checked against the others), its code linked in and describing the tree
// to a builder that counts; beside pugixml's own parse of the same bytes
// in the same run.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>
#include <string>

#include "devicemodel/base/DMPlugIn.h"

extern "C" const DMPlugInClass* DMPlugInGetClass(const char* className, uint32_t abiVersion);

namespace {

const std::string& Document() {
  static const std::string document = [] {
    std::string text = "<r";
    for (int i = 0; text.size() < DM_XML_MAX_DOCUMENT_BYTES - 64; ++i) {
      text += " a" + std::to_string(i) + "=\"v\"";
    }
    return text + "/>";
  }();
  return document;
}

const DMXMLBuilder kCounting{[](void* context, const char*, const char* const*, size_t count) {
                               *static_cast<std::size_t*>(context) += count;
                             },
                             [](void*, const char*, const char*) {},
                             [](void*, int32_t, const char*, size_t) {}, [](void*) {}};

void xml_attributes(benchmark::State& state) {
  const std::string& document = Document();
  const auto* parser = reinterpret_cast<const DMXMLParserClass*>(
      DMPlugInGetClass("ADMLibXMLParserImp", DM_PLUGIN_ABI_VERSION));
  for (auto _ : state) {
    std::size_t attributes = 0;
    if (parser->parse(reinterpret_cast<const uint8_t*>(document.data()), document.size(),
                      &kCounting, &attributes, nullptr, 0) != 0 ||
        attributes == 0) {
      state.SkipWithError("the document did not parse");
      return;
    }
    benchmark::DoNotOptimize(attributes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(xml_attributes)->Unit(benchmark::kMillisecond);

void xml_attributes_reference(benchmark::State& state) {
  const std::string& document = Document();
  for (auto _ : state) {
    pugi::xml_document tree;
    if (!tree.load_buffer(document.data(), document.size())) {
      state.SkipWithError("pugixml did not parse the document");
      return;
    }
    benchmark::DoNotOptimize(tree.first_child());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}
BENCHMARK(xml_attributes_reference)->Unit(benchmark::kMillisecond);

}  // namespace
