// The parser plug-in and the factory that loads it.
#include <gtest/gtest.h>

#include "devicemodel/xml/ADMXMLParserFactory.h"
#include "tests/support/DMTestSupport.h"

namespace dmxml_test {
namespace {

using dmbase_test::DMTest;

class ParserTest : public DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    fEnvironment.Set("ORV_ROOT", dmbase_test::kFixtureRoot);
  }
  std::shared_ptr<ADMXMLRootElement> Parse(const std::string& text,
                                           std::optional<std::string>* error = nullptr) {
    auto parser = ADMXMLParserFactory::DefaultFactory()->DefaultParser();
    EXPECT_NE(parser, nullptr);
    if (!parser) return nullptr;
    return parser->ParseData(NSData(text.begin(), text.end()), error);
  }
};

std::shared_ptr<ADMXMLElementImp> Imp(const std::shared_ptr<ADMXMLNode>& node) {
  return std::dynamic_pointer_cast<ADMXMLElementImp>(node);
}

TEST_F(ParserTest, DocumentsBecomeTrees) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!-- a comment -->\n"
      "<root xmlns=\"urn:default\" xmlns:p=\"urn:p\" z=\"1\" a=\"2\">\n"
      "  <item type=\"usb\" name=\"x &amp; y\">text &lt;1&gt;</item>\n"
      "  <item><![CDATA[<raw>]]></item>\n"
      "  <mixed>a<b/>c</mixed>\n"
      "  <empty/>\n"
      "</root>";
  auto root = Parse(text);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Name(), "root");
  ASSERT_NE(root->Attributes(), nullptr);
  EXPECT_EQ(root->Attributes()->Keys(), (std::vector<std::string>{"xmlns", "xmlns:p", "z", "a"}));
  const std::optional<ADMXMLNodeList> namespaces = root->Namespaces();
  ASSERT_TRUE(namespaces);
  ASSERT_EQ(namespaces->size(), 2u);
  const ADMXMLNodeList& ns = *namespaces;
  EXPECT_EQ(ns[0]->Kind(), 2);
  EXPECT_EQ(ns[0]->Name(), "");
  EXPECT_EQ(ns[0]->Content(), PlistValue("urn:default"));
  EXPECT_EQ(ns[1]->Name(), "p");
  EXPECT_EQ(ns[1]->Content(), PlistValue("urn:p"));

  EXPECT_EQ(root->ElementsCount(), 4u);  // no text children between elements
  auto items = root->ElementsNamed("item");
  ASSERT_TRUE(items && items->size() == 2);
  auto first = Imp((*items)[0]);
  EXPECT_EQ(first->Attributes()->Keys(), (std::vector<std::string>{"type", "name"}));
  EXPECT_EQ(*first->Attributes()->Find("name"), PlistValue("x & y"));
  EXPECT_EQ(first->Content(), PlistValue("text <1>"));
  EXPECT_TRUE(first->IsLeaf());
  const std::optional<ADMXMLNodeList> firstChildren = first->Children();
  ASSERT_TRUE(firstChildren);
  EXPECT_EQ(firstChildren->at(0)->Kind(), 1);
  auto second = Imp((*items)[1]);
  const std::optional<ADMXMLNodeList> secondChildren = second->Children();
  ASSERT_TRUE(secondChildren);
  EXPECT_EQ(secondChildren->at(0)->Kind(), 4);
  EXPECT_EQ(secondChildren->at(0)->Content(), PlistValue("<raw>"));
  EXPECT_FALSE(second->IsLeaf());  // a CDATA-only element is no leaf
  auto mixed = Imp(root->ElementNamed("mixed"));
  const std::optional<ADMXMLNodeList> mixedChildren = mixed->Children();
  ASSERT_TRUE(mixedChildren);
  EXPECT_EQ(mixedChildren->size(), 3u);
  EXPECT_EQ(mixed->Content(), PlistValue("c"));
  EXPECT_FALSE(root->ElementNamed("empty")->Children());
}

TEST_F(ParserTest, BadDocumentsGiveNothingAndWhere) {
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<a>";
  std::string fine;
  for (int i = 0; i < 256; ++i) fine += "<a>";
  for (int i = 0; i < 257; ++i) deep += "</a>";
  for (int i = 0; i < 256; ++i) fine += "</a>";
  std::string large = "<a>" + std::string(16 * 1024 * 1024, 'x') + "</a>";
  struct Row {
    std::string text;
    std::string error;  // empty: parses
  };
  const Row rows[] = {
      {"<a>\n  <b></c>\n</a>", "line 2, column 8: "},
      {"", "line 1, column 1: "},
      {"just text", "line 1, column 10: "},
      {"<a/><b/>", "line 1, column 6: more than one root element"},
      {"<a>\n <b x=\"1\" x=\"2\"/></a>", "line 2, column 3: attribute given twice"},
      {deep, "line 1, column 770: elements nested deeper than 256"},
      {fine, ""},
      {large, "line 1, column 1: document larger than 16 MiB"},
      {large.substr(0, 16 * 1024 * 1024 - 4) + "</a>", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 40));
    std::optional<std::string> error = "stale";
    auto root = Parse(row.text, &error);
    if (row.error.empty()) {
      EXPECT_NE(root, nullptr);
      EXPECT_FALSE(error);
    } else {
      EXPECT_EQ(root, nullptr);
      ASSERT_TRUE(error);
      EXPECT_EQ(error->substr(0, row.error.size()), row.error) << *error;
      EXPECT_GT(error->size(), row.error.size() - (row.error.back() == ' ' ? 0 : 1));
    }
  }
}

TEST_F(ParserTest, BothClassNamesServeAndStringsParse) {
  auto factory = ADMXMLParserFactory::DefaultFactory();
  EXPECT_EQ(factory, ADMXMLParserFactory::DefaultFactory());
  for (auto parser : {factory->LibXMLParser(), factory->CFXMLParser()}) {
    ASSERT_NE(parser, nullptr);
    auto root = parser->ParseString("<r><v>1</v></r>", nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ElementNamed("v")->Content(), PlistValue("1"));
  }
  EXPECT_EQ(factory->LibXMLParser()->ClassName(), "ADMLibXMLParserImp");
  EXPECT_EQ(factory->CFXMLParser()->ClassName(), "ADMCFXMLParserImp");
  EXPECT_NE(factory->LibXMLParser(), factory->LibXMLParser());  // a new one every call
}

TEST_F(ParserTest, WithoutPlugInThereIsNoParser) {
  fEnvironment.Set("ORV_ROOT", fFolder.PathOf("empty-root"));
  SetLevel("debug");
  auto factory = ADMXMLParserFactory::DefaultFactory();
  EXPECT_EQ(factory->DefaultParser(), nullptr);
  EXPECT_EQ(factory->ParserNamed("ADMCFXMLParserImp"), nullptr);
  EXPECT_NE(LogText().find("] XMLParser: not found plug-in with 'ADMLibXMLParserImp' "
                           "implementation.\n"),
            std::string::npos)
      << LogText();
  EXPECT_NE(LogText().find("'ADMCFXMLParserImp'"), std::string::npos);
}

}  // namespace
}  // namespace dmxml_test
