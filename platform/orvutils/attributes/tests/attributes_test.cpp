/*
 * Checks the attribute tree from XML text to typed values: documents go in through LoadBuffer,
 * LoadFile or Load, and the assertions read them back through the manager and its nodes. Tests on
 * the AttributeTree fixture get a fresh load of one sample document and work mostly below its
 * Model_A node, while ModelFolder tests write small files into a temporary folder and load that.
 * Errors are checked by exception type and often by message text, so a change of wording in the
 * loader or the getters shows up here. Node pointers are used only while the manager they came
 * from is still held.
 */
#include "platform/cf/CFHolder.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AutoResource.h"
#include "platform/orvutils/attributes/AAttributeLoader.h"
#include "platform/orvutils/attributes/AAttributeMgr.h"
#include "platform/orvutils/attributes/IAttributeMgr.h"
#include "platform/orvutils/attributes/PrinterInfoDefs.h"

#include "platform/cf/CFData.h"
#include "platform/cf/CFNumber.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace com_orv_cups_tessel1_util_1_0;

namespace {

using MgrPtr = AutoResource<IAttributeMgr>;

// The manager goes into its holder before the parse, so a LoadBuffer that throws leaves no raw
// pointer behind. `name` is what the nodes later report as their file. With the default null
// policy no element is left out for its code bases, so `only-new` is present in such a tree.
MgrPtr Load(const std::string& xml, const char* name = "test.xml",
            const ASundraAttribLoadPolicy* policy = nullptr) {
  MgrPtr mgr(AAttributeMgrFactory::Create());
  mgr->LoadBuffer(AOrvString(name), xml.data(), xml.size(), policy);
  return mgr;
}

// The characters are copied into the returned string at once, so a temporary AOrvString may be
// passed.
std::string Text(const AOrvString& s) { return s.GetCString(); }

const char kSample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<orv-attributes>
  <printer-info>
    <Model_A>
      <name>Model A</name>
      <count type="int">-42</count>
      <hex type="int">0x1B</hex>
      <ratio type="float">0.85</ratio>
      <flag type="bool">true</flag>
      <blank> </blank>
      <cmd type="bytes">\e*b$%1%$W\0\x7f\\</cmd>
      <mode type="pick"><item>low</item><item selected="true">high</item></mode>
      <list>
        <first>1</first>
        <Default>second</Default>
        <second type="int">2</second>
        <Default>first</Default>
      </list>
      <mixed>text before<child>x</child>text after</mixed>
      <grid matrix-axes="MediaType Quality">
        <Plain.best>p-b</Plain.best>
        <_ANY_.best>any-b</_ANY_.best>
        <Plain._ANY_>p-any</Plain._ANY_>
      </grid>
      <pens><dye Index="3" Key="k">K</dye></pens>
      <nested><inner><leaf type="int">7</leaf></inner><text>t</text></nested>
      <only-new code-bases="2 3">x</only-new>
      <old-os max-os-version="0x1040"/>
      <decimal-os min-os-version="04160"/>
      <repository>$(PMResources)/Halftoning/$(Region)</repository>
    </Model_A>
  </printer-info>
</orv-attributes>
)";

class AttributeTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree has to be loaded first, since `model` is a pointer into it. A lookup that fails
    // throws, so no test body runs with a null `model`.
    mgr = Load(kSample);
    model = mgr->GetAttribute("printer-info Model_A");
  }
  // Keeps the tree behind `model` alive; the two belong together and are set together.
  MgrPtr mgr;
  const AAttribute* model = nullptr;
};

// ---------------------------------------------------------------- values

TEST_F(AttributeTree, ValuesHaveTheirDeclaredKind) {
  // A `bytes` element and a real pick both report kAttribValPick, so the kind alone does not tell
  // `cmd` from `mode`. `list` has only child elements and therefore no value, while the single
  // space in `blank` is enough to make a string.
  struct Case {
    const char* path;
    std::int32_t kind;
  } cases[] = {{"name", kAttribValString}, {"count", kAttribValInteger},
               {"ratio", kAttribValFloat}, {"flag", kAttribValBoolean},
               {"cmd", kAttribValPick},    {"mode", kAttribValPick},
               {"list", kAttribValNone},   {"blank", kAttribValString}};
  for (const Case& c : cases) EXPECT_EQ(model->GetValForChild(c.path).GetType(), c.kind) << c.path;

  EXPECT_EQ(model->GetIntegerValForChild("count"), -42);
  // Integer text may be hexadecimal with a 0x prefix: 0x1B is 1 * 16 + 11 = 27.
  EXPECT_EQ(model->GetIntegerValForChild("hex"), 0x1B);
  EXPECT_DOUBLE_EQ(model->GetValForChild("ratio").GetFloat(), 0.85);
  EXPECT_TRUE(model->GetChildBooleanVal("flag"));
  EXPECT_EQ(Text(model->GetStringValForChild("blank")), " ");  // strings are kept exactly
}

TEST_F(AttributeTree, WrongKindThrowsTheGettersMessage) {
  // The lambdas capture nothing and so convert to the plain function pointer `read`, which lets a
  // row name its getter. In the last two rows the kind is kAttribValPick both times but the
  // content is not what the getter wants: reading `mode` as a buffer and `cmd` as a pick both give
  // the GetPick message, so GetBuffer has no text of its own there.
  struct Case {
    const char* path;
    void (*read)(const AAttribVal&);
    const char* message;
  } cases[] = {
      {"name", [](const AAttribVal& v) { v.GetInteger(); },
       "Invalid type in AAttribVal::GetInteger"},
      {"count", [](const AAttribVal& v) { v.GetString(); },
       "Invalid type in AAttribVal::GetString"},
      {"count", [](const AAttribVal& v) { v.GetFloat(); }, "Invalid type in AAttribVal::GetFloat"},
      {"ratio", [](const AAttribVal& v) { v.GetBoolean(); },
       "Invalid type in AAttribVal::GetBoolean"},
      {"name", [](const AAttribVal& v) { v.GetPick(); }, "Invalid type in AAttribVal::GetPick"},
      {"mode", [](const AAttribVal& v) { v.GetBuffer(); }, "Invalid type in AAttribVal::GetPick"},
      {"cmd", [](const AAttribVal& v) { v.GetPick(); }, "Invalid type in AAttribVal::GetPick"},
  };
  for (const Case& c : cases) {
    try {
      c.read(model->GetValForChild(c.path));
      // Reports the row and lets the loop go on to the others. An exception of another type is not
      // caught and fails the whole test.
      ADD_FAILURE() << c.path << " did not throw";
    } catch (const AOrvNotReadyException& e) {
      EXPECT_STREQ(e.what(), c.message) << c.path;
    }
  }
}

