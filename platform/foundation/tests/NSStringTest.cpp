// String operations: formats, case folding, comparison and search by the
// Core Foundation layer's rules, character sets.
#include <gtest/gtest.h>

#include "platform/foundation/NSString.h"
#include "tests/support/PrintPlistValue.h"

namespace {

// A fixed description gives the %@ rows a text known in advance.
class Named : public NSObject {
 public:
  std::string Description() const override { return "<named>"; }
};

// The formatted texts are made while the table is built, and the loop at the end compares them, so
// one wrong row does not hide the others.
TEST(NSStringTest, FormatTable) {
  auto named = std::make_shared<Named>();
  const PlistValue list(PlistValue::Array{1, "b"});
  const PlistValue text("plain");
  struct Row {
    std::string expected, got;
  };
  // The argument's own type counts as well as the conversion: 3.9 under %d is cut to 3, the
  // integer 2 under %f becomes 2.000000, and a PlistValue of 5 serves as a number. The star in %*s
  // takes an argument of its own, so 4 is the width and "ab" the text.
  const Row rows[] = {
      {"7 -3 ff 0X1F", StringWithFormat("%d %i %x %#X", 7, -3, 255, 31u)},
      {"[  42] [42  ] [0042]", StringWithFormat("[%4d] [%-4d] [%04d]", 42, 42, 42)},
      {"1.50 2.5e+00 0.5", StringWithFormat("%.2f %.1e %g", 1.5, 2.5, 0.5)},
      {"[ab] [  ab]", StringWithFormat("[%s] [%*s]", "ab", 4, std::string("ab"))},
      {"plain (1, b) <named> 12 0.25 (null)",
       StringWithFormat("%@ %@ %@ %@ %@ %@", text, list, named, 12, 0.25, nullptr)},
      {"100% x", StringWithFormat("100%% %c", 'x')},
      {"a %d", StringWithFormat("a %d")},      // no argument: as it stands
      {"%y 3", StringWithFormat("%y %d", 3)},  // unknown conversion
      {"n=5 l=6 z=7", StringWithFormat("n=%ld l=%lld z=%zu", 5L, 6LL, size_t(7))},
      {"<named>", StringWithFormat("%d", named)},  // not a number: its description
      {"3 2.000000", StringWithFormat("%d %f", 3.9, 2)},
      {"1,5", StringWithFormat("%d,%d", 1, PlistValue(5))},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.expected);
}

// The German locale writes a decimal comma, so a formatter that followed the process locale would
// give "1,5" here.
TEST(NSStringTest, FormatsNumbersInTheCLocale) {
  // setlocale returns null and changes nothing when the locale is not installed, so there is
  // nothing to restore on the skip.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  EXPECT_EQ(StringWithFormat("%.1f", 1.5), "1.5");
  // The locale belongs to the whole process and would leak into later tests. The check above is an
  // EXPECT, so a failure still reaches this line.
  setlocale(LC_NUMERIC, "C");
}

// Folding covers Latin, Greek and Cyrillic letters but leaves some capitals as they are. The bytes
// are written out because the result is compared as UTF-8: U+00C0 (C3 80) becomes U+00E0 (C3 A0),
// while the multiplication sign U+00D7, which lies among the capitals, stays.
TEST(NSStringTest, CaseFoldingFollowsTheCoreFoundationRules) {
  struct Row {
    const char* text;
    const char* lower;
  };
  const Row rows[] = {
      {"Light Cyan INK", "light cyan ink"},
      {"\xC3\x80\xC3\x89\xC3\x8E\xC3\x97", "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\x97"},  // ÀÉÎ×
      {"\xCE\x91\xCE\x92\xCE\x93", "\xCE\xB1\xCE\xB2\xCE\xB3"},                  // ΑΒΓ
      {"\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6"},                                  // ЁЖ
      {"\xC4\xB0\xC5\xB8", "\xC4\xB0\xC3\xBF"},                                  // İ stays, Ÿ
      {"\xE1\xBA\x9E", "\xE1\xBA\x9E"},  // ẞ: beyond the folded blocks
      {"\xFFx", "\xC3\xBFx"},            // not UTF-8: read as Latin 1
  };
  for (const Row& r : rows) EXPECT_EQ(LowercaseString(r.text), r.lower) << r.text;
}

TEST(NSStringTest, ComparisonAndSearch) {
  // Without options the code units decide: Z is 0x5A and a is 0x61, so Z comes first. Folded to z,
  // it comes after a.
  EXPECT_EQ(CompareStrings("Z", "a"), NSOrderedAscending);
  EXPECT_EQ(CompareStrings("Z", "a", NSCaseInsensitiveSearch), NSOrderedDescending);
  EXPECT_EQ(CompareStrings("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", NSCaseInsensitiveSearch),
            NSOrderedSame);
  EXPECT_EQ(CompareStrings("ab", "abc"), NSOrderedAscending);
  // U+FFFF orders after U+10000 (a surrogate pair), unit by unit.
  EXPECT_EQ(CompareStrings("\xEF\xBF\xBF", "\xF0\x90\x80\x80"), NSOrderedDescending);

  // Ranges count UTF-8 bytes, not characters. The first letter takes bytes 0 and 1, so the first "
  // Ink" starts at 2 and the second, after the comma at 6, starts at 7.
  const std::string text = "\xC3\xA4 Ink, INK";
  EXPECT_EQ(RangeOfString(text, " ink", NSCaseInsensitiveSearch), (NSRange{2, 4}));
  EXPECT_EQ(RangeOfString(text, " ink", NSCaseInsensitiveSearch | NSBackwardsSearch),
            (NSRange{7, 4}));
  EXPECT_EQ(RangeOfString(text, " ink"), std::nullopt);
  // An anchored search matches only at the start of the text. The capital folds to the first
  // letter, and the range has the two bytes of that letter; "INK" below occurs in the text, but
  // not there.
  EXPECT_EQ(RangeOfString(text, "\xC3\x84", NSCaseInsensitiveSearch | NSAnchoredSearch),
            (NSRange{0, 2}));
  EXPECT_EQ(RangeOfString(text, "INK", NSAnchoredSearch), std::nullopt);
  // An empty search text is found nowhere, not at position 0.
  EXPECT_EQ(RangeOfString(text, ""), std::nullopt);
  EXPECT_EQ(StringByReplacingOccurrencesOfString("a-b-c", "-", "+"), "a+b+c");
  // Both words match whatever their case and are removed, which leaves the space between them.
  EXPECT_EQ(StringByReplacingOccurrencesOfString("Ink ink", "INK", "", NSCaseInsensitiveSearch),
            " ");
}

// The two blank sets differ in line ends: the newline belongs only to the second, which also takes
// the line separator U+2028. The first still takes the wide space U+3000.
TEST(NSStringTest, CharacterSets) {
  const NSCharacterSet& white = NSCharacterSet::WhitespaceCharacterSet();
  const NSCharacterSet& all = NSCharacterSet::WhitespaceAndNewlineCharacterSet();
  const NSCharacterSet& letters = NSCharacterSet::LetterCharacterSet();
  EXPECT_TRUE(white.CharacterIsMember(' '));
  EXPECT_TRUE(white.CharacterIsMember(0x3000));
  EXPECT_FALSE(white.CharacterIsMember('\n'));
  EXPECT_TRUE(all.CharacterIsMember('\n'));
  EXPECT_TRUE(all.CharacterIsMember(0x2028));
  EXPECT_TRUE(letters.CharacterIsMember('q'));
  EXPECT_TRUE(letters.CharacterIsMember(0xE4));   // ä
  EXPECT_TRUE(letters.CharacterIsMember(0x3B1));  // α
  EXPECT_FALSE(letters.CharacterIsMember('-'));
  EXPECT_FALSE(letters.CharacterIsMember('7'));
  // The string is decoded before its characters are listed, so the bytes C3 A4 add the single
  // character U+00E4.
  NSCharacterSet listed = NSCharacterSet::CharacterSetWithCharactersInString("a\xC3\xA4");
  EXPECT_TRUE(listed.CharacterIsMember(0xE4));
  EXPECT_FALSE(listed.CharacterIsMember('b'));
}

}  // namespace
