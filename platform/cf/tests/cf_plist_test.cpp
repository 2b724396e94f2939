/*
 * Checks reading, writing, validating and copying of property lists in XML, binary and text form.
 * Most tests are tables: each row's bytes go through CFPropertyListCreateWithData, and the result
 * is compared by its description or by CFEqual with the tree it came from. Binary input is
 * assembled byte by byte, so that single offsets, counts and object markers can be wrong on
 * purpose. References returned by Create and Copy calls are normally handed to a Ref, while errors
 * and strings returned through out parameters are wrapped or released by hand. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {
namespace {

// A tree holding every type a property list can hold.
Ref<CFDictionaryRef> EveryType(bool fractional_date) {
  Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  SInt32 small = -42;
  Ref<CFNumberRef> n32(CFNumberCreate(nullptr, kCFNumberSInt32Type, &small));
  // 599616000 seconds are 6940 whole days after the start of 2001, that is midnight on 2 January
  // 2020. The added quarter second is exact in a double, so it can be compared for equality after
  // a round trip.
  Ref<CFDateRef> date(CFDateCreate(nullptr, fractional_date ? 599616000.25 : 599616000.0));
  Ref<CFMutableArrayRef> nested(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  Ref<CFArrayRef> empty_array(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
  Ref<CFDictionaryRef> empty_dict(CFDictionaryCreate(nullptr, nullptr, nullptr, 0,
                                                     &kCFTypeDictionaryKeyCallBacks,
                                                     &kCFTypeDictionaryValueCallBacks));
  // The emoji lies outside the 16-bit range and needs a surrogate pair in UTF-16, and the rest
  // needs escaping in XML. The temporary Ref lives to the end of the statement, by which time the
  // array has retained the string.
  CFArrayAppendValue(nested.get(), Str("\xF0\x9F\x98\x80 <&> \"q\"").get());
  CFArrayAppendValue(nested.get(), empty_array.get());
  CFArrayAppendValue(nested.get(), empty_dict.get());
  CFArrayAppendValue(nested.get(), kCFBooleanFalse);
  CFDictionarySetValue(d.get(), CFSTR("string"), Str("Tessel1 \xC3\xA9").get());
  // Both an empty key and an empty value have to survive.
  CFDictionarySetValue(d.get(), CFSTR(""), CFSTR(""));
  CFDictionarySetValue(d.get(), CFSTR("int32"), n32.get());
  // Too large for 32 bits, so a writer or reader that narrows integers would change it.
  CFDictionarySetValue(d.get(), CFSTR("int64"), Int(INT64_C(-9000000000000)).get());
  // 0.1 has no exact binary value, so the XML writer must print enough digits for the very same
  // double to be read back.
  CFDictionarySetValue(d.get(), CFSTR("real"), Real(0.1).get());
  CFDictionarySetValue(d.get(), CFSTR("huge"), Real(1e300).get());
  CFDictionarySetValue(d.get(), CFSTR("true"), kCFBooleanTrue);
  CFDictionarySetValue(d.get(), CFSTR("date"), date.get());
  // The length is given because the data starts with a zero byte, which would end a plain C
  // string.
  CFDictionarySetValue(d.get(), CFSTR("data"), Bytes(std::string("\0\x01\xFF", 3)).get());
  CFDictionarySetValue(d.get(), CFSTR("array"), nested.get());
  CFDictionarySetValue(d.get(), CFSTR("key with \xC3\xA9"), Int(1).get());
  // Callers receive an immutable copy; the mutable dictionary goes with its Ref.
  return Ref<CFDictionaryRef>(CFDictionaryCreateCopy(nullptr, d.get()));
}

TEST(CFPropertyListTest, RoundTripsInBothForms) {
  struct Case {
    CFPropertyListFormat format;
    bool fractional_date;  // XML dates keep whole seconds
    const char* starts_with;
  } cases[] = {
      {kCFPropertyListXMLFormat_v1_0, false, "<?xml"},
      {kCFPropertyListBinaryFormat_v1_0, true, "bplist00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.starts_with);
    Ref<CFDictionaryRef> tree = EveryType(c.fractional_date);
    ASSERT_TRUE(CFPropertyListIsValid(tree.get(), c.format));
    CFErrorRef error = nullptr;
    Ref<CFDataRef> bytes(CFPropertyListCreateData(nullptr, tree.get(), c.format, 0, &error));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(error, nullptr);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(BytesOf(bytes.get()).rfind(c.starts_with, 0), 0u);
    // 0 is none of the formats, so the comparison below holds only if the reader sets the value.
    CFPropertyListFormat format = CFPropertyListFormat(0);
    Ref<CFPropertyListRef> back(CFPropertyListCreateWithData(
        nullptr, bytes.get(), kCFPropertyListImmutable, &format, &error));
    ASSERT_TRUE(back) << (error ? Describe(error) : "");
    EXPECT_EQ(format, c.format);
    EXPECT_TRUE(CFEqual(back.get(), tree.get())) << Describe(back.get()) << "\n"
                                                 << Describe(tree.get());
    // The older entry point reads the same.
    Ref<CFPropertyListRef> old(CFPropertyListCreateFromXMLData(
        nullptr, bytes.get(), kCFPropertyListMutableContainersAndLeaves, nullptr));
    // Equality does not depend on mutability, so the mutable tree read here still matches the
    // immutable one.
    EXPECT_TRUE(CFEqual(old.get(), tree.get()));
  }
}

TEST(CFPropertyListTest, XmlInUtf16WithAByteOrderMark) {
  Ref<CFDictionaryRef> tree = EveryType(false);
  Ref<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, tree.get()));
  Ref<CFStringRef> text(
      CFStringCreateFromExternalRepresentation(nullptr, xml.get(), kCFStringEncodingUTF8));
  // For this encoding the external representation starts with a byte order mark, from which a
  // reader can tell the encoding and byte order.
  Ref<CFDataRef> utf16(
      CFStringCreateExternalRepresentation(nullptr, text.get(), kCFStringEncodingUTF16, 0));
  ASSERT_TRUE(utf16);
  CFPropertyListFormat format = CFPropertyListFormat(0);
  Ref<CFPropertyListRef> back(
      CFPropertyListCreateWithData(nullptr, utf16.get(), 0, &format, nullptr));
  EXPECT_EQ(format, kCFPropertyListXMLFormat_v1_0);
  EXPECT_TRUE(back && CFEqual(back.get(), tree.get()));
}

TEST(CFPropertyListTest, MalformedInputGivesNullAndAReason) {
  // 100000 open brackets: a reader that recursed for each one without a limit would run out of
  // stack instead of returning an error.
  std::string deep(100000, '(');
  // The integers sit just past the 64-bit range on either side; 0x10000000000000000 is 2 to the
  // 64th. In the text form, "<0a1>" has an odd number of hex digits, and two of the rows lack the
  // semicolon that must end an entry. Rows with zero bytes pass their length explicitly.
  const std::string cases[] = {
      "",
      "   ",
      "<?xml version=\"1.0\"?><plist><dict><key>a</key></dict></plist>",
      "<?xml version=\"1.0\"?><plist><array><string>x</array>",
      "<plist><dict><string>no key</string></dict></plist>",
      "<plist version=\"1.0\"><data>",
      "<plist><integer>12abc</integer></plist>",
      "<plist><integer>9223372036854775808</integer></plist>",  // beyond SInt64
      "<plist><integer>-9223372036854775809</integer></plist>",
      "<plist><integer>0x10000000000000000</integer></plist>",
      "<plist><dict><key>a&#0;b</key><string/></dict></plist>",
      "<plist><dict><key>a</key><wrong/></dict></plist>",
      std::string("bplist00\x00\x01\x02\x03garbage", 19),
      "bplist01",
      "bplist00",
      std::string("\xFF\xFE\x00\xD8", 4),  // UTF-16 with a lone surrogate
      "\xC3\x28",                          // not UTF-8
      "{ a = ; }",
      "{ a = b }",
      "( 1, 2",
      "<0a1>",
      "\"unterminated",
      "\"key\" = \"value\"",
      deep,
  };
  for (const std::string& text : cases) {
    // Cut to 60 characters, or the deep row would print 100000 brackets on a failure.
    SCOPED_TRACE(text.substr(0, 60));
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateWithData(nullptr, Bytes(text).get(), 0, nullptr, &error),
              nullptr);
    ASSERT_NE(error, nullptr);
    Ref<CFErrorRef> e(error);
    EXPECT_EQ(Utf8(CFErrorGetDomain(e.get())), "NSCocoaErrorDomain");
    Ref<CFStringRef> why(CFErrorCopyDescription(e.get()));
    EXPECT_GT(CFStringGetLength(why.get()), 0);
    // The older entry point explains itself with a string instead of a CFError, and the caller has
    // to release that string.
    CFStringRef text_error = nullptr;
    EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, Bytes(text).get(), 0, &text_error), nullptr);
    EXPECT_NE(text_error, nullptr);
    if (text_error) CFRelease(text_error);
  }
}

TEST(CFPropertyListTest, XmlWithoutThePlistElementAndTextFormData) {
  // A "<" can open either an XML element or text-form data, and the reader has to tell which: "<ab
  // cd>" could pass for a tag but is the bytes ab cd. Spaces between hex digits are dropped and
  // the case of the digits is not kept. AAEC is base64 for 00 01 02.
  struct Case {
    const char* text;
    CFPropertyListFormat format;
    const char* description;
  } cases[] = {
      {"<dict><key>a</key><string>b</string></dict>", kCFPropertyListXMLFormat_v1_0, "{a = b; }"},
      {"<array><integer>1</integer></array>", kCFPropertyListXMLFormat_v1_0, "(1)"},
      {" <data>AAEC</data>", kCFPropertyListXMLFormat_v1_0, "<000102>"},
      {"<false/>", kCFPropertyListXMLFormat_v1_0, "false"},
      {"<0a1B>", kCFPropertyListOpenStepFormat, "<0a1b>"},
      {"<ab cd>", kCFPropertyListOpenStepFormat, "<abcd>"},
      {"<>", kCFPropertyListOpenStepFormat, "<>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CFPropertyListFormat format = CFPropertyListFormat(0);
    Ref<CFPropertyListRef> p(
        CFPropertyListCreateWithData(nullptr, Bytes(c.text).get(), 0, &format, nullptr));
    ASSERT_TRUE(p);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(Describe(p.get()), c.description);
  }
}

TEST(CFPropertyListTest, XmlIntegersToTheEdgesOfTheRange) {
  // The lowest value has a magnitude of 2 to the 63rd, one more than the highest value can hold,
  // so a reader cannot parse it as a positive SInt64 and negate it afterwards. The values one step
  // further out are among the malformed inputs above.
  struct Case {
    const char* text;
    const char* description;
  } cases[] = {
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {" +42 ", "42"},
      {"0x7FFFFFFFFFFFFFFF", "9223372036854775807"},
      {"-0x8000000000000000", "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<plist><integer>") + c.text + "</integer></plist>";
    Ref<CFPropertyListRef> p(
        CFPropertyListCreateWithData(nullptr, Bytes(xml).get(), 0, nullptr, nullptr));
    ASSERT_TRUE(p) << c.text;
    EXPECT_EQ(Describe(p.get()), c.description);
  }
}

TEST(CFPropertyListTest, XmlDatesOnlyWhenRealAndInRange) {
  // The accepted range is that of a signed 32-bit count of seconds from 2001: the rows at
  // 2147483647 and -2147483648 read, and one second beyond either fails. The 2024 row ends day
  // 8460 (8400 days to the start of 2024, then 31 and 29), and 8460 times 86400 less 1 is
  // 730943999.
  struct Case {
    const char* text;
    const char* description;  // seconds from 2001; null: malformed
  } cases[] = {
      {"2001-01-01T00:00:00Z", "0"},
      {"1970-01-01T00:00:00Z", "-978307200"},
      {"2024-02-29T23:59:59Z", "730943999"},
      {"2069-01-19T03:14:07Z", "2147483647"},
      {"1932-12-13T20:45:52Z", "-2147483648"},
      {"2069-01-19T03:14:08Z", nullptr},  // beyond 32-bit seconds
      {"1932-12-13T20:45:51Z", nullptr},
      {"4001-01-01T00:00:00Z", nullptr},
      {"2023-02-29T00:00:00Z", nullptr},  // no such day
      {"2020-13-01T00:00:00Z", nullptr},
      {"2020-01-01T24:00:00Z", nullptr},
      {"2020-01-01T00:60:00Z", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string xml = std::string("<plist><date>") + c.text + "</date></plist>";
    Ref<CFPropertyListRef> p(
        CFPropertyListCreateWithData(nullptr, Bytes(xml).get(), 0, nullptr, nullptr));
    if (!c.description) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    EXPECT_EQ(Describe(p.get()), c.description);
  }
}

// A binary list of the given objects (one-byte offsets and references),
// the first object at the top.
std::string Binary(const std::vector<std::string>& objects) {
  std::string out = "bplist00";
  std::string offsets;
  for (const std::string& o : objects) {
    // An offset is a single byte, so every object has to start below 256, and the offset table
    // too. Larger lists would be cut to a wrong offset without notice.
    offsets.push_back(char(out.size()));
    out += o;
  }
  size_t table = out.size();
  out += offsets;
  // The trailer's numbers are big-endian with eight bytes each, so setting the last byte is enough
  // for small values: 15 ends the object count and 31 the position of the offset table. Byte 23,
  // the last of the top object's index, stays 0 and selects the first object.
  std::string trailer(32, '\0');
  trailer[6] = 1;  // offset size
  trailer[7] = 1;  // reference size
  trailer[15] = char(objects.size());
  trailer[31] = char(table);
  return out + trailer;
}

// The reason of a failed read, or "" when none was given.
std::string Reason(CFErrorRef error) {
  // The error is only borrowed here; the caller keeps its reference.
  if (!error) return "";
  Ref<CFStringRef> why(CFErrorCopyDescription(error));
  return Utf8(why.get());
}

TEST(CFPropertyListTest, BinaryReaderChecksEveryObject) {
  std::vector<std::string> shared;  // each array holds the next one twice
  // 39 arrays, each naming the next one twice, lead to the last object by 2 to the 39th paths. A
  // reader that expanded every path would never finish, although the input is under 200 bytes.
  for (int i = 0; i < 40; ++i)
    shared.push_back(i < 39 ? std::string{char(0xA2), char(i + 1), char(i + 1)} : "\x09");
  std::string offset_past = Binary({"\x09"});
  // With a header of 8 bytes and one object of 1 byte, the object is at 8 and the offset table at
  // 9, so byte 9 is both the entry and the first position past the objects.
  offset_past[9] = 9;  // the only offset points at the offset table
  std::string top_past = Binary({"\x09"});
  // Nine bytes from the end is byte 23 of the 32-byte trailer, the low byte of the top object's
  // index. Only index 0 exists.
  top_past[top_past.size() - 9] = 1;  // top object 1 of 1
  // The upper half of a marker byte gives the kind and the lower half the size: 0x14 is an integer
  // of 2 to the 4th, 16 bytes, and 0x63 is a UTF-16 string of 3 units. A lower half of F means
  // that the length follows as an integer object, so 5F 10 FF claims 255 characters.
  struct Case {
    std::string bytes;
    const char* description;  // null: malformed
    const char* reason;       // for a malformed list: what the error says
  } cases[] = {
      {Binary({std::string("\x14") + std::string(15, '\0') + "\x05"}), "5", nullptr},
      {Binary({std::string("\x22\x3f\xc0\x00\x00", 5)}), "1.5", nullptr},
      {Binary({std::string("\x63\x00\xe9\xd8\x3d", 5) + std::string("\xde\x00", 2)}),
       "\xC3\xA9\xF0\x9F\x98\x80", nullptr},
      {Binary({std::string("\xA1\x00", 2)}), nullptr, "an object contains itself"},
      {Binary(shared), nullptr, "containers are shared"},
      {Binary({"\xD1\x01\x02", "\x10\x05", "\x51x"}), nullptr, "a key is not a string"},
      {Binary({"\x52\xC3\xA9"}), nullptr, "an ASCII string holds a non-ASCII byte"},
      {Binary({"\xA1\x07"}), nullptr, "bad array"},  // no object 7
      {Binary({"\x5F\x10\xFF"
               "abc"}),
       nullptr, "bad string"},  // length past the end
      // UTF-16 units past the objects: 5 units, 4 bytes there (and 255).
      {Binary({std::string("\x65\x00"
                           "a\x00"
                           "b",
                           5)}),
       nullptr, "bad string"},
      {Binary({std::string("\x6F\x10\xFF\x00"
                           "a\x00"
                           "b",
                           7)}),
       nullptr, "bad string"},
      {offset_past, nullptr, "an object offset is out of range"},
      {top_past, nullptr, "bad object table"},
      {Binary({std::string("\x14\x01") + std::string(15, '\0')}), nullptr,
       "integer out of range"},  // above 64 bits
      // 128-bit integers are signed: 2^64 - 1 does not fit, -1 does.
      {Binary({std::string("\x14") + std::string(8, '\0') + std::string(8, '\xFF')}), nullptr,
       "integer out of range"},
      {Binary({std::string("\x14") + std::string(16, '\xFF')}), "-1", nullptr},
      {Binary({std::string("\x14") + std::string(8, '\xFF') + std::string(8, '\0')}), nullptr,
       "integer out of range"},
      {Binary({std::string(1, '\0')}), nullptr,
       "null and fill objects are not property-list values"},
      {Binary({"\x80\x01"}), nullptr, "an object of a kind property lists do not hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description ? c.description : c.reason);
    CFErrorRef error = nullptr;
    Ref<CFPropertyListRef> p(
        CFPropertyListCreateWithData(nullptr, Bytes(c.bytes).get(), 0, nullptr, &error));
    Ref<CFErrorRef> e(error);
    if (c.description) {
      ASSERT_TRUE(p) << Describe(error);
      EXPECT_EQ(Describe(p.get()), c.description);
    } else {
      EXPECT_FALSE(p);
      // The reason is searched for and not compared whole, so the message may say more. The prefix
      // shows that the binary reader refused the input, not one of the other forms.
      EXPECT_NE(Reason(e.get()).find(std::string("binary property list: ") + c.reason),
                std::string::npos)
          << Reason(e.get());
    }
  }
}

// Every visit of a shared leaf copies it: what one read makes is bounded by
// a budget, the larger of 16 MiB and 8 times the input size.
TEST(CFPropertyListTest, SharedLeavesStayWithinTheByteBudget) {
  // The refused shapes multiply out to far more than 16 MiB: 20000 references to 20000 bytes make
  // 400 million, and so do 100 times 200 references in the nested form. The inputs themselves are
  // small, so 16 MiB is the larger limit. In the exact rows, 4096 x 8 + 4096 x 4088 = 16777216,
  // and one more unit per leaf goes over.
  struct Case {
    const char* container;
    const char* kind;
    unsigned refs, units, inner;
    bool read;
  } cases[] = {
      // The shapes of plist_corpus/shared_*.bplist: hundreds of megabytes.
      {"array", "data", 20000, 20000, 0, false},
      {"array", "ascii", 20000, 20000, 0, false},
      {"array", "utf16", 20000, 10000, 0, false},
      {"dict", "data", 10000, 20000, 0, false},
      {"dict", "ascii", 10000, 20000, 0, false},
      {"dict", "utf16", 10000, 10000, 0, false},
      {"nested", "data", 100, 20000, 200, false},
      {"nested", "ascii", 100, 20000, 200, false},
      {"nested", "utf16", 100, 10000, 200, false},
      // Sharing within the budget reads.
      {"array", "data", 100, 100, 0, true},
      {"array", "utf16", 100, 100, 0, true},
      {"dict", "ascii", 100, 100, 0, true},
      {"nested", "ascii", 10, 100, 10, true},
      // 4096 entries of 8 bytes and 4096 copies of 4088 bytes: exactly 16 MiB.
      {"array", "data", 4096, 4088, 0, true},
      {"array", "data", 4096, 4089, 0, false},
      // Strings cost two bytes a unit, ASCII too.
      {"array", "ascii", 4096, 2044, 0, true},
      {"array", "ascii", 4096, 2045, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.container) + " " + c.kind + " " + std::to_string(c.refs) + "x" +
                 std::to_string(c.units));
    CFErrorRef error = nullptr;
    Ref<CFPropertyListRef> p(CFPropertyListCreateWithData(
        nullptr, Bytes(SharedLeafPlist(c.container, c.kind, c.refs, c.units, c.inner)).get(), 0,
        nullptr, &error));
    Ref<CFErrorRef> e(error);
    if (c.read) {
      ASSERT_TRUE(p) << Reason(e.get());
      // The top object may be an array or a dictionary, and each has its own count function, so
      // the type is checked before the cast.
      CFIndex top = CFGetTypeID(p.get()) == CFArrayGetTypeID()
                        ? CFArrayGetCount(static_cast<CFArrayRef>(p.get()))
                        : CFDictionaryGetCount(static_cast<CFDictionaryRef>(p.get()));
      // The dictionary shapes come back with a single entry whatever refs says; the arrays keep
      // all their references.
      EXPECT_EQ(top, std::string(c.container) == "dict" ? 1 : CFIndex(c.refs));
    } else {
      EXPECT_FALSE(p);
      EXPECT_EQ(Reason(e.get()), "binary property list: shared objects would take too much memory");
    }
  }
}

TEST(CFPropertyListTest, SharedLeafCorpusFileIsTheShapeBuiltHere) {
  // CF_PLIST_CORPUS is a macro that names the folder of the corpus. A file that could not be
  // opened reads as empty and fails the size check.
  std::ifstream in(std::string(CF_PLIST_CORPUS) + "/shared_data_array.bplist", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(file.size(), 40052u);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both binary strings.
  EXPECT_TRUE(file == SharedLeafPlist("array", "data", 20000, 20000));
}

TEST(CFPropertyListTest, MalformedFileOnDiskGivesNull) {
  TempDir dir;
  std::string path = dir.path() + "/Info.plist";
  // The text stops inside a string element. The unnamed stream is destroyed at the end of the
  // statement, which flushes and closes the file before it is read below.
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
                         "<key>CFBundleIdentifier</key>\n<string>com.orv";
  CFDataRef data = nullptr;
  SInt32 err = 0;
  // Loading must succeed, since the bytes are only broken as a property list; the null is expected
  // from the parser alone.
  ASSERT_TRUE(CFURLCreateDataAndPropertiesFromResource(nullptr, PathUrl(path).get(), &data, nullptr,
                                                       nullptr, &err));
  Ref<CFDataRef> d(data);
  CFStringRef why = nullptr;
  EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, d.get(), 0, &why), nullptr);
  Ref<CFStringRef> w(why);
  EXPECT_TRUE(w);
}

TEST(CFPropertyListTest, TreesThatCannotBeWritten) {
  // Half of a surrogate pair: a CFString can hold it, but it is not valid Unicode text.
  UniChar lone = 0xD800;
  Ref<CFStringRef> bad_text(CFStringCreateWithCharacters(nullptr, &lone, 1));
  const void* null_item[] = {kCFNull};
  Ref<CFArrayRef> with_null(CFArrayCreate(nullptr, null_item, 1, &kCFTypeArrayCallBacks));
  // release() takes the number out of its temporary Ref, which would otherwise free it at the end
  // of the statement. The dictionary retains its keys, so the reference is given back once it has
  // been built.
  const void* k[] = {Int(1).release()};
  const void* v[] = {CFSTR("x")};
  Ref<CFDictionaryRef> number_key(CFDictionaryCreate(
      nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFRelease(k[0]);
  // About 31700 years after 2001, far outside the range of dates the reader accepts. The binary
  // form refuses it as well.
  Ref<CFDateRef> far(CFDateCreate(nullptr, 1e12));
  // These are borrowed pointers; the Refs above own the trees and outlive the loop.
  CFTypeRef cases[] = {bad_text.get(), with_null.get(), number_key.get(), far.get()};
  for (CFTypeRef tree : cases) {
    for (CFPropertyListFormat f :
         {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
      // The validity check and the writer have to agree. Code that checks first relies on it, as
      // the fuzzer does when it aborts on a valid tree that cannot be written.
      EXPECT_FALSE(CFPropertyListIsValid(tree, f));
      CFErrorRef error = nullptr;
      EXPECT_EQ(CFPropertyListCreateData(nullptr, tree, f, 0, &error), nullptr);
      ASSERT_NE(error, nullptr);
      CFRelease(error);
    }
  }
  CFErrorRef error = nullptr;
  // The text form can be read but not written, so even a plain string is refused.
  EXPECT_EQ(CFPropertyListCreateData(nullptr, CFSTR("x"), kCFPropertyListOpenStepFormat, 0, &error),
            nullptr);
  ASSERT_NE(error, nullptr);
  CFRelease(error);
}

TEST(CFPropertyListTest, TextFormAndStringsFiles) {
  // A file of entries without outer braces reads as a dictionary, and an entry with no value, such
  // as "Same";, gets its key as value. A comma before the closing bracket of a list is allowed.
  // The UTF-16 row is a byte order mark and 8 little-endian units, 18 bytes with zeros among them,
  // so its length is given.
  struct Case {
    std::string text;
    const char* description;
  } cases[] = {
      {"/* a table */\n\"Paper\" = \"Papier\";\n// a note\n\"a\\\"b\" = \"l1\\nl2\\u00e9\";\n"
       "\"Same\";\nbare = token.1;\n",
       "{Paper = Papier; a\"b = l1\nl2\xC3\xA9; Same = Same; bare = token.1; }"},
      {"{ list = (1, \"two\", <0aff>, ); empty = {}; }", "{list = (1, two, <0aff>); empty = {}; }"},
      {"\xEF\xBB\xBF\"k\" = \"v\";", "{k = v; }"},
      {std::string("\xFF\xFE\"\0k\0\"\0=\0\"\0\xE9\0\"\0;\0", 18), "{k = \xC3\xA9; }"},
      {"( a, b )", "(a, b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CFPropertyListFormat format = CFPropertyListFormat(0);
    CFErrorRef error = nullptr;
    Ref<CFPropertyListRef> p(
        CFPropertyListCreateWithData(nullptr, Bytes(c.text).get(), 0, &format, &error));
    ASSERT_TRUE(p) << Describe(error);
    EXPECT_EQ(format, kCFPropertyListOpenStepFormat);
    EXPECT_EQ(Describe(p.get()), c.description);
  }
}

