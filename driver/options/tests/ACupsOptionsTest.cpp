/*
 * Checks an option set mostly through the text it writes. One helper reads text into a map with
 * cupsParseOptions and another does the same to an object's own text form, so the round-trip and
 * injection tests compare what libcups reads back, not the spelling. The round-trip test also
 * decodes both the source text and the written text into job dictionaries, which must be equal.
 * The remaining tests cover the exact text form, access to single options, set operations and
 * visiting, each on option objects of its own.
 */
#include "driver/options/ACupsOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "driver/options/OptionTicket.h"
#include "platform/cf/CFDictionary.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvNotFoundException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// Copies names and values into a map, so comparisons ignore the order of options. A bare name gets
// the value libcups gives it: "collate noduplex" yields collate=true and duplex=false.
std::map<std::string, std::string> Parse(const char* text) {
  cups_option_t* options = nullptr;
  int count = cupsParseOptions(text, 0, &options);
  std::map<std::string, std::string> result;
  for (int i = 0; i < count; ++i) {
    result[options[i].name] = options[i].value;
  }
  cupsFreeOptions(count, options);
  return result;
}

std::map<std::string, std::string> Entries(const ACupsOptions& options) {
  return Parse(options.GetStringRepresentation().GetCString());
}

// Parse, write the text form, parse again: the same names and values.
TEST(ACupsOptionsText, RoundTrips) {
  // Values are compared as text, so a typed entry such as "k3..n.=1.50" must come back as 1.50 and
  // not be rewritten as 1.5. Malformed paths such as "k6..=u" must survive as well.
  const char* const texts[] = {
      "",
      "PageSize=A4 copies=2",
      "title=\"two words\" empty=\"\"",
      "quote=\"say \\\"hi\\\"\" back=\"a\\\\b\"",
      "tab='a\tb' nl=\"x\ny\"",
      "utf8=\"gr\xc3\xbc\xc3\x9f \xe2\x82\xac\"",
      "collate noduplex",
      "com.orv.print.PrintSettingsST.x..d.y..n.=3",
      "k..a.0..s.=v k2..a.2..d.z..b.=TRUE k3..n.=1.50 k4..s.extra=w k5..d.=e",
      "com.apple.print.subTicket.paper_info_ticket..d.PMPaperName=iso-a4",
      "brace=\"{not a collection}\" odd=\"'\"",
      "open=\\{a next=1",  // a value opening a collection, then another option
      "A..d.B..a.1..d.C..b.=false A..d.B..a.0..n.=-7 A..d.D..s.=\"x \\\"y\\\"\"",
      "com.apple.print.JobInfo.PMJobName=\"r\xc3\xa9sum\xc3\xa9 v2\" nocom.orv.flag..b.",
      "k..a.x=v ..s.=w k6..=u k7..n.= k8..b.=yes k9..a.1..a.0..n.=2.5",
  };
  for (const char* text : texts) {
    ACupsOptions options{AOrvString(text)};
    std::map<std::string, std::string> first = Parse(text);
    EXPECT_EQ(Entries(options), first) << text;
    ACupsOptions again{options.GetStringRepresentation()};
    EXPECT_TRUE(again == options) << text;

    // The tree read from the text form is the tree of the original text.
    AOptionJobDictionary::JobDictionaryHolder tree = AOptionJobDictionary::Create(text);
    CFMutableDictionaryRef original = tree->GetDictionary();
    CFMutableDictionaryRef passedOn = options.CreateJobDictionary();
    // Stops the test here on null, because CFEqual must not be given a null reference.
    ASSERT_NE(passedOn, nullptr) << text;
    EXPECT_TRUE(CFEqual(original, passedOn)) << text;
    CFRelease(original);
    CFRelease(passedOn);
  }
}

TEST(ACupsOptionsText, NoValueInjectsAnotherOption) {
  ACupsOptions options;
  options.Set("title", "x\" com.orv.print.PrintSettingsST.secret=\"1");
  // The value holds a backslash directly before a quote. If the quote alone were escaped, the text
  // would read \\" there: an escaped backslash and then a closing quote, and y would become an
  // option of its own.
  options.Set("path", "C:\\dir\\\" y=\"2");
  std::map<std::string, std::string> parsed = Entries(options);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed["title"], "x\" com.orv.print.PrintSettingsST.secret=\"1");
  EXPECT_EQ(parsed["path"], "C:\\dir\\\" y=\"2");
}

TEST(ACupsOptionsText, FormOfPlainEntriesAndUnwritableNames) {
  ACupsOptions options;
  EXPECT_STREQ(options.GetStringRepresentation().GetCString(), "");
  options.Set("media", "A4 borderless");
  EXPECT_STREQ(options.GetStringRepresentation().GetCString(), "media=\"A4 borderless\" ");
  // A name cupsParseOptions could not read back is left out, not mangled.
  options.Set("bad name", "v");
  // Written out, this would be a=b=v, which reads back as the option a with the value "b=v".
  options.Set("a=b", "v");
  // So is an option whose value is not UTF-8 text; the job dictionary keeps
  // the others.
  options.Set("title", "caf\xe9");
  // The three Set calls above left the text as it was. In the last one, byte E9 opens a three-byte
  // UTF-8 sequence that nothing completes.
  EXPECT_STREQ(options.GetStringRepresentation().GetCString(), "media=\"A4 borderless\" ");
  CFMutableDictionaryRef dictionary = options.CreateJobDictionary();
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(dictionary), 1);
  CFRelease(dictionary);
}

