/*
 * Typed reads and writes of Core Foundation dictionaries and arrays, with temporary references
 * released automatically. The setters wrap a C++ value in a CF object and pass it to SetValue; the
 * typed getters look the entry up through Get, check its CF type before casting, and report a
 * mismatch through ThrowBadData. The Create functions return a reference the caller must release,
 * while the getters that return CF references only lend them.
 */
#include "platform/orvutils/settings/SettingsCF.h"

#include "platform/orvutils/AOrvException.h"

#include <string>

namespace com_orv_cups_tessel1_util_1_0 {
namespace settings_cf {

namespace {

// The create call returns an owned reference; the holder frees it when the caller's scope ends.
CF_auto_ptr<CFStringRef> MakeKey(const char* key) {
  return CF_auto_ptr<CFStringRef>(
      CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
}

}  // namespace

// Never returns, and the getters rely on that: the casts after their checks have no else branch.
// For the key "paper" the message is "Bad job-settings data: paper".
void ThrowBadData(const char* what) {
  throw AOrvBadParameterException(std::string("Bad job-settings data: ") + what);
}

CFMutableArrayRef CreateStringArray(const std::vector<AOrvString>& strings) {
  CFMutableArrayRef array = CreateArray();
  // Appending retains each string, so the array stays valid after the vector is gone. Order and
  // duplicates are kept.
  for (const AOrvString& s : strings) CFArrayAppendValue(array, s.GetCFString());
  return array;
}

std::vector<AOrvString> GetStrings(CFArrayRef array, const char* what) {
  std::vector<AOrvString> strings;
  // The null test in the loop condition makes a null array give an empty vector.
  for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(array, i);
    if (!item || CFGetTypeID(item) != CFStringGetTypeID()) ThrowBadData(what);
    strings.emplace_back(static_cast<CFStringRef>(item));
  }
  return strings;
}

// Capacity 0 means no limit. Keys are copied and values retained, which lets the setters release
// their temporaries straight after storing.
CFMutableDictionaryRef CreateDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

CFMutableArrayRef CreateArray() {
  return CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
}

// Replaces an entry that already has this key. The value must not be null, since the dictionary
// retains it.
void SetValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
  CF_auto_ptr<CFStringRef> k = MakeKey(key);
  CFDictionarySetValue(dict, k.get(), value);
}

void SetString(CFMutableDictionaryRef dict, const char* key, const AOrvString& value) {
  SetValue(dict, key, value.GetCFString());
}

void SetInt(CFMutableDictionaryRef dict, const char* key, std::int64_t value) {
  // The number object copies the value, so taking the address of the parameter is fine.
  CF_auto_ptr<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value));
  SetValue(dict, key, number.get());
}

void SetDouble(CFMutableDictionaryRef dict, const char* key, double value) {
  CF_auto_ptr<CFNumberRef> number(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
  SetValue(dict, key, number.get());
}

void SetBool(CFMutableDictionaryRef dict, const char* key, bool value) {
  // The two booleans are shared constants, so there is nothing to release.
  SetValue(dict, key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void SetRect(CFMutableDictionaryRef dict, const char* key, const PMRect& rect) {
  CF_auto_ptr<CFMutableArrayRef> array(CreateArray());
  // The order top, left, bottom, right is the stored format, and GetRect reads by index; change
  // both together. A sheet 792 high and 612 wide becomes [0, 0, 792, 612].
  for (double side : {rect.top, rect.left, rect.bottom, rect.right}) {
    CF_auto_ptr<CFNumberRef> number(
        CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &side));
    CFArrayAppendValue(array.get(), number.get());
  }
  SetValue(dict, key, array.get());
}

CFTypeRef Get(CFDictionaryRef dict, const char* key) {
  // A null dictionary reads as one without entries, so the result of GetDictionary can be passed
  // on without a test.
  if (!dict) return nullptr;
  CF_auto_ptr<CFStringRef> k = MakeKey(key);
  return CFDictionaryGetValue(dict, k.get());
}

AOrvString GetString(CFDictionaryRef dict, const char* key, const AOrvString& fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  if (CFGetTypeID(value) != CFStringGetTypeID()) ThrowBadData(key);
  return AOrvString(static_cast<CFStringRef>(value));
}

std::int64_t GetInt(CFDictionaryRef dict, const char* key, std::int64_t fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  std::int64_t result = 0;
  // The type is tested first, so the cast is reached only for a number. The conversion reports
  // failure when it would lose something: 2.5 throws instead of becoming 2.
  if (CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &result))
    ThrowBadData(key);
  return result;
}

double GetDouble(CFDictionaryRef dict, const char* key, double fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  double result = 0;
  if (CFGetTypeID(value) != CFNumberGetTypeID()) ThrowBadData(key);
  // The result of the conversion is not tested: a stored integer 72 reads as 72.0, and a number
  // with no exact double form is approximated.
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &result);
  return result;
}

bool GetBool(CFDictionaryRef dict, const char* key, bool fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  // Only a real CF boolean passes; the number 1 or the string "true" throws.
  if (CFGetTypeID(value) != CFBooleanGetTypeID()) ThrowBadData(key);
  return CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

PMRect GetRect(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  PMRect rect{0, 0, 0, 0};
  // There is no fallback parameter: a missing entry gives four zeros.
  if (!value) return rect;
  auto array = static_cast<CFArrayRef>(value);
  // The type test must stay first, because the count may only be asked of an array. The cast above
  // does not touch the object.
  if (CFGetTypeID(value) != CFArrayGetTypeID() || CFArrayGetCount(array) != 4) ThrowBadData(key);
  double* sides[4] = {&rect.top, &rect.left, &rect.bottom, &rect.right};
  for (CFIndex i = 0; i < 4; ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(array, i);
    if (!item || CFGetTypeID(item) != CFNumberGetTypeID()) ThrowBadData(key);
    CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberDoubleType, sides[i]);
  }
  return rect;
}

CFDictionaryRef GetDictionary(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  // Null passes the check and the cast, so a missing entry gives null and only a wrong type
  // throws. The reference lives as long as the dictionary keeps the entry.
  if (value && CFGetTypeID(value) != CFDictionaryGetTypeID()) ThrowBadData(key);
  return static_cast<CFDictionaryRef>(value);
}

CFArrayRef GetArray(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  if (value && CFGetTypeID(value) != CFArrayGetTypeID()) ThrowBadData(key);
  return static_cast<CFArrayRef>(value);
}

}  // namespace settings_cf
}  // namespace com_orv_cups_tessel1_util_1_0
