/*
 * Checks the UTF-16 string class built over CoreFoundation text, and the percent decoder, mostly
 * through tables that pair inputs with expected results. Text goes in as UTF-8, in another
 * encoding or as a CFString, and comes back through comparison, indexing, searching or C strings.
 * The tests build their own strings and share no state, so they can run in any order.
 */
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/orvutils/PercentDecode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace com_orv_cups_tessel1_util_1_0;

TEST(AOrvString, ComparisonsAreExactAndOrderByUtf16Units) {
  struct Case {
    const char* left;
    const char* right;
    bool equal;
    bool less;
  };
  // The last row separates unit order from code point order: U+10000 begins with the unit D800,
  // which is below FFFF, so U+FFFF is not less even though its UTF-8 bytes would sort first.
  const Case cases[] = {
      {"", "", true, false},
      {"abc", "abd", false, true},
      {"abd", "abc", false, false},
      {"ABC", "abc", false, true},
      {"ab", "abc", false, true},
      {"Z", "a", false, true},
      {"a", "\xC3\xA9", false, true},                      // a < é
      {"\xEF\xBF\xBF", "\xF0\x90\x80\x80", false, false},  // U+FFFF after U+10000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " | " + c.right);
    AOrvString left(c.left), right(c.right);
    EXPECT_EQ(left == right, c.equal);
    // Each pair is repeated with a C string and a CFString on either side, so that an overload
    // that disagrees with the plain comparison shows up.
    EXPECT_EQ(left != c.right, !c.equal);
    EXPECT_EQ(left == c.right, c.equal);
    EXPECT_EQ(c.left == right, c.equal);
    EXPECT_EQ(left == right.GetCFString(), c.equal);
    EXPECT_EQ(left.GetCFString() == right, c.equal);
    EXPECT_EQ(left < right, c.less);
    EXPECT_EQ(left.Compare(c.right) == 0, c.equal);
    EXPECT_EQ(left.Compare(c.right) < 0, c.less);
  }
  AOrvString empty;
  EXPECT_TRUE(empty == "");
  EXPECT_FALSE(empty < empty);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(AOrvString("ABC").Compare("abc", kCFCompareCaseInsensitive), 0);
}

TEST(AOrvString, LengthAndIndexCountUtf16Units) {
  // The literal is split because a hex escape takes in every hex digit that follows: "\x80b" would
  // be read as one escape.
  AOrvString s(
      "a\xF0\x9F\x98\x80"
      "b");  // a, U+1F600 (two units), b
  EXPECT_EQ(s.Length(), 4);
  EXPECT_EQ(s[0], 'a');
  // U+1F600 less 0x10000 is F600; its top ten bits, 3D, give D83D and its low ten, 200, give DE00.
  EXPECT_EQ(s[1], 0xD83D);
  EXPECT_EQ(s[2], 0xDE00);
  EXPECT_EQ(static_cast<unsigned short>(s[3]), 'b');  // through ProxyRef
  const AOrvString& constant = s;
  // Index 4 equals the length, so it is already out of range; there is no readable terminator
  // unit.
  EXPECT_THROW(constant[4], AOrvBadParameterException);
  EXPECT_THROW(constant[-1], AOrvBadParameterException);
  EXPECT_STREQ(s.GetCString(),
               "a\xF0\x9F\x98\x80"
               "b");
}

TEST(AOrvString, CStringsInOtherEncodingsAndBadText) {
  AOrvString latin("caf\xE9", kCFStringEncodingISOLatin1);
  EXPECT_EQ(latin, "caf\xC3\xA9");
  EXPECT_STREQ(latin.GetCString(kCFStringEncodingISOLatin1), "caf\xE9");
  const char* utf8 = latin.GetCString();
  EXPECT_STREQ(utf8, "caf\xC3\xA9");
  // Asking for another encoding keeps every text handed out before valid,
  // also in copies sharing the caches.
  const char* latinText = latin.GetCString(kCFStringEncodingISOLatin1);
  const char* macText = latin.GetCString(kCFStringEncodingMacRoman);
  AOrvString copy(latin);
  // EXPECT_EQ on two char pointers compares addresses, so this demands the very same buffer, where
  // EXPECT_STREQ would accept an equal text elsewhere.
  EXPECT_EQ(copy.GetCString(kCFStringEncodingMacRoman), macText);
  EXPECT_EQ(latin.GetCString(), utf8);
  EXPECT_STREQ(utf8, "caf\xC3\xA9");
  EXPECT_STREQ(latinText, "caf\xE9");
  EXPECT_STREQ(macText, "caf\x8E");
  EXPECT_EQ(latin.GetCString(kCFStringEncodingISOLatin1), latinText);
  // E9 opens a three-byte UTF-8 sequence and nothing follows it. The check covers the whole
  // expression, so constructor or conversion may throw.
  EXPECT_THROW(AOrvString("caf\xE9").GetCString(), AOrvBadParameterException);  // not UTF-8
  // The é has no ASCII form, and the call must throw rather than drop or replace it.
  EXPECT_THROW(latin.GetCString(kCFStringEncodingASCII), AOrvBadParameterException);
  // The casts pick the overload, since a bare nullptr would fit both pointer types.
  EXPECT_TRUE(AOrvString(static_cast<const char*>(nullptr)).IsEmpty());
  EXPECT_TRUE(AOrvString(static_cast<CFStringRef>(nullptr)).IsEmpty());
}

