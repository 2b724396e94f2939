// PPD values: escaping of quoted text, "*End", the checks of invocations,
// symbols and string values, and copies.

#include <gtest/gtest.h>

#include <memory>

#include "driver/ppd/model/PPDValues.h"
#include "driver/ppd/model/tests/PPDTestSupport.h"

namespace ppd_test {
namespace {

using PPD::AInvocationValue;
using PPD::AQuotedValue;
using PPD::AStringValue;
using PPD::ASymbolValue;
using PPD::ATranslationHolder;

// The newline is added here because a value doesn't end its own line. A multi-line value writes
// its closing quote, a line break and "*End", and this newline follows.
std::string Written(const PPD::ABaseValue& value) {
  SinkCapture capture;
  capture.sink() << value << "\n";
  return capture.Out();
}

TEST(Values, QuotedTextIsEscapedOnce) {
  // Plain characters between two escaped ones may join the hex section. With two, as in "mn", hex
  // digits take four characters, as many as closing and reopening the section around them:
  // <226D6E22>. With three, as in "abc", six digits would exceed the five characters of >abc<, so
  // the text stays plain.
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", "plain text"},
      {"\"", "<22>"},
      {"x\"y", "x<22>y"},
      {"\"abc\"", "<22>abc<22>"},
      {"\"mn\"", "<226D6E22>"},
      {"a<b>c", "a<3C623E>c"},
      {"ab<", "ab<3C>"},
  };
  for (const auto& [given, stored] : cases) {
    AQuotedValue value(given);
    EXPECT_EQ(std::string(value.GetText().GetCString()), stored) << given;
    // The text is escaped on construction, so the copy must take it over as stored. Escaping it
    // again would turn the brackets of <22> into hex as well.
    std::unique_ptr<PPD::ABaseValue> copy(value.Clone());
    EXPECT_EQ(Written(*copy), std::string(": \"") + stored + "\"\n") << given;
  }
}

TEST(Values, MultiLineValuesEndWithEnd) {
  EXPECT_EQ(Written(AQuotedValue("line1\nline2")), ": \"line1\nline2\"\n*End\n");
  EXPECT_EQ(Written(AInvocationValue("a\nb")), ": \"a\nb\"\n*End\n");
  EXPECT_EQ(Written(AInvocationValue("a b")), ": \"a b\"\n");
}

TEST(Values, ChecksAndTheirReports) {
  // A null written skips the output check for that case.
  struct Case {
    std::unique_ptr<PPD::ABaseValue> value;
    bool valid;
    unsigned long errors;
    const char* written;
    const char* err;
  };
  ATranslationHolder none{AOrvString()};
  // Errors make a value invalid and are counted; warnings do neither, so the symbol "a b" stays
  // valid. "^x" gets one of each and counts one error. Control characters show as ? in the
  // reports. The literal with \x1A is split because the b would otherwise be read as another hex
  // digit.
  Case cases[] = {
      {std::make_unique<AInvocationValue>("a\"b"), false, 1, ": \"a\"b\"\n",
       "ERR InvocationValue: a\"b contains \"\n"},
      {std::make_unique<ASymbolValue>(AOrvString("a b")), true, 0, ": ^a b\n",
       "WAR Prohibited characters (? ) were found in string a b.\n\n"},
      {std::make_unique<ASymbolValue>(AOrvString("a\nb")), false, 1, nullptr,
       "ERR Symbol \"a?b\" contains characters under the #32.\n"},
      {std::make_unique<AStringValue>("^x", none), false, 1, ": ^x\n",
       "ERR String value (^x) can 't start with ^\n"
       "WAR First character of string value \"^x\" is not allowed.\n\n"},
      {std::make_unique<AStringValue>("a\rb", none), false, 1, nullptr,
       "ERR String value (a?b) contains characters under the #32.\n"},
      {std::make_unique<AStringValue>("1.2", none), true, 0, ": 1.2\n", ""},
      // A reader drops control bytes of quoted text; line breaks stay.
      {std::make_unique<AQuotedValue>("a\x1A"
                                      "b"),
       false, 1, nullptr, "ERR QuotedValue \"a?b\" contains characters under the #32.\n"},
      {std::make_unique<AInvocationValue>("a\tb"), false, 1, nullptr,
       "ERR InvocationValue \"a?b\" contains characters under the #32.\n"},
      {std::make_unique<AQuotedValue>("a\nb"), true, 0, nullptr, ""},
  };
  for (Case& c : cases) {
    // A new sink per case, so that the error count starts from zero.
    SinkCapture capture;
    EXPECT_EQ(c.value->CheckIfValid(capture.sink()), c.valid);
    EXPECT_EQ(capture.sink().GetErrorCount(), c.errors);
    if (c.written != nullptr) {
      // An invalid value can still be written: the check only reports and doesn't alter the text.
      capture.sink() << *c.value << "\n";
      EXPECT_EQ(capture.Out(), c.written);
    }
    // Compared last, so a report made while writing would show up here too.
    EXPECT_EQ(capture.Stderr(), c.err);
  }
}

TEST(Values, EmptinessLooksAtTheOwnTextOnly) {
  // The translation "Paper" doesn't count: the value's own text is empty.
  EXPECT_TRUE(AStringValue("", ATranslationHolder(AOrvString("Paper"))).IsEmpty());
  EXPECT_TRUE(AQuotedValue("").IsEmpty());
  // A null text counts as empty; the cast gives the null pointer its type.
  EXPECT_TRUE(AInvocationValue(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_FALSE(ASymbolValue(AOrvString("s")).IsEmpty());
}

TEST(Values, HexSectionLengths) {
  const char* text = "a\"bc\"d";
  // At offset 0 stands a plain a, so no section starts there. From offset 1 the section covers
  // "bc" with both its quotes, four characters, and leaves out the final d.
  EXPECT_EQ(PPD::ObtainReplaceables(text, text + 6, "\""), 0u);
  EXPECT_EQ(PPD::ObtainReplaceables(text + 1, text + 6, "\""), 4u);
  // 0x7F must be escaped even without a list of extra characters, while ~, just below it, stays as
  // it is.
  EXPECT_TRUE(PPD::NeedsReplace('\x7F', nullptr));
  EXPECT_FALSE(PPD::NeedsReplace('~', nullptr));
  // Six ASCII letters and two bytes for the é make 8; a null string needs none.
  EXPECT_EQ(PPD::BytesForEncoding(AOrvString("Qualit\xC3\xA9"), kCFStringEncodingUTF8), 8);
  EXPECT_EQ(PPD::BytesForEncoding(static_cast<CFStringRef>(nullptr), kCFStringEncodingUTF8), 0);
}

}  // namespace
}  // namespace ppd_test
