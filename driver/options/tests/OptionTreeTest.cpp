/*
 * Tests the decoding of option text into CF property lists and print job tickets, along with the
 * entity classes underneath. Decoded results are turned into one canonical string by Canon, so a
 * nested tree can be compared with a single literal. The dictionary tests go through JobDictionary
 * or KeysAndSlots, which decode, render and release in one call; the ticket tests look up entries
 * with Sub and Item. Tests that check log lines capture stderr around the decode, so they depend
 * on the log sink being the one that writes there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/options/ACupsOptions.h"
#include "driver/options/OptionLog.h"
#include "driver/options/OptionTicket.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/AOrvString.h"
#include "platform/pmticket/APelvanoTicket.h"

namespace {

using com_orv_cups_tessel1_util_1_0::AOrvBadParameterException;
using com_orv_cups_tessel1_util_1_0::AOrvNotReadyException;
using com_orv_cups_tessel1_util_1_0::AOrvString;

// The text and its terminator must fit into 1024 bytes; a longer or unconvertible string comes
// back as "?". The caller keeps its reference.
std::string Utf8(CFStringRef string) {
  char buffer[1024];
  return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "?";
}

// A property list as text with sorted keys: "s", 3i, 1.5d, true, null, [..], {k:v,..}.
std::string Canon(CFTypeRef value) {
  if (value == nullptr) {
    return "<none>";
  }
  CFTypeID type = CFGetTypeID(value);
  if (type == CFStringGetTypeID()) {
    return "\"" + Utf8(static_cast<CFStringRef>(value)) + "\"";
  }
  if (type == CFNumberGetTypeID()) {
    double d = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d);
    char buffer[64];
    // The suffix comes from how the number is stored, not from its digits: an integer 2 gives
    // "2i", a floating 2.0 gives "2d". %g keeps six significant digits, enough for the small
    // numbers used here.
    std::snprintf(buffer, sizeof buffer, "%g%s", d,
                  CFNumberIsFloatType(static_cast<CFNumberRef>(value)) ? "d" : "i");
    return buffer;
  }
  if (type == CFBooleanGetTypeID()) {
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false";
  }
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(value);
    std::string out = "[";
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      out += (i ? "," : "") + Canon(CFArrayGetValueAtIndex(array, i));
    }
    return out + "]";
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dictionary = static_cast<CFDictionaryRef>(value);
    CFIndex count = CFDictionaryGetCount(dictionary);
    // Keys and values are borrowed from the dictionary, so nothing here is released. The keys are
    // cast unchecked below and must be strings.
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
    std::vector<std::string> entries;
    for (CFIndex i = 0; i < count; ++i) {
      entries.push_back(Utf8(static_cast<CFStringRef>(keys[i])) + ":" + Canon(values[i]));
    }
    // CF hands the entries out in no fixed order. Sorting by byte value makes the text repeatable
    // and puts capitals first: PageSize comes before copies.
    std::sort(entries.begin(), entries.end());
    std::string out = "{";
    for (size_t i = 0; i < entries.size(); ++i) {
      out += (i ? "," : "") + entries[i];
    }
    return out + "}";
  }
  return type == CFNullGetTypeID() ? "null" : "<other>";
}

// GetDictionary hands over a reference, which is released once the text is made. The text must not
// be null, since Create then returns an empty holder.
std::string JobDictionary(const char* text) {
  AOptionJobDictionary::JobDictionaryHolder tree = AOptionJobDictionary::Create(text);
  CFMutableDictionaryRef dictionary = tree->GetDictionary();
  std::string result = Canon(dictionary);
  CFRelease(dictionary);
  return result;
}

// Builds a name with `keys` keys: all but the last are dictionaries. For 3 the result is
// "k..d.k..d.leaf", for 1 just "leaf".
std::string DeepName(int keys) {
  std::string name;
  for (int i = 1; i < keys; ++i) {
    name += "k..d.";
  }
  return name + "leaf";
}

TEST(AOptionJobDictionary, DecodesOptionsText) {
  // One name exactly at the depth limit and one a key deeper. The "ok=1" after the second shows
  // that a refused name does not stop the decode.
  std::string deepOk = DeepName(kOptionPathMaxKeys) + "=v";
  std::string tooDeep = DeepName(kOptionPathMaxKeys + 1) + "=v ok=1";
  struct Case {
    std::string text;
    // Null where the result is too long to spell out; the test then asks only that something was
    // stored.
    const char* expected;
  } const cases[] = {
      {"", "{}"},
      {"PageSize=A4 copies=2", "{PageSize:\"A4\",copies:\"2\"}"},
      {"A..d.B..n.=2 A..d.C..b.=TRUE A..d.D..n.=1.5", "{A:{B:2i,C:true,D:1.5d}}"},
      {"x..a.3=v", "{x:[null,null,null,\"v\"]}"},
      {"x..a.1..n.=7 x..a.0=a", "{x:[\"a\",7i]}"},
      {"a..a.0..a.1..n.=5", "{a:[[null,5i]]}"},
      {"k..d.=e", "{k:{:\"e\"}}"},
      {"title=\"two words\" noduplex collate",
       "{collate:\"true\",duplex:\"false\",title:\"two words\"}"},
      // The first of two names that reach the same leaf wins.
      {"same=first same..s.=second", "{same:\"first\"}"},
      // Malformed names are skipped and the rest is read.
      {"k..q.=1 k..dX=2 good=3", "{good:\"3\"}"},
      // A value that is not UTF-8 stores nothing.
      {"bad=\"\xff\" ok=1", "{ok:\"1\"}"},
      {"x..a.4095=v", nullptr},
      {"x..a.4096=v ok=1", "{ok:\"1\"}"},
      {"x..a.2000000000..s.=v y=1", "{y:\"1\"}"},
      {deepOk, nullptr},
      {tooDeep, "{ok:\"1\"}"},
  };
  for (const Case& c : cases) {
    std::string got = JobDictionary(c.text.c_str());
    if (c.expected != nullptr) {
      EXPECT_EQ(got, c.expected) << c.text;
    } else {
      EXPECT_NE(got, "{}") << c.text;
    }
  }
  // A null text gives no tree at all, while the empty text above gives a tree with an empty
  // dictionary.
  EXPECT_FALSE(AOptionJobDictionary::Create(nullptr));
}

// The top-level keys of the decoded text and the number of array slots
// they hold.
std::string KeysAndSlots(const char* text) {
  // Counts placeholders as well as stored values, and inner arrays too: "x..a.1..a.2=v" makes an
  // outer array of 2 slots and an inner one of 3, so the result is "x,5".
  AOptionJobDictionary::JobDictionaryHolder tree = AOptionJobDictionary::Create(text);
  CFMutableDictionaryRef dictionary = tree->GetDictionary();
  CFIndex count = CFDictionaryGetCount(dictionary);
  std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(dictionary, keys.data(), values.data());
  std::vector<std::string> names;
  long slots = 0;
  for (CFIndex i = 0; i < count; ++i) {
    names.push_back(Utf8(static_cast<CFStringRef>(keys[i])));
    // An explicit stack of values still to look at, starting with this key's value. Arrays push
    // their elements; anything else is dropped, so arrays inside dictionaries are not counted.
    std::vector<CFTypeRef> open{values[i]};
    while (!open.empty()) {
      CFTypeRef value = open.back();
      open.pop_back();
      if (CFGetTypeID(value) == CFArrayGetTypeID()) {
        CFArrayRef array = static_cast<CFArrayRef>(value);
        slots += CFArrayGetCount(array);
        for (CFIndex j = 0; j < CFArrayGetCount(array); ++j) {
          open.push_back(CFArrayGetValueAtIndex(array, j));
        }
      }
    }
  }
  // The keys and values are borrowed, so the release has to wait until the walk is over; the names
  // are already copied into `names`.
  CFRelease(dictionary);
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) {
    out += name + ",";
  }
  return out + std::to_string(slots);
}

// `arrays` options a00, a01 ... each naming its array at index 4095
// (cupsParseOptions sorts options by name; the decode reads them so).
std::string FullArrays(int arrays) {
  std::string text;
  for (int i = 0; i < arrays; ++i) {
    // The padding keeps name order equal to number order below 100: unpadded, a10 would sort
    // before a2. With 17 arrays, a16 is thus decoded last and is the one refused. The trailing
    // space lets callers append further options.
    text += (i < 10 ? "a0" : "a") + std::to_string(i) + "..a.4095=v ";
  }
  return text;
}

// The names FullArrays gives, as KeysAndSlots lists them.
std::string ArrayNames(int arrays) {
  // Each name ends with a comma, so a further name or the slot count can be appended directly, as
  // in "a00,a01,8192".
  std::string names;
  for (int i = 0; i < arrays; ++i) {
    names += (i < 10 ? "a0" : "a") + std::to_string(i) + ",";
  }
  return names;
}

// Two limits are checked: 4096 elements in one array and 65,536 slots over all options of one
// decode. Each row decodes into a new tree and so starts with the full budget. A refused option
// leaves no top-level key behind, as the 17-array row shows, and its index is logged as written,
// even when it has too many digits for a 64-bit integer.
TEST(AOptionJobDictionary, ArrayIndexesBeyondTheLimitsAreRefusedWithALogLine) {
  std::string sixteen = FullArrays(16);  // 65,536 slots: the whole budget
  std::string sixteenNames = ArrayNames(16) + "65536";
  struct Case {
    std::string text;
    std::string keysAndSlots;
    const char* warning;  // what the one "WARNING: " line says, or null: none
  } const cases[] = {
      {"x..a.4095=v", "x,4096", nullptr},
      {"x..a.4096=v ok=1", "ok,0", "\"4096\" is beyond the limit of 4096 elements"},
      {"x..a.2000000000..s.=v y=1", "y,0", "\"2000000000\" is beyond the limit of 4096"},
      {"x..a.99999999999999999999=v", "0", "\"99999999999999999999\" is beyond"},
      {"x..a.-1=v y=1", "y,0", "\"-1\" is below 0"},
      {"x..a.-99999999999=v", "0", "\"-99999999999\" is below 0"},
      {sixteen, sixteenNames, nullptr},
      // Slots that already exist cost nothing more.
      {sixteen + "a00..a.7=w a15..a.4095=w", sixteenNames, nullptr},
      {sixteen + "b..a.0=w ok=1", ArrayNames(16) + "ok,65536",
       "\"0\" is beyond the limit of 65536 array elements of all options"},
      {FullArrays(17), sixteenNames, "\"4095\" is beyond the limit of 65536"},
      // Inner arrays count too: 8 x (4096 + 4096), then one slot more.
      {FullArrays(0) + "n0..a.4095..a.4095=v n1..a.4095..a.4095=v n2..a.4095..a.4095=v "
                       "n3..a.4095..a.4095=v n4..a.4095..a.4095=v n5..a.4095..a.4095=v "
                       "n6..a.4095..a.4095=v n7..a.4095..a.4095=v n8..a.0..a.0=v",
       "n0,n1,n2,n3,n4,n5,n6,n7,65536", "\"0\" is beyond the limit of 65536"},
  };
  for (const Case& c : cases) {
    // The text with sixteen arrays is over 200 characters long, so only its start goes into the
    // failure message.
    SCOPED_TRACE(c.text.substr(0, 80));
    testing::internal::CaptureStderr();
    std::string got = KeysAndSlots(c.text.c_str());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, c.keysAndSlots);
    if (c.warning == nullptr) {
      EXPECT_EQ(log, "");
    } else {
      // rfind with position 0 can match only at the very start, which makes this a prefix test.
      EXPECT_EQ(log.rfind("WARNING: Option array index ", 0), 0u) << log;
      EXPECT_NE(log.find(c.warning), std::string::npos) << log;
      // One newline means one line: a refused option is reported once, and the options around it
      // add nothing.
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    }
  }
}

// The sink below captures nothing, so it collects its text in this global.
std::string gSunk;

TEST(AOptionJobDictionary, LogLinesGoToTheSinkSet) {
  OptionLogSink before = SetOptionLogSink(
      [](const char* prefix, const std::string& text) { gSunk += prefix + text + "\n"; });
  testing::internal::CaptureStderr();
  JobDictionary("x..a.-1=v");
  std::string log = testing::internal::GetCapturedStderr();
  // Without putting the earlier sink back, the second decode would still append to gSunk and the
  // last capture would be empty.
  SetOptionLogSink(before);
  EXPECT_EQ(log, "");
  // The sink receives the prefix and the text separately and without a line end; the newline here
  // is the one the lambda adds.
  EXPECT_EQ(gSunk, "WARNING: Option array index \"-1\" is below 0; the entry is ignored\n");
  testing::internal::CaptureStderr();
  JobDictionary("x..a.-1=v");
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(AOptionJobDictionary, CopyIsShallowAndDecodedOnce) {
  // The returned dictionary is a copy at the top level only. Removing C from it leaves the tree's
  // C in place, while the inner dictionary A is the same object in both.
  AOptionJobDictionary::JobDictionaryHolder tree = AOptionJobDictionary::Create("A..d.B=1 C=2");
  CFMutableDictionaryRef copy = tree->GetDictionary();
  CFDictionaryRemoveValue(copy, CFSTR("C"));
  // The lookup returns a borrowed const pointer. The cast is needed to change the inner
  // dictionary, which the decoder made mutable.
  CFMutableDictionaryRef inner = static_cast<CFMutableDictionaryRef>(
      const_cast<void*>(CFDictionaryGetValue(copy, CFSTR("A"))));
  CFDictionarySetValue(inner, CFSTR("X"), CFSTR("shared"));
  // X appears here because the tree keeps its first decode; a second decode of the text would give
  // A without it.
  EXPECT_EQ(Canon(tree->GetDictionaryValue()), "{A:{B:\"1\",X:\"shared\"},C:\"2\"}");
  CFRelease(copy);
}

TEST(ACupsOptions, JobDictionaryKeepsEscapedValues) {
  ACupsOptions options;
  // The value holds a space, quotes, a backslash and an equals sign, all of which mean something
  // in option text. Canon does not escape quotes, so they appear bare in the expected string.
  options.Set("title", "say \"hi\" \\ x=1");
  // Single dots are part of the key; only the "..n." ending is read as a type, which turns "4"
  // into the integer 4.
  options.Set("com.orv.print.PrintSettingsST.q..n.", "4");
  CFMutableDictionaryRef dictionary = options.CreateJobDictionary();
  ASSERT_NE(dictionary, nullptr);
  EXPECT_EQ(Canon(dictionary), "{com.orv.print.PrintSettingsST.q:4i,title:\"say \"hi\" \\ x=1\"}");
  CFRelease(dictionary);
}

// ---- entities and CF containers ----

TEST(AOption, TypedAccessAndCreation) {
  struct Case {
    EntityType type;
    bool string, number, boolean, array, dictionary;
  } const cases[] = {
      {kEntityTypeString, true, false, false, false, false},
      {kEntityTypeNumber, false, true, false, false, false},
      {kEntityTypeBoolean, false, false, true, false, false},
      {kEntityTypeArray, false, false, false, true, false},
      {kEntityTypeDictionary, false, false, false, false, true},
  };
  for (const Case& c : cases) {
    // No value is set on the entity, so the checks below depend on its type alone: the matching
    // getter must not throw even then.
    AOption::OptionHolder entity = AOptionCFContainer::CreateInstance(CFSTR("k"), c.type);
    EXPECT_EQ(entity->GetType(), c.type);
    auto allowed = [](bool ok, auto&& call) {
      if (ok) {
        EXPECT_NO_THROW(call());
      } else {
        EXPECT_THROW(call(), AOrvBadParameterException);
      }
    };
    allowed(c.string, [&] { entity->GetStringValue(); });
    allowed(c.number, [&] { entity->GetNumberValue(); });
    allowed(c.boolean, [&] { entity->GetBooleanValue(); });
    allowed(c.array, [&] { entity->GetArrayValue(); });
    allowed(c.dictionary, [&] { entity->GetDictionaryValue(); });
  }
  // Types that cannot be created as an entity. ADD_FAILURE is reached only when no exception
  // comes, and the loop then goes on with the next type.
  for (int type : {int(kEntityTypeTicket), int(kEntityTypeNone), 5}) {
    try {
      AOption::CreateInstance(CFSTR("k"), static_cast<EntityType>(type));
      ADD_FAILURE() << type;
    } catch (const AOrvBadParameterException& e) {
      EXPECT_STREQ(e.what(), "Invalid object type");
    }
  }
  // A null object and a null pointer map to the same type, so an array placeholder counts as no
  // entity.
  EXPECT_EQ(AOption::MapCFType(kCFNull), kEntityTypeNone);
  EXPECT_EQ(AOption::MapCFType(nullptr), kEntityTypeNone);
}

TEST(AOption, ValueOwnership) {
  AOption::OptionHolder entity = AOption::CreateInstance(CFSTR("k"), kEntityTypeString);
  // Made at run time because constant CFSTR strings are not reference counted. The checks compare
  // with `base` rather than with fixed counts.
  CFStringRef value = CFStringCreateWithCString(kCFAllocatorDefault, "v", kCFStringEncodingUTF8);
  CFIndex base = CFGetRetainCount(value);
  entity->SetValue(value);
  EXPECT_EQ(CFGetRetainCount(value), base + 1);
  // Replacing the value must drop the reference SetValue took. The second argument says whether
  // the entity takes a reference of its own; for null there is nothing to take.
  entity->SetRawValue(nullptr, true);
  EXPECT_EQ(CFGetRetainCount(value), base);
  // This reference is the one handed over next. The count stays at base + 1 after SetRawValue with
  // false, and falls to base when the entity is destroyed.
  CFRetain(value);
  entity->SetRawValue(value, false);  // takes over the reference just made
  EXPECT_EQ(CFGetRetainCount(value), base + 1);
  entity.reset();
  EXPECT_EQ(CFGetRetainCount(value), base);
  CFRelease(value);
}

TEST(AOption, LeavesAndPlainContainersHaveNoEntries) {
  AOption::OptionHolder leaf = AOption::CreateInstance(CFSTR("k"), kEntityTypeString);
  // Has the dictionary type but comes from AOption, not AOptionCFContainer. It refuses entries
  // like the leaf does, so entry support depends on the class and not on the type.
  AOption::OptionHolder plain = AOption::CreateInstance(CFSTR("k"), kEntityTypeDictionary);
  AOptionDecoder decoder("a..d.b", "v");
  for (AOption* entity : {leaf.get(), plain.get()}) {
    try {
      entity->ReadSubEntry(&decoder, CFSTR("x"), kEntityTypeString);
      ADD_FAILURE();
    } catch (const AOrvNotReadyException& e) {
      EXPECT_STREQ(e.what(), "Unsupported method for the class AOption");
    }
  }
  try {
    // Creating an entry fails with the same exception class as reading one but with another
    // message, so the text is compared too.
    leaf->CreateSubEntry(CFSTR("x"), kEntityTypeString);
    FAIL();
  } catch (const AOrvNotReadyException& e) {
    EXPECT_STREQ(e.what(), "The method not implemented for the class AOption");
  }
}

TEST(AOptionCFArray, PlaceholdersAndIndexes) {
  AOption::OptionHolder array = AOptionCFContainer::CreateInstance(CFSTR("a"), kEntityTypeArray);
  // Makes an entry whose key is the array index as text. The key is released before the entry is
  // used, so the entry must hold on to it itself.
  auto entry = [&](const char* key, CFTypeRef value) {
    CFStringRef k = CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8);
    AOption::OptionHolder e = array->CreateSubEntryWithValue(k, AOption::MapCFType(value), value);
    CFRelease(k);
    return e;
  };
  // The temporary holder lives until the end of this statement. The array must therefore keep the
  // value itself, as the entry is gone by the next line.
  array->InsertEntry(entry("3", CFSTR("d")).get());
  EXPECT_EQ(Canon(array->GetValue()), "[null,null,null,\"d\"]");
  array->InsertEntry(entry("1", CFSTR("b")).get());
  // A negative index is ignored without an exception, unlike the index past the limit further
  // down.
  array->InsertEntry(entry("-1", CFSTR("x")).get());
  EXPECT_EQ(Canon(array->GetValue()), "[null,\"b\",null,\"d\"]");
  // Removal puts a placeholder back instead of closing the gap, so "d" keeps index 3.
  array->RemoveEntry(entry("1", CFSTR("b")).get());
  EXPECT_EQ(Canon(array->GetValue()), "[null,null,null,\"d\"]");
  EXPECT_THROW(array->EntryForKey(CFSTR("0")), AOrvBadParameterException);  // a placeholder
  // Past the end the result is an empty holder, whereas a placeholder inside the array throws.
  EXPECT_FALSE(array->EntryForKey(CFSTR("4")));
  // Slot 0 has to be filled first: the non-numeric key below is read as index 0 and would
  // otherwise meet a placeholder.
  array->InsertEntry(entry("0", CFSTR("a")).get());
  EXPECT_EQ(Canon(array->EntryForKey(CFSTR("not a number"))->GetValue()), "\"a\"");
  EXPECT_THROW(array->InsertEntry(entry("4096", CFSTR("e")).get()), AOrvBadParameterException);
  // The refused insert must not have grown the array.
  EXPECT_EQ(CFArrayGetCount(array->GetArrayValue()), 4);
}

TEST(AOptionCFDictionary, CopiesKeysAndSkipsEmptyEntries) {
  AOption::OptionHolder dictionary =
      AOptionCFContainer::CreateInstance(CFSTR("d"), kEntityTypeDictionary);
  EXPECT_EQ(Canon(dictionary->GetDictionaryValue()), "{}");
  // A mutable key shows whether the dictionary keeps its own copy: it is changed after the insert,
  // and the stored key must still read "key".
  CFMutableStringRef key = CFStringCreateMutable(kCFAllocatorDefault, 0);
  CFStringAppendCString(key, "key", kCFStringEncodingUTF8);
  AOption::OptionHolder entry = AOption::CreateInstance(key, kEntityTypeString);
  dictionary->InsertEntry(entry.get());  // no value: not inserted
  EXPECT_EQ(Canon(dictionary->GetValue()), "{}");
  entry->SetValue(CFSTR("v"));
  dictionary->InsertEntry(entry.get());
  CFStringAppendCString(key, "-changed", kCFStringEncodingUTF8);
  EXPECT_EQ(Canon(dictionary->GetValue()), "{key:\"v\"}");
  CFRelease(key);
}

// ---- job ticket ----

std::string Item(PMTicketRef ticket, const char* key) {
  CFTypeRef item = nullptr;
  if (ticket == nullptr ||
      PMTicketGetItem(ticket, 0, 0, __CFStringMakeConstantString(key), &item) != 0) {
    return "<none>";
  }
  return Canon(item);
}

PMTicketRef Sub(PMTicketRef ticket, const char* type) {
  PMTicketRef sub = nullptr;
  if (ticket != nullptr) {
    PMTicketGetTicket(ticket, __CFStringMakeConstantString(type), 0, &sub);
  }
  return sub;
}

// Covers where each kind of key ends up. JobInfo and PrinterInfo keys are stored twice, in their
// own ticket and in the print settings; the paper key goes only to the paper ticket, under its
// short name; the ticket type is dropped; other com.orv.print keys stay on the job ticket. The two
// Q options merge into one dictionary.
TEST(AOptionJobTicket, RoutesKeysToTheirTickets) {
  AOptionJobTicket::JobTicketHolder tree = AOptionJobTicket::Create(
      "PageSize=A4 "
      "com.apple.print.JobInfo.PMJobName=report "
      "com.apple.print.PrinterInfo.PMModel=T1 "
      "com.apple.print.subTicket.paper_info_ticket..d.PMPaperName=iso-a4 "
      "com.apple.print.ticket.type=changed "
      "com.orv.print.Other=1 "
      "com.orv.print.PrintSettingsST.Q..d.A..n.=1 com.orv.print.PrintSettingsST.Q..d.B..n.=2 "
      "bad..q.=x");
  PMTicketRef job = tree->GetPMTicketRef();
  ASSERT_NE(job, nullptr);
  // The sub-tickets are borrowed from `job`, which is therefore released only after the table has
  // been checked.
  PMTicketRef settings = Sub(job, "com.apple.print.PrintSettingsTicket");
  PMTicketRef printer = Sub(job, "com.apple.print.PrinterInfoTicket");
  // The paper ticket hangs under the print settings, not directly under the job.
  PMTicketRef paper = Sub(settings, "com.apple.print.PaperInfoTicket");
  ASSERT_NE(settings, nullptr);

  struct Case {
    PMTicketRef ticket;
    const char* key;
    const char* expected;
  } const cases[] = {
      {settings, "PageSize", "\"A4\""},
      {job, "PageSize", "<none>"},
      {job, "com.apple.print.JobInfo.PMJobName", "\"report\""},
      {settings, "com.apple.print.JobInfo.PMJobName", "\"report\""},
      {printer, "com.apple.print.PrinterInfo.PMModel", "\"T1\""},
      {settings, "com.apple.print.PrinterInfo.PMModel", "\"T1\""},
      {paper, "PMPaperName", "\"iso-a4\""},
      {settings, "PMPaperName", "<none>"},
      {job, "com.apple.print.ticket.type", "<none>"},
      {job, "com.orv.print.Other", "\"1\""},
      {settings, "com.orv.print.Other", "<none>"},
      {settings, "com.orv.print.PrintSettingsST.Q", "{A:1i,B:2i}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Item(c.ticket, c.key), c.expected) << c.key;
  }

  // Decoded once: the same ticket with one more reference each time.
  PMTicketRef again = tree->GetPMTicketRef();
  EXPECT_EQ(again, job);
  PMTicketRelease(again);
  PMTicketRelease(job);

  // After handing the ticket over, a new one is decoded with the same content.
  PMTicketRef handed = tree->ReleasePMTicketRef();
  // Both tickets are alive at the comparison, so different pointers prove two tickets; had the
  // first been freed, its address could have been used again.
  PMTicketRef fresh = tree->GetPMTicketRef();
  EXPECT_NE(fresh, handed);
  EXPECT_EQ(Item(Sub(fresh, "com.apple.print.PrintSettingsTicket"), "PageSize"), "\"A4\"");
  PMTicketRelease(fresh);
  PMTicketRelease(handed);
}

TEST(AOptionJobTicket, EmptyAndNullTexts) {
  EXPECT_FALSE(AOptionJobTicket::Create(nullptr));
  AOptionJobTicket::JobTicketHolder tree = AOptionJobTicket::Create("");
  PMTicketRef job = tree->GetPMTicketRef();
  // Empty text still gives a job ticket, but the print settings ticket is absent until an option
  // needs it.
  EXPECT_EQ(Sub(job, "com.apple.print.PrintSettingsTicket"), nullptr);
  PMTicketRelease(job);
}

// A key belongs to at most one class. Keys without a known com. prefix, such as PageSize, count as
// print settings. The prefix test heeds case, so "Com.orv" is print settings too, while
// "com.orv.print.Other" is in no class.
TEST(AOptionTicket, KeyClasses) {
  struct Case {
    const char* key;
    bool printSettings, printerInfo, jobInfo, document;
  } const cases[] = {
      {"PageSize", true, false, false, false},
      {"com.apple.print.PrintSettings.PMCopies", true, false, false, false},
      {"com.orv.print.PrintSettingsST.x", true, false, false, false},
      {"com.apple.print.PageToPaperMappingType", true, false, false, false},
      {"com.apple.print.PrinterInfo.PMModel", false, true, false, false},
      {"com.apple.print.JobInfo.PMJobName", false, false, true, false},
      {"com.apple.print.DocumentTicket.PMSpoolFormat", false, false, false, true},
      {"com.orv.print.Other", false, false, false, false},
      {"Com.orv", true, false, false, false},
  };
  for (const Case& c : cases) {
    // CFSTR takes only literals, so the underlying function is called for a key from the table.
    // Its result is a constant and is not released.
    CFStringRef key = __CFStringMakeConstantString(c.key);
    EXPECT_EQ(AOptionTicket::BelongsToPrintSettingsTicket(key), c.printSettings) << c.key;
    EXPECT_EQ(AOptionTicket::BelongsToPrinterInfoTicket(key), c.printerInfo) << c.key;
    EXPECT_EQ(AOptionTicket::BelongsToJobTicket(key), c.jobInfo) << c.key;
    EXPECT_EQ(AOptionTicket::BelongsToDocumentTicket(key), c.document) << c.key;
  }
  EXPECT_EQ(AOptionTicket::MapSerializedSubTicketName(nullptr), nullptr);
  EXPECT_EQ(Utf8(AOptionTicket::MapSerializedSubTicketName(
                __CFStringMakeConstantString(kPageFormatSubTicketEntryKey))),
            "com.apple.print.PageFormatTicket");
}

}  // namespace

namespace {

// Checks the path from an option set to a ticket object supplied by the caller. The value's space
// and quotes must arrive unchanged; the outer quotes in the expected text come from Canon.
TEST(ACupsOptions, FillsAJobTicket) {
  ACupsOptions options;
  options.Set("PageSize", "A4 \"x\"");
  com_orv_cups_tessel1_util_1_0::APelvanoTicket ticket;
  options.GetJobTicket(ticket);
  ASSERT_NE(ticket.GetTicket(), nullptr);
  EXPECT_EQ(Item(Sub(ticket.GetTicket(), "com.apple.print.PrintSettingsTicket"), "PageSize"),
            "\"A4 \"x\"\"");
}

}  // namespace
