// The extensions of data, strings and dictionaries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "devicemodel/base/DMCategories.h"
#include "devicemodel/base/DMDictionaryExtension.h"
#include "tests/support/DMTestSupport.h"

namespace dmbase_test {
namespace {

NSData Bytes(std::string_view s) { return NSData(s.begin(), s.end()); }

TEST(CategoriesTest, Base64OfRfc4648BothWays) {
  // The lengths 0 to 6 cover each remainder of three: one byte left over needs two "=", two bytes
  // need one, none needs no padding.
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : vectors) {
    EXPECT_EQ(Base64String(Bytes(plain)), coded);
    EXPECT_EQ(DataDecodedWithBase64(coded), Bytes(plain)) << coded;
  }
  // 3000 bytes are 1000 groups of three, hence 4000 characters without padding; the search for a
  // line break shows that long output is not wrapped.
  const std::string long64 = Base64String(NSData(3000, 0xAB));
  EXPECT_EQ(long64.size(), 4000u);
  EXPECT_EQ(long64.find('\n'), std::string::npos);
}

TEST(CategoriesTest, Base64DecodingEdges) {
  struct Row {
    // A std::string rather than a C string, so that a row can carry a zero byte inside its text.
    std::string text;
    // Nothing means the text is refused, while an empty string means it decodes to no bytes, as
    // the row of blanks does.
    std::optional<std::string> bytes;
  };
  const Row rows[] = {
      {"Zm9v\nYmFy", "foobar"},  // line breaks and blanks anywhere
      {" Zm 9v\t", "foo"},
      {"Zg= =", "f"},  // white space between the two "="
      {"Zg==  \n", "f"},
      {"   ", ""},
      {"Zg=", std::nullopt},  // one "=" after two characters
      {"Zg=  ", std::nullopt},
      {"Zg=g", std::nullopt},
      {"Zm9", std::nullopt},    // the last group short and unpadded
      {"Zg==a", std::nullopt},  // "=" followed by a letter
      {"Zm8==", std::nullopt},  // a second "=" after three characters
      {"Z===", std::nullopt},   // padding after one character
      {"====", std::nullopt},
      {"Zh==", std::nullopt},  // low bits of the last character not zero
      {"Zm9=", std::nullopt},
      {"Zm9v!", std::nullopt},              // outside the alphabet
      {std::string("Zm9v\0!!", 7), "foo"},  // the text ends at its zero byte
  };
  for (const Row& r : rows) {
    std::optional<NSData> want;
    // Converted only when present, to keep "refused" apart from "decoded to nothing" in the
    // comparison.
    if (r.bytes) want = Bytes(*r.bytes);
    EXPECT_EQ(DataDecodedWithBase64(r.text), want) << r.text;
  }
}

TEST(CategoriesTest, Hexadecimal) {
  EXPECT_EQ(HexadecimalRepresentationString(NSData{0x00, 0x0a, 0xff}), "000AFF");
  EXPECT_EQ(HexadecimalRepresentationString(NSData{}), "");
  // The string form works on the UTF-8 bytes, so one character of two bytes gives four digits.
  EXPECT_EQ(HexadecimalRepresentationString("\xC3\xA4"), "C3A4");
  struct Row {
    std::string text;
    std::optional<NSData> bytes;
  };
  // Text is read two characters at a time, and a pair needs just one usable digit: " A" and "A "
  // both give 0x0A. A pair without any digit refuses the whole text.
  const Row rows[] = {
      {"0A1", NSData{0x0A}},  // a trailing odd character is ignored
      {"zz", std::nullopt},
      {"0a0B", NSData{0x0A, 0x0B}},
      {" A", NSData{0x0A}},  // leading white space skipped
      {"A ", NSData{0x0A}},  // reading stops at the first non-digit
      {"", NSData{}},
      {"G1", std::nullopt},
      {"\xC3\xA4\xC3\xA4", std::nullopt},  // two characters, no digit
  };
  for (const Row& r : rows) EXPECT_EQ(DataFromHexadecimalRepresentation(r.text), r.bytes) << r.text;
  EXPECT_EQ(StringFromHexadecimalRepresentation("C3A4"), "\xC3\xA4");
  // The byte itself decodes, but 0xFF cannot occur in UTF-8, so the string form refuses what the
  // data form would return.
  EXPECT_EQ(StringFromHexadecimalRepresentation("FF"), std::nullopt);  // not UTF-8
}

TEST(CategoriesTest, FileNameKeys) {
  EXPECT_EQ(TreatKeyStringAsFileName(""), "_");
  EXPECT_EQ(TreatFileNameStringAsKey("_"), "");
  // The keys hold what could go wrong in a file name: a slash, a character outside ASCII, and "_",
  // which must come back as itself and not as the empty key.
  for (const char* key : {"Orv Model/9999", "\xC3\xA4", "_", "a"}) {
    const std::string file = TreatKeyStringAsFileName(key);
    // A slash left in the name would turn one file into a path through folders.
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(TreatFileNameStringAsKey(file), key);
  }
}

TEST(CategoriesTest, UrlNotationIsPercentEncoding) {
  // The two bytes of the last character are escaped separately, as "%C3%A4".
  EXPECT_EQ(StringByEncodingToURLNotation("Orv Model 9999/\xC3\xA4"),
            "Orv%20Model%209999%2F%C3%A4");
  EXPECT_EQ(StringByEncodingToURLNotation("a-b.c_d~E9"), "a-b.c_d~E9");
  EXPECT_EQ(StringByEncodingToURLNotation("%"), "%25");
  const std::string longText(70000, ' ');  // beyond 16-bit lengths
  // Each blank grows to the three characters "%20": 70000 * 3 = 210000.
  EXPECT_EQ(StringByEncodingToURLNotation(longText).size(), 210000u);
}

TEST(CategoriesTest, DataStorePaths) {
  const std::string domain = StringByConvertingToDataStoreDomainName("prefs");
  EXPECT_EQ(domain, "domain[@name=\"prefs\"]");
  EXPECT_EQ(StringByConvertingToDataStoreItemPath("a"), "item[@key=\"a\"]");
  // Appending works from left to right: the domain gets "/" and the item "a", and the result gets
  // "/" and the item "b c".
  const std::string path = StringByAppendingDataStorePathComponent(
      StringByAppendingDataStorePathComponent(domain, "a"), "b c");
  EXPECT_EQ(path, "domain[@name=\"prefs\"]/item[@key=\"a\"]/item[@key=\"b c\"]");
  // The constants are just the openings of a part; the closing quote and bracket are not in them.
  EXPECT_EQ(std::string(kDMDataStoreDomainName), "domain[@name=\"");
  EXPECT_EQ(std::string(kDMDataStoreItemKeyName), "item[@key=\"");
  struct Row {
    std::string path;
    std::optional<std::vector<std::string>> keys;
  };
  // Keys come back in path order without the domain. A path that yields no key gives nothing
  // rather than an empty list, and a broken part before the first key does the same.
  const Row rows[] = {
      {path, std::vector<std::string>{"a", "b c"}},
      {"item[@key=\"x\"]", std::vector<std::string>{"x"}},
      {"item[@key=\"x\"]/junk", std::vector<std::string>{"x"}},  // what follows is ignored
      {"item[@key=\"x\"]item[@key=\"y\"]", std::nullopt},        // no "/" between
      {domain, std::nullopt},                                    // a domain part alone
      {domain + "/", std::nullopt},
      {"item[@key=\"x", std::nullopt},
      {"domain[@name=\"p\"]item[@key=\"x\"]", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(DataStoreKeyList(r.path), r.keys) << r.path;
  EXPECT_EQ(DataStoreDomainName(path), "prefs");
  EXPECT_EQ(DataStoreDomainName("  " + domain), "prefs");
  EXPECT_EQ(DataStoreDomainName("item[@key=\"a\"]"), std::nullopt);
  // An empty name counts as no domain, unlike an empty key in the file-name functions above.
  EXPECT_EQ(DataStoreDomainName("domain[@name=\"\"]"), std::nullopt);
}

TEST(CategoriesTest, DatesReadTheWholeTextAsLocalTime) {
  orv_test::EnvironmentScope env("TZ", "America/New_York");
  // Makes the C library take up the changed TZ before local times are worked out.
  tzset();
  // A summer date on purpose: New York is then four hours behind UTC, and a reading that took
  // standard time would come out an hour later.
  const std::optional<NSDate> d = DateUsingFormat("2007-07-04 12:30:05", "%Y-%m-%d %H:%M:%S");
  ASSERT_TRUE(d);
  // 16:30:05 UTC (daylight saving time).
  EXPECT_EQ(d->TimeIntervalSince1970(), 1183566605.0);
  // Three ways to fail: text left over after the format is used up, text that does not fit the
  // format, and a zero byte inside the text.
  EXPECT_FALSE(DateUsingFormat("2007-07-04 12:30:05 extra", "%Y-%m-%d %H:%M:%S"));
  EXPECT_FALSE(DateUsingFormat("July", "%Y"));
  EXPECT_FALSE(DateUsingFormat(std::string("2007\0", 5), "%Y"));
  env.Set("TZ", "UTC");
  tzset();
  // In UTC the second day of 1970 begins exactly 24 * 3600 = 86400 seconds after the epoch.
  EXPECT_EQ(DateUsingFormat("1970-01-02", "%Y-%m-%d")->TimeIntervalSince1970(), 86400.0);
}

TEST(CategoriesTest, Trimming) {
  const NSCharacterSet& blanks = NSCharacterSet::WhitespaceCharacterSet();
  EXPECT_EQ(TrimCharactersInSet("   ", blanks), "");
  EXPECT_EQ(TrimCharactersInSet("", blanks), "");
  // The last three bytes are one character, the ideographic space U+3000, and go as a whole; the
  // two blanks between "a" and "b" stay because trimming stops at the first character outside the
  // set.
  EXPECT_EQ(TrimCharactersInSet(" \t a  b \xE3\x80\x80", blanks), "a  b");
  EXPECT_EQ(TrimCharactersInSet("xxaxx", NSCharacterSet::CharacterSetWithCharactersInString("x")),
            "a");
}

TEST(CategoriesTest, ContainsObjectsFromDictionary) {
  // "Nested" occurs both as a key and inside its own value, which the wrapped scalar rows below
  // depend on.
  const PlistValue::Dictionary info{
      {"DMPlugInClasses", PlistValue::Array{"A", "B"}},
      {"Nested", PlistValue::Dictionary{{"Nested", 5}, {"x", PlistValue::Array{1, 2}}}},
      {"Name", "plug"},
  };
  struct Row {
    const char* name;
    PlistValue::Dictionary pattern;
    bool contained;
  };
  // A plain value asks an array whether it holds it, and an array asks for all its elements in any
  // order. A nested dictionary is matched by the same rules one level down, so x = 2 is found in
  // {1, 2}. A plain value facing a dictionary is compared with the entry of the same key inside
  // it: 5 matches Nested.Nested.
  const Row rows[] = {
      {"empty pattern", {}, true},
      {"array holds the value", {{"DMPlugInClasses", "B"}}, true},
      {"array lacks the value", {{"DMPlugInClasses", "C"}}, false},
      {"array holds every element", {{"DMPlugInClasses", PlistValue::Array{"B", "A"}}}, true},
      {"array lacks one element", {{"DMPlugInClasses", PlistValue::Array{"A", "C"}}}, false},
      {"empty array changes nothing", {{"DMPlugInClasses", PlistValue::Array{}}}, true},
      {"nested dictionary", {{"Nested", PlistValue::Dictionary{{"x", 2}}}}, true},
      {"nested dictionary differs", {{"Nested", PlistValue::Dictionary{{"x", 3}}}}, false},
      {"wrapped scalar", {{"Nested", 5}}, true},
      {"wrapped scalar differs", {{"Nested", 6}}, false},
      {"equal value", {{"Name", "plug"}}, true},
      {"missing key", {{"Other", "plug"}}, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ContainsObjectsFromDictionary(info, r.pattern), r.contained) << r.name;
}

}  // namespace
}  // namespace dmbase_test
