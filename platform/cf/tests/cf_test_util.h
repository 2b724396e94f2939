// Helpers shared by the Core Foundation tests.
#ifndef ORV_PLATFORM_CF_TESTS_CF_TEST_UTIL_H
#define ORV_PLATFORM_CF_TESTS_CF_TEST_UTIL_H

#include <string>
#include <utility>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CoreFoundation.h"

namespace orv::cf::test {

template <class T>
using Ref = orv::cf::Owned<T>;

inline Ref<CFStringRef> Str(const std::string& utf8) {
  return Ref<CFStringRef>(
      CFStringCreateWithCString(nullptr, utf8.c_str(), kCFStringEncodingUTF8));
}

// UTF-8 of str ("<unconvertible>" when it has no UTF-8 form).
inline std::string Utf8(CFStringRef str) {
  if (!str) return "<null>";
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(str),
                                                   kCFStringEncodingUTF8) + 1;
  std::string buf(size_t(size), '\0');
  if (!CFStringGetCString(str, buf.data(), size, kCFStringEncodingUTF8))
    return "<unconvertible>";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

inline std::string Describe(CFTypeRef cf) {
  Ref<CFStringRef> d(CFCopyDescription(cf));
  return Utf8(d);
}

inline Ref<CFNumberRef> Int(SInt64 v) {
  return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
}

inline Ref<CFNumberRef> Real(double v) {
  return Ref<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &v));
}

}  // namespace orv::cf::test

#endif
