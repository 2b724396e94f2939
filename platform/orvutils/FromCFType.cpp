#include "platform/orvutils/FromCFType.h"

#include "platform/cf/CFNumber.h"
#include "platform/cf/CFString.h"
#include "platform/orvutils/AOrvException.h"
#include "platform/orvutils/CF_auto_ptr.h"

#include <climits>
#include <cmath>
#include <string>

namespace com_orv_cups_tessel1_util_1_0 {

namespace {

std::string TypeName(CFTypeRef value) {
  CF_auto_ptr<CFStringRef> name(CFCopyTypeIDDescription(CFGetTypeID(value)));
  return name ? AOrvString(name.get()).GetCString() : std::string("unknown");
}

// Checks that `value` is a non-null CF object of `type`.
void Expect(CFTypeRef value, CFTypeID type, const char* expected) {
  if (!value) throw AOrvBadParameterException("Null value passed to FromCFType");
  if (CFGetTypeID(value) != type) ThrowBadCastException(expected, TypeName(value).c_str());
}

// The number as an integer when it holds an integral value.
bool IntegralValue(CFNumberRef number, long double& out) {
  if (CFNumberIsFloatType(number)) {
    double d = 0;
    CFNumberGetValue(number, kCFNumberDoubleType, &d);
    if (!std::isfinite(d) || d != std::floor(d)) return false;
    out = d;
    return true;
  }
  // Integers are kept as 64-bit values.
  SInt64 i = 0;
  CFNumberGetValue(number, kCFNumberSInt64Type, &i);
  out = static_cast<long double>(i);
  return true;
}

}  // namespace

void FromCFType(CFTypeRef value, AArray& out) {
  Expect(value, CFArrayGetTypeID(), "CFArray");
  AArray copy(static_cast<CFArrayRef>(value));
  out.Swap(copy);
}

void FromCFType(CFTypeRef value, ADictionary& out) {
  Expect(value, CFDictionaryGetTypeID(), "CFDictionary");
  ADictionary copy(static_cast<CFDictionaryRef>(value));
  out.Swap(copy);
}

void FromCFType(CFTypeRef value, AOrvString& out) {
  Expect(value, CFStringGetTypeID(), "CFString");
  out = static_cast<CFStringRef>(value);
}

void FromCFType(CFTypeRef value, bool& out) {
  Expect(value, CFBooleanGetTypeID(), "CFBoolean");
  out = CFBooleanGetValue(static_cast<CFBooleanRef>(value));
}

void FromCFType(CFTypeRef value, long& out) {
  Expect(value, CFNumberGetTypeID(), "CFNumber");
  long double integral = 0;
  if (!IntegralValue(static_cast<CFNumberRef>(value), integral) || integral < LONG_MIN ||
      integral > LONG_MAX)
    ThrowBadCastException("long", "CFNumber");
  out = static_cast<long>(integral);
}

void FromCFType(CFTypeRef value, unsigned long& out) {
  Expect(value, CFNumberGetTypeID(), "CFNumber");
  long double integral = 0;
  if (!IntegralValue(static_cast<CFNumberRef>(value), integral) || integral < 0 ||
      integral > ULONG_MAX)
    ThrowBadCastException("unsigned long", "CFNumber");
  out = static_cast<unsigned long>(integral);
}

void FromCFType(CFTypeRef value, double& out) {
  Expect(value, CFNumberGetTypeID(), "CFNumber");
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &out);
}

CFDictionaryRef ToCFType(const ADictionary& dictionary) { return dictionary.GetCFDictionary(); }

CFArrayRef ToCFType(const AArray& array) { return array.GetCFArray(); }

}  // namespace com_orv_cups_tessel1_util_1_0
