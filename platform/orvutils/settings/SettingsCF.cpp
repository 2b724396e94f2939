#include "platform/orvutils/settings/SettingsCF.h"

#include "platform/orvutils/AOrvException.h"

#include <string>

namespace com_orv_cups_tessel1_util_1_0 {
namespace settings_cf {

namespace {

ACFRef MakeKey(const char* key) {
  return ACFRef(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
}

}  // namespace

void ThrowBadData(const char* what) {
  throw AOrvBadParameterException(std::string("Bad job-settings data: ") + what);
}

CFMutableArrayRef CreateStringArray(const std::vector<AOrvString>& strings) {
  CFMutableArrayRef array = CreateArray();
  for (const AOrvString& s : strings) CFArrayAppendValue(array, s.GetCFString());
  return array;
}

std::vector<AOrvString> GetStrings(CFArrayRef array, const char* what) {
  std::vector<AOrvString> strings;
  for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex(array, i);
    if (!item || CFGetTypeID(item) != CFStringGetTypeID()) ThrowBadData(what);
    strings.emplace_back((CFStringRef)item);
  }
  return strings;
}

CFMutableDictionaryRef CreateDictionary() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFCopyStringDictionaryKeyCallBacks,
                                   &kCFTypeDictionaryValueCallBacks);
}

CFMutableArrayRef CreateArray() {
  return CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
}

void SetValue(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
  ACFRef k = MakeKey(key);
  CFDictionarySetValue(dict, k.get(), value);
}

void SetString(CFMutableDictionaryRef dict, const char* key, const AOrvString& value) {
  SetValue(dict, key, value.GetCFString());
}

void SetInt(CFMutableDictionaryRef dict, const char* key, std::int64_t value) {
  ACFRef number(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value));
  SetValue(dict, key, number.get());
}

void SetDouble(CFMutableDictionaryRef dict, const char* key, double value) {
  ACFRef number(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
  SetValue(dict, key, number.get());
}

void SetBool(CFMutableDictionaryRef dict, const char* key, bool value) {
  SetValue(dict, key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void SetRect(CFMutableDictionaryRef dict, const char* key, const PMRect& rect) {
  ACFRef array(CreateArray());
  for (double side : {rect.top, rect.left, rect.bottom, rect.right}) {
    ACFRef number(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &side));
    CFArrayAppendValue((CFMutableArrayRef)array.get(), number.get());
  }
  SetValue(dict, key, array.get());
}

CFTypeRef Get(CFDictionaryRef dict, const char* key) {
  if (!dict) return nullptr;
  ACFRef k = MakeKey(key);
  return CFDictionaryGetValue(dict, k.get());
}

AOrvString GetString(CFDictionaryRef dict, const char* key, const AOrvString& fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  if (CFGetTypeID(value) != CFStringGetTypeID()) ThrowBadData(key);
  return AOrvString((CFStringRef)value);
}

std::int64_t GetInt(CFDictionaryRef dict, const char* key, std::int64_t fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  std::int64_t result = 0;
  if (CFGetTypeID(value) != CFNumberGetTypeID() ||
      !CFNumberGetValue((CFNumberRef)value, kCFNumberSInt64Type, &result))
    ThrowBadData(key);
  return result;
}

double GetDouble(CFDictionaryRef dict, const char* key, double fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  double result = 0;
  if (CFGetTypeID(value) != CFNumberGetTypeID()) ThrowBadData(key);
  CFNumberGetValue((CFNumberRef)value, kCFNumberDoubleType, &result);
  return result;
}

bool GetBool(CFDictionaryRef dict, const char* key, bool fallback) {
  CFTypeRef value = Get(dict, key);
  if (!value) return fallback;
  if (CFGetTypeID(value) != CFBooleanGetTypeID()) ThrowBadData(key);
  return CFBooleanGetValue((CFBooleanRef)value);
}

PMRect GetRect(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  PMRect rect{0, 0, 0, 0};
  if (!value) return rect;
  if (CFGetTypeID(value) != CFArrayGetTypeID() || CFArrayGetCount((CFArrayRef)value) != 4)
    ThrowBadData(key);
  double* sides[4] = {&rect.top, &rect.left, &rect.bottom, &rect.right};
  for (CFIndex i = 0; i < 4; ++i) {
    CFTypeRef item = CFArrayGetValueAtIndex((CFArrayRef)value, i);
    if (!item || CFGetTypeID(item) != CFNumberGetTypeID()) ThrowBadData(key);
    CFNumberGetValue((CFNumberRef)item, kCFNumberDoubleType, sides[i]);
  }
  return rect;
}

CFDictionaryRef GetDictionary(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  if (value && CFGetTypeID(value) != CFDictionaryGetTypeID()) ThrowBadData(key);
  return (CFDictionaryRef)value;
}

CFArrayRef GetArray(CFDictionaryRef dict, const char* key) {
  CFTypeRef value = Get(dict, key);
  if (value && CFGetTypeID(value) != CFArrayGetTypeID()) ThrowBadData(key);
  return (CFArrayRef)value;
}

}  // namespace settings_cf
}  // namespace com_orv_cups_tessel1_util_1_0
