/*
 * Checks the translation of options in both directions: a decoder that walks one option's name and
 * value, and encoders that write keys, types and values back as text. One helper drives the
 * decoder through its required order, key then type for each level and the value last, and another
 * feeds a single leaf to an encoder in that same order. The string encoder's output is read back
 * through cupsParseOptions and the decoder, so each side checks the other. Further tests cover
 * refused input, writing to a file, and the release of text when a write throws.
 */
#include "driver/options/OptionCodec.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/orvutils/AOrvException.h"

namespace {

// Borrows the string and does not release it. A null string, or one that does not fit in the 512
// bytes as UTF-8, gives "<null>".
std::string Text(CFStringRef string) {
  char buffer[512];
  if (string == nullptr ||
      !CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8)) {
    return "<null>";
  }
  return buffer;
}

// Walks one option the way the option tree does and describes it as
// "key:type/.../key:type=value".
std::string Decode(const char* name, const char* value) {
  AOptionDecoder decoder(name, value);
  std::string path;
  for (;;) {
    CFStringRef key = decoder.ReadKey();
    path += Text(key);
    // Released before the type is read, because ReadEntityType throws on a malformed marker and
    // the key would otherwise leak.
    CFRelease(key);
    EntityType type = decoder.ReadEntityType();
    path += ':';
    path += std::to_string(type);
    // A collection has no value of its own; the next key names the member inside it. For
    // "A..d.B..n." with value 2 the loop reads A, type 4, then B, type 1, and ends with
    // "A:4/B:1=2i".
    if (type == kEntityTypeArray || type == kEntityTypeDictionary) {
      path += "/";
      continue;
    }
    CFTypeRef leaf = nullptr;
    std::string shown;
    if (type == kEntityTypeString) {
      CFStringRef s = decoder.ReadStringValue();
      shown = Text(s);
      leaf = s;
    } else if (type == kEntityTypeNumber) {
      CFNumberRef n = decoder.ReadNumberValue();
      if (n != nullptr) {
        double d = 0;
        CFNumberGetValue(n, kCFNumberDoubleType, &d);
        char buffer[64];
        // The suffix records whether the number is a float or an integer, which the digits alone
        // hide: "2.00" shows as 2d and "2" as 2i.
        std::snprintf(buffer, sizeof buffer, "%g%s", d, CFNumberIsFloatType(n) ? "d" : "i");
        shown = buffer;
      }
      leaf = n;
    } else {
      CFBooleanRef b = decoder.ReadBooleanValue();
      shown = b == nullptr ? "<null>" : CFBooleanGetValue(b) ? "true" : "false";
      leaf = b;
    }
    // A value that is not UTF-8 gives a null leaf, and CFRelease must not be called on null.
    if (leaf != nullptr) {
      CFRelease(leaf);
    }
    return path + "=" + shown;
  }
}

// In the expected strings 0 is a string, 1 a number, 2 a boolean, 3 an array and 4 a dictionary.
// Single dots do not split a name, so "com.orv.print.x" is one string key. A name that ends right
// after a dictionary marker still yields one more level with an empty key, as "k..d." does.
TEST(AOptionDecoder, ReadsEveryPathForm) {
  struct Case {
    const char* name;
    const char* value;
    const char* expected;
  } const cases[] = {
      {"copies", "2", "copies:0=2"},
      {"com.orv.print.x", "v", "com.orv.print.x:0=v"},
      {"k..n.", "3", "k:1=3i"},
      {"k..n.", "-7", "k:1=-7i"},
      {"k..n.", "+4", "k:1=4i"},
      {"k..n.", "", "k:1=0i"},
      {"k..n.", "1.50", "k:1=1.5d"},
      {"k..n.", "2.00", "k:1=2d"},
      {"k..b.", "TRUE", "k:2=true"},
      {"k..b.", "yes", "k:2=false"},
      {"k..s.", "", "k:0="},
      {"k..s.more text", "w", "k:0=w"},
      {"k..d.", "e", "k:4/:0=e"},
      {"A..d.B..n.", "2", "A:4/B:1=2i"},
      {"A..d.B..a.0..d.C..b.", "true", "A:4/B:3/0:4/C:2=true"},
      {"arr..a.3", "x", "arr:3/3:0=x"},
      {"..s.", "v", ":0=v"},
      {"k..", "v", "k:0=v"},
      {"", "v", ":0=v"},
      {"gr\xc3\xbc\xc3\x9f..s.", "\xe2\x82\xac", "gr\xc3\xbc\xc3\x9f:0=\xe2\x82\xac"},
      {"k", "\xff\xfe", "k:0=<null>"},  // not UTF-8: no value
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.name, c.value), c.expected) << c.name << "=" << c.value;
  }
}

