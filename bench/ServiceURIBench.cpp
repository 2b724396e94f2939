// Service URIs: 10 000 texts of each scheme the parser reads (80 000), each
// parsed and a URI generated from a record of what it gave; beside
// CFURLCreateWithString of the same texts in the same run.  The hosts are
// names and documentation addresses: nothing is looked up or reached.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devicemodel/services/ADMServiceInfoImp.h"
#include "devicemodel/services/ADMServiceURIParser.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"
#include "platform/cf/CFURL.h"

namespace {

constexpr int kPerScheme = 10000;

std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value & 0xFFFFFF);
  return text;
}

std::string Address(int block, int i) {
  static const char* const kBlocks[] = {"192.0.2.", "198.51.100.", "203.0.113."};
  return kBlocks[block % 3] + std::to_string(i % 250 + 1);
}

// The texts, the schemes interleaved, model names with spaces and escaped
// separators as users' printers have them.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (int i = 0; i < kPerScheme; ++i) {
    const std::string n = std::to_string(i);
    const std::string model = "Tessel%20H" + std::to_string(800 + i % 200) + "%2F" + n;
    const std::string mac = "001b78" + Hex(i, 6);
    const std::string dotted =
        "00.1b.78." + Hex(i >> 16, 2) + "." + Hex(i >> 8, 2) + "." + Hex(i, 2);
    texts.push_back("usb://Orv/" + model + "?serial=CN" + Hex(i, 8) + "&interface=1");
    texts.push_back("mdns://Office%20Printer%20" + n + "._pdl-datastream._tcp.local./?bidi");
    texts.push_back("bluetooth://" + dotted + "?vendor=Orv&product=" + model);
    texts.push_back("vessik://" + Address(0, i) + ":" + model + "/1%3a" + dotted);
    texts.push_back("orvip://printer-" + n + ".invalid?model=" + model + "&mac=" + mac +
                    "&ifid=1&v=2");
    texts.push_back("socket://" + Address(1, i) + ":9100/vendor=Orv&product=" + model);
    texts.push_back("ipp://printer-" + n + ".invalid:631/vendor=Orv&product=" + model);
    texts.push_back("lpd://" + Address(2, i) + "/vendor=orv&product=" + model);
  }
  return texts;
}

const std::vector<std::string>& TheTexts() {
  static const std::vector<std::string> texts = Texts();
  return texts;
}

void service_uris(benchmark::State& state) {
  // The line bench.sh prints under the figure.
  state.SetLabel("target ratio 3.3 or less (0.3 of the speed of the reference)");
  const std::vector<std::string>& texts = TheTexts();
  ADMServiceURIParser parser;
  const ADMServiceURIGenerator generator;
  // Every text must read, and every scheme but IPP and LPD write back.
  std::size_t written = 0;
  for (const std::string& text : texts) {
    if (!parser.ParseURI(text)) {
      state.SkipWithError(("not read: " + text).c_str());
      return;
    }
    auto record = ADMServiceInfoImp::ServiceInfoWithSpec(*parser.Components());
    if (generator.GenerateURIForServiceInfo(record.get())) ++written;
  }
  if (written != texts.size() / 8 * 6) {
    state.SkipWithError("a generator wrote less than it should");
    return;
  }
  for (auto _ : state) {
    for (const std::string& text : texts) {
      parser.ParseURI(text);
      auto record = ADMServiceInfoImp::ServiceInfoWithSpec(*parser.Components());
      benchmark::DoNotOptimize(generator.GenerateURIForServiceInfo(record.get()));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(service_uris)->Unit(benchmark::kMillisecond);

void service_uris_reference(benchmark::State& state) {
  const std::vector<std::string>& texts = TheTexts();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      orv::cf::CFHolder<CFStringRef> string(
          CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
      orv::cf::CFHolder<CFURLRef> url(CFURLCreateWithString(nullptr, string.get(), nullptr));
      benchmark::DoNotOptimize(url.get());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(service_uris_reference)->Unit(benchmark::kMillisecond);

}  // namespace