TEST_F(AttributeTree, BytesDecodeEscapesAndShareStorage) {
  const AAttribVal value = model->GetValForChild("cmd");
  // The 18 characters of the source become 12 bytes: \e gives 0x1b, \0 a zero byte, \x7f one byte
  // and the doubled backslash a single one, while $%1%$ has no escapes and passes through
  // unchanged. The zero byte in the middle is why size and memory are compared and not a C string.
  const unsigned char expected[] = {0x1b, '*', 'b', '$', '%', '1', '%', '$', 'W', 0x00, 0x7f, '\\'};
  // Has to stop the test on a mismatch, because memcmp below reads the full expected length from
  // the buffer.
  ASSERT_EQ(value.GetBuffer().size(), sizeof expected);
  EXPECT_EQ(std::memcmp(value.GetBuffer().data(), expected, sizeof expected), 0);

  // Both buffers are held at the same time, so equal addresses mean shared bytes and not a freed
  // block that was handed out again.
  const ABuffer first = model->GetValForChild("cmd").GetBuffer();
  const ABuffer second = model->GetValForChild("cmd").GetBuffer();
  EXPECT_EQ(first.data(), second.data());  // no copy of the bytes
  EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(value.GetCFType())),
            static_cast<CFIndex>(sizeof expected));
  // The escaped form stays readable as text.
  EXPECT_EQ(Text(model->GetRelativeChild("cmd")->GetValueText(true)), "\\e*b$%1%$W\\0\\x7f\\\\");
}

TEST_F(AttributeTree, PickHoldsItemsAndTheSelectedOne) {
  const ValuePick<AAttribVal>& pick = model->GetValForChild("mode").GetPick();
  // Stops here on a wrong size, as the next lines index the list.
  ASSERT_EQ(pick.values.size(), 2u);
  EXPECT_EQ(Text(pick.values[0].GetString()), "low");
  // The selected item appears twice, in its place in `values` and again as `value`; the text of
  // the whole node is that of the selected item.
  EXPECT_EQ(Text(pick.value.GetString()), "high");
  EXPECT_EQ(Text(model->GetRelativeChild("mode")->GetValueText(true)), "high");
  EXPECT_EQ(model->GetRelativeChild("mode")->GetNumChildren(),
            0u);  // items are the value, not children
}

TEST(ValuePickTest, EmptyLooksOnlyAtTheListAndClearEmptiesBoth) {
  ValuePick<AAttribVal> pick;
  // Sets only `value` and leaves the list alone, the one state in which the two parts disagree
  // about being empty.
  pick.value = AAttribVal("chosen");
  EXPECT_TRUE(pick.empty());  // a value without a list is still empty
  pick.values = {AAttribVal(std::int32_t(1)), AAttribVal(std::int32_t(2)),
                 AAttribVal(std::int32_t(3))};
  EXPECT_FALSE(pick.empty());
  pick.clear();
  EXPECT_TRUE(pick.empty());
  // clear() assigns a default-constructed AAttribVal, so this also pins down that such a value is
  // of no kind.
  EXPECT_TRUE(pick.value.IsNone());
}

TEST_F(AttributeTree, ValueTextTypedAndRaw) {
  const AAttribute* hex = model->GetRelativeChild("hex");
  // With true the text is made from the typed value, so 0x1B reads as decimal 27; with false it is
  // the text of the file. GetValue(false) likewise gives a string whatever type the element
  // declares.
  EXPECT_EQ(Text(hex->GetValueText(true)), "27");
  EXPECT_EQ(Text(hex->GetValueText(false)), "0x1B");
  EXPECT_EQ(hex->GetValue(false).GetType(), kAttribValString);
  EXPECT_EQ(Text(model->GetRelativeChild("flag")->GetValueText(true)), "true");
}

TEST_F(AttributeTree, CoreFoundationForms) {
  SInt32 number = 0;
  // CFNumberGetValue returns false when the number cannot be converted without loss, so the result
  // is checked as well as the number.
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(model->GetValForChild("count").GetCFType()),
                               kCFNumberSInt32Type, &number));
  EXPECT_EQ(number, -42);
  // Core Foundation has a single true object and a single null object, so comparing pointers is
  // enough here and on the next line.
  EXPECT_EQ(model->GetValForChild("flag").GetCFType(), kCFBooleanTrue);
  EXPECT_EQ(model->GetValForChild("list").GetCFType(), kCFNull);
}

// --------------------------------------------------------------- lookups

TEST_F(AttributeTree, MissingChildThrowsNotFoundWithPathsAndNoThrowGivesNull) {
  // Caught by hand because the text matters: it must hold both the path asked for and the path of
  // the node where the search began. FAIL() leaves the test if nothing was thrown.
  try {
    model->GetRelativeChild("nested missing", true);
    FAIL();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ(e.what(), "Attribute \"nested missing\" not found below \"printer-info Model_A\"");
  }
  EXPECT_THROW(model->GetNamedChild("none"), AOrvNotFoundException);
  EXPECT_THROW(model->GetValForChild("none"), AOrvNotFoundException);
  EXPECT_THROW(mgr->GetAttribute("printer-info Model_B"), AOrvNotFoundException);
  // The same kinds of miss as above through the NoThrow calls, which answer with null, so callers
  // of these must check the pointer.
  EXPECT_EQ(model->GetRelativeChildNoThrow("nested missing"), nullptr);
  EXPECT_EQ(model->GetNamedChildNoThrow("none"), nullptr);
  EXPECT_EQ(mgr->GetAttributeNoThrow("printer-info Model_B"), nullptr);
  EXPECT_FALSE(model->RelativeChildExists("none"));
  EXPECT_TRUE(model->RelativeChildExists("nested inner leaf"));
}

