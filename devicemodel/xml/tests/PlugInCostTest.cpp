// The parser plug-in's own costs, its code linked in: a document's parse
// peaks at no more than 20 times the document's size, and an attribute
// given twice is found among as many as the document limit allows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "devicemodel/base/DMPlugIn.h"
#include "tests/support/PeakMemory.h"

extern "C" const DMPlugInClass* DMPlugInGetClass(const char* className, uint32_t abiVersion);

namespace dmxml_test {
namespace {

const DMXMLParserClass& Parser() {
  return *reinterpret_cast<const DMXMLParserClass*>(
      DMPlugInGetClass("ADMLibXMLParserImp", DM_PLUGIN_ABI_VERSION));
}

// What the builder was told, counted.
struct Counts {
  std::size_t elements = 0, attributes = 0, ends = 0;
};

const DMXMLBuilder kCounting{[](void* context, const char*, const char* const*, size_t count) {
                               auto& counts = *static_cast<Counts*>(context);
                               ++counts.elements;
                               counts.attributes += count;
                             },
                             [](void*, const char*, const char*) {},
                             [](void*, int32_t, const char*, size_t) {},
                             [](void* context) { ++static_cast<Counts*>(context)->ends; }};

int32_t Parse(const std::string& document, Counts& counts, std::string* error = nullptr) {
  char reason[256] = {};
  const int32_t status =
      Parser().parse(reinterpret_cast<const uint8_t*>(document.data()), document.size(), &kCounting,
                     &counts, reason, sizeof reason);
  if (error) *error = reason;
  return status;
}

// A field of /proc/self/status, in bytes.
long StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    if (line.compare(0, length, field) == 0) return std::stol(line.substr(length + 1)) * 1024;
  }
  return -1;
}

// How far the resident size rises above where it was while the document
// is parsed, in a child process of its own (its peak reset first); -1 when
// the parse failed.
long PeakGrowthOfParse(const std::string& document) {
  int pipe[2];
  if (::pipe(pipe) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipe[0]);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusBytes("VmRSS:");
    Counts counts;
    long growth = Parse(document, counts) == 0 ? StatusBytes("VmHWM:") - before : -1;
    [[maybe_unused]] const ssize_t written = write(pipe[1], &growth, sizeof growth);
    _exit(0);
  }
  close(pipe[1]);
  long growth = -1;
  if (read(pipe[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipe[0]);
  waitpid(child, nullptr, 0);
  return growth;
}

// Documents of nearly the size limit: the densest elements, elements with
// text, attributes, nesting.
TEST(PlugInCostTest, ADocumentPeaksAtMostTwentyTimesItsSize) {
  ORV_SKIP_PEAK_MEMORY_IN_SANITIZER_TREES();
  constexpr std::size_t kSize = 15u << 20;
  const struct {
    const char* name;
    std::string open, item, close;
  } rows[] = {
      {"empty elements", "<r>", "<a/>", "</r>"},
      {"empty elements on lines", "<r>\n", "<a/>\n", "</r>"},
      {"elements with text", "<r>", "<key>k</key>", "</r>"},
      {"elements with an attribute", "<r>", "<a b=\"\"/>", "</r>"},
      {"nested two deep", "<r>", "<a><b/></a>", "</r>"},
      {"one element of attributes", "<r", " a#=\"\"", "/>"},  // # the attribute's number
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string document = row.open;
    document.reserve(kSize + row.item.size() + row.close.size());
    const std::size_t number = row.item.find('#');
    for (std::size_t i = 0;; ++i) {
      std::string item = row.item;
      if (number != std::string::npos) item.replace(number, 1, std::to_string(i));
      if (document.size() + item.size() + row.close.size() > kSize) break;
      document += item;
    }
    document += row.close;
    const long growth = PeakGrowthOfParse(document);
    ASSERT_GT(growth, 0);
    std::printf("%s: %zu bytes, peak %.1f times the size\n", row.name, document.size(),
                double(growth) / double(document.size()));
    EXPECT_LE(growth, 20 * long(document.size()));
  }
}

// An attribute given twice is found wherever it is, among attributes that
// fill the document limit.
TEST(PlugInCostTest, AnAttributeGivenTwiceIsFoundAmongMany) {
  std::string many = "<r";
  std::size_t count = 0;
  while (many.size() < DM_XML_MAX_DOCUMENT_BYTES - 64) {
    many += " a" + std::to_string(count++) + "=\"\"";
  }
  const struct {
    const char* name;
    std::string document;
    bool refused;
  } rows[] = {
      {"all different", many + "/>", false},
      {"the first again at the end", many + " a0=\"x\"/>", true},
      {"the last again at the end", many + " a" + std::to_string(count - 1) + "=\"\"/>", true},
      {"on a child", "<r><c x=\"1\" y=\"2\" x=\"3\"/></r>", true},
      {"a prefix of another", "<r ab=\"1\" a=\"2\" b=\"3\"/>", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Counts counts;
    std::string error;
    const int32_t status = Parse(row.document, counts, &error);
    if (row.refused) {
      EXPECT_NE(status, 0);
      EXPECT_NE(error.find("attribute given twice"), std::string::npos) << error;
      EXPECT_EQ(counts.elements, 0u);
    } else {
      EXPECT_EQ(status, 0) << error;
      EXPECT_EQ(counts.ends, counts.elements);
    }
  }
}

}  // namespace
}  // namespace dmxml_test
