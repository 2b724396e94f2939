/*
 * Exercises the string functions through tables of inputs and expected results: length and
 * comparison, byte encodings, number parsing, formatting, searching, editing and splitting. Text
 * enters through Str as UTF-8 or through FromUnits as raw UTF-16, and results are compared as
 * UTF-8, as hex or with CFEqual. The case-folding test checks against the C library instead of a
 * table. The last test switches the thread to a comma-decimal locale and has to switch back before
 * it frees that locale.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>
#include <wctype.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {
namespace {

// Writes the high half of a byte first, so 0xC3 gives "c3". The loop variable is unsigned because
// a negative char would index outside the digit table.
std::string Hex(const std::string& bytes) {
  static const char d[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Takes two digits at a time, so "c3a9" gives the bytes C3 A9. A single digit left at the end is
// dropped, and std::stoi throws on a pair that starts with no hex digit.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Builds the string from raw units without passing through UTF-8, so a case can hold a lone
// surrogate, which UTF-8 cannot carry. The length is passed explicitly, so a zero unit counts as
// text.
Ref<CFStringRef> FromUnits(std::u16string units) {
  return Ref<CFStringRef>(CFStringCreateWithCharacters(
      nullptr, reinterpret_cast<const UniChar*>(units.data()), CFIndex(units.size())));
}

TEST(CFStringTest, LengthAndIndexCountUtf16Units) {
  struct Case {
    const char* text;
    CFIndex length;
    // An index of -1 means that no unit is looked up, as the empty string has none.
    CFIndex index;
    UniChar unit;
  } cases[] = {
      {"", 0, -1, 0},
      {"abc", 3, 2, 'c'},
      {"\xC3\xA9t\xC3\xA9", 3, 0, 0x00E9},  // été
      {"\xE2\x82\xAC", 1, 0, 0x20AC},       // euro sign
      {"\xF0\x9F\x98\x80", 2, 1, 0xDE00},   // U+1F600
      {"a\xF0\x9D\x84\x9E"
       "b",
       4, 3, 'b'},  // a U+1D11E b
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Ref<CFStringRef> s = Str(c.text);
    ASSERT_TRUE(s);
    EXPECT_EQ(CFStringGetLength(s.get()), c.length);
    if (c.index >= 0) {
      // An index can land inside a surrogate pair: U+1F600 is stored as D83D DE00, so index 1
      // gives DE00.
      EXPECT_EQ(CFStringGetCharacterAtIndex(s.get(), c.index), c.unit);
    }
    EXPECT_EQ(Utf8(s.get()), c.text);
  }
}

TEST(CFStringTest, CompareOrdersByUtf16CodeUnit) {
  struct Case {
    std::u16string a, b;
    CFStringCompareFlags flags;
    CFComparisonResult expected;
  } cases[] = {
      {u"a", u"b", 0, kCFCompareLessThan},
      {u"B", u"a", 0, kCFCompareLessThan},  // upper case first
      {u"Z", u"a", 0, kCFCompareLessThan},
      {u"z", u"\u00E9", 0, kCFCompareLessThan},  // é after every ASCII
      {u"\u00E9", u"\u00C9", 0, kCFCompareGreaterThan},
      {u"ab", u"abc", 0, kCFCompareLessThan},  // a proper prefix first
      {u"", u"a", 0, kCFCompareLessThan},
      {u"same", u"same", 0, kCFCompareEqualTo},
      // A surrogate pair (0xD83D...) orders before U+FFFF, unlike code
      // point order.
      {u"\U0001F600", u"\uFFFF", 0, kCFCompareLessThan},
      {u"\u00E9", u"\U0001F600", 0, kCFCompareLessThan},
      {u"ABC", u"abc", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"\u00C9t\u00C9", u"\u00E9t\u00E9", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"\u0416", u"\u0436", kCFCompareCaseInsensitive, kCFCompareEqualTo},
      {u"a", u"B", kCFCompareCaseInsensitive, kCFCompareLessThan},
      // Only letters fold: U+00D7 and U+00F7 sit where a capital and its
      // small letter would.
      {u"\u00D7", u"\u00F7", kCFCompareCaseInsensitive, kCFCompareLessThan},
  };
  for (const Case& c : cases) {
    Ref<CFStringRef> a = FromUnits(c.a), b = FromUnits(c.b);
    EXPECT_EQ(CFStringCompare(a.get(), b.get(), c.flags), c.expected)
        << Utf8(a.get()) << " vs " << Utf8(b.get());
    // Swapping the operands must flip the sign. The negation works because the results are -1, 0
    // and 1, so less-than becomes greater-than and equal stays equal.
    EXPECT_EQ(CFStringCompare(b.get(), a.get(), c.flags), CFComparisonResult(-int(c.expected)));
  }
}

// The fold the header promises, the slow way: the C library's lower case
// (C.UTF-8, independent of the process locale) for the letters of ASCII,
// Latin-1, Latin Extended-A (not U+0130, whose small letter is ASCII), the
// basic Greek capitals (U+0391-U+03AB) and the basic Cyrillic capitals
// (U+0400-U+042F); every other unit as it is.
char16_t ReferenceFold(char16_t c, locale_t utf8) {
  // The Greek and Cyrillic ranges hold capitals only. U+0416 is covered and becomes U+0436, while
  // U+0436 itself falls outside and comes back as it is, so both end at the same unit.
  bool covered =
      (c <= 0x17F && c != 0x130) || (c >= 0x391 && c <= 0x3AB) || (c >= 0x400 && c <= 0x42F);
  return covered ? char16_t(towlower_l(wint_t(c), utf8)) : c;
}

TEST(CFStringTest, CaseInsensitiveCompareFoldsAsTheReference) {
  // Only the character-type category is needed for towlower_l. The locale is a separate object
  // passed to each call, so the process locale stays as it was.
  locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!utf8) GTEST_SKIP() << "no C.UTF-8 locale";
  auto one = [](char16_t c) { return FromUnits(std::u16string(1, c)); };
  // Stops the sweep after about ten failures, so that a broken fold does not print thousands of
  // lines. The limit is tested once per unit, so the last unit can go slightly past it.
  int mismatches = 0;
  // Every unit equals its reference fold, and orders against its neighbours
  // at the distances the fold's ranges use as their folds do.
  for (unsigned u = 0; u <= 0xFFFF && mismatches < 10; ++u) {
    // The counter is wider than char16_t on purpose: a 16-bit counter would wrap from 0xFFFF to 0
    // and the loop would never end.
    char16_t c = char16_t(u);
    Ref<CFStringRef> a = one(c);
    Ref<CFStringRef> folded = one(ReferenceFold(c, utf8));
    if (CFStringCompare(a.get(), folded.get(), kCFCompareCaseInsensitive) != kCFCompareEqualTo) {
      ADD_FAILURE() << std::hex << "U+" << u << " does not equal its fold";
      ++mismatches;
    }
    // Distance 1 pairs neighbours such as U+0100 and U+0101, 32 pairs 'A' with 'a' and U+0410 with
    // U+0430, and 80 pairs U+0400 with U+0450.
    for (unsigned d : {1u, 32u, 80u}) {
      // Past U+FFFF the narrowing below would wrap to a low unit and compare the wrong pair.
      if (u + d > 0xFFFF) continue;
      char16_t n = char16_t(u + d);
      // The order wanted is that of the folded units. 'Z' against '[' gives 1, because 'z' (0x7A)
      // is above '[' (0x5B) although 'Z' (0x5A) is below it. 'A' against 'a' gives 0.
      int want = ReferenceFold(c, utf8) < ReferenceFold(n, utf8)   ? -1
                 : ReferenceFold(c, utf8) > ReferenceFold(n, utf8) ? 1
                                                                   : 0;
      if (CFStringCompare(a.get(), one(n).get(), kCFCompareCaseInsensitive) != want) {
        ADD_FAILURE() << std::hex << "U+" << u << " against U+" << u + d;
        ++mismatches;
      }
    }
  }
  freelocale(utf8);
}

// Shared by the round-trip test and the invalid-bytes test. The second one reads only the encoding
// and the hex, so its rows leave the text empty.
struct EncodingCase {
  CFStringEncoding encoding;
  const char* text;  // UTF-8
  const char* hex;   // the encoded bytes
};

TEST(CFStringTest, EncodingsRoundTrip) {
  const EncodingCase cases[] = {
      {kCFStringEncodingUTF8, "a\xC3\xA9\xF0\x9F\x98\x80", "61c3a9f09f9880"},
      {kCFStringEncodingASCII, "Plain 7-bit", "506c61696e20372d626974"},
      {kCFStringEncodingISOLatin1, "\xC3\xA9\xC3\xBF", "e9ff"},
      {kCFStringEncodingWindowsLatin1, "\xE2\x82\xAC\xC5\x93\xC3\xA9", "809ce9"},
      {kCFStringEncodingMacRoman, "\xC3\xA9\xE2\x82\xAC\xEF\xA3\xBF", "8edbf0"},
      {kCFStringEncodingUTF16BE, "a\xF0\x9F\x98\x80", "0061d83dde00"},
      {kCFStringEncodingUTF16LE, "a\xF0\x9F\x98\x80", "61003dd800de"},
      {kCFStringEncodingUTF16, "a\xC3\xA9", "006100e9"},
      {kCFStringEncodingUTF32BE, "a\xF0\x9F\x98\x80", "000000610001f600"},
      {kCFStringEncodingUTF32LE, "a\xF0\x9F\x98\x80", "6100000000f60100"},
      {kCFStringEncodingUTF32, "a", "00000061"},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(Hex(c.text) + " encoding " + std::to_string(c.encoding));
    Ref<CFStringRef> s = Str(c.text);
    CFIndex used = 0;
    CFIndex length = CFStringGetLength(s.get());
    // The buffer gets the worst-case size for this many units, so the conversion cannot stop for
    // lack of room. It is cut to the bytes really used before the comparison.
    std::string out(size_t(CFStringGetMaximumSizeForEncoding(length, c.encoding)), '\0');
    // The return value counts UTF-16 units converted, while used counts bytes written. For "a" and
    // U+1F600 in UTF-8 that is 3 units but 5 bytes. The false argument asks for no byte-order
    // mark, so unmarked UTF-16 gives plain big-endian units.
    EXPECT_EQ(CFStringGetBytes(s.get(), CFRangeMake(0, length), c.encoding, 0, false,
                               reinterpret_cast<UInt8*>(out.data()), CFIndex(out.size()), &used),
              length);
    out.resize(size_t(used));
    EXPECT_EQ(Hex(out), c.hex);
    std::string bytes = Unhex(c.hex);
    // Decoding starts from the expected hex and not from the bytes just written, so the two
    // directions are checked independently.
    Ref<CFStringRef> back(CFStringCreateWithBytes(nullptr,
                                                  reinterpret_cast<const UInt8*>(bytes.data()),
                                                  CFIndex(bytes.size()), c.encoding, false));
    ASSERT_TRUE(back);
    EXPECT_TRUE(CFEqual(back.get(), s.get()));
  }
}

TEST(CFStringTest, InvalidBytesGiveNull) {
  const EncodingCase cases[] = {
      {kCFStringEncodingUTF8, "", "c0af"},      // overlong '/'
      {kCFStringEncodingUTF8, "", "e282"},      // cut short
      {kCFStringEncodingUTF8, "", "eda080"},    // an encoded surrogate
      {kCFStringEncodingUTF8, "", "f4908080"},  // above U+10FFFF
      {kCFStringEncodingUTF8, "", "6180"},      // a stray continuation
      {kCFStringEncodingUTF8, "", "ff"},
      {kCFStringEncodingASCII, "", "41c3"},
      {kCFStringEncodingWindowsLatin1, "", "81"},  // unassigned
      {kCFStringEncodingUTF16BE, "", "006100"},    // odd length
      {kCFStringEncodingUTF32BE, "", "00110000"},  // above U+10FFFF
      {kCFStringEncodingUTF32LE, "", "00d80000"},  // a surrogate
      {0x12345, "", "61"},                         // unknown encoding
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.hex);
    std::string bytes = Unhex(c.hex);
    // The whole input must be refused even when it begins well: 61 80 has a valid 'a' first and
    // still gives no string.
    EXPECT_EQ(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                      CFIndex(bytes.size()), c.encoding, false),
              nullptr);
  }
}

TEST(CFStringTest, UnrepresentableTextFailsClearly) {
  struct Case {
    std::u16string text;
    CFStringEncoding encoding;
    const char* with_loss;  // GetBytes with loss byte '?'
  } cases[] = {
      {u"a\u20AC", kCFStringEncodingASCII, "a?"},
      {u"a\u20AC", kCFStringEncodingISOLatin1, "a?"},
      {u"\U0001F600!", kCFStringEncodingMacRoman, "?!"},
      {u"\u0100", kCFStringEncodingWindowsLatin1, "?"},
      {u"x\xD800y", kCFStringEncodingUTF8, "x?y"},  // a lone surrogate
  };
  for (const Case& c : cases) {
    Ref<CFStringRef> s = FromUnits(c.text);
    // The buffer starts with other text, so the check below shows that a failed call leaves an
    // empty string there and not the old contents.
    char buf[64] = "unchanged";
    EXPECT_FALSE(CFStringGetCString(s.get(), buf, sizeof buf, c.encoding));
    EXPECT_STREQ(buf, "");
    CFIndex length = CFStringGetLength(s.get());
    UInt8 out[64];
    CFIndex used = -1;
    // Without a loss byte the conversion stops before the first bad unit.
    CFIndex converted = CFStringGetBytes(s.get(), CFRangeMake(0, length), c.encoding, 0, false, out,
                                         sizeof out, &used);
    EXPECT_LT(converted, length);
    // The bad unit is at index 0 or 1 in these cases. "a" and the euro sign write one byte before
    // stopping, while U+1F600 stops at once with none. A new case with a longer good prefix would
    // need another expected count.
    EXPECT_EQ(used, CFIndex(c.text[0] < 0x80 ? 1 : 0));
    // With a loss byte the conversion runs to the end. A surrogate pair counts as two units but
    // becomes one '?', so the 3 units of U+1F600 and '!' give the 2 bytes "?!".
    converted = CFStringGetBytes(s.get(), CFRangeMake(0, length), c.encoding, '?', false, out,
                                 sizeof out, &used);
    EXPECT_EQ(converted, length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(used)), c.with_loss);
    // A loss byte of 0 means no substitution, so the result is null and not a shortened piece of
    // data.
    EXPECT_EQ(CFStringCreateExternalRepresentation(nullptr, s.get(), c.encoding, 0), nullptr);
  }
}

TEST(CFStringTest, GetCStringNeedsRoomForTheTerminator) {
  Ref<CFStringRef> s = Str("\xC3\xA9t\xC3\xA9");  // 5 bytes of UTF-8
  char buf[6];
  // Five bytes hold the text but not its terminating zero, so the call fails; the next one has the
  // sixth byte.
  EXPECT_FALSE(CFStringGetCString(s.get(), buf, 5, kCFStringEncodingUTF8));
  EXPECT_TRUE(CFStringGetCString(s.get(), buf, 6, kCFStringEncodingUTF8));
  EXPECT_STREQ(buf, "\xC3\xA9t\xC3\xA9");
  // GetBytes stops at the last whole character that fits.
  UInt8 out[8];
  CFIndex used = 0;
  // With 4 bytes of room, the first accented letter takes 2 and 't' takes 1. The next letter needs
  // 2 more, so the call stops at 2 units and 3 bytes instead of writing half a character.
  EXPECT_EQ(
      CFStringGetBytes(s.get(), CFRangeMake(0, 3), kCFStringEncodingUTF8, 0, false, out, 4, &used),
      2);
  EXPECT_EQ(used, 3);
}

// For the encodings that name no byte order, a leading mark picks the order and is dropped: ff fe
// 61 00 reads as "a". Where the order is named, and in UTF-8, the mark stays in the text as
// U+FEFF.
TEST(CFStringTest, UnmarkedUtf16AndUtf32HonourAByteOrderMark) {
  struct Case {
    CFStringEncoding encoding;
    const char* hex;
    std::u16string expected;
  } cases[] = {
      {kCFStringEncodingUTF16, "feff0061", u"a"},
      {kCFStringEncodingUTF16, "fffe6100", u"a"},
      {kCFStringEncodingUTF16, "0061", u"a"},              // big-endian default
      {kCFStringEncodingUTF16BE, "feff0061", u"\uFEFFa"},  // kept
      {kCFStringEncodingUTF32, "fffe000061000000", u"a"},
      {kCFStringEncodingUTF8, "efbbbf61", u"\uFEFFa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    std::string bytes = Unhex(c.hex);
    Ref<CFStringRef> s(CFStringCreateWithBytes(nullptr,
                                               reinterpret_cast<const UInt8*>(bytes.data()),
                                               CFIndex(bytes.size()), c.encoding, true));
    ASSERT_TRUE(s);
    EXPECT_TRUE(CFEqual(s.get(), FromUnits(c.expected).get()));
  }
  Ref<CFDataRef> ext(
      CFStringCreateExternalRepresentation(nullptr, CFSTR("a"), kCFStringEncodingUTF16, 0));
  ASSERT_TRUE(ext);
  // Writing unmarked UTF-16 for external use puts the mark fe ff in front of big-endian units.
  // Reading it back below must drop the mark again, or the result would be one unit longer than
  // "a".
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(ext.get())),
                            size_t(CFDataGetLength(ext.get())))),
            "feff0061");
  Ref<CFStringRef> back(
      CFStringCreateFromExternalRepresentation(nullptr, ext.get(), kCFStringEncodingUTF16));
  EXPECT_TRUE(CFEqual(back.get(), CFSTR("a")));
}

TEST(CFStringTest, IanaNamesInAnyLetterCase) {
  struct Case {
    const char* name;
    CFStringEncoding encoding;
  } cases[] = {
      {"utf-8", kCFStringEncodingUTF8},
      {"UTF-8", kCFStringEncodingUTF8},
      {"Utf-8", kCFStringEncodingUTF8},
      {"us-ascii", kCFStringEncodingASCII},
      {"ISO-8859-1", kCFStringEncodingISOLatin1},
      {"Latin1", kCFStringEncodingISOLatin1},
      {"Windows-1252", kCFStringEncodingWindowsLatin1},
      {"MACINTOSH", kCFStringEncodingMacRoman},
      {"utf-16le", kCFStringEncodingUTF16LE},
      {"UTF-32", kCFStringEncodingUTF32},
      {"utf-9", kCFStringEncodingInvalidId},
      {"", kCFStringEncodingInvalidId},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(Str(c.name).get()), c.encoding) << c.name;
    if (c.encoding == kCFStringEncodingInvalidId) continue;
    // The canonical name converts back to the same encoding.
    CFStringRef canonical = CFStringConvertEncodingToIANACharSetName(c.encoding);
    ASSERT_NE(canonical, nullptr);
    EXPECT_EQ(CFStringConvertIANACharSetNameToEncoding(canonical), c.encoding);
  }
  EXPECT_EQ(Utf8(CFStringConvertEncodingToIANACharSetName(kCFStringEncodingUTF8)), "UTF-8");
  EXPECT_EQ(CFStringConvertEncodingToIANACharSetName(kCFStringEncodingInvalidId), nullptr);
}

// Values outside 32 bits stop at the nearer limit instead of wrapping: 2147483648 is one too many
// and gives INT32_MAX. The 23-digit case would overflow 64 bits as well, so the limit has to hold
// while digits are read. In "- 3" the blank after the sign ends the number before any digit, which
// gives 0.
TEST(CFStringTest, IntValueSkipsBlanksStopsAtJunkAndSaturates) {
  struct Case {
    const char* text;
    SInt32 expected;
  } cases[] = {
      {"42", 42},
      {" \t-17", -17},
      {"+5", 5},
      {"12abc", 12},
      {"abc", 0},
      {"", 0},
      {"- 3", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFStringGetIntValue(Str(c.text).get()), c.expected) << c.text;
}

// Exact comparison works here because the finite values, such as 3.25 and -2000, have exact binary
// forms. 1e400 is beyond the range of double and gives infinity with the sign of the text.
TEST(CFStringTest, DoubleValue) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"1.5", 1.5}, {" -2e3", -2000.0}, {".5", 0.5},         {"3.25xyz", 3.25},     {"abc", 0.0},
      {"", 0.0},    {"+7", 7.0},        {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFStringGetDoubleValue(Str(c.text).get()), c.expected) << c.text;
}

TEST(CFStringTest, FormatConversions) {
  // Taken out of its holder because the format call below has variable arguments and needs the
  // plain reference. The CFRelease at the end of the test balances this.
  CFNumberRef seven = Int(7).release();
  struct Case {
    Ref<CFStringRef> made;
    const char* expected;
  };
  // Ends with a zero unit because %S receives no length.
  UniChar wide[] = {'h', 0x00E9, 0};
  // The arguments follow C's rules: 300 through %hhd keeps its low byte, 300 - 256 = 44, and -1
  // through %u gives 4294967295. Each '*' takes an int ahead of its value, so 4, 1 prints "   1".
  // Position numbers pick arguments out of order, and %n and %q are copied as text without taking
  // one.
  Case cases[] = {
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@.%@"), CFSTR("Tessel1"),
                                                 CFSTR("ppd"))),
       "Tessel1.ppd"},
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("Custom %d"), 12)),
       "Custom 12"},
      {Ref<CFStringRef>(
           CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%5.2f|%-4d|%04x]"), 3.14159, 7, 255)),
       "[ 3.14|7   |00ff]"},
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%2$@ %1$@"),
                                                 CFSTR("world"), CFSTR("hello"))),
       "hello world"},
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%s/%C/%S"), "\xC3\xA9",
                                                 UniChar(0x20AC), wide)),
       "\xC3\xA9/\xE2\x82\xAC/h\xC3\xA9"},
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("100%% %n %q"))),
       "100% %n %q"},
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@ %@"), nullptr, seven)),
       "(null) 7"},
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%lld %hhd %u"),
                                                 (long long)INT64_MIN, 300, -1)),
       "-9223372036854775808 44 4294967295"},
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%*d|%-*d|%.*s]"), 4, 1,
                                                 3, 2, 2, "abc")),
       "[   1|2  |ab]"},
      {Ref<CFStringRef>(
           CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%zu %ld %g"), size_t(5), -6L, 0.5)),
       "5 -6 0.5"},
      // %s: the precision in bytes stops before a cut character; the width
      // counts characters; text that is not UTF-8 reads as Latin 1.
      {Ref<CFStringRef>(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("[%.1s|%.3s|%-3s|%2s|%s]"),
                                                 "\xC3\xA9", "a\xC3\xA9z", "\xC3\xA9", "\xC3\xA9",
                                                 "caf\xE9")),
       "[|a\xC3\xA9|\xC3\xA9  | \xC3\xA9|caf\xC3\xA9]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.made.get()), c.expected);
  CFRelease(seven);
}

TEST(CFStringTest, FindPrefixSuffix) {
  // The units are abcABC at 0 to 5, the surrogate pair at 6 and 7, and abc at 8 to 10, so a
  // backwards search finds "bc" at 9. The literal is split because the hex escape would otherwise
  // take in the letters after it.
  Ref<CFStringRef> s =
      Str("abcABC\xF0\x9F\x98\x80"
          "abc");  // length 11
  struct Case {
    const char* find;
    CFStringCompareFlags flags;
    CFIndex location;
  } cases[] = {
      {"bc", 0, 1},
      {"bc", kCFCompareBackwards, 9},
      {"BC", kCFCompareCaseInsensitive, 1},
      {"abc", kCFCompareAnchored, 0},
      {"abc", kCFCompareAnchored | kCFCompareBackwards, 8},
      {"ABC", kCFCompareAnchored, kCFNotFound},
      {"\xF0\x9F\x98\x80", 0, 6},
      {"x", 0, kCFNotFound},
      {"", 0, kCFNotFound},
  };
  for (const Case& c : cases) {
    // Anchored looks at one end only: "ABC" is present at 3 but not at 0, so it is not found.
    // Adding backwards moves the anchor to the end, which gives 8 for "abc".
    CFRange r = CFStringFind(s.get(), Str(c.find).get(), c.flags);
    EXPECT_EQ(r.location, c.location) << c.find << " flags " << c.flags;
  }
  EXPECT_TRUE(CFStringHasPrefix(s.get(), CFSTR("abcA")));
  EXPECT_FALSE(CFStringHasPrefix(s.get(), CFSTR("abcabc")));
  EXPECT_TRUE(CFStringHasSuffix(s.get(), Str("\xF0\x9F\x98\x80"
                                             "abc")
                                             .get()));
  EXPECT_TRUE(CFStringHasPrefix(s.get(), CFSTR("")));
}

TEST(CFStringTest, MutableEditing) {
  // A maximum length of 0 means no limit.
  Ref<CFMutableStringRef> s(CFStringCreateMutable(nullptr, 0));
  CFStringAppend(s.get(), CFSTR("Paper"));
  CFStringInsert(s.get(), 0, CFSTR("no"));
  EXPECT_EQ(Utf8(s.get()), "noPaper");
  // The source is also the string being grown, so its old contents must be read in full before
  // they move or change.
  CFStringAppend(s.get(), s.get());  // appending itself
  EXPECT_EQ(Utf8(s.get()), "noPapernoPaper");
  // Removing units 2 to 6 leaves "nonoPaper". The next line swaps the first "no" for one accented
  // letter.
  CFStringDelete(s.get(), CFRangeMake(2, 5));
  CFStringReplace(s.get(), CFRangeMake(0, 2), CFSTR("\xC3\xA9"));
  EXPECT_EQ(Utf8(s.get()), "\xC3\xA9noPaper");
  // Both 'P' and 'p' match, which gives the count of 2. The search goes on after the inserted
  // "pp"; looking at it again would keep finding new matches.
  EXPECT_EQ(
      CFStringFindAndReplace(s.get(), CFSTR("p"), CFSTR("pp"),
                             CFRangeMake(0, CFStringGetLength(s.get())), kCFCompareCaseInsensitive),
      2);
  EXPECT_EQ(Utf8(s.get()), "\xC3\xA9noppapper");
  CFStringAppendCString(s.get(), "\xFF", kCFStringEncodingUTF8);  // invalid: nothing
  CFStringAppendFormat(s.get(), nullptr, CFSTR("-%d"), 3);
  EXPECT_EQ(Utf8(s.get()), "\xC3\xA9noppapper-3");
  // A copy does not follow later edits.
  Ref<CFStringRef> copy(CFStringCreateCopy(nullptr, s.get()));
  CFStringReplaceAll(s.get(), CFSTR("x"));
  EXPECT_EQ(Utf8(copy.get()), "\xC3\xA9noppapper-3");
  // A mutable string gives no direct pointer, even when its text is plain "x". The immutable copy
  // does for UTF-8, but not for ASCII, which has no accented letter.
  EXPECT_EQ(CFStringGetCStringPtr(s.get(), kCFStringEncodingUTF8), nullptr);
  const char* p = CFStringGetCStringPtr(copy.get(), kCFStringEncodingUTF8);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "\xC3\xA9noppapper-3");
  EXPECT_EQ(CFStringGetCStringPtr(copy.get(), kCFStringEncodingASCII), nullptr);
}

TEST(CFStringTest, SeparateAndCombine) {
  // Neighbouring separators have an empty piece between them and a trailing one has an empty piece
  // after it, so there are four parts. Keeping the empty ones is what lets joining rebuild the
  // same text.
  Ref<CFArrayRef> parts(
      CFStringCreateArrayBySeparatingStrings(nullptr, CFSTR("a::::b::"), CFSTR("::")));
  ASSERT_EQ(CFArrayGetCount(parts.get()), 4);
  const char* expected[] = {"a", "", "b", ""};
  for (CFIndex i = 0; i < 4; ++i)
    EXPECT_EQ(Utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(parts.get(), i))), expected[i]);
  Ref<CFStringRef> joined(CFStringCreateByCombiningStrings(nullptr, parts.get(), CFSTR("::")));
  EXPECT_EQ(Utf8(joined.get()), "a::::b::");
}

TEST(CFStringTest, ConstantStringsAreSharedAndPermanent) {
  CFStringRef a = CFSTR("Localizable");
  EXPECT_EQ(a, CFSTR("Localizable"));
  // The two releases have no matching retains. On an ordinary string they would give up references
  // that others hold; on a constant the count must not move.
  CFIndex before = CFGetRetainCount(a);
  CFRelease(a);
  CFRelease(a);
  EXPECT_EQ(CFGetRetainCount(a), before);
  EXPECT_EQ(Utf8(a), "Localizable");
  EXPECT_EQ(Utf8(kCFBundleIdentifierKey), "CFBundleIdentifier");
}

// A locale whose decimal point is ',' (built into dir when the system has
// none installed), or 0 when none can be had.
locale_t CommaLocale(const TempDir& dir) {
  // An installed locale is used first, so localedef runs only when there is none. The caller owns
  // the result and frees it.
  if (locale_t l = newlocale(LC_ALL_MASK, "de_DE.UTF-8", locale_t(0))) return l;
  std::string command =
      "localedef -i de_DE -f UTF-8 '" + dir.path() + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return locale_t(0);
  // Loaded through setlocale, which (unlike newlocale) does not leak its
  // copy of LOCPATH.
  bool loaded;
  {
    // LOCPATH has to be set while setlocale looks for the files, and the inner block limits it to
    // that one call.
    orv_test::EnvironmentScope env("LOCPATH", dir.path());
    loaded = setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  if (!loaded) return locale_t(0);
  // setlocale changed the locale of the whole process, so a private copy is taken first and the
  // process is then put back to "C". In the other order the copy would be of "C".
  locale_t l = duplocale(LC_GLOBAL_LOCALE);
  setlocale(LC_ALL, "C");
  return l;
}

TEST(CFStringTest, NumberTextIgnoresTheProcessLocale) {
  TempDir dir;
  locale_t comma = CommaLocale(dir);
  if (!comma) GTEST_SKIP() << "no de_DE locale can be built here";
  // Changes the locale of this thread only; the old one is kept to be put back at the end.
  locale_t previous = uselocale(comma);
  char check[16];
  // Without this check the test could pass under a locale that prints a point anyway and so prove
  // nothing.
  std::snprintf(check, sizeof check, "%.1f", 1.5);
  EXPECT_STREQ(check, "1,5");  // the locale is in force

  // The strings are made by these initialisers, while the comma locale is in force. The %'d case
  // shows that the locale's digit grouping stays out too.
  struct Case {
    Ref<CFStringRef> made;
    const char* expected;
  } cases[] = {
      {Ref<CFStringRef>(
           CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%.2f|%g|%.1e"), 1.5, 0.25, 1500.0)),
       "1.50|0.25|1.5e+03"},
      {Ref<CFStringRef>(
           CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%'d|%@"), 1234567, Real(0.5).get())),
       "1234567|0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.made.get()), c.expected);
  EXPECT_EQ(CFStringGetDoubleValue(CFSTR("1.5")), 1.5);

  // Reals in XML property lists, read and written.
  Ref<CFPropertyListRef> read(CFPropertyListCreateWithData(
      nullptr, Bytes("<plist><array><real>1.5</real><real>-2.75e1</real></array></plist>").get(), 0,
      nullptr, nullptr));
  ASSERT_TRUE(read);
  // -2.75e1 is -27.5, so both the point and the exponent were read. A parser that followed the
  // locale would stop at the point.
  EXPECT_EQ(Describe(read.get()), "(1.5, -27.5)");
  Ref<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, read.get()));
  EXPECT_NE(BytesOf(xml.get()).find("<real>-27.5</real>"), std::string::npos) << BytesOf(xml.get());
  Ref<CFPropertyListRef> again(
      CFPropertyListCreateWithData(nullptr, xml.get(), 0, nullptr, nullptr));
  EXPECT_TRUE(again && CFEqual(again.get(), read.get()));

  // The thread must leave the locale before it is freed, since freeing one in use is undefined.
  uselocale(previous);
  freelocale(comma);
}

}  // namespace
}  // namespace orv::cf::test
