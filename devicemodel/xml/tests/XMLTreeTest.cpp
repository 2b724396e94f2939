// XML trees: counts, caches, identifiers, shapes and descriptions.
#include <gtest/gtest.h>

#include "devicemodel/xml/ADMXMLElementImp.h"
#include "platform/foundation/NSString.h"

namespace dmxml_test {
namespace {

using Attributes = std::optional<PlistValue::Dictionary>;

std::shared_ptr<ADMXMLElementImp> Element(const std::string& name, Attributes attributes = {}) {
  auto e = std::make_shared<ADMXMLElementImp>(name);
  e->SetAttributes(std::move(attributes));
  return e;
}

std::shared_ptr<ADMXMLElementImp> TextNode(std::int32_t kind, const std::string& text) {
  auto t = std::make_shared<ADMXMLElementImp>();
  t->SetKind(kind);
  t->SetContent(text);
  return t;
}

std::string Address(const void* p) { return StringWithFormat("%p", p); }

TEST(XMLTreeTest, EmptyListsAreNothing) {
  auto e = Element("e");
  EXPECT_FALSE(e->Children());
  e->AddElement(Element("a"));
  e->AddChild(nullptr);
  e->AddElement(nullptr);
  ASSERT_TRUE(e->Children());
  EXPECT_EQ(e->Children()->size(), 1u);
  EXPECT_FALSE(e->ElementsNamed("b"));
  EXPECT_EQ(e->ElementNamed("b"), nullptr);
  EXPECT_EQ(e->ElementNamedWithAttributes("b", nullptr), nullptr);
  EXPECT_EQ(e->ElementNamedWithAttributeValue("a", "1", "x"), nullptr);
  EXPECT_FALSE(e->ElementsForXPath("a"));
  EXPECT_FALSE(e->Namespaces());
  EXPECT_FALSE(e->StringRepresentation());
  e->RemoveChildAtIndex(1);  // out of range: ignored
  EXPECT_TRUE(e->Children());
  e->RemoveChildAtIndex(0);
  EXPECT_FALSE(e->Children());
}

TEST(XMLTreeTest, ShapesOfChildren) {
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, Attributes>> elements;
    bool text;
    bool leaf, array, matrix;
  };
  const Row rows[] = {
      {"three equal items", {{"item", {}}, {"item", {}}, {"item", {}}}, false, false, true, false},
      {"one child element", {{"item", {}}}, false, false, false, true},
      {"only a text child", {}, true, true, false, false},
      {"no children", {}, false, true, false, false},
      {"distinct children",
       {{"a", {}}, {"b", {}}, {"a", {{{"n", "1"}}}}},
       false,
       false,
       false,
       true},
      {"two of three equal", {{"a", {}}, {"b", {}}, {"a", {}}}, false, false, false, false},
      // "ab" and "a" with attribute b of empty value share one identifier.
      {"the ab collision", {{"ab", {}}, {"a", {{{"b", ""}}}}}, false, false, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto e = Element("e");
    for (const auto& [name, attributes] : row.elements) e->AddElement(Element(name, attributes));
    if (row.text) e->AddElement(TextNode(1, "t"));
    EXPECT_EQ(e->IsLeaf(), row.leaf);
    EXPECT_EQ(e->IsArray(), row.array);
    EXPECT_EQ(e->IsMatrix(), row.matrix);
    EXPECT_EQ(e->ElementsCount(), row.elements.size());
  }
}

TEST(XMLTreeTest, IdentifiersJoinNameAndSortedAttributes) {
  struct Row {
    std::string name;
    Attributes attributes;
    std::string identifier;
  };
  const Row rows[] = {
      {"x", {{{"b", "2"}, {"A", "1"}}}, "xA1b2"},
      {"Connection", {{{"type", "USB"}}}, "ConnectiontypeUSB"},
      {"x", {}, "x"},
      {"x", PlistValue::Dictionary{}, "x"},
      {"ab", {}, "ab"},
      {"a", {{{"b", ""}}}, "ab"},
      {"p", {{{"c", "3"}, {"B", "2"}, {"a", "1"}}}, "pa1B2c3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.identifier);
    EXPECT_EQ(
        ADMXMLElementImp::IdentifierNamed(row.name, row.attributes ? &*row.attributes : nullptr),
        row.identifier);
    EXPECT_EQ(Element(row.name, row.attributes)->ElementIdentifier(), row.identifier);
  }
  EXPECT_EQ(ADMXMLElementImp::IdentifierNamed("Connection", "USB", "type"), "ConnectiontypeUSB");
}

TEST(XMLTreeTest, LookupsTryTheCacheThenScan) {
  auto parent = Element("list");
  const PlistValue::Dictionary both{{"type", "usb"}, {"id", "7"}};
  auto first = Element("Connection", both);
  auto second = Element("Connection", both);
  auto other = Element("Connection", {{{"type", "net"}}});
  parent->AddElement(first);
  parent->AddElement(other);
  parent->AddElement(second);
  EXPECT_EQ(parent->ElementNamedWithAttributes("Connection", &both), second);  // the cache
  const PlistValue::Dictionary subset{{"type", "usb"}};
  EXPECT_EQ(parent->ElementNamedWithAttributes("Connection", &subset), first);  // the scan
  EXPECT_EQ(parent->ElementNamedWithAttributeValue("Connection", "usb", "type"), first);
  EXPECT_EQ(parent->ElementNamedWithAttributeValue("Connection", "net", "type"), other);
  EXPECT_EQ(parent->ElementNamedWithAttributeValue("Connection", "7", "id"), first);
  EXPECT_EQ(parent->ElementNamed("Connection"), first);
  const PlistValue::Dictionary missing{{"type", "bt"}};
  EXPECT_EQ(parent->ElementNamedWithAttributes("Connection", &missing), nullptr);
  ASSERT_TRUE(parent->ElementsNamed("Connection"));
  EXPECT_EQ(*parent->ElementsNamed("Connection"), (ADMXMLElementList{first, other, second}));
}

TEST(XMLTreeTest, IdentifierIsKeptWhenAttributesChange) {
  auto parent = Element("p");
  auto child = Element("c", {{{"k", "1"}}});
  parent->AddElement(child);
  child->SetAttributes(PlistValue::Dictionary{{"k", "2"}});
  EXPECT_EQ(child->ElementIdentifier(), "ck1");
  const PlistValue::Dictionary old{{"k", "1"}};
  EXPECT_EQ(parent->ElementNamedWithAttributes("c", &old), child);  // cache entry unchanged
}

TEST(XMLTreeTest, TextGivesContentAndRemovingClearsOnlyElements) {
  auto e = Element("e");
  e->AddElement(TextNode(1, "first"));
  e->AddElement(TextNode(4, "cdata"));
  EXPECT_EQ(e->Content(), PlistValue("first"));
  e->AddElement(TextNode(1, "last"));
  EXPECT_EQ(e->Content(), PlistValue("last"));
  EXPECT_EQ(e->ElementsCount(), 0u);
  e->AddElement(Element("a"));
  e->RemoveAllElements();
  EXPECT_FALSE(e->Children());
  EXPECT_TRUE(e->Content().IsNull());
  EXPECT_EQ(e->ElementsCount(), 0u);
  EXPECT_FALSE(e->IsMatrix());
  EXPECT_EQ(e->ElementNamed("a"), nullptr);

  auto text = TextNode(1, "kept");
  text->AddChild(Element("x"));
  text->RemoveChildren();
  EXPECT_FALSE(text->Children());
  EXPECT_EQ(text->Content(), PlistValue("kept"));
}

// The user information is the tree user's own: kept as set, through the
// node's interface, and left alone by the tree's own changes.
TEST(XMLTreeTest, UserInformationIsKeptAsSet) {
  auto e = Element("e");
  ADMXMLNode& node = *e;
  EXPECT_TRUE(node.UserInfo().IsNull());
  node.SetUserInfo(PlistValue("mine"));
  e->AddElement(TextNode(1, "text"));
  e->RemoveAllElements();
  EXPECT_EQ(node.UserInfo(), PlistValue("mine"));
  node.SetUserInfo(PlistValue());
  EXPECT_TRUE(node.UserInfo().IsNull());
}

TEST(XMLTreeTest, DescriptionsCharacterForCharacter) {
  auto cdata = TextNode(4, "a<b");
  EXPECT_EQ(cdata->Description(),
            "ADMXMLElementImp " + Address(cdata.get()) + " <![CDATA[a<b]]>\n");
  auto empty = Element("Empty", {{{"name", "x"}, {"type", "usb"}}});
  EXPECT_EQ(empty->Description(),
            "ADMXMLElementImp " + Address(empty.get()) + " <Empty name=x type=usb></Empty>\n");
  auto parent = Element("P");
  auto child = Element("C");
  auto text = TextNode(1, "v");
  child->AddElement(text);
  parent->AddElement(child);
  EXPECT_EQ(parent->Description(), "ADMXMLElementImp " + Address(parent.get()) + " <P>\n" +
                                       "ADMXMLElementImp " + Address(child.get()) + " <C>\n" +
                                       "ADMXMLElementImp " + Address(text.get()) + " <>v</>\n" +
                                       "</C>\n</P>\n");
}

}  // namespace
}  // namespace dmxml_test