TEST(AOptionDecoder, RefusesMalformedNamesAndReadsOutOfOrder) {
  struct Case {
    const char* name;
    const char* message;
  } const cases[] = {
      {"k..q.", "Invalid option syntax: unknown entity type"},
      {"k..D.", "Invalid option syntax: unknown entity type"},
      {"k..dX", "Invalid option syntax"},
      {"k..d", "Invalid option syntax"},
      {"a..d.b..xy", "Invalid option syntax"},
      {"\xff..s.", "Invalid option syntax"},
  };
  // The marker letter is case-sensitive and needs its closing dot, at deeper levels too: "D" is
  // refused as an unknown type, while "d" without the dot is a syntax error.
  for (const Case& c : cases) {
    try {
      Decode(c.name, "v");
      // Reaching the next line means nothing was thrown; ADD_FAILURE records that and lets the
      // remaining cases run, where FAIL would leave the test.
      ADD_FAILURE() << c.name;
    } catch (const com_orv_cups_tessel1_util_1_0::AOrvBadParameterException& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }

  AOptionDecoder decoder("k", "v");
  // A read out of turn must throw without moving the decoder on: after this refusal the key can
  // still be read, and after the two refusals below the value can.
  EXPECT_THROW(decoder.ReadStringValue(), com_orv_cups_tessel1_util_1_0::AOrvBadParameterException);
  CFRelease(decoder.ReadKey());
  EXPECT_EQ(decoder.ReadEntityType(), kEntityTypeString);
  EXPECT_THROW(decoder.ReadKey(), com_orv_cups_tessel1_util_1_0::AOrvBadParameterException);
  EXPECT_THROW(decoder.ReadEntityType(), com_orv_cups_tessel1_util_1_0::AOrvBadParameterException);
  CFRelease(decoder.ReadStringValue());
  EXPECT_THROW(decoder.ReadStringValue(), com_orv_cups_tessel1_util_1_0::AOrvBadParameterException);
}

CFNumberRef Int(SInt32 value) {
  return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
}
// Makes a float number even for a whole value, which is why 2.0 is later written as "2.00" and not
// "2".
CFNumberRef Real(double value) {
  return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value);
}

// Writes one leaf under the root.
void WriteLeaf(AOptionEncoder& encoder, CFStringRef key, EntityType type, CFTypeRef value) {
  encoder.WriteKey(key);
  encoder.WriteEntityType(type);
  // The type has to match the real class of the value, since the casts below check nothing.
  if (type == kEntityTypeNumber) {
    encoder.WriteNumberValue(static_cast<CFNumberRef>(value));
  } else if (type == kEntityTypeBoolean) {
    encoder.WriteBooleanValue(static_cast<CFBooleanRef>(value));
  } else {
    encoder.WriteStringValue(static_cast<CFStringRef>(value));
  }
}

TEST(AToStringOptionEncoder, WritesLeavesUnderTheRoot) {
  AToStringOptionEncoder encoder;
  CFNumberRef real = Real(2.0);
  CFNumberRef integer = Int(-12);
  CFNumberRef huge = Real(1.5e89);
  struct Leaf {
    CFStringRef key;
    EntityType type;
    CFTypeRef value;
  } const leaves[] = {
      {CFSTR("a"), kEntityTypeString, CFSTR("1")},
      {CFSTR("b"), kEntityTypeString, CFSTR("2")},
      // A value opening a collection, followed by another option.
      {CFSTR("c"), kEntityTypeString, CFSTR("{a")},
      {CFSTR("duplex"), kEntityTypeBoolean, kCFBooleanFalse},
      {CFSTR("collate"), kEntityTypeBoolean, kCFBooleanTrue},
      {CFSTR("r"), kEntityTypeNumber, real},
      {CFSTR("i"), kEntityTypeNumber, integer},
      {CFSTR("t"), kEntityTypeString, CFSTR("two \"words\"")},
      {CFSTR("notify"), kEntityTypeBoolean, kCFBooleanTrue},
      {CFSTR("nothing"), kEntityTypeBoolean, kCFBooleanFalse},
      {CFSTR("h"), kEntityTypeNumber, huge},
  };
  for (const Leaf& leaf : leaves) {
    WriteLeaf(encoder, leaf.key, leaf.type, leaf.value);
  }
  CFRelease(real);
  CFRelease(integer);
  CFRelease(huge);
  CFMutableStringRef text = encoder.ReleaseBuffer();
  // True is written as the bare name and false with "no" in front. "notify" needs "=true", because
  // libcups would read the bare name as "tify" set to false. "nonothing" is fine, as one "no" is
  // stripped and "nothing" remains. The brace is escaped so that the value does not open a
  // collection and swallow the options after it.
  EXPECT_EQ(Text(text),
            "a=1 b=2 c=\\{a noduplex..b. collate..b. r..n.=2.00 i..n.=-12 t=two\\ \\\"words\\\" "
            "notify..b.=true nonothing..b. h..n.=1.5000000000000001e+89");

  // The text reads back through cupsParseOptions and the decoder.
  std::string written = Text(text);
  CFRelease(text);
  cups_option_t* options = nullptr;
  int count = cupsParseOptions(written.c_str(), 0, &options);
  std::string decoded;
  // libcups keeps the array sorted by name, so the expected text is alphabetical and not in the
  // order of writing.
  for (int i = 0; i < count; ++i) {
    decoded += Decode(options[i].name, options[i].value) + ";";
  }
  cupsFreeOptions(count, options);
  EXPECT_EQ(
      decoded,
      "a:0=1;b:0=2;c:0={a;collate:2=true;duplex:2=false;h:1=1.5e+89d;i:1=-12i;nothing:2=false;"
      "notify:2=true;"
      "r:1=2d;t:0=two \"words\";");

  // After ReleaseBuffer the next option starts a new buffer.
  encoder.WriteKey(CFSTR("x"));
  // Written without a WriteEntityType call, the leaf comes out as a plain string option, and the
  // new buffer starts without a separating space.
  encoder.WriteStringValue(CFSTR("y"));
  EXPECT_EQ(Text(encoder.GetBuffer()), "x=y");
}

