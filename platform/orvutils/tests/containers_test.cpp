/*
 * Checks the container classes and the conversions between them and Core Foundation types. ABuffer
 * is tested as storage that copies share until one of them writes, and ABucket as a keyed store
 * that remembers the exact type of each value. ADictionary and AArray wrap Core Foundation
 * containers, and FromCFType and ToCFType carry values between the two worlds. Many checks concern
 * failure: which exception is thrown, and that the output or the container keeps what it held
 * before. Each test builds its own objects, so their order does not matter.
 */
#include "platform/cf/CFNumber.h"
#include "platform/orvutils/AArray.h"
#include "platform/orvutils/ABucket.h"
#include "platform/orvutils/ABuffer.h"
#include "platform/orvutils/ADictionary.h"
#include "platform/orvutils/CF_auto_ptr.h"
#include "platform/orvutils/FromCFType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace com_orv_cups_tessel1_util_1_0;

TEST(ABuffer, CopiesShareUntilMadeUniqueAndTheLastHolderFrees) {
  // The length is passed explicitly, so the text's closing zero is not part of the buffer.
  ABuffer original("$%1%$", 5);
  ABuffer copy(original);
  EXPECT_EQ(copy.data(), original.data());
  EXPECT_EQ(original.use_count(), 2);

  copy.MakeUnique();
  EXPECT_NE(copy.data(), original.data());
  copy[0] = '#';
  EXPECT_EQ(original[0], '$');  // the write did not show through
  // The copy has moved to a block of its own, which leaves one holder on the old one.
  EXPECT_EQ(original.use_count(), 1);

  // resize and append make the storage unique before they write.
  ABuffer shared(original);
  // The const_cast is there because ABufferRef takes a pointer to non-const bytes.
  shared.append(ABufferRef(reinterpret_cast<unsigned char*>(const_cast<char*>("AB")), 2));
  EXPECT_EQ(shared.size(), 7u);
  EXPECT_EQ(original.size(), 5u);
  EXPECT_EQ(std::memcmp(shared.data(), "$%1%$AB", 7), 0);
  // Source and destination are the same object, so the 7 source bytes must survive any move of the
  // storage and end up as 14.
  shared.append(shared);  // appending itself
  EXPECT_EQ(std::memcmp(shared.data(), "$%1%$AB$%1%$AB", 14), 0);

  ABuffer grown(original);
  // With true the content is kept: the five old bytes stay and the three new ones read zero. The
  // block was shared with the original, which must not change.
  grown.resize(8, true);
  EXPECT_EQ(std::memcmp(grown.data(), "$%1%$\0\0\0", 8), 0);
  EXPECT_EQ(std::memcmp(original.data(), "$%1%$", 5), 0);
  grown.resize(2, true);
  EXPECT_EQ(grown.size(), 2u);
  EXPECT_GE(grown.capacity(), 8u);  // storage only grows

  // The bound is the size and not the capacity: index 2 is refused at size 2, although the storage
  // has room for at least 8 bytes.
  EXPECT_THROW(grown[2], AOrvBadParameterException);
  try {
    // The const reference selects the const operator, which must check its index too.
    const ABuffer& constant = grown;
    (void)constant[99];
  } catch (const AOrvBadParameterException& e) {
    EXPECT_STREQ(e.what(), "Bad index passed to ABuffer::operator[]");
  }

  ABuffer empty;
  EXPECT_EQ(empty.data(), nullptr);
  EXPECT_EQ(empty.GetRef().data, nullptr);
  // A null source adds nothing, even with a length of 4.
  empty.append(nullptr, 4);
  EXPECT_TRUE(empty.empty());
  // A reference of length zero drops the pointer it was given, so an empty reference has null data
  // wherever it came from.
  EXPECT_EQ(ABufferRef(reinterpret_cast<unsigned char*>(&empty), 0).data, nullptr);
}