TEST(AOrvString, CopiesShareTextAndChangesDoNotLeak) {
  AOrvString original("key");
  const char* before = original.GetCString();
  AOrvString copy(original);
  EXPECT_EQ(copy.GetCString(), before);  // the cache is shared
  // Appending must detach the copy first; otherwise the original and the buffer behind `before`
  // would change too.
  copy += "-suffix";
  EXPECT_EQ(copy, "key-suffix");
  EXPECT_EQ(original, "key");
  EXPECT_STREQ(before, "key");

  AOrvString assigned;
  assigned = original;
  assigned = assigned;  // self-assignment
  EXPECT_EQ(assigned, "key");
  assigned = "other";
  EXPECT_EQ(assigned, "other");
  assigned = CFSTR("cf");
  EXPECT_EQ(assigned, "cf");
  EXPECT_EQ(original + AOrvString("s"), "keys");
  EXPECT_EQ(original + "!", "key!");

  AOrvString a("a"), b("b");
  a.Swap(b);
  EXPECT_EQ(a, "b");
  EXPECT_EQ(b, "a");
  a.Clear();
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Length(), 0);
  // A cleared string still hands out a real, empty CFString, which CFStringGetLength needs.
  EXPECT_EQ(CFStringGetLength(a.GetCFString()), 0);
}

TEST(AOrvString, FindSubStringEraseAndSplit) {
  AOrvString s("usb://Orv/Tessel1?serial=1");
  struct FindCase {
    const char* needle;
    CFIndex start;
    CFIndex expected;
  };
  // The start index is inclusive: "/" from 5 is found at 5, from 6 only at 9. An empty needle or a
  // start past the end gives -1.
  const FindCase finds[] = {{"://", 0, 3}, {"Orv", 0, 6}, {"orv", 0, -1}, {"x", 0, -1},
                            {"", 0, -1},   {"/", 5, 5},   {"/", 6, 9},    {"u", 99, -1}};
  for (const FindCase& f : finds)
    EXPECT_EQ(s.Find(f.needle, f.start, true, false), f.expected)
        << f.needle << " from " << f.start;
  // The third argument makes case count and the fourth searches from the end, so the next call
  // finds the last slash, at 9, not the first, at 4.
  EXPECT_EQ(s.Find("orv", 0, false, false), 6);
  EXPECT_EQ(s.Find(CFSTR("/"), 0, true, true), 9);

  EXPECT_EQ(s.GetSubString(6, 3), "Orv");
  EXPECT_EQ(AOrvString(s, 0, 3), "usb");
  // The text has 26 units, so ten from 20 would end at 30; the range is rejected, not shortened.
  EXPECT_THROW(s.GetSubString(20, 10), AOrvBadParameterException);
  EXPECT_THROW(s.GetSubString(-1, 1), AOrvBadParameterException);
  AOrvString erased(s);
  erased.Erase(3, 3);
  EXPECT_EQ(erased, "usbOrv/Tessel1?serial=1");
  EXPECT_THROW(erased.Erase(0, 100), AOrvBadParameterException);

  struct SplitCase {
    const char* text;
    std::vector<std::string> pieces;
  };
  // Two spaces in a row enclose an empty piece, while an empty text yields no pieces at all.
  const SplitCase splits[] = {{"English French German", {"English", "French", "German"}},
                              {"one", {"one"}},
                              {"a  b", {"a", "", "b"}},
                              {"", {}}};
  for (const SplitCase& c : splits) {
    std::vector<AOrvString> pieces = AOrvString(c.text).ParseDelimitedString(" ");
    // Must stop the test on a mismatch, because the loop below indexes the expected pieces by the
    // actual count.
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.text;
    for (std::size_t i = 0; i < pieces.size(); ++i)
      EXPECT_EQ(pieces[i], c.pieces[i].c_str()) << c.text << " #" << i;
  }
}

TEST(AOrvString, OrdersStringKeyedMaps) {
  std::map<AOrvString, int> pens;
  pens[AOrvString("kPenColorK")] = 1;
  pens[AOrvString("kPenColorC")] = 2;
  pens[AOrvString("kPenColorK")] = 3;
  ASSERT_EQ(pens.size(), 2u);
  EXPECT_EQ(pens.begin()->first, "kPenColorC");
  // Finds the entry by text, whatever the key was built from; a missed match would insert a new
  // entry with 0.
  EXPECT_EQ(pens[AOrvString(CFSTR("kPenColorK"))], 3);
}

TEST(PercentDecode, UndoesEachEscapeOnceAndLeavesTheRestAsWritten) {
  // Only a percent sign with two hex digits after it, in either case, is decoded, and %00 stays as
  // written. Output is not scanned again: in "%2541" the %25 becomes a percent sign and the 41
  // after it stays plain text.
  const struct {
    const char* text;
    std::string decoded;
  } cases[] = {
      {"Tessel%20H840", "Tessel H840"},
      {"serial%41", "serialA"},
      {"%41%42", "AB"},
      {"%2fpath%2F", "/path/"},
      {"100%", "100%"},
      {"ends%4", "ends%4"},
      {"%zz and %4g", "%zz and %4g"},
      {"nul%00byte", "nul%00byte"},
      {"%2541", "%41"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentDecode(c.text), c.decoded) << c.text;
  }
}