TEST_F(AttributeTree, PathsSplitAtBlanksButNamesAndComponentsNever) {
  // The blanks split this into three components, each looked up below the node found before it. A
  // CFString argument is split the same way.
  EXPECT_EQ(model->GetIntegerValForChild("nested inner leaf"), 7);
  EXPECT_EQ(model->GetIntegerValForChild(CFSTR("nested inner leaf")), 7);
  EXPECT_EQ(model->GetNamedChildNoThrow("nested inner"), nullptr);  // one name, not a path

  AAttributePath path("nested");
  // Adds one component, blank included. The path is then `nested` followed by `inner leaf`, and no
  // element can match, since an XML name cannot contain a blank.
  path.AppendPathComponent("inner leaf");
  EXPECT_EQ(path.GetNumComponents(), 2u);
  EXPECT_EQ(model->GetRelativeChildNoThrow(path), nullptr);

  AAttributePath two;
  // += also appends a whole component without splitting. The text of this path is \"a b c\", which
  // would split into three components if parsed again, so the text does not always lead back to
  // the same path.
  two += CFSTR("a b");
  two += CFSTR("c");
  EXPECT_EQ(two.GetNumComponents(), 2u);
  // Asked before GetPathString, so it shows that appending alone does not build the text.
  EXPECT_TRUE(two.IsPathCacheEmpty());
  EXPECT_EQ(Text(two.GetPathString()), "a b c");

  EXPECT_EQ(AAttributePath("a  b").GetNumComponents(), 3u);  // an empty component in the middle
  // A trailing blank ends in an empty component: the path names no node and
  // its text keeps the blank.
  const AAttributePath trailing("nested inner leaf ");
  ASSERT_EQ(trailing.GetNumComponents(), 4u);
  EXPECT_EQ(Text(trailing.GetComponent(3)), "");
  EXPECT_EQ(Text(trailing.GetPathString()), "nested inner leaf ");
  EXPECT_EQ(model->GetRelativeChildNoThrow(trailing), nullptr);
  EXPECT_THROW(model->GetIntegerValForChild("nested inner leaf "), AOrvNotFoundException);
  // Empty text gives no component at all, unlike the empty one between two blanks in \"a  b\" or
  // after a trailing blank.
  EXPECT_EQ(AAttributePath("").GetNumComponents(), 0u);
  EXPECT_EQ(model->GetRelativeChild(AAttributePath()), model);  // the empty path is the node itself

  AAttributePath joined = AAttributePath("x y") + AAttributePath("z");
  EXPECT_EQ(Text(joined.GetPathString()), "x y z");
  // Indexes start at 0, so removing 1 takes out `y` and leaves `x z`. Index 2 is then one past the
  // last component and is refused rather than ignored.
  joined.RemovePathComponent(1);
  EXPECT_EQ(Text(joined.GetPathString()), "x z");
  EXPECT_THROW(joined.RemovePathComponent(2), AOrvBadParameterException);
}

TEST_F(AttributeTree, ChildrenInDocumentOrderWithTheElementsOnlyFlag) {
  const AAttribute* list = model->GetRelativeChild("list");
  std::vector<AOrvString> names;
  list->GetChildNames(names);
  // The children are first, Default, second, Default, in that order. A repeated name is kept and
  // listed twice, index 2 is `second`, and index 4 is one past the end.
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(Text(names[1]), "Default");
  EXPECT_EQ(Text(list->GetIndexedChild(2)->GetName()), "second");
  EXPECT_THROW(list->GetIndexedChild(4), AOrvNotFoundException);
  // The first of two children of one name is the one found.
  EXPECT_EQ(Text(list->GetStringValForChild("Default")), "second");

  const AAttribute* mixed = model->GetRelativeChild("mixed");
  // The element holds three nodes: text, `child`, text. The flag decides whether the text nodes
  // count, and it changes indexes as well as counts, so index 0 below is the leading text only
  // because false is passed.
  EXPECT_EQ(mixed->GetNumChildren(true), 1u);
  EXPECT_EQ(mixed->GetNumChildren(false), 3u);
  const AAttribute* text = mixed->GetIndexedChild(0, false);
  EXPECT_FALSE(text->IsElement());
  // The empty path stands for the node itself, which makes GetValForChild read the node's own
  // value.
  EXPECT_EQ(Text(text->GetValForChild(AAttributePath()).GetString()), "text before");
  EXPECT_EQ(mixed->GetChildrenByOrder(false).size(), 3u);
  EXPECT_EQ(mixed->GetChildrenByOrder(true).size(), 1u);
}

TEST_F(AttributeTree, DefaultsApplyOnlyToMissingChildren) {
  EXPECT_FALSE(model->GetChildBooleanVal("none", false));
  // The stored true must win over the default false; with a default of true this line could not
  // tell the two apart.
  EXPECT_TRUE(model->GetChildBooleanVal("flag", false));
  EXPECT_DOUBLE_EQ(model->GetChildFloatVal("none", 1.0), 1.0);
  EXPECT_EQ(model->GetChildIntegerVal("none", 75), 75);
  // `count` holds the integer -42. It is neither converted to a float nor replaced by the default,
  // because a default stands in for an absent child and not for one of the wrong kind.
  EXPECT_THROW(model->GetChildFloatVal("count", 1.0),
               AOrvNotReadyException);                                     // present, not a float
  EXPECT_THROW(model->GetChildBooleanVal("none"), AOrvNotFoundException);  // no default: required
}

TEST_F(AttributeTree, FindAttribByValue) {
  const AAttribute* list = model->GetRelativeChild("list");
  // With the empty path the value of each child itself is compared, so the search in `list` passes
  // over the strings and ends at the integer 2.
  EXPECT_EQ(Text(list->FindAttribByValue(AAttributePath(), AAttribVal(std::int32_t(2)))->GetName()),
            "second");
  // The path is followed below each child of `model`, and the result is the child where the search
  // started, `nested`, not the leaf that holds the 7.
  EXPECT_EQ(Text(model->FindAttribByValue("inner leaf", AAttribVal(std::int32_t(7)))->GetName()),
            "nested");
  EXPECT_THROW(list->FindAttribByValue(AAttributePath(), AAttribVal(std::int32_t(3))),
               AOrvNotFoundException);
  // Values of another kind are never equal: "2" the string is not 2.
  EXPECT_THROW(list->FindAttribByValue(AAttributePath(), AAttribVal("2")), AOrvNotFoundException);
}