// The bytes a buffer's content should have after each step: a plain vector
// shows them.
TEST(ABuffer, GrowingKeepsTheBytesAndNewBytesReadZero) {
  std::vector<unsigned char> expected;
  ABuffer buffer;
  // The sizes are asserted first, so that memcmp does not read past the shorter block. The ASSERT
  // leaves just this lambda and not the whole test, and the step name tells which call failed.
  auto same = [&](const char* step) {
    ASSERT_EQ(buffer.size(), expected.size()) << step;
    EXPECT_EQ(std::memcmp(buffer.data(), expected.data(), expected.size()), 0) << step;
  };
  // Forty different bytes, 0xA0 to 0xC7, so that a shifted or repeated stretch cannot pass
  // unnoticed.
  for (int i = 0; i < 40; ++i) expected.push_back(static_cast<unsigned char>(0xA0 + i));
  buffer.append(expected.data(), expected.size());
  same("first append");

  // Its own first bytes, appended while the storage moves to a larger block
  // (the old block freed) and again while another holder shares it.
  for (int round = 0; round < 3; ++round) {
    expected.insert(expected.end(), expected.begin(), expected.begin() + 24);
    buffer.append(buffer.data(), 24);
    same("own bytes appended");
  }
  // The buffer now shares its 112 bytes, so the append has to copy them to a new block while its
  // source still points into the shared one.
  ABuffer holder(buffer);
  expected.insert(expected.end(), expected.begin() + 8, expected.begin() + 40);
  buffer.append(buffer.data() + 8, 32);
  same("own bytes appended while shared");
  // The holder stays at 112 bytes while the buffer grows to 144.
  EXPECT_EQ(holder.size(), expected.size() - 32);

  // Shrunk, then grown back: the bytes past the size read zero again.
  buffer.resize(10, true);
  expected.resize(10);
  same("shrunk");
  // The 60 bytes from 10 to 69 held old content before the shrink, so growing has to clear them.
  buffer.resize(70, true);
  expected.resize(70, 0);
  same("grown back");
  // Bytes of its own storage beyond the size, appended.
  buffer.resize(10, true);
  expected.resize(10);
  // The source starts exactly at the size, inside storage that once held 144 bytes. The 20 bytes
  // must arrive as zeros and not as the old content.
  buffer.append(buffer.data() + 10, 20);
  expected.insert(expected.end(), 20, 0);
  same("bytes beyond the size appended");
  // With false the content is not kept: the bytes 0xA0 to 0xA3 at the front are gone and read
  // zero.
  buffer.resize(4, false);
  EXPECT_EQ(std::memcmp(buffer.data(), "\0\0\0\0", 4), 0);

  // A buffer made from a size alone starts zeroed.
  const ABuffer sized(300);
  EXPECT_EQ(std::count(sized.data(), sized.data() + 300, 0), 300);
}

TEST(ABucket, SetReplacesAddKeepsFindChecksKeyAndType) {
  ABucket bucket;
  bucket.Set<int>("IOStdOutFdKey", 1);
  bucket.Set<int>("IOStdOutFdKey", 5);
  EXPECT_EQ(bucket.size(), 1u);
  EXPECT_EQ(bucket.Find<int>("IOStdOutFdKey"), 5);
  // Add reports the existing key with false and leaves its 5 in place, whereas the second Set
  // replaced the 1.
  EXPECT_FALSE(bucket.Add<int>("IOStdOutFdKey", 9));
  EXPECT_EQ(bucket.Find<int>("IOStdOutFdKey"), 5);
  bucket.Add<std::vector<int> >("dropVolumesArray", {4, 5});
  EXPECT_EQ(bucket.Find<std::vector<int> >("dropVolumesArray").size(), 2u);

  try {
    // This key is merely the beginning of a stored one, so it counts as missing. That is reported
    // as not found, although the type asked for differs as well.
    bucket.Find<std::vector<long> >("dropVolumes");
    ADD_FAILURE();
  } catch (const AOrvNotFoundException& e) {
    EXPECT_STREQ(e.what(), "ABucket::Find<T>: specified key \"dropVolumes\" not found");
  }
  // The type must match exactly: an int is not converted to unsigned long, unlike the numbers in
  // an ADictionary.
  EXPECT_THROW(bucket.Find<unsigned long>("IOStdOutFdKey"), AOrvBadCastException);
  EXPECT_TRUE(bucket.Remove("IOStdOutFdKey"));
  EXPECT_FALSE(bucket.Remove("IOStdOutFdKey"));
  EXPECT_FALSE(bucket.Contains("IOStdOutFdKey"));
}

