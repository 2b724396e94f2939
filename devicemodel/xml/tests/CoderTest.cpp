// Objects archived as XML and decoded again.
#include <gtest/gtest.h>

#include "devicemodel/xml/ADMXMLCoder.h"
#include "devicemodel/xml/ADMXMLElementImp.h"
#include "tests/support/DMTestSupport.h"

namespace dmxml_test {
namespace {

// A contact: a name attribute and notes, each a note element of text.
class Contact : public NSObject, public ADMXMLCoding {
 public:
  std::string ClassName() const override { return "Contact"; }
  // Writes one element named `fRoot` whose content is the notes; each Note object then encodes
  // itself through the same coder. The number in `n` comes out as the text "2".
  void EncodeWithXMLCoder(ADMXMLCoder& coder) const override {
    PlistValue::Array notes;
    for (const auto& n : fNotes) {
      std::shared_ptr<NSObject> note = std::make_shared<Note>(n);
      notes.emplace_back(note);
    }
    const PlistValue::Dictionary attributes{{"xmlns", fNameSpace}, {"name", fName}, {"n", 2}};
    coder.EncodeElement(fRoot, &notes, &attributes);
  }
  // Fails without a string name, which DecodeObject reports as null. Notes are optional, and one
  // whose content is no string is read as empty.
  bool InitWithXMLElement(const std::shared_ptr<ADMXMLElement>& element) override {
    const PlistValue* name = element->Attributes() ? element->Attributes()->Find("name") : nullptr;
    if (!name || !name->AsString()) return false;
    fName = *name->AsString();
    if (auto notes = element->ElementsNamed("note")) {
      for (const auto& n : *notes) {
        fNotes.push_back(n->Content().AsString() ? *n->Content().AsString() : "");
      }
    }
    return true;
  }

  // Serves encoding only: Contact reads the note elements itself, so decoding a Note is refused.
  class Note : public NSObject, public ADMXMLCoding {
   public:
    explicit Note(std::string text) : fText(std::move(text)) {}
    void EncodeWithXMLCoder(ADMXMLCoder& coder) const override {
      PlistValue::Array values{fText};
      // Mixed content on purpose: the data value leaves nothing in the output and the number is
      // appended as text, so a note "a" is written as "a7".
      values.emplace_back(NSData(1, 1));
      values.emplace_back(7);
      coder.EncodeElement("note", &values, nullptr);
    }
    bool InitWithXMLElement(const std::shared_ptr<ADMXMLElement>&) override { return false; }
    std::string fText;
  };