TEST(AToStringOptionEncoder, RefusesNullsAndUnknownTypes) {
  AToStringOptionEncoder encoder;
  struct Case {
    const char* message;
    void (*write)(AToStringOptionEncoder&);
  } const cases[] = {
      {"NULL pointer for key passed", [](AToStringOptionEncoder& e) { e.WriteKey(nullptr); }},
      {"NULL pointer for value passed",
       [](AToStringOptionEncoder& e) { e.WriteStringValue(nullptr); }},
      {"NULL pointer for value passed",
       [](AToStringOptionEncoder& e) { e.WriteNumberValue(nullptr); }},
      {"NULL pointer for value passed",
       [](AToStringOptionEncoder& e) { e.WriteBooleanValue(nullptr); }},
      {"Invalid option syntax: unknown entity type",
       [](AToStringOptionEncoder& e) { e.WriteEntityType(kEntityTypeTicket); }},
  };
  // The same encoder serves all cases, so a refused call must leave it able to refuse the next one
  // in the same way.
  for (const Case& c : cases) {
    try {
      c.write(encoder);
      ADD_FAILURE() << c.message;
    } catch (const com_orv_cups_tessel1_util_1_0::AOrvBadParameterException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Keeps one reference to the first text it is asked to write, then fails.
class FailingWriteEncoder : public AOptionEncoder {
 public:
  ~FailingWriteEncoder() override {
    if (fKept != nullptr) {
      CFRelease(fKept);
    }
  }
  void WriteString(CFStringRef text) override {
    // The extra reference keeps the text alive after the caller has let go of it, so that its
    // count can still be read.
    fKept = static_cast<CFStringRef>(CFRetain(text));
    throw com_orv_cups_tessel1_util_1_0::AOrvNotReadyException("Cannot create buffer");
  }
  CFStringRef fKept = nullptr;
};

TEST(AOptionEncoder, TextBeingWrittenIsReleasedWhenTheWriteThrows) {
  FailingWriteEncoder encoder;
  // The blank forces escaping, so the text handed to WriteString is a newly made string and not
  // the constant, whose retain count would tell nothing.
  EXPECT_THROW(encoder.WriteStringValue(CFSTR("a b")),
               com_orv_cups_tessel1_util_1_0::AOrvNotReadyException);
  ASSERT_NE(encoder.fKept, nullptr);
  EXPECT_EQ(Text(encoder.fKept), "a\\ b");
  // A count of 2 would mean that WriteStringValue kept its reference when the exception passed
  // through.
  EXPECT_EQ(CFGetRetainCount(encoder.fKept), 1);  // only the encoder's own
}

TEST(AToFileOptionEncoder, FlushesEveryCompleteOption) {
  std::string path = testing::TempDir() + "options-encoder.txt";
  {
    // The enclosing block destroys the encoder before the file is opened for reading.
    AToFileOptionEncoder encoder(path.c_str(), "w");
    WriteLeaf(encoder, CFSTR("a"), kEntityTypeString, CFSTR("1"));
    WriteLeaf(encoder, CFSTR("b"), kEntityTypeBoolean, kCFBooleanFalse);
  }
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  char buffer[64] = {};
  size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  std::remove(path.c_str());
  // In a file the separating space comes before each option, the first included; the string
  // encoder's text above starts directly with "a=1".
  EXPECT_EQ(std::string(buffer, length), " a=1 nob..b.");

  EXPECT_THROW(AToFileOptionEncoder(nullptr, "w"),
               com_orv_cups_tessel1_util_1_0::AOrvBadParameterException);
  // A path that cannot be opened does not fail in the constructor, unlike a null path; the
  // exception comes when the output stream is asked for.
  AToFileOptionEncoder unopenable("/nonexistent-dir/x", "w");
  EXPECT_THROW(unopenable.GetOutputStream(), com_orv_cups_tessel1_util_1_0::AOrvNotReadyException);
}

}  // namespace