TEST(ADictionary, TypedValuesRoundTripAndMismatchesThrow) {
  ADictionary dictionary;
  dictionary.SetData("PaperSourceCodeName", AOrvString("Tray1"));
  dictionary.SetData("BorderlessPrinting", true);
  dictionary.SetData("time", 12.5);
  dictionary.SetData("count", 42L);
  // The largest unsigned char: it has to read back below as 255 and not as a negative number.
  dictionary.SetData("DynamicCounterValue", static_cast<unsigned char>(255));
  // kCFNull is a stored value like any other, so this key is present and can be told apart from an
  // absent one.
  dictionary.SetDataAsCFType("none", kCFNull);

  AOrvString text;
  dictionary.GetData("PaperSourceCodeName", text);
  EXPECT_EQ(text, "Tray1");
  bool flag = false;
  dictionary.GetData("BorderlessPrinting", flag);
  EXPECT_TRUE(flag);
  double real = 0;
  dictionary.GetData("time", real);
  EXPECT_EQ(real, 12.5);
  long integer = 0;
  dictionary.GetData("count", integer);
  EXPECT_EQ(integer, 42);
  unsigned long counter = 0;
  dictionary.GetData("DynamicCounterValue", counter);
  EXPECT_EQ(counter, 255u);

  // A made-up address that is compared and not followed. It shows whether a failed lookup writes
  // to its output.
  CFTypeRef value = reinterpret_cast<CFTypeRef>(0x1);
  EXPECT_FALSE(dictionary.GetDataAsCFType("absent", value));
  EXPECT_EQ(value, reinterpret_cast<CFTypeRef>(0x1));  // left untouched
  EXPECT_TRUE(dictionary.GetDataAsCFType("none", value));
  EXPECT_EQ(value, kCFNull);
  EXPECT_TRUE(dictionary.ContainsKey(CFSTR("time")));

  EXPECT_THROW(dictionary.GetData("absent", text), AOrvNotFoundException);
  EXPECT_THROW(dictionary.GetData("count", text), AOrvBadCastException);
  EXPECT_THROW(dictionary.GetData("time", integer), AOrvBadCastException);  // not integral
  EXPECT_THROW(dictionary.SetDataAsCFType("x", nullptr), AOrvBadParameterException);
  // A negative number does not fit an unsigned output, so it is refused and not wrapped round to a
  // huge value.
  dictionary.SetData("negative", -1L);
  EXPECT_THROW(dictionary.GetData("negative", counter), AOrvBadCastException);
  try {
    dictionary.GetData("absent", flag);
  } catch (const AOrvException& e) {  // the family's base catches every read failure
    EXPECT_STREQ(e.what(), "ADictionary::GetData - no value for key: absent");
  }
}