  // Fields rather than constants, so that a test can write a contact under a root name or
  // namespace that is not registered.
  std::string fRoot = "contact";
  std::string fNameSpace = "urn:orv:contacts";
  std::string fName;
  std::vector<std::string> fNotes;
};

class CoderTest : public dmbase_test::DMTest {
 protected:
  void SetUp() override {
    DMTest::SetUp();
    fEnvironment.Set("ORV_ROOT", dmbase_test::kFixtureRoot);
    // Registered root classes are static state of the coder. Clearing them before and after each
    // test keeps one test's registrations out of the next.
    ADMXMLCoder::ResetForTesting();
    fContact = NSRegisterClass("Contact", [] { return std::make_shared<Contact>(); });
  }
  void TearDown() override {
    ADMXMLCoder::ResetForTesting();
    DMTest::TearDown();
  }
  Class fContact = nullptr;
};

TEST_F(CoderTest, ArchivesWriteLongFormElements) {
  ADMXMLCoder coder;
  Contact c;
  c.fName = "Ann";
  EXPECT_EQ(coder.ArchivedXMLStringWithRootObject(c),
            "<contact xmlns=\"urn:orv:contacts\" name=\"Ann\" n=\"2\"></contact>");
  // The second archive does not contain the first, so each archiving call starts its text anew.
  c.fNotes = {"a"};
  EXPECT_EQ(coder.ArchivedXMLStringWithRootObject(c),
            "<contact xmlns=\"urn:orv:contacts\" name=\"Ann\" n=\"2\"><note>a7</note></contact>");
  // An empty element name writes nothing. The calls from here on add to the text of the last
  // archive, as the final expectation shows.
  coder.EncodeElement("", nullptr);
  PlistValue::Dictionary odd;
  // An attribute holding data is left out, while the real number is written as "1.5".
  odd.Set("data", NSData(1, 1));
  odd.Set("real", 1.5);
  coder.EncodeElement("x", &odd);
  EXPECT_EQ(coder.XMLString(),
            "<contact xmlns=\"urn:orv:contacts\" name=\"Ann\" n=\"2\"><note>a7</note></contact>"
            "<x real=\"1.5\"></x>");
}

TEST_F(CoderTest, DecodesByNameAndNamespaceOrNameAlone) {
  ADMXMLCoder::RegisterXMLRootObjectClass(fContact,
                                          {{"name", "contact"}, {"nameSpace", "urn:orv:contacts"}});
  // It gives no nameSpace key, so the "person" row below must fail even with the namespace of a
  // registered class.
  ADMXMLCoder::RegisterXMLRootObjectClass(fContact, {{"name", "person"}});  // ignored
  ADMXMLCoder::RegisterXMLRootObjectClass(fContact, {{"name", "plain"}, {"nameSpace", ""}});
  // A null class must not register either; the "none" row checks that.
  ADMXMLCoder::RegisterXMLRootObjectClass(nullptr, {{"name", "none"}, {"nameSpace", ""}});
  struct Row {
    std::string root, nameSpace;
    bool decodes;
  };
  const Row rows[] = {
      {"contact", "urn:orv:contacts", true},
      {"contact", "urn:other", false},
      {"person", "urn:orv:contacts", false},
      {"plain", "urn:unregistered", true},
      {"none", "urn:x", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.root + " " + row.nameSpace);
    Contact c;
    c.fRoot = row.root;
    c.fNameSpace = row.nameSpace;
    c.fName = "Ann";
    c.fNotes = {"one", "two"};
    ADMXMLCoder coder;
    auto decoded = std::dynamic_pointer_cast<Contact>(
        ADMXMLCoder::DecodeObject(coder.ArchivedXMLStringWithRootObject(c)));
    ASSERT_EQ(decoded != nullptr, row.decodes);
    if (decoded) {
      EXPECT_EQ(decoded->fName, "Ann");
      // The 7 that Note adds on encoding comes back as part of the text, so "one" returns as
      // "one7".
      EXPECT_EQ(decoded->fNotes, (std::vector<std::string>{"one7", "two7"}));
    }
  }
  // Two ways to get null: text that is not well formed, and a registered root whose
  // InitWithXMLElement refuses it for want of a name.
  EXPECT_EQ(ADMXMLCoder::DecodeObject("<contact"), nullptr);
  EXPECT_EQ(ADMXMLCoder::DecodeObject("<contact xmlns=\"urn:orv:contacts\"/>"), nullptr);
}

TEST_F(CoderTest, SpecialCharactersRoundTrip) {
  ADMXMLCoder::RegisterXMLRootObjectClass(fContact,
                                          {{"name", "contact"}, {"nameSpace", "urn:orv:contacts"}});
  Contact c;
  // The literal "&lt;" at the end catches a coder that leaves ampersands unescaped or unescapes
  // twice: either would return "<" in its place.
  c.fName = "\"<&'>\" & 'x' &lt;";
  c.fNotes = {"<b>\"&'</b>"};
  ADMXMLCoder coder;
  const std::string text = coder.ArchivedXMLStringWithRootObject(c);
  // Left unescaped, the tag would be parsed as a child element instead of text.
  EXPECT_EQ(text.find("<b>"), std::string::npos);
  auto decoded = std::dynamic_pointer_cast<Contact>(ADMXMLCoder::DecodeObject(text));
  ASSERT_NE(decoded, nullptr) << text;
  EXPECT_EQ(decoded->fName, c.fName);
  EXPECT_EQ(decoded->fNotes, (std::vector<std::string>{"<b>\"&'</b>7"}));
}

}  // namespace
}  // namespace dmxml_test