TEST_F(AttributeTree, ChildValuesAsDictionary) {
  // The Create call hands its caller a reference; the holder takes it over so that a failed
  // assertion below does not leak the dictionary.
  const orv::cf::CFHolder<CFMutableDictionaryRef> held(
      model->GetRelativeChild("nested")->CreateChildValuesDictionary());
  CFMutableDictionaryRef values = held.get();
  EXPECT_EQ(CFDictionaryGetCount(values), 2);
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(values, CFSTR("text")), CFSTR("t")));
  // A child with children of its own becomes a dictionary inside the dictionary.
  // CFDictionaryGetValue returns it without a new reference, so it is not released here and is
  // usable only while `held` lives.
  const auto inner = static_cast<CFDictionaryRef>(CFDictionaryGetValue(values, CFSTR("inner")));
  ASSERT_NE(inner, nullptr);
  SInt32 leaf = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(inner, CFSTR("leaf"))),
                   kCFNumberSInt32Type, &leaf);
  EXPECT_EQ(leaf, 7);

  // The same as the caller's ADictionary.
  std::unique_ptr<ADictionary> owned = model->GetRelativeChild("nested")->GetChildValues();
  AOrvString text;
  owned->GetData("text", text);
  EXPECT_EQ(Text(text), "t");
}

TEST_F(AttributeTree, XMLAttributes) {
  const AAttribute* dye = model->GetRelativeChild("pens dye");
  // XML attributes are plain text: Index comes back as the string \"3\" and not as a number.
  EXPECT_EQ(Text(dye->GetXMLAttributeValue("Index")), "3");
  EXPECT_TRUE(dye->XMLAttributeExists("Key"));
  // Presence needs a call of its own, since reading an absent attribute gives empty text and no
  // error.
  EXPECT_FALSE(dye->XMLAttributeExists("Other"));
  EXPECT_TRUE(dye->GetXMLAttributeValue("Other").IsEmpty());  // absent reads as empty
}

TEST_F(AttributeTree, MatrixAxesElementsAndCells) {
  const AAttribute* grid = model->GetRelativeChild("grid");
  std::vector<AOrvString> axes;
  // The axis names are the blank-separated parts of matrix-axes, in the order written; the keys of
  // each cell follow that order.
  grid->GetMatrixAxes(axes);
  ASSERT_EQ(axes.size(), 2u);
  EXPECT_EQ(Text(axes[1]), "Quality");

  std::vector<AMatrixElement> elements;
  // Cells come in document order, each with its element name split at the dots: `_ANY_.best`
  // becomes the keys `_ANY_` and `best`. The wildcard is listed here as an ordinary key and gets
  // its meaning only in GetMatrixCell.
  grid->GetMatrixElements(elements);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(Text(elements[1].first[0]), "_ANY_");
  EXPECT_EQ(Text(elements[1].first[1]), "best");

  // Plain with best fits all three cells and must give the exact one, p-b. Photo with best has no
  // exact cell and falls back to `_ANY_.best`, and Plain with draft falls back to `Plain._ANY_`.
  struct Case {
    const char* media;
    const char* quality;
    const char* cell;
  } cases[] = {{"Plain", "best", "p-b"}, {"Photo", "best", "any-b"}, {"Plain", "draft", "p-any"}};
  for (const Case& c : cases)
    EXPECT_EQ(
        Text(grid->GetMatrixCell({AOrvString(c.media), AOrvString(c.quality)})->GetValueText()),
        c.cell)
        << c.media << "." << c.quality;
  // Neither wildcard cell fits: one wants best, the other Plain. There is no cell with wildcards
  // on both axes to fall back on.
  EXPECT_THROW(grid->GetMatrixCell({AOrvString("Photo"), AOrvString("draft")}),
               AOrvNotFoundException);
  // One key for two axes is a failed lookup, not a partial match.
  EXPECT_THROW(grid->GetMatrixCell({AOrvString("Plain")}), AOrvNotFoundException);
  // `model` has no matrix-axes, so asking for its axes throws and does not return an empty list.
  EXPECT_THROW(model->GetMatrixAxes(axes), AOrvNotFoundException);
}

TEST_F(AttributeTree, NodePathAndFile) {
  const AAttribute* leaf = model->GetRelativeChild("nested inner leaf");
  // The path leaves out the root element orv-attributes, which is what lets GetAttribute take it
  // as it stands and come back to the very same node.
  EXPECT_EQ(Text(leaf->GetPathText()), "printer-info Model_A nested inner leaf");
  EXPECT_EQ(mgr->GetAttribute(leaf->GetAttributePath()), leaf);
  EXPECT_EQ(Text(leaf->GetFirstFileForThisAttribute()), "test.xml");
  EXPECT_EQ(Text(mgr->GetFirstFileForThisAttribute(*model)), "test.xml");
  EXPECT_EQ(model->GetSourceLine(), 4u);
}

// ------------------------------------------------------ keywords and policy

TEST_F(AttributeTree, ResolveStringWithKeywordsAndSpecialLocations) {
  mgr->SetKeyword(kRegionKeyword, "US");
  mgr->SetSpecialLocation(kPMResourcesSpecialLocationKeyword, "/bundle/Resources");
  // A longer key made of the location name and a subfolder sends just that subfolder elsewhere;
  // other paths below the location still use the first entry.
  mgr->SetSpecialLocation(AOrvString(kPMResourcesSpecialLocationKeyword) + "/ICCProfiles",
                          "/Library/Profiles");

  // A longer key matches only at the end of a path part: ICCProfiles/a.icc takes the special
  // folder, ICCProfilesX does not and resolves below the general one. A \"$(\" without its closing
  // parenthesis is ordinary text and raises no error.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"$(PMResources)/Halftoning/$(Region)", "/bundle/Resources/Halftoning/US"},
      {"$(PMResources)/ICCProfiles/a.icc", "/Library/Profiles/a.icc"},  // the longest prefix wins
      {"$(PMResources)/ICCProfilesX", "/bundle/Resources/ICCProfilesX"},
      {"plain text", "plain text"},
      {"unterminated $(Region", "unterminated $(Region"},
      {"$(Region)-$(Region)", "US-US"},
  };
  for (const Case& c : cases) {
    // ResolveString rewrites its argument in place, so each row works on its own copy.
    AOrvString text(c.in);
    mgr->ResolveString(text);
    EXPECT_EQ(Text(text), c.out) << c.in;
  }

  // No value has been set for PrinterRoot at this point, so the order matters: the keyword gets
  // its value further down.
  AOrvString unknown("$(PrinterRoot) pdl-commands");
  try {
    mgr->ResolveString(unknown);
    FAIL();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ(e.what(), "Unresolved keyword $(PrinterRoot) in \"$(PrinterRoot) pdl-commands\"");
  }
  EXPECT_EQ(Text(unknown), "$(PrinterRoot) pdl-commands");  // left as it was

  // The model path as keyword value resolves into a usable path.
  mgr->SetKeyword(kPrinterRootKeyword, model->GetPathText());
  AOrvString reference("$(PrinterRoot) nested inner leaf");
  mgr->ResolveString(reference);
  EXPECT_EQ(mgr->GetAttribute(reference)->GetValForChild(AAttributePath()).GetInteger(), 7);
  // A keyword value holding "$(" is not resolved again.
  mgr->SetKeyword(kRegionKeyword, "$(Region)");
  AOrvString once("$(Region)");
  mgr->ResolveString(once);
  EXPECT_EQ(Text(once), "$(Region)");
}