TEST(ADictionary, MergeCopiesSwapAndXml) {
  ADictionary base;
  base.SetData("a", 1L);
  base.SetData("b", 2L);
  ADictionary other;
  other.SetData("b", 20L);
  other.SetData("c", 30L);

  // The flag settles keys that both sides have: false keeps the 2 under "b", true takes the 20.
  // The new key "c" is added either way, hence the count of 3.
  ADictionary kept(base);
  kept.Merge(other, false);
  ADictionary replaced(base);
  replaced.Merge(other, true);
  long b = 0;
  kept.GetData("b", b);
  EXPECT_EQ(b, 2);
  replaced.GetData("b", b);
  EXPECT_EQ(b, 20);
  EXPECT_EQ(kept.GetCount(), 3);
  EXPECT_EQ(base.GetCount(), 2);  // copies are independent

  ADictionary nested;
  nested.SetData("inner", base);
  // Added after base was stored in nested. The inner dictionary still has two entries, so SetData
  // took a copy.
  base.SetData("later", true);
  ADictionary inner;
  nested.GetData("inner", inner);
  EXPECT_EQ(inner.GetCount(), 2);

  // The caller owns the returned data, and the holder releases it.
  CF_auto_ptr<CFDataRef> xml(nested.GetXML());
  ASSERT_TRUE(xml);
  ADictionary read;
  // A successful read replaces the content and does not merge into it, so this key has to
  // disappear.
  read.SetData("stale", true);
  ASSERT_TRUE(read.FromXML(xml.get()));
  EXPECT_FALSE(read.ContainsKey("stale"));
  read.GetData("inner", inner);
  long a = 0;
  inner.GetData("a", a);
  EXPECT_EQ(a, 1);

  // Content that is not a dictionary property list leaves the dictionary as it was.
  const char* notPlist = "<not a plist";
  CF_auto_ptr<CFDataRef> bad(CFDataCreate(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(notPlist), std::strlen(notPlist)));
  EXPECT_FALSE(read.FromXML(bad.get()));
  EXPECT_FALSE(read.FromXML(nullptr));
  EXPECT_TRUE(read.ContainsKey("inner"));

  CFMutableDictionaryRef before = base.GetCFDictionary();
  base.Swap(read);
  // Swap exchanges the underlying dictionaries themselves, so the same pointer turns up on the
  // other side.
  EXPECT_EQ(read.GetCFDictionary(), before);
  EXPECT_EQ(ToCFType(base), base.GetCFDictionary());
}

TEST(FromCFType, ConvertsByTypeAndRefusesNullAndOtherTypes) {
  AArray array;
  // One string, one number and one boolean, so each conversion below has both a matching source
  // and wrong ones.
  array.Append(CFSTR("kPenColorK"));
  long five = 5;
  CF_auto_ptr<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberLongType, &five));
  array.Append(number.get());
  array.Append(kCFBooleanTrue);
  ASSERT_EQ(array.GetCount(), 3);
  // Three elements make 0 to 2 the valid indexes, so 3 is the first one refused.
  EXPECT_THROW(array.GetValue(3), AOrvBadParameterException);
  EXPECT_THROW(array.Append(nullptr), AOrvBadParameterException);

  AOrvString text;
  FromCFType(array.GetValue(0), text);
  EXPECT_EQ(text, "kPenColorK");
  long integer = 0;
  FromCFType(array.GetValue(1), integer);
  EXPECT_EQ(integer, 5);
  bool flag = false;
  FromCFType(array.GetValue(2), flag);
  EXPECT_TRUE(flag);

  AArray copy;
  FromCFType(ToCFType(array), copy);
  EXPECT_EQ(copy.GetCount(), 3);
  // The converted array has the same elements in a container of its own.
  EXPECT_NE(copy.GetCFArray(), array.GetCFArray());

  EXPECT_THROW(FromCFType(nullptr, text), AOrvBadParameterException);
  EXPECT_THROW(FromCFType(number.get(), text), AOrvBadCastException);
  // Text is not parsed as a number, and a boolean is not taken as 0 or 1: the source has to be a
  // number already.
  EXPECT_THROW(FromCFType(CFSTR("1"), integer), AOrvBadCastException);
  EXPECT_THROW(FromCFType(kCFBooleanTrue, integer), AOrvBadCastException);
  EXPECT_THROW(FromCFType(CFSTR("x"), copy), AOrvBadCastException);
  ADictionary dictionary;
  EXPECT_THROW(FromCFType(array.GetCFArray(), dictionary), AOrvBadCastException);
  EXPECT_EQ(text, "kPenColorK");  // failed conversions leave the output alone
}