TEST(CFPropertyListTest, DeepCopyIsEqualAndIndependent) {
  Ref<CFDictionaryRef> tree = EveryType(true);
  // The copy is returned as a const pointer to a generic object. The casts are valid because the
  // top of the tree is a dictionary and mutable containers were asked for.
  Ref<CFMutableDictionaryRef> copy(static_cast<CFMutableDictionaryRef>(const_cast<void*>(
      CFPropertyListCreateDeepCopy(nullptr, tree.get(), kCFPropertyListMutableContainers))));
  ASSERT_TRUE(copy);
  EXPECT_TRUE(CFEqual(copy.get(), tree.get()));
  // Changing the copy and then looking at the original shows that the two do not share their top
  // container.
  CFDictionaryRemoveValue(copy.get(), CFSTR("array"));
  EXPECT_TRUE(CFDictionaryContainsKey(tree.get(), CFSTR("array")));
  const void* null_item[] = {kCFNull};
  Ref<CFArrayRef> with_null(CFArrayCreate(nullptr, null_item, 1, &kCFTypeArrayCallBacks));
  // A null object is not a property-list value, so the whole copy fails even though only an item
  // inside the array is wrong.
  EXPECT_EQ(CFPropertyListCreateDeepCopy(nullptr, with_null.get(), 0), nullptr);
}

}  // namespace
}  // namespace orv::cf::test