TEST(AttributeLoadPolicy, CodeBasesAndOSVersions) {
  ASundraAttribLoadPolicy* base1 = ASundraAttribLoadPolicy::Create(kQuillanCodeBase, false);
  ASundraAttribLoadPolicy* base2 = ASundraAttribLoadPolicy::Create(2, false);
  // The same text is loaded under two code bases. `only-new` lists 2 and 3, so it is dropped from
  // the first tree while loading and kept in the second; a load without a policy keeps it as well.
  MgrPtr one = Load(kSample, "one.xml", base1);
  MgrPtr two = Load(kSample, "two.xml", base2);
  EXPECT_FALSE(one->GetAttribute("printer-info Model_A")->RelativeChildExists("only-new"));
  EXPECT_TRUE(two->GetAttribute("printer-info Model_A")->RelativeChildExists("only-new"));
  EXPECT_TRUE(Load(kSample)->GetAttribute("printer-info Model_A")->RelativeChildExists("only-new"));

  const AAttribute* old = two->GetAttribute("printer-info Model_A old-os");
  // The maximum is inclusive: 0x1040 itself is supported and 0x1050 is not. The second argument is
  // the code base, which `old-os` does not restrict.
  EXPECT_TRUE(old->IsOSVersionSupported(0x1040, 1));
  EXPECT_FALSE(old->IsOSVersionSupported(0x1050, 1));
  EXPECT_FALSE(AAttribute::IsOSVersionSupported(*old, 0x1050, kQuillanCodeBase));
  // `old` comes from the tree loaded with base2, so a policy can judge a node it did not load. The
  // result depends on the system running the test, expected to be later than the 0x1040 maximum.
  EXPECT_FALSE(base1->IsLoadedForRunningSystem(*old));
  // Decimal bounds, also with a leading 0 (4160 is 0x1040).
  const AAttribute* decimal = two->GetAttribute("printer-info Model_A decimal-os");
  // 4160 is 4096 + 64, or 0x1040. Read as octal, 04160 would be 2160, or 0x870, and the check with
  // 0x1030 below would then come out true; that line is the one that guards against it.
  EXPECT_TRUE(decimal->IsOSVersionSupported(0x1040, 1));
  EXPECT_FALSE(decimal->IsOSVersionSupported(0x1030, 1));
  const AAttribute* onlyNew = two->GetAttribute("printer-info Model_A only-new");
  // This element has no version bounds, so only the code base decides: 3 is in its list and 1 is
  // not, although the version is the same.
  EXPECT_TRUE(onlyNew->IsOSVersionSupported(0x1050, 3));
  EXPECT_FALSE(onlyNew->IsOSVersionSupported(0x1050, 1));
  // Each Create above is matched by one Release. The EXPECT checks do not return early, so a
  // failed one still gets here.
  base1->Release();
  base2->Release();
}

// ------------------------------------------------------- files and errors

class ModelFolder : public ::testing::Test {
 protected:
  // Load is given `root` and looks in its `Printers` subfolder, chosen by kPrintersDirectoryKey,
  // so that folder must exist before a test writes files.
  void SetUp() override { std::filesystem::create_directories(root / "Printers"); }
  // The stream is a temporary and is closed at the end of the statement, so the file is complete
  // before a load begins. Writing the same name again replaces the content.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root / "Printers" / name) << text;
  }
  // Model(\"Model_A\") puts Model_A below printer-info and an empty from-Model_A below shared. Two
  // such files therefore have two top-level sections in common, and each leaves its own mark in
  // both.
  static std::string Model(const std::string& name,
                           const std::string& body = "<x type=\"int\">1</x>") {
    return "<orv-attributes><printer-info><" + name + ">" + body + "</" + name +
           "></printer-info><shared><from-" + name + "/></shared></orv-attributes>";
  }
  // A private folder of this test alone.
  orv_test::TempFolder folder{"orv-attributes"};
  // Built from `folder`, so it must be declared after it: members are initialized in the order of
  // declaration.
  std::filesystem::path root{folder.Path()};
};

TEST_F(ModelFolder, FilesMergeIntoOneTreeInNameOrder) {
  // Written before a.xml on purpose, so that the order checked below comes from the names and not
  // from creation.
  Write("b.xml", Model("Model_B"));
  Write("a.xml", Model("Model_A"));
  Write("notes.txt", "not a model");
  MgrPtr mgr(AAttributeMgrFactory::Create());
  mgr->Load(root.string().c_str(), false, nullptr, kPrintersDirectoryKey);
  std::vector<AOrvString> names;
  mgr->GetAttribute(PrinterInfoDefs::kPrinterInfoAttr)->GetChildNames(names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Text(names[0]), "Model_A");
  // One from- element of each file. The root has two children, printer-info and shared; without
  // merging there would be four.
  EXPECT_EQ(mgr->GetAttribute("shared")->GetNumChildren(), 2u);
  EXPECT_EQ(mgr->GetRootAttribute()->GetNumChildren(), 2u);
  EXPECT_EQ(Text(mgr->GetAttribute("printer-info Model_B")->GetFirstFileForThisAttribute()),
            (root / "Printers" / "b.xml").string());
  // A merged node keeps the first file that brought it.
  EXPECT_EQ(Text(mgr->GetAttribute("printer-info")->GetFirstFileForThisAttribute()),
            (root / "Printers" / "a.xml").string());
  EXPECT_EQ(mgr->GetLoadedFiles().size(), 2u);
}