TEST(ACupsOptions, SetGetAndRemove) {
  ACupsOptions options;
  options.Set("PageSize", "A4");
  options.Set(AOrvString("copies"), "%d", 3);
  EXPECT_STREQ(options.Get("copies"), "3");
  EXPECT_EQ(options.Get(AOrvString("PageSize")), "A4");
  // The two forms of Get treat an absent name differently: the AOrvString form throws, the C
  // string form returns null. Remove follows the same split below, with false in place of null.
  EXPECT_THROW(options.Get(AOrvString("missing")), AOrvNotFoundException);
  EXPECT_EQ(options.Get("missing"), nullptr);

  // Names differing in case are one option for libcups, but removal by name
  // is exact.
  EXPECT_FALSE(options.Remove("pagesize"));
  EXPECT_FALSE(options.Remove(static_cast<const char*>(nullptr)));
  // Succeeds because the lower-case removal above left this entry alone.
  EXPECT_TRUE(options.Remove("PageSize"));
  try {
    options.Remove(AOrvString("PageSize"));
    FAIL();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ(e.what(), "No suitable key found");
  }
  EXPECT_TRUE(options.Remove("copies"));
  EXPECT_TRUE(options.IsEmpty());
  EXPECT_STREQ(options.GetStringRepresentation().GetCString(), "");
  options.Set("again", "1");
  EXPECT_EQ(options.GetCount(), 1);
}

TEST(ACupsOptions, FormattedSetRefusesNullFormat) {
  ACupsOptions options;
  try {
    // The cast selects the overload that takes a C string format; a bare nullptr carries no such
    // type.
    options.Set(AOrvString("x"), static_cast<const char*>(nullptr));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "inFormat is NULL");
  }
}

TEST(ACupsOptions, SetOperations) {
  ACupsOptions a{
      AOrvString("x=1 y=2 com.orv.print.PrintSettingsST.q=3 com.orv.print.PrintSettingsST.r=4")};
  ACupsOptions b{AOrvString("y=20 z=30")};

  ACupsOptions u(a);
  u.Union(b);
  // Four options plus two, less the shared y, make 5; the argument's value replaces the one
  // already held, so y becomes 20.
  EXPECT_EQ(u.GetCount(), 5);
  EXPECT_STREQ(u.Get("y"), "20");

  ACupsOptions subset = a.MakeSubset(AOrvString("com.orv.print.PrintSettingsST."));
  EXPECT_EQ(subset.GetCount(), 2);
  EXPECT_TRUE(a.MakeSubset(AOrvString("")) == a);
  EXPECT_TRUE(a.MakeSubset(AOrvString("none.")).IsEmpty());

  ACupsOptions rest(a);
  rest.Subtract(subset);
  // Subtract took out q and r by name. The operand lists y before x to show that equality does not
  // depend on the order of the text.
  EXPECT_TRUE(rest == ACupsOptions(AOrvString("y=2 x=1")));
  ACupsOptions upper{AOrvString("X=9")};
  rest.Subtract(upper);  // differs in case: stays
  EXPECT_EQ(rest.GetCount(), 2);
  // The argument is the object being changed, so removal must cope with the list it walks
  // shrinking underneath it.
  rest.Subtract(rest);
  EXPECT_TRUE(rest.IsEmpty());

  EXPECT_TRUE(ACupsOptions() == ACupsOptions());
  // Equal counts and a shared x are not enough: the names must match too, and the next line does
  // the same for values.
  EXPECT_FALSE(ACupsOptions(AOrvString("x=1 y=2")) == ACupsOptions(AOrvString("x=1 z=2")));
  EXPECT_FALSE(ACupsOptions(AOrvString("x=1")) == ACupsOptions(AOrvString("x=2")));

  ACupsOptions assigned;
  assigned = b;
  EXPECT_TRUE(assigned == b);
}

// Appends "key=value;" on every visit, so one string comparison checks both the contents and the
// order.
class Collect : public ICupsOptionsFunctor {
 public:
  void operator()(const AOrvString& key, const AOrvString& value) override {
    seen += std::string(key.GetCString()) + "=" + value.GetCString() + ";";
  }
  std::string seen;
};

TEST(ACupsOptions, ForEachVisitsInArrayOrder) {
  ACupsOptions options{AOrvString("b=2 a=1")};
  Collect collect;
  options.ForEach(collect);
  EXPECT_EQ(collect.seen, "a=1;b=2;");  // libcups keeps the array sorted
}

}  // namespace
