// Core Foundation subset: error objects, as the property-list calls report
// them.
#pragma once

#include "platform/cf/CFBase.h"
#include "platform/cf/CFDictionary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __CFError* CFErrorRef;

// Property-list parse and write failures.
extern const CFStringRef kCFErrorDomainCocoa;
extern const CFStringRef kCFErrorDomainPOSIX;
// A readable reason in the user info.
extern const CFStringRef kCFErrorDescriptionKey;

// Property-list error codes in kCFErrorDomainCocoa.
enum {
  kCFPropertyListReadCorruptError = 3840,
  kCFPropertyListReadUnknownVersionError = 3841,
  kCFPropertyListWriteStreamError = 3851
};

CFTypeID CFErrorGetTypeID(void);
// user_info may be null; it is copied.
CFErrorRef CFErrorCreate(CFAllocatorRef alloc, CFStringRef domain, CFIndex code,
                         CFDictionaryRef user_info);
CFStringRef CFErrorGetDomain(CFErrorRef err);
CFIndex CFErrorGetCode(CFErrorRef err);
// Never null.  Caller owns.
CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err);
// The kCFErrorDescriptionKey text, or "<domain> error <code>".  Caller
// owns.
CFStringRef CFErrorCopyDescription(CFErrorRef err);

#ifdef __cplusplus
}
#endif