TEST_F(ModelFolder, AnEmptyTopLevelNodeOfAnEarlierFileTakesTheModelsOfLaterOnes) {
  // `printer-info` is empty here and has no value, so it can take in the models of b.xml. `note`
  // holds text here and a child element in b.xml, so those two cannot become one node.
  Write("a.xml", "<orv-attributes><printer-info/><note>text</note></orv-attributes>");
  Write(
      "b.xml",
      "<orv-attributes><printer-info><Model_B/></printer-info><note><x/></note></orv-attributes>");
  MgrPtr mgr(AAttributeMgrFactory::Create());
  mgr->Load(root.string().c_str(), false, nullptr, kPrintersDirectoryKey);
  EXPECT_NE(mgr->GetAttributeNoThrow("printer-info Model_B"), nullptr);
  EXPECT_TRUE(mgr->GetAttribute("printer-info")->GetValue().IsNone());
  // A node with a value keeps it; the other file's node stands beside it.
  EXPECT_EQ(Text(mgr->GetAttribute("note")->GetValueText()), "text");
  // One merged printer-info and two separate `note` nodes. The lookup by name above finds the
  // first of them, the one from a.xml.
  EXPECT_EQ(mgr->GetRootAttribute()->GetNumChildren(), 3u);
}

TEST_F(ModelFolder, MalformedFileIsNamedAndTheOthersStillLoad) {
  // The truncated document ends at character 40, just after the `<` that opens `x`. 2147483648 is
  // one more than the largest 32-bit integer. \\xed\\xa0\\x80 is the UTF-8 pattern of the
  // surrogate U+D800, which UTF-8 does not allow, and the last row names the same code as a
  // character reference.
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"truncated", Model("Model_B").substr(0, 40), "line 1"},
      {"not xml", "just text", "No document element"},
      {"wrong root", "<attributes/>", "not <orv-attributes>"},
      {"bad integer", Model("Model_B", "<x type=\"int\">12a</x>"),
       "\"12a\" is not a 32-bit integer"},
      {"integer overflow", Model("Model_B", "<x type=\"int\">2147483648</x>"),
       "is not a 32-bit integer"},
      {"bad float", Model("Model_B", "<x type=\"float\">nan</x>"), "is not a finite number"},
      {"bad boolean", Model("Model_B", "<x type=\"bool\">yes</x>"), "\"yes\" is not true or false"},
      {"unknown type", Model("Model_B", "<x type=\"list\">1</x>"), "unknown value type \"list\""},
      {"bad escape", Model("Model_B", "<x type=\"bytes\">\\q</x>"), "unknown escape \\q"},
      {"short hex", Model("Model_B", "<x type=\"bytes\">\\x4</x>"), "\\x needs two hex digits"},
      {"typed container", Model("Model_B", "<x type=\"int\"><y/></x>"),
       "has no value of type \"int\""},
      {"matrix arity", Model("Model_B", "<m matrix-axes=\"A B\"><a.b.c/></m>"),
       "has 3 key parts for 2 axes"},
      {"empty pick", Model("Model_B", "<p type=\"pick\"/>"), "a pick without items"},
      {"not UTF-8", Model("Model_B", "<x type=\"float\">1\xff</x>"), "not valid UTF-8"},
      {"encoded surrogate", Model("Model_B", "<x>\xed\xa0\x80</x>"), "not valid UTF-8"},
      {"bad version bound", Model("Model_B", "<x min-os-version=\"10.5\">1</x>"),
       "min-os-version \"10.5\" is not a system version"},
      {"bad code bases", Model("Model_B", "<x code-bases=\"1,2\">1</x>"),
       "code-bases \"1,2\" is not a list"},
      {"surrogate reference", Model("Model_B", "<x type=\"bytes\">&#xD800;</x>"),
       "not a valid character"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(root / "Printers");
    std::filesystem::create_directories(root / "Printers");
    // The good files sort before and after the bad one, so Model_C shows that loading goes on past
    // the failure and Model_A that earlier results are not thrown away.
    Write("a.xml", Model("Model_A"));
    Write("b.xml", c.text);
    Write("c.xml", Model("Model_C"));
    MgrPtr mgr(AAttributeMgrFactory::Create());
    try {
      mgr->Load(root.string().c_str(), false, nullptr, kPrintersDirectoryKey);
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const AOrvBadParameterException& e) {
      const std::string message = e.what();
      // Searched for and not compared whole, since the message carries more than the path, such as
      // the place of the error.
      EXPECT_NE(message.find("Malformed model file " + (root / "Printers" / "b.xml").string()),
                std::string::npos)
          << c.what << ": " << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    }
    // Load has thrown, yet the manager must still answer lookups from the files that were good.
    EXPECT_NE(mgr->GetAttributeNoThrow("printer-info Model_A"), nullptr) << c.what;
    EXPECT_NE(mgr->GetAttributeNoThrow("printer-info Model_C"), nullptr) << c.what;
    EXPECT_EQ(mgr->GetAttributeNoThrow("printer-info Model_B"), nullptr)
        << c.what;  // nothing of a bad file
  }
}

