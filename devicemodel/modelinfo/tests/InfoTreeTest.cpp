// Info trees over property lists and XML elements.
#include <gtest/gtest.h>

#include "devicemodel/modelinfo/ADMPlistInfoElement.h"
#include "devicemodel/xml/ADMXMLParserFactory.h"
#include "platform/foundation/NSString.h"
#include "tests/support/ModelInfoTestSupport.h"

namespace dmmodelinfo_test {
namespace {

std::shared_ptr<ADMPlistInfoElement> PlistTree() {
  PlistValue::Dictionary connection{{"type", "usb"}, {"Service", "PrintUSB"}};
  PlistValue::Dictionary root{
      {"Name", "Model 9999"},
      {"Speed", "12.5 ppm"},
      {"Count", 3},
      {"Blob", NSData{1, 2}},
      {"List", PlistValue::Array{"a", "b"}},
      {"Connection", connection},
  };
  return ADMPlistInfoElement::PlistInfoWithName(std::nullopt, root);
}

TEST_F(ModelInfoTest, PlistElementsLookAndPathsWalk) {
  auto tree = PlistTree();
  EXPECT_EQ(tree->Count(), 6u);
  EXPECT_EQ(tree->Name(), "");
  EXPECT_EQ(tree->Properties(), nullptr);
  auto list = tree->InfoNamed("List");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Name(), "List");
  EXPECT_EQ(list->InfoNamed("a"), nullptr);  // arrays answer by index only
  EXPECT_EQ(list->InfoNamedAtIndex("", kDMInfoNotFound), nullptr);
  EXPECT_EQ(list->InfoNamedAtIndex("", 2), nullptr);
  ASSERT_NE(list->InfoNamedAtIndex("x", 1), nullptr);
  EXPECT_EQ(list->InfoNamedAtIndex("x", 1)->StringValue(), "b");
  EXPECT_EQ(list->InfoNamedAtIndex("x", 1)->Name(), "");
  ASSERT_TRUE(list->AllInfos());
  EXPECT_EQ(list->AllInfos()->size(), 2u);
  // Properties play no part: "Connection" is the entry whatever it holds.
  const PlistValue::Dictionary net{{"type", "net"}};
  auto connection = tree->InfoNamedWithProperties("Connection", &net);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(tree->InfoNamedWithPropertyValue("Connection", "net", "type")
                ->InfoNamed("type")
                ->StringValue(),
            "usb");
  EXPECT_EQ(connection->InfoNamed("type")->StringValue(), "usb");
  struct Row {
    std::string path;
    std::optional<std::string> text;
  };
  const Row rows[] = {
      {"Connection/Service", "PrintUSB"}, {"Name", "Model 9999"}, {"Connection/None", std::nullopt},
      {"Name/Deeper", std::nullopt},      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    auto found = tree->InfoForPath(row.path);
    ASSERT_EQ(found.has_value(), row.text.has_value());
    if (found) {
      ASSERT_EQ(found->size(), 1u);
      EXPECT_EQ(found->front()->StringValue(), row.text);
    }
  }
  EXPECT_FALSE(tree->InfoNamed("Name")->AllInfos());
  EXPECT_EQ(tree->InfoNamed("Name")->Count(), 0u);
}

TEST_F(ModelInfoTest, PlistValuesByKind) {
  auto tree = PlistTree();
  EXPECT_EQ(tree->InfoNamed("Speed")->NumberValue(), 12.5);
  EXPECT_EQ(tree->InfoNamed("Count")->NumberValue(), 3.0);
  EXPECT_EQ(tree->InfoNamed("Count")->StringValue(), std::nullopt);
  EXPECT_EQ(tree->InfoNamed("Blob")->DataValue(), (NSData{1, 2}));
  EXPECT_EQ(tree->InfoNamed("Name")->DataValue(), std::nullopt);
  const std::optional<NSData> serialised = tree->InfoNamed("Connection")->DataValue();
  ASSERT_TRUE(serialised);
  EXPECT_EQ(*PlistValue::FromPropertyListData(*serialised), tree->InfoNamed("Connection")->Value());
  EXPECT_EQ(tree->InfoNamed("List")->Value(), PlistValue(PlistValue::Array{"a", "b"}));
  const std::string description = tree->InfoNamed("Name")->Description();
  EXPECT_EQ(description.rfind("<ADMPlistInfoElement 0x", 0), 0u) << description;
  EXPECT_NE(description.find(" name = \"Name\", properties = \"(null)\", contents = \"0x"),
            std::string::npos)
      << description;
}

TEST_F(ModelInfoTest, XMLElementsAsInfos) {
  const std::string text =
      "<?xml version=\"1.0\"?><r>"
      "<leaf>Orv</leaf><num>7.25 in</num><b64>AQID</b64><plain>not base64!</plain>"
      "<list><i>1</i><i>2</i><i/></list>"
      "<matrix><a>x</a><b t=\"1\" u=\"2\">y</b><empty/></matrix>"
      "<c type=\"usb\"><s>u</s></c><c type=\"net\"><s>n</s></c>"
      "<cdata><![CDATA[raw]]></cdata>"
      "</r>";
  auto parser = ADMXMLParserFactory::DefaultFactory()->DefaultParser();
  ASSERT_NE(parser, nullptr);
  std::shared_ptr<ADMInfo> root = parser->ParseString(text, nullptr);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Count(), 9u);
  EXPECT_EQ(root->InfoNamed("leaf")->StringValue(), "Orv");
  EXPECT_EQ(root->InfoNamed("leaf")->Value(), PlistValue("Orv"));
  EXPECT_EQ(root->InfoNamed("num")->NumberValue(), 7.25);
  EXPECT_EQ(root->InfoNamed("b64")->DataValue(), (NSData{1, 2, 3}));
  EXPECT_EQ(root->InfoNamed("plain")->DataValue(), Bytes("not base64!"));
  EXPECT_EQ(root->InfoNamed("list")->Value(), PlistValue(PlistValue::Array{"1", "2"}));
  EXPECT_EQ(root->InfoNamed("list")->StringValue(), std::nullopt);
  EXPECT_EQ(root->InfoNamed("matrix")->Value(),
            PlistValue(PlistValue::Dictionary{{"a", "x"}, {"bt1u2", "y"}, {"empty", ""}}));
  EXPECT_EQ(root->InfoNamed("cdata")->Value(), PlistValue());  // no leaf, and no elements
  EXPECT_EQ(root->InfoNamedAtIndex("c", 1)->InfoNamed("s")->StringValue(), "n");
  EXPECT_EQ(root->InfoNamedAtIndex("c", 2), nullptr);
  EXPECT_EQ(root->InfoNamedWithPropertyValue("c", "net", "type")->InfoNamed("s")->StringValue(),
            "n");
  const PlistValue::Dictionary usb{{"type", "usb"}};
  EXPECT_EQ(root->InfoNamedWithProperties("c", &usb)->InfoNamed("s")->StringValue(), "u");
  EXPECT_EQ(*root->InfoNamed("c")->Properties(), usb);
  ASSERT_TRUE(root->InfoForPath("matrix/b"));
  EXPECT_EQ(root->InfoForPath("matrix/b")->front()->StringValue(), "y");
  EXPECT_FALSE(root->InfoForPath("matrix/none"));
  ASSERT_TRUE(root->AllInfos());
  EXPECT_EQ(root->AllInfos()->size(), 9u);
  EXPECT_FALSE(root->InfoNamed("leaf")->AllInfos());  // its text is no info
}

}  // namespace
}  // namespace dmmodelinfo_test
