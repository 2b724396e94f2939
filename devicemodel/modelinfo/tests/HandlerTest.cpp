// Formats of model files, the handlers and both merge rules, on bytes.
#include <gtest/gtest.h>

#include <future>

#include "devicemodel/modelinfo/ADMModelInfoHandler.h"
#include "devicemodel/modelinfo/ADMPlistInfoElement.h"
#include "tests/support/ModelInfoTestSupport.h"

namespace dmmodelinfo_test {
namespace {

// The marker must lie wholly inside the window, and a zero byte ends the search.
TEST(HandlerFormatTest, MarkersInTheFirst200Bytes) {
  struct Row {
    std::string bytes;
    DMInfoFormat format;
  };
  // With 194 spaces the six characters of "<plist" end at byte 200 and count; with 195 the last
  // one falls outside. The rows with "ab\0" carry explicit lengths because a plain literal would
  // stop at the zero byte.
  const Row rows[] = {
      {Plist("<dict/>"), kDMPlistFormat},  // "<?xml" first, "<plist" wins
      {"<?xml version=\"1.0\"?><r/>", kDMXMLFormat},
      {"<plist><?xml", kDMPlistFormat},
      {std::string(194, ' ') + "<plist", kDMPlistFormat},
      {std::string(195, ' ') + "<plist", kDMUnknownFormat},
      {std::string("ab\0<plist", 9), kDMUnknownFormat},
      {std::string("ab\0<?xml", 8), kDMUnknownFormat},
      {"", kDMUnknownFormat},
      {"plain text", kDMUnknownFormat},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes.substr(0, 30));
    EXPECT_EQ(ADMModelInfoHandlerFactory::InfoFormatForData(Bytes(row.bytes)), row.format);
  }
}

TEST(HandlerFormatTest, PlistMergeRules) {
  using D = PlistValue::Dictionary;
  using A = PlistValue::Array;
  struct Row {
    const char* what;
    D child, parent, merged;
  };
  // In the third row the union is a=1, b=3, c=4; removing a and b leaves c=4, so removal must come
  // after the parent's keys are added. In the fourth, n first gains x and y from the parent and
  // then loses y. In the fifth, the parent's text can neither be merged into the child's
  // dictionary nor replace it.
  const Row rows[] = {
      {"the child wins", {{"a", 1}}, {{"a", 2}, {"b", 3}}, {{"a", 1}, {"b", 3}}},
      {"nested keys come from the parent",
       {{"n", D{{"x", 1}}}},
       {{"n", D{{"x", 9}, {"y", 2}}}},
       {{"n", D{{"x", 1}, {"y", 2}}}}},
      {"removed at the top, own key too",
       {{"a", 1}, {"removedKeys", A{"a", "b"}}},
       {{"a", 2}, {"b", 3}, {"c", 4}},
       {{"c", 4}}},
      {"removed in a nested dictionary",
       {{"n", D{{"removedKeys", A{"y"}}}}},
       {{"n", D{{"x", 1}, {"y", 2}}}},
       {{"n", D{{"x", 1}}}}},
      {"a parent value that is no dictionary",
       {{"n", D{{"x", 1}}}},
       {{"n", "text"}},
       {{"n", D{{"x", 1}}}}},
      {"Parent is kept", {{"Parent", "P"}}, {{"Parent", "Q"}}, {{"Parent", "P"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The rows are const, so the merge gets a copy that it can change.
    D child = row.child;
    EXPECT_EQ(ADMPlistModelInfoHandler::MergeModelInfo(child, row.parent), row.merged);
  }
}

class HandlerTest : public ModelInfoTest {
 protected:
  // The tree of `file` in the table "T" written from `files`.
  std::shared_ptr<ADMInfo> TreeOf(const std::map<std::string, std::string>& files,
                                  const std::string& file) {
    const std::string location = WriteTable("tables", "T", files);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to return
    // one.
    EXPECT_TRUE(Manager()->RegisterTable("T", location));
    auto handler = Manager()->ModelInfoHandlerForFile(file, "T");
    // A null result means either no handler or a handler without a tree, so callers check it
    // before use.
    return handler ? handler->Info() : nullptr;
  }
};

// Each key shows how far it travelled: a is set in child and top, and the nearer one wins; b comes
// from mid, and c comes from top by way of mid. Parent stays "mid", the child's own entry,
// although mid has a Parent of its own.
TEST_F(HandlerTest, PlistFilesInheritFromTheirParents) {
  auto tree = TreeOf({{"child", Plist("<dict><key>Parent</key><string>mid</string>"
                                      "<key>a</key><string>child</string></dict>")},
                      {"mid", Plist("<dict><key>Parent</key><string>top</string>"
                                    "<key>b</key><string>mid</string></dict>")},
                      {"top", Plist("<dict><key>a</key><string>top</string>"
                                    "<key>c</key><string>top</string></dict>")}},
                     "child");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Value(), PlistValue(PlistValue::Dictionary{
                               {"Parent", "mid"}, {"a", "child"}, {"b", "mid"}, {"c", "top"}}));
  // Bytes that are no property list still give an element, of nothing.
  auto broken = ADMModelInfoHandlerFactory::HandlerForData(Bytes("<plist><dict>"), "T");
  ASSERT_NE(broken, nullptr);
  ASSERT_NE(broken->Info(), nullptr);
  // The element exists but holds a null value, so a caller must not take a non-null Info for a
  // successful parse.
  EXPECT_TRUE(broken->Info()->Value().IsNull());
}

TEST_F(HandlerTest, XMLFilesMergeWithTheirParents) {
  const std::string parent =
      "<?xml version=\"1.0\"?><M>"
      "<Info><Vendor>Orv</Vendor><Code>parent</Code></Info>"
      "<Class name=\"printer\"><If name=\"print\"/></Class>"
      "<Class name=\"scanner\"><If name=\"scan\"/></Class>"
      "<List><I>1</I><I>2</I></List>"
      "</M>";
  // Each part of the child meets one rule: Info lacks Vendor and gains it, Code is set on both
  // sides and keeps the child's text, the scanner overrides, List holds repeated items, and Extra
  // has no counterpart in the parent.
  const std::string child =
      "<?xml version=\"1.0\"?><M><Parent>parent</Parent>"
      "<Info><Code>child</Code></Info>"
      "<Class name=\"scanner\" override=\"true\"><If name=\"copy\"/></Class>"
      "<List><I>3</I><I>4</I></List>"
      "<Extra>own</Extra>"
      "</M>";
  auto tree = TreeOf({{"parent", parent}, {"child", child}}, "child");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->InfoForPath("Info/Code")->front()->StringValue(), "child");
  EXPECT_EQ(tree->InfoForPath("Info/Vendor")->front()->StringValue(), "Orv");  // added
  EXPECT_EQ(tree->InfoForPath("Extra")->front()->StringValue(), "own");
  // The child has a Class too, but with another name, so elements that share a tag are told apart
  // by their name attribute. Matching on the tag alone would lose the printer.
  auto printer = tree->InfoNamedWithPropertyValue("Class", "printer", "name");
  ASSERT_NE(printer, nullptr);  // an element only the parent has
  auto scanner = tree->InfoNamedWithPropertyValue("Class", "scanner", "name");
  ASSERT_NE(scanner, nullptr);
  ASSERT_TRUE(scanner->AllInfos());
  // A count of 2 would mean that the parent's "scan" had been merged in beside "copy".
  ASSERT_EQ(scanner->AllInfos()->size(), 1u);  // override="true": the parent's is ignored
  EXPECT_EQ(*scanner->AllInfos()->front()->Properties(),
            (PlistValue::Dictionary{{"name", "copy"}}));
  // Arrays are no matrices: the parent's items are added.
  EXPECT_EQ(tree->InfoNamed("List")->Value(), PlistValue(PlistValue::Array{"3", "4", "1", "2"}));

  // A root that says override="true" ignores its parent entirely; a root
  // that is no matrix gains the parent's children.
  ADMPrivateModelInfoManager::ResetForTesting();
  // The new manager starts with no handlers and no registered tables, so TreeOf registers "T"
  // again and nothing read for the first tree is reused.
  auto alone = TreeOf({{"parent", parent},
                       {"alone",
                        "<?xml version=\"1.0\"?><M override=\"true\"><Parent>parent"
                        "</Parent><Info><Code>alone</Code></Info></M>"},
                       {"array",
                        "<?xml version=\"1.0\"?><M><Parent>parent</Parent>"
                        "<Parent>parent</Parent></M>"}},
                      "alone");
  ASSERT_NE(alone, nullptr);
  // The two are its own Parent and Info; nothing of the parent's Class or List elements has come
  // in.
  EXPECT_EQ(alone->Count(), 2u);
  auto array = Manager()->ModelInfoHandlerForFile("array", "T")->Info();
  // Two Parent elements make this root an array. It keeps both and gains the parent's four
  // children: Info, two Class elements and List.
  EXPECT_EQ(array->Count(), 2u + 4u);
}

TEST_F(HandlerTest, FilesAbove16MiBCountAsUnreadable) {
  // The last check looks for the absence of a log line, which means little unless the level lets
  // such lines through.
  SetLevel("debug");
  const std::string body = "<dict><key>k</key><string>v</string></dict>";
  // Body and padding together make exactly 16 MiB, and "above" has one byte more, so the pair pins
  // the limit from both sides. The spaces go at the end because in front they would push the
  // marker out of the first 200 bytes.
  const std::string padding(16 * 1024 * 1024 - Plist(body).size(), ' ');
  const std::string location = WriteTable(
      "tables", "T", {{"fits", Plist(body) + padding}, {"above", Plist(body) + padding + " "}});
  ASSERT_TRUE(Manager()->RegisterTable("T", location));
  auto fits = Manager()->ModelInfoHandlerForFile("fits", "T");
  ASSERT_NE(fits, nullptr);
  EXPECT_EQ(Manager()->ModelInfoHandlerForFile("above", "T"), nullptr);
  EXPECT_EQ(Manager()->ModelInfoHandlerForFile("missing", "T"), nullptr);
  // A file that is too large and one that is missing are treated alike: a null handler and no such
  // message.
  EXPECT_EQ(LogText().find("ModelInfo: cannot get"), std::string::npos) << LogText();
}

TEST_F(HandlerTest, ParentCyclesEndWithAWarning) {
  SetLevel("warnings");
  // "SELF" reaches the file "self" because names are lower-cased before they are looked up, so a
  // cycle has to be noticed across different spellings.
  const std::string location = WriteTable(
      "tables", "T",
      {{"self", Plist("<dict><key>Parent</key><string>SELF</string><key>k</key><string>v</string>"
                      "</dict>")},
       {"a", Plist("<dict><key>Parent</key><string>b</string><key>a</key><true/></dict>")},
       {"b", Plist("<dict><key>Parent</key><string>a</string><key>b</key><true/></dict>")},
       {"x", "<?xml version=\"1.0\"?><M><Parent>y</Parent><X>x</X></M>"},
       {"y", "<?xml version=\"1.0\"?><M><Parent>x</Parent><Y>y</Y></M>"}});
  ASSERT_TRUE(Manager()->RegisterTable("T", location));
  // A watchdog: a deadlock fails the test instead of hanging it.
  auto done = std::async(std::launch::async, [] {
    std::vector<PlistValue> values;
    // The order matters. Asking for a loads b as its parent while a is still unfinished, so b is
    // completed without a. The later request for b gets that same remembered handler; asking for b
    // first would turn the two results round.
    for (const char* file : {"self", "a", "b", "x"}) {
      auto info =
          ADMPrivateModelInfoManager::SharedManager()->ModelInfoHandlerForFile(file, "T")->Info();
      values.push_back(info ? info->Value() : PlistValue());
    }
    return values;
  });
  ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const std::vector<PlistValue> values = done.get();
  EXPECT_EQ(values[0], PlistValue(PlistValue::Dictionary{{"Parent", "SELF"}, {"k", "v"}}));
  // Here a has its own key and the one from b, since b was complete when a merged it.
  EXPECT_EQ(values[1],
            PlistValue(PlistValue::Dictionary{{"Parent", "b"}, {"a", true}, {"b", true}}));
  // b lacks the key a: its parent was the file still being built, so the chain was cut there.
  EXPECT_EQ(values[2], PlistValue(PlistValue::Dictionary{{"Parent", "a"}, {"b", true}}));
  // XML files follow the same path: y is cut off from x, and x then merges y.
  EXPECT_EQ(values[3], PlistValue(PlistValue::Dictionary{{"Parent", "y"}, {"X", "x"}, {"Y", "y"}}));
  const std::string log = LogText();
  // The warning names the file at which the chain closes, spelled as the Parent entry has it,
  // hence 'SELF' in capitals. For a and b that is a, reached again from b.
  for (const char* line : {"ModelInfo: parent cycle at file 'SELF' in 'T' table\n",
                           "ModelInfo: parent cycle at file 'a' in 'T' table\n",
                           "ModelInfo: parent cycle at file 'x' in 'T' table\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << log;
  }
}

}  // namespace
}  // namespace dmmodelinfo_test