// Runs `load` with a bounded wait: a load that blocks on the FIFO at `entry`
// is freed by a writer that comes and goes (its reader then sees the end),
// and fails the case instead of hanging the test.
void RunBounded(const std::string& what, const std::filesystem::path& entry,
                const std::function<void()>& load) {
  // Runs on a thread of its own, since a blocked open cannot be interrupted from the thread that
  // made it.
  auto done = std::async(std::launch::async, load);
  while (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << what << ": the load blocks";
    // Without a reader on the FIFO a non-blocking open for writing fails at once and gives -1, so
    // this thread never hangs itself; the loop waits again and retries. With a reader waiting, the
    // open succeeds and frees it.
    const int writer = ::open(entry.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  // Rethrows in the test's thread whatever `load` threw, so unexpected exceptions are not lost.
  done.get();
}

// Every visible "*.xml" entry is a model file: one that is not a regular
// file fails as that file (and never blocks the load); hidden and other
// names stay out without a word.
TEST_F(ModelFolder, EntriesThatAreNoRegularFileFailAsThatFile) {
  const std::filesystem::path printers = root / "Printers";
  // `make` creates the entry at the given path, and `fails` says whether the load must report it.
  // An entry that is ignored and one that loads both have false; the check for Model_B further
  // down tells them apart.
  struct Case {
    const char* what;
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    bool fails;
  } cases[] = {
      {"dangling link", "b.xml",
       [&](const std::filesystem::path& at) { std::filesystem::create_symlink(root / "none", at); },
       true},
      {"link to itself", "b.xml",
       [](const std::filesystem::path& at) { std::filesystem::create_symlink(at, at); }, true},
      {"FIFO", "b.xml",
       [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, true},
      {"device", "b.xml",
       [](const std::filesystem::path& at) {
         // A device node of our own where we may make one, else a link to one.
         if (::mknod(at.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0)
           std::filesystem::create_symlink("/dev/null", at);
       },
       true},
      {"folder", "b.xml",
       [](const std::filesystem::path& at) { std::filesystem::create_directory(at); }, true},
      {"link to a model file", "b.xml",
       [&](const std::filesystem::path& at) {
         // The target lies outside Printers, so Model_B can reach the tree only through the link.
         // Links are followed, and what counts is the file at the end.
         std::ofstream(root / "model") << Model("Model_B");
         std::filesystem::create_symlink(root / "model", at);
       },
       false},
      {"hidden FIFO", ".b.xml",
       [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, false},
      {"FIFO of another name", "b.txt",
       [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(printers);
    // remove_all deletes a link but not what it points to, so the target needs its own removal.
    std::filesystem::remove_all(root / "model");
    std::filesystem::create_directories(printers);
    Write("a.xml", Model("Model_A"));
    Write("c.xml", Model("Model_C"));
    const std::filesystem::path entry = printers / c.name;
    c.make(entry);
    MgrPtr mgr(AAttributeMgrFactory::Create());
    std::vector<std::string> failures;
    // The lambda writes `failures` on the other thread. RunBounded returns only after that thread
    // is done, so reading it afterwards is no race.
    RunBounded(c.what, entry, [&] {
      try {
        mgr->Load(root.string().c_str(), false, nullptr, kPrintersDirectoryKey);
      } catch (const AModelFolderLoadException& e) {
        failures = e.GetFailures();
      }
    });
    if (c.fails) {
      // Must stop the test on a wrong count, since the next line reads the first entry.
      ASSERT_EQ(failures.size(), 1u) << c.what;
      EXPECT_EQ(failures[0], "Model file " + entry.string() + " is not a regular file") << c.what;
    } else {
      EXPECT_TRUE(failures.empty()) << c.what << ": " << (failures.empty() ? "" : failures[0]);
    }
    EXPECT_NE(mgr->GetAttributeNoThrow("printer-info Model_A"), nullptr) << c.what;
    EXPECT_NE(mgr->GetAttributeNoThrow("printer-info Model_C"), nullptr) << c.what;
    EXPECT_EQ(mgr->GetAttributeNoThrow("printer-info Model_B") != nullptr,
              std::string(c.what) == "link to a model file")
        << c.what;
  }
  // One file named directly is refused the same way.
  std::filesystem::remove_all(printers);
  std::filesystem::create_directories(printers);
  // LoadFile reports this as an AOrvBadParameterException with the same sentence that a folder
  // load lists among its failures.
  ASSERT_EQ(::mkfifo((printers / "f.xml").c_str(), 0600), 0);
  MgrPtr mgr(AAttributeMgrFactory::Create());
  RunBounded("FIFO named directly", printers / "f.xml", [&] {
    try {
      mgr->LoadFile((printers / "f.xml").string().c_str(), nullptr);
      ADD_FAILURE() << "a FIFO loaded";
    } catch (const AOrvBadParameterException& e) {
      EXPECT_STREQ(
          e.what(),
          ("Model file " + (printers / "f.xml").string() + " is not a regular file").c_str());
    }
  });
}

// The node limit: a file of exactly the limit loads, one more node is
// refused like any malformed file, naming the line of the first node beyond.
TEST(ModelNodeLimit, OneNodeOverTheLimitIsMalformed) {
  // Every element below the root counts, `m` included and the root not. A limit of 10 therefore
  // allows `m` and 9 leaves, and the tenth leaf is one too many; a limit of 1 leaves room for `m`
  // alone.
  struct Case {
    std::size_t limit;
    std::size_t leaves;  // below <orv-attributes><m>, so the file has leaves + 1 nodes
    bool loads;
  } cases[] = {{10, 9, true},
               {10, 10, false},
               {1, 0, true},
               {1, 1, false},
               {AAttributeLoader::kMaxNodes, AAttributeLoader::kMaxNodes, false}};
  for (const Case& c : cases) {
    std::string xml = "<orv-attributes>\n<m>\n";
    for (std::size_t i = 0; i < c.leaves; ++i) xml += "<a/>\n";
    xml += "</m></orv-attributes>";
    // The concrete class is needed for SetNodeLimit. The raw pointer is released at the end of the
    // round, which the expected exception also reaches, as it is caught inside the loop.
    AAttributeMgr* mgr = new AAttributeMgr();
    // The last row skips this call, so it proves that a new manager starts with kMaxNodes as its
    // limit.
    if (c.limit != AAttributeLoader::kMaxNodes) mgr->SetNodeLimit(c.limit);  // else the default
    try {
      mgr->LoadBuffer("many.xml", xml.data(), xml.size(), nullptr);
      EXPECT_TRUE(c.loads) << c.limit << " " << c.leaves;
      EXPECT_EQ(mgr->GetAttribute("m")->GetNumChildren(), c.leaves);
    } catch (const AOrvBadParameterException& e) {
      EXPECT_FALSE(c.loads) << c.limit << " " << c.leaves << ": " << e.what();
      // The first node beyond the limit is leaf number `limit` on line limit + 2.
      EXPECT_EQ(std::string(e.what()), "Malformed model file many.xml: more than " +
                                           std::to_string(c.limit) + " nodes (line " +
                                           std::to_string(c.limit + 2) + ") at element \"m a\"")
          << c.limit;
      // Even `m`, which was within the limit, must not stay in the tree.
      EXPECT_EQ(mgr->GetAttributeNoThrow("m"), nullptr);
    }
    mgr->Release();
  }
}

TEST_F(ModelFolder, ErrorsNameTheElementAndLine) {
  Write("a.xml",
        "<orv-attributes>\n<printer-info>\n<M>\n<x "
        "type=\"int\">z</x>\n</M>\n</printer-info>\n</orv-attributes>");
  MgrPtr mgr(AAttributeMgrFactory::Create());
  try {
    mgr->Load(root.string().c_str(), false, nullptr, kPrintersDirectoryKey);
    FAIL();
  } catch (const AOrvBadParameterException& e) {
    EXPECT_NE(std::string(e.what()).find("(line 4) at element \"printer-info M x\""),
              std::string::npos)
        << e.what();
  }
}

// The policy's debug flag allows the lines and the load's flag asks for them.
TEST_F(ModelFolder, DebugLinesNeedTheLoadsFlagAndThePolicysPermission) {
  // Under a policy for kQuillanCodeBase this element is left out, which gives the load a second
  // thing to report besides the file.
  Write("a.xml", Model("Model_A", "<x code-bases=\"2\">1</x>"));
  struct Case {
    int policy;  // -1 none, 0 quiet policy, 1 debug policy
    bool load;
    bool lines;
  } cases[] = {{-1, false, false}, {-1, true, true}, {0, true, false},
               {1, false, false},  {1, true, true},  {0, false, false}};
  for (const Case& c : cases) {
    // The debug permission is fixed when the policy is made, so each round needs a new one.
    // Without a policy nothing forbids the lines and the load's flag alone decides.
    ASundraAttribLoadPolicy* policy =
        c.policy < 0 ? nullptr : ASundraAttribLoadPolicy::Create(kQuillanCodeBase, c.policy == 1);
    MgrPtr mgr(AAttributeMgrFactory::Create());
    ::testing::internal::CaptureStderr();
    mgr->Load(root.string().c_str(), c.load, policy, kPrintersDirectoryKey);
    // Ends the capture, which has to happen before the next round starts another.
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.lines) {
      EXPECT_NE(err.find("DEBUG: loaded model file "), std::string::npos) << c.policy << c.load;
      if (policy) {
        // First and last match differ only if there are at least two such lines, one for the file
        // and one for the element. Without a policy nothing is left out, so this is not asked
        // then.
        EXPECT_NE(err.find("DEBUG: "), err.rfind("DEBUG: ")) << "the left-out element: " << err;
      }
    } else {
      // Quiet means no output at all, not merely no debug lines.
      EXPECT_EQ(err, "") << c.policy << c.load;
    }
    if (policy) policy->Release();
  }
}

TEST_F(ModelFolder, MissingFolderAndFile) {
  MgrPtr mgr(AAttributeMgrFactory::Create());
  // A missing folder or file is reported as not found, unlike a file that is there but cannot be
  // used, which is a bad parameter.
  EXPECT_THROW(
      mgr->Load((root / "nothing").string().c_str(), false, nullptr, kPrintersDirectoryKey),
      AOrvNotFoundException);
  EXPECT_THROW(mgr->LoadFile((root / "none.xml").string().c_str(), nullptr), AOrvNotFoundException);
}

TEST_F(ModelFolder, HelperLoadsOneProductFileOfTheBundle) {
  const std::filesystem::path bundle = root / "Tessel1.driver";
  // The helper gets the bundle path and a name relative to Contents/Resources/XMLData, so the file
  // has to be placed exactly there.
  std::filesystem::create_directories(bundle / "Contents/Resources/XMLData/Printers");
  std::ofstream(bundle / "Contents/Resources/XMLData/Printers/m.xml") << Model("Model_M");
  IAttributeMgr* mgr = AttributeMgrHelper::CreateAttributeMgr(AOrvString(bundle.string().c_str()),
                                                              0, nullptr, "Printers/m.xml");
  EXPECT_NE(mgr->GetAttributeNoThrow("printer-info Model_M"), nullptr);
  // The caller holds the only reference, so the single Release below is the one that is due.
  EXPECT_EQ(mgr->GetRetainCount(), 1);
  mgr->Release();
  // Differs from the first call in two arguments, 1 for 0 and a name without its folder, and is
  // refused as a bad parameter, not as a missing file.
  EXPECT_THROW(AttributeMgrHelper::CreateAttributeMgr(AOrvString(bundle.string().c_str()), 1,
                                                      nullptr, "m.xml"),
               AOrvBadParameterException);
}

// --------------------------------------------------------------- constants

TEST(PrinterInfoDefs, TreeNamesAreDistinctAndWellFormed) {
  std::set<std::string> seen;
  for (const ANamedConstant& c : PrinterInfoDefs::kTreeNames) {
    const std::string text = c.text;
    // The discovery section "Default" is the default marker by design.
    if (std::string(c.name) != "kPBMInfoDefaultAttr") {
      EXPECT_TRUE(seen.insert(text).second) << c.name << " repeats \"" << text << "\"";
    }
    // Stops before front() below, which must not be called on an empty string.
    ASSERT_FALSE(text.empty()) << c.name;
    // Two blanks in a row or a leading blank would add an empty component to the path, which names
    // no node.
    EXPECT_EQ(text.find("  "), std::string::npos) << c.name;
    EXPECT_NE(text.front(), ' ') << c.name;
  }
  // A tree name may be a path and not just one element name; this one has a blank and splits in
  // two.
  EXPECT_EQ(AAttributePath(PrinterInfoDefs::kPrinterStatusMaps).GetNumComponents(), 2u);
  EXPECT_TRUE(AOrvString(PrinterInfoDefs::kDefaultTagAttr) == "Default");
}

TEST(PrinterInfoDefs, EveryConstantIsDocumented) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/model-files.md");
  ASSERT_TRUE(in) << "docs/model-files.md";
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration. The whole document is read at once, as each constant is searched for from its
  // start.
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto check = [&](const ANamedConstant* begin, const ANamedConstant* end) {
    for (const ANamedConstant* c = begin; c != end; ++c) {
      std::string name = c->name;
      // Entries of an array carry an index in their name and are looked up by the part before the
      // bracket. Without a bracket find gives npos and the name stays whole.
      name = name.substr(0, name.find('['));
      // Only the opening backquote is part of the search, so the document may continue after the
      // name, for instance with an index.
      EXPECT_NE(doc.find("`" + name), std::string::npos)
          << c->name << " is not in docs/model-files.md";
      EXPECT_NE(doc.find(std::string("\"") + c->text + "\""), std::string::npos)
          << c->name << " text \"" << c->text << "\" is not in docs/model-files.md";
    }
  };
  // The tables are passed as begin and end pointers, so one lambda serves arrays of different
  // lengths. A constant added to one of them needs its name and its quoted text in the document.
  check(std::begin(PrinterInfoDefs::kTreeNames), std::end(PrinterInfoDefs::kTreeNames));
  check(std::begin(PrinterInfoDefs::kStatusKeys), std::end(PrinterInfoDefs::kStatusKeys));
  check(std::begin(kAttributeKeywords), std::end(kAttributeKeywords));
  check(std::begin(kOtherKeys), std::end(kOtherKeys));
}

}  // namespace
