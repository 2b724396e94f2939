#include "platform/cf/CFInternal.h"

ORV_CF_CONSTANT_STRING(kCFErrorDomainCocoa, "NSCocoaErrorDomain");
ORV_CF_CONSTANT_STRING(kCFErrorDomainPOSIX, "NSPOSIXErrorDomain");
ORV_CF_CONSTANT_STRING(kCFErrorDescriptionKey, "NSDescription");

struct __CFError final : orv::cf::Object {
  __CFError(CFStringRef d, CFIndex c, CFDictionaryRef info)
      : Object(orv::cf::kTypeError),
        domain(CFStringCreateCopy(nullptr, d)),
        code(c),
        user_info(info ? CFDictionaryCreateCopy(nullptr, info)
                       : CFDictionaryCreate(nullptr, nullptr, nullptr, 0,
                                            &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks)) {}
  ~__CFError() override {
    CFRelease(domain);
    CFRelease(user_info);
  }
  bool Equal(const Object& other) const override {
    const auto& o = static_cast<const __CFError&>(other);
    return code == o.code && CFEqual(domain, o.domain) && CFEqual(user_info, o.user_info);
  }
  CFHashCode Hash() const override { return CFHashCode(code); }
  void Describe(std::u16string& out) const override {
    out += orv::cf::View(domain);
    orv::cf::AppendAscii(out, " error " + std::to_string(code));
    const void* text = CFDictionaryGetValue(user_info, kCFErrorDescriptionKey);
    if (text && CFGetTypeID(text) == CFStringGetTypeID()) {
      orv::cf::AppendAscii(out, ": ");
      out += orv::cf::View(static_cast<CFStringRef>(text));
    }
  }
  CFStringRef domain;
  CFIndex code;
  CFDictionaryRef user_info;
};

CFTypeID CFErrorGetTypeID(void) { return orv::cf::kTypeError; }

CFErrorRef CFErrorCreate(CFAllocatorRef, CFStringRef domain, CFIndex code,
                         CFDictionaryRef user_info) {
  return new __CFError(domain, code, user_info);
}

CFStringRef CFErrorGetDomain(CFErrorRef err) { return err->domain; }
CFIndex CFErrorGetCode(CFErrorRef err) { return err->code; }

CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err) {
  return static_cast<CFDictionaryRef>(CFRetain(err->user_info));
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
  const void* text = CFDictionaryGetValue(err->user_info, kCFErrorDescriptionKey);
  if (text && CFGetTypeID(text) == CFStringGetTypeID())
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(text));
  std::u16string out(orv::cf::View(err->domain));
  orv::cf::AppendAscii(out, " error " + std::to_string(err->code));
  return orv::cf::MakeString(std::move(out));
}
