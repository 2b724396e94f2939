/*
 * Tests the value types and containers of the Core Foundation subset: numbers, dates, data, arrays
 * and dictionaries, with their equality, hashing, descriptions and reference counts. Small helpers
 * make owned objects from C values, and most tests run a table of rows through the same checks.
 * The container tests edit an object step by step, so each expected text depends on the edits
 * before it. Ownership is checked by retain counts or by callbacks that count, and one test
 * compares a dictionary with std::map over thousands of changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <string>

#include "platform/cf/tests/cf_test_util.h"

namespace orv::cf::test {
namespace {

// Any object as a generic reference (constants are retained).
template <class T>
Ref<CFTypeRef> Any(Ref<T>&& r) {
  // The reference moves from one Ref to the other, so the retain count does not change.
  return Ref<CFTypeRef>(r.release());
}
template <class T>
Ref<CFTypeRef> Any(const Ref<T>& r) {
  // The source keeps its own reference, so the new Ref needs a second one to release.
  return Ref<CFTypeRef>(CFRetain(r.get()));
}
// A constant such as kCFNull is not owned by the test; the retain balances the release that Ref
// makes.
inline Ref<CFTypeRef> Any(CFTypeRef constant) { return Ref<CFTypeRef>(CFRetain(constant)); }

template <class T>
Ref<CFNumberRef> Num(CFNumberType type, T v) {
  // CFNumberCreate reads through a pointer as many bytes as the type code says, so T must match
  // the code: SInt64 with kCFNumberSInt64Type, for example.
  return Ref<CFNumberRef>(CFNumberCreate(nullptr, type, &v));
}

TEST(CFNumberTest, EqualityIsByValueAcrossTypes) {
  // Unlike with C's == operator, a NaN here equals another NaN, and it sorts above the other
  // numbers it meets, 1e300 and 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Ref<CFNumberRef> a, b;
    CFComparisonResult order;
  } cases[] = {
      {Num<SInt32>(kCFNumberSInt32Type, 3), Num<double>(kCFNumberDoubleType, 3.0),
       kCFCompareEqualTo},
      {Num<SInt64>(kCFNumberSInt64Type, 3), Num<SInt32>(kCFNumberIntType, 3), kCFCompareEqualTo},
      {Num<SInt8>(kCFNumberSInt8Type, -1), Num<long>(kCFNumberLongType, -1), kCFCompareEqualTo},
      {Num<float>(kCFNumberFloatType, 0.5f), Num<double>(kCFNumberFloat64Type, 0.5),
       kCFCompareEqualTo},
      {Num<SInt64>(kCFNumberSInt64Type, 3), Num<double>(kCFNumberDoubleType, 3.5),
       kCFCompareLessThan},
      {Num<SInt64>(kCFNumberSInt64Type, -4), Num<double>(kCFNumberDoubleType, -3.5),
       kCFCompareLessThan},
      // 2^63 is above every SInt64, including the largest.
      {Num<SInt64>(kCFNumberSInt64Type, INT64_MAX),
       Num<double>(kCFNumberDoubleType, 9223372036854775808.0), kCFCompareLessThan},
      // Exact even where a double cannot tell the two apart.
      {Num<SInt64>(kCFNumberSInt64Type, (INT64_C(1) << 53) + 1),
       Num<double>(kCFNumberDoubleType, 9007199254740992.0), kCFCompareGreaterThan},
      {Num<double>(kCFNumberDoubleType, nan), Num<double>(kCFNumberDoubleType, nan),
       kCFCompareEqualTo},
      {Num<double>(kCFNumberDoubleType, 1e300), Num<double>(kCFNumberDoubleType, nan),
       kCFCompareLessThan},
      {Num<SInt32>(kCFNumberSInt32Type, 0), Num<double>(kCFNumberDoubleType, nan),
       kCFCompareLessThan},
      {Num<double>(kCFNumberDoubleType, -0.0), Num<SInt32>(kCFNumberSInt32Type, 0),
       kCFCompareEqualTo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.a.get()) + " vs " + Describe(c.b.get()));
    EXPECT_EQ(CFNumberCompare(c.a.get(), c.b.get(), nullptr), c.order);
    // The order constants are -1, 0 and 1, so swapping the operands must negate the result.
    EXPECT_EQ(CFNumberCompare(c.b.get(), c.a.get(), nullptr), CFComparisonResult(-int(c.order)));
    EXPECT_EQ(bool(CFEqual(c.a.get(), c.b.get())), c.order == kCFCompareEqualTo);
    if (c.order == kCFCompareEqualTo) {
      // Equal objects must hash alike, or a dictionary could miss the key 3 when asked for 3.0.
      EXPECT_EQ(CFHash(c.a.get()), CFHash(c.b.get()));
    }
  }
  // A boolean is a type of its own, so the number 1 does not equal true.
  EXPECT_FALSE(CFEqual(Num<SInt32>(kCFNumberSInt32Type, 1).get(), kCFBooleanTrue));
}

TEST(CFNumberTest, GetValueConvertsAndTellsWhetherExact) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The value is delivered even when the conversion is not exact. Fractions are cut toward zero
  // (-3.7 gives -3), values out of range stop at the nearest limit (300 as SInt8 gives 127), and
  // NaN gives 0. A double holds each of these results exactly, so one column serves all target
  // types.
  struct Case {
    Ref<CFNumberRef> n;
    CFNumberType to;
    double expected;
    bool exact;
  } cases[] = {
      {Num<double>(kCFNumberDoubleType, 3.7), kCFNumberSInt32Type, 3, false},
      {Num<double>(kCFNumberDoubleType, -3.7), kCFNumberSInt32Type, -3, false},
      {Num<double>(kCFNumberDoubleType, 4.0), kCFNumberSInt32Type, 4, true},
      {Num<SInt64>(kCFNumberSInt64Type, 300), kCFNumberSInt8Type, 127, false},
      {Num<SInt64>(kCFNumberSInt64Type, -70000), kCFNumberSInt16Type, -32768, false},
      {Num<double>(kCFNumberDoubleType, 1e20), kCFNumberSInt32Type, 2147483647, false},
      {Num<double>(kCFNumberDoubleType, nan), kCFNumberSInt32Type, 0, false},
      {Num<SInt32>(kCFNumberSInt32Type, 5), kCFNumberDoubleType, 5.0, true},
      {Num<double>(kCFNumberDoubleType, 2.5), kCFNumberFloat32Type, 2.5, true},
      {Num<double>(kCFNumberDoubleType, 0.1), kCFNumberFloatType, double(0.1f), false},
      {Num<SInt64>(kCFNumberSInt64Type, (INT64_C(1) << 53) + 1), kCFNumberDoubleType,
       9007199254740992.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.n.get()) + " to type " + std::to_string(c.to));
    double got = 0;
    bool exact = false;
    // CFNumberGetValue writes the target type's width through the pointer, so each case needs a
    // variable of that very type.
    switch (c.to) {
      case kCFNumberSInt8Type: {
        SInt8 v;
        exact = CFNumberGetValue(c.n.get(), c.to, &v);
        got = v;
        break;
      }
      case kCFNumberSInt16Type: {
        SInt16 v;
        exact = CFNumberGetValue(c.n.get(), c.to, &v);
        got = v;
        break;
      }
      case kCFNumberSInt32Type: {
        SInt32 v;
        exact = CFNumberGetValue(c.n.get(), c.to, &v);
        got = v;
        break;
      }
      case kCFNumberFloat32Type:
      // Both codes stand for a C float. For 0.1 the expected value is double(0.1f), since the
      // float nearest to 0.1 differs from the double.
      case kCFNumberFloatType: {
        float v;
        exact = CFNumberGetValue(c.n.get(), c.to, &v);
        got = v;
        break;
      }
      // The remaining rows all ask for kCFNumberDoubleType.
      default: {
        double v;
        exact = CFNumberGetValue(c.n.get(), c.to, &v);
        got = v;
        break;
      }
    }
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(exact, c.exact);
  }
}

TEST(CFNumberTest, TypesSizesAndFloatness) {
  // type is what the number reports afterwards: the C-named codes come back as the fixed-width
  // ones, such as kCFNumberIntType as kCFNumberSInt32Type.
  struct Case {
    Ref<CFNumberRef> n;
    CFNumberType type;
    CFIndex size;
    bool is_float;
  } cases[] = {
      {Num<char>(kCFNumberCharType, 1), kCFNumberSInt8Type, 1, false},
      {Num<int>(kCFNumberIntType, 1), kCFNumberSInt32Type, 4, false},
      {Num<CFIndex>(kCFNumberCFIndexType, 1), kCFNumberSInt64Type, 8, false},
      {Num<float>(kCFNumberFloatType, 1), kCFNumberFloat32Type, 4, true},
      {Num<double>(kCFNumberDoubleType, 1), kCFNumberFloat64Type, 8, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFNumberGetType(c.n.get()), c.type);
    EXPECT_EQ(CFNumberGetByteSize(c.n.get()), c.size);
    EXPECT_EQ(bool(CFNumberIsFloatType(c.n.get())), c.is_float);
    EXPECT_EQ(CFGetTypeID(c.n.get()), CFNumberGetTypeID());
  }
  int v = 0;
  // An unknown type code gives no object at all.
  EXPECT_EQ(CFNumberCreate(nullptr, CFNumberType(99), &v), nullptr);
}

TEST(CFBaseTest, Descriptions) {
  const void* items[] = {CFSTR("a"), Int(1).release()};
  Ref<CFArrayRef> array(CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks));
  // The array holds its own reference to the number, so ours is given back; the CFSTR constant
  // needs no release.
  CFRelease(items[1]);
  const void* k[] = {CFSTR("k")};
  const void* v[] = {CFSTR("v")};
  Ref<CFDictionaryRef> dict(CFDictionaryCreate(nullptr, k, v, 1, &kCFTypeDictionaryKeyCallBacks,
                                               &kCFTypeDictionaryValueCallBacks));
  // Whole reals print without a decimal point, data prints as hexadecimal bytes, and a dictionary
  // ends each pair with a semicolon and a space. The data row gives its length of 3 because the
  // first byte is zero and would end a C string.
  struct Case {
    Ref<CFTypeRef> object;
    const char* text;
  } cases[] = {
      {Any(Int(42)), "42"},
      {Any(Int(-7)), "-7"},
      {Any(Real(0.5)), "0.5"},
      {Any(Real(3.0)), "3"},
      {Any(Real(1e100)), "1e+100"},
      {Any(Real(-INFINITY)), "-inf"},
      {Any(kCFBooleanTrue), "true"},
      {Any(kCFBooleanFalse), "false"},
      {Any(kCFNull), "<null>"},
      {Any(Bytes(std::string("\x00\xff\x1b", 3))), "<00ff1b>"},
      {Any(array), "(a, 1)"},
      {Any(dict), "{k = v; }"},
      {Any(Ref<CFDateRef>(CFDateCreate(nullptr, 12.5))), "12.5"},
      {Any(Ref<CFURLRef>(CFURLCreateWithString(nullptr, CFSTR("file:///a%20b"), nullptr))),
       "file:///a%20b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(c.object.get()), c.text);
  EXPECT_EQ(Utf8(Ref<CFStringRef>(CFCopyTypeIDDescription(CFArrayGetTypeID())).get()), "CFArray");
  // 0 is the ID of no type, so there is no name to copy.
  EXPECT_EQ(CFCopyTypeIDDescription(0), nullptr);
  // Both print as "1", but objects of different types are not equal.
  EXPECT_FALSE(CFEqual(CFSTR("1"), Int(1).get()));
}

TEST(CFBaseTest, ShowWritesTheDescriptionAndANewline) {
  // CFShow writes to the standard error stream and accepts null, which prints as "(null)".
  struct Case {
    CFTypeRef object;
    const char* line;
  } cases[] = {
      {CFSTR("........ Unable to get GetDestinationCount"),
       "........ Unable to get GetDestinationCount\n"},
      {kCFBooleanTrue, "true\n"},
      {nullptr, "(null)\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    CFShow(c.object);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
  }
}

TEST(CFDateTest, AbsoluteTimeCountsFrom2001) {
  double unix_now = double(time(nullptr));
  CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();
  // 978307200 is the seconds from 1970 to 2001: 31 years with 8 leap days are 11323 days of 86400
  // seconds. time() counts whole seconds, so the two readings may differ by a fraction, which the
  // tolerance of 2 covers.
  EXPECT_NEAR(now, unix_now - 978307200.0, 2.0);
  Ref<CFDateRef> a(CFDateCreate(nullptr, now));
  Ref<CFDateRef> b(CFDateCreate(nullptr, now + 1));
  EXPECT_EQ(CFDateCompare(a.get(), b.get(), nullptr), kCFCompareLessThan);
  EXPECT_EQ(CFDateGetAbsoluteTime(b.get()), now + 1);
  // Equal dates hash alike, the two zeros included.
  Ref<CFDateRef> zero(CFDateCreate(nullptr, 0.0)), minus_zero(CFDateCreate(nullptr, -0.0));
  // 0.0 and -0.0 compare equal but differ in their sign bit, so a hash of the raw bytes would tell
  // them apart.
  EXPECT_TRUE(CFEqual(zero.get(), minus_zero.get()));
  EXPECT_EQ(CFHash(zero.get()), CFHash(minus_zero.get()));
}

// Values stored as plain ints in the pointer slot, described with "%d".
CFStringRef DescribeInt(const void* value) {
  // The callback returns a new string, which whoever asked for the description has to release.
  return CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%d"),
                                  int(reinterpret_cast<intptr_t>(value)));
}
// Without retain and release the slot is never treated as an object, which a small int would not
// survive. Without an equal callback values are compared as the bare pointers, and the count of
// value 0 below relies on that.
const CFDictionaryValueCallBacks kIntValueCallBacks = {0, nullptr, nullptr, DescribeInt, nullptr};

const void* AsValue(intptr_t v) { return reinterpret_cast<const void*>(v); }

TEST(CFDictionaryTest, CustomValueCallBacksHoldIntsInThePointerSlot) {
  Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
      nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kIntValueCallBacks));
  CFDictionarySetValue(d.get(), CFSTR("Plain"), AsValue(1));
  CFDictionarySetValue(d.get(), CFSTR("Zero"), AsValue(0));
  // Starts as -1 so that a stored zero can be told from an output that was never written.
  const void* got = AsValue(-1);
  ASSERT_TRUE(CFDictionaryGetValueIfPresent(d.get(), CFSTR("Zero"), &got));
  EXPECT_EQ(got, AsValue(0)) << "a stored zero is present";
  EXPECT_FALSE(CFDictionaryGetValueIfPresent(d.get(), CFSTR("Missing"), &got));
  EXPECT_EQ(Describe(d.get()), "{Plain = 1; Zero = 0; }");
  Ref<CFMutableDictionaryRef> copy(CFDictionaryCreateMutableCopy(nullptr, 0, d.get()));
  // The change must stay in the copy; the original still has 1 under the same key.
  CFDictionarySetValue(copy.get(), CFSTR("Plain"), AsValue(2));
  EXPECT_EQ(CFDictionaryGetValue(d.get(), CFSTR("Plain")), AsValue(1));
  EXPECT_EQ(Describe(copy.get()), "{Plain = 2; Zero = 0; }") << "copies keep the callbacks";
  EXPECT_EQ(CFDictionaryGetCountOfValue(copy.get(), AsValue(0)), 1);
}

TEST(CFDictionaryTest, CopyStringKeysDoNotFollowTheCallersString) {
  Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
      nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  Ref<CFMutableStringRef> key(CFStringCreateMutableCopy(nullptr, 0, CFSTR("Paper")));
  CFDictionarySetValue(d.get(), key.get(), kCFBooleanTrue);
  // Changes the caller's string after it was used as a key. The dictionary copied the key when it
  // was stored, so the entry stays under "Paper".
  CFStringAppend(key.get(), CFSTR("Size"));
  EXPECT_TRUE(CFDictionaryContainsKey(d.get(), CFSTR("Paper")));
  EXPECT_FALSE(CFDictionaryContainsKey(d.get(), CFSTR("PaperSize")));
  // Keys equal by value find each other, whatever object holds them.
  EXPECT_EQ(CFDictionaryGetValue(d.get(), Str("Paper").get()), kCFBooleanTrue);
}

// Key callbacks that count retains and releases, with keys compared by
// text.
int g_retains = 0;
int g_releases = 0;
// Used for keys and values alike, so the counters hold the sum of both. The dictionary stores what
// this returns, so the object itself must be passed back.
const void* CountingRetain(CFAllocatorRef, const void* v) {
  ++g_retains;
  return CFRetain(v);
}
void CountingRelease(CFAllocatorRef, const void* v) {
  ++g_releases;
  CFRelease(v);
}

TEST(CFDictionaryTest, CallBacksAreBalancedThroughEveryOperation) {
  // The counters are globals and have to start from zero here.
  g_retains = g_releases = 0;
  CFDictionaryKeyCallBacks keys = kCFTypeDictionaryKeyCallBacks;
  keys.retain = CountingRetain;
  keys.release = CountingRelease;
  CFDictionaryValueCallBacks values = kCFTypeDictionaryValueCallBacks;
  values.retain = CountingRetain;
  values.release = CountingRelease;
  {
    // The inner block ends the life of both dictionaries, so their last releases are counted
    // before the totals are compared.
    Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &keys, &values));
    // The temporary number dies at the end of this statement; from then on the dictionary's own
    // retain keeps it alive.
    CFDictionaryAddValue(d.get(), CFSTR("a"), Int(1).get());
    CFDictionaryAddValue(d.get(), CFSTR("a"), Int(2).get());  // present: ignored
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(d.get(), CFSTR("a")), Int(1).get()));
    CFDictionarySetValue(d.get(), CFSTR("a"), Int(3).get());      // replaces
    CFDictionaryReplaceValue(d.get(), CFSTR("b"), Int(4).get());  // absent: ignored
    EXPECT_FALSE(CFDictionaryContainsKey(d.get(), CFSTR("b")));
    CFDictionarySetValue(d.get(), CFSTR("b"), Int(5).get());
    // Removing a present key must release key and value; the absent "zz" on the next line must
    // release nothing.
    CFDictionaryRemoveValue(d.get(), CFSTR("a"));
    CFDictionaryRemoveValue(d.get(), CFSTR("zz"));
    Ref<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, d.get()));
    EXPECT_TRUE(CFEqual(copy.get(), d.get()));
    // The copy has its own retains, so emptying the original must leave its entries in place.
    CFDictionaryRemoveAllValues(d.get());
    EXPECT_EQ(CFDictionaryGetCount(d.get()), 0);
    EXPECT_FALSE(CFEqual(copy.get(), d.get()));
  }
  // Without this check, callbacks that were never called would pass as 0 equal to 0.
  EXPECT_GT(g_retains, 0);
  EXPECT_EQ(g_retains, g_releases);
}

TEST(CFDictionaryTest, AgreesWithAReferenceMapThroughManyChanges) {
  Ref<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
      nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  std::map<int, int> reference;
  // A fixed seed gives the same changes on every run, and the unsigned arithmetic may wrap without
  // harm.
  unsigned seed = 12345;
  for (int step = 0; step < 5000; ++step) {
    seed = seed * 1103515245 + 12345;
    // Different bits of the seed pick the key and the action. The first step gives seed 3554416254
    // where unsigned has 32 bits, thus key 138, and (seed >> 4) % 3 is 1, so 138 is set to 0. With
    // 300 keys and 5000 steps, keys are replaced, removed and added again many times.
    int key = int((seed >> 8) % 300);
    Ref<CFNumberRef> k = Int(key);
    if ((seed >> 4) % 3 == 0) {
      CFDictionaryRemoveValue(d.get(), k.get());
      reference.erase(key);
    } else {
      CFDictionarySetValue(d.get(), k.get(), Int(step).get());
      reference[key] = step;
    }
  }
  // Equal counts together with a match for every reference entry leave no room for extra keys.
  ASSERT_EQ(CFDictionaryGetCount(d.get()), CFIndex(reference.size()));
  for (const auto& [key, value] : reference)
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(d.get(), Int(key).get()), Int(value).get())) << key;
  struct Sum {
    size_t count = 0;
  } sum;
  // The lambda captures nothing, as it must to become a plain function pointer, so the counter
  // travels through the context argument.
  CFDictionaryApplyFunction(
      d.get(), [](const void*, const void*, void* ctx) { ++static_cast<Sum*>(ctx)->count; }, &sum);
  EXPECT_EQ(sum.count, reference.size());
}

TEST(CFArrayTest, EditingKeepsOrderAndCounts) {
  Ref<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  Ref<CFStringRef> shared = Str("shared");
  // Later counts are compared with this one, so the test does not depend on how many references
  // Str leaves.
  CFIndex base = CFGetRetainCount(shared.get());
  CFArrayAppendValue(a.get(), CFSTR("b"));
  CFArrayInsertValueAtIndex(a.get(), 0, CFSTR("a"));
  CFArraySetValueAtIndex(a.get(), 2, shared.get());  // at the count: appends
  CFArrayAppendValue(a.get(), shared.get());
  // One more reference for each of the two places that hold the string, index 2 and index 3.
  EXPECT_EQ(CFGetRetainCount(shared.get()), base + 2);
  EXPECT_EQ(Describe(a.get()), "(a, b, shared, shared)");
  // The searches use a new string with the same text, so they match by value and not by address.
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(a.get(), CFRangeMake(0, 4), Str("shared").get()), 2);
  EXPECT_EQ(CFArrayGetLastIndexOfValue(a.get(), CFRangeMake(0, 4), Str("shared").get()), 3);
  EXPECT_EQ(CFArrayGetCountOfValue(a.get(), CFRangeMake(0, 4), Str("shared").get()), 2);
  // A range is a start and a length: (0, 2) covers only "a" and "b".
  EXPECT_FALSE(CFArrayContainsValue(a.get(), CFRangeMake(0, 2), Str("shared").get()));
  // Storing the value already there must retain and release in balance, so the count stays at base
  // + 2.
  CFArraySetValueAtIndex(a.get(), 3, shared.get());  // the same value in place
  EXPECT_EQ(CFGetRetainCount(shared.get()), base + 2);
  CFArrayRemoveValueAtIndex(a.get(), 2);
  // After the removal the array is (a, b, shared), and swapping the first and last gives (shared,
  // b, a).
  CFArrayExchangeValuesAtIndices(a.get(), 0, 2);
  EXPECT_EQ(Describe(a.get()), "(shared, b, a)");
  Ref<CFArrayRef> copy(CFArrayCreateCopy(nullptr, a.get()));
  // Takes two values of the copy from index 1, "b" and "a", making (shared, b, a, b, a) before the
  // sort.
  CFArrayAppendArray(a.get(), copy.get(), CFRangeMake(1, 2));
  CFArraySortValues(
      a.get(), CFRangeMake(0, CFArrayGetCount(a.get())),
      [](const void* x, const void* y, void*) {
        return CFStringCompare(static_cast<CFStringRef>(x), static_cast<CFStringRef>(y), 0);
      },
      nullptr);
  EXPECT_EQ(Describe(a.get()), "(a, a, b, b, shared)");
  CFArrayRemoveAllValues(a.get());
  // The copy holds the shared string as well, so the count returns to base only when it is dropped
  // too.
  copy = Ref<CFArrayRef>();
  EXPECT_EQ(CFGetRetainCount(shared.get()), base);
}

TEST(CFDataTest, EditingAndSubRanges) {
  const UInt8 bytes[] = {1, 2, 3, 4, 5};
  // Starts at the second byte and takes three: 02 03 04.
  Ref<CFDataRef> part(CFDataCreate(nullptr, bytes + 1, 3));
  EXPECT_EQ(Describe(part.get()), "<020304>");
  Ref<CFMutableDataRef> m(CFDataCreateMutableCopy(nullptr, 0, part.get()));
  // The source lies in the very buffer that grows, so the two bytes must survive a move of the
  // storage.
  CFDataAppendBytes(m.get(), CFDataGetBytePtr(m.get()), 2);  // from itself
  EXPECT_EQ(Describe(m.get()), "<0203040203>");
  const UInt8 x[] = {9, 9, 9};
  // Three bytes from index 1 (03 04 02) give way to the first byte of x, so the data shrinks from
  // five bytes to three.
  CFDataReplaceBytes(m.get(), CFRangeMake(1, 3), x, 1);
  EXPECT_EQ(Describe(m.get()), "<020903>");
  CFDataDeleteBytes(m.get(), CFRangeMake(0, 1));
  // The bytes added by the growth must read as zero.
  CFDataIncreaseLength(m.get(), 2);
  EXPECT_EQ(Describe(m.get()), "<09030000>");
  CFDataSetLength(m.get(), 1);
  UInt8 out[1] = {0};
  CFDataGetBytes(m.get(), CFRangeMake(0, 1), out);
  EXPECT_EQ(out[0], 9);
  Ref<CFDataRef> empty(CFDataCreate(nullptr, nullptr, 0));
  // Empty data still gives a pointer that is not null, so callers can pass it on with a length of
  // 0.
  EXPECT_NE(CFDataGetBytePtr(empty.get()), nullptr);
  // Mutable and immutable data with the same bytes are equal.
  EXPECT_TRUE(CFEqual(empty.get(), Ref<CFDataRef>(CFDataCreateMutable(nullptr, 0)).get()));
}

}  // namespace
}  // namespace orv::cf::test
