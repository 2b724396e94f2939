// Core Foundation subset: the base of every object.
//
// Every object is opaque and reference counted.  Counts are atomic, so an
// object may be retained and released from any thread; mutating one object
// from two threads at once needs the caller's lock.
//
// Ownership follows the Create/Copy rule: a function whose name contains
// "Create" or "Copy" returns an object the caller owns and must CFRelease;
// every other function returns an object that the caller does not own
// (valid while its container or owner lives).
//
// Allocators are accepted everywhere Core Foundation takes one and are
// ignored: all memory comes from the C++ heap.
//
// Descriptions (CFCopyDescription, CFShow):
//   string      the text itself
//   number      integers in decimal ("42", "-7"); floating values in the
//               shortest form that reads back to the same double ("0.5",
//               "1e+100", "3"), "nan", "inf", "-inf"
//   boolean     "true" / "false"
//   null        "<null>"
//   data        "<0a1b2c>" (lower-case hex of every byte)
//   date        the absolute time in seconds, as for floating numbers
//   array       "(" elements ", "-separated ")"
//   dictionary  "{" key " = " value "; " ... "}" in iteration order, keys
//               and values described by the container's callbacks (a
//               value without a description callback shows as "<0x...>")
//   URL         its string
//   bundle      "CFBundle <path>"
//   error       "<domain> error <code>" plus ": <description>" when the
//               user info has kCFErrorDescriptionKey
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char Boolean;
typedef uint8_t UInt8;
typedef int8_t SInt8;
typedef uint16_t UInt16;
typedef int16_t SInt16;
typedef uint32_t UInt32;
typedef int32_t SInt32;
typedef uint64_t UInt64;
typedef int64_t SInt64;
typedef float Float32;
typedef double Float64;
typedef uint16_t UniChar;
typedef uint32_t UTF32Char;

typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef unsigned long CFTypeID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

enum { kCFNotFound = -1 };

typedef struct {
  CFIndex location;
  CFIndex length;
} CFRange;

static inline CFRange CFRangeMake(CFIndex location, CFIndex length) {
  CFRange r;
  r.location = location;
  r.length = length;
  return r;
}

typedef enum {
  kCFCompareLessThan = -1,
  kCFCompareEqualTo = 0,
  kCFCompareGreaterThan = 1
} CFComparisonResult;

typedef CFComparisonResult (*CFComparatorFunction)(const void* val1, const void* val2,
                                                   void* context);

typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
typedef struct __CFString* CFMutableStringRef;
typedef const struct __CFNull* CFNullRef;
typedef CFTypeRef CFPropertyListRef;

// Allocators: distinct non-null markers, all ignored.
extern const CFAllocatorRef kCFAllocatorDefault;
extern const CFAllocatorRef kCFAllocatorSystemDefault;
extern const CFAllocatorRef kCFAllocatorMalloc;
// As a deallocator of CFDataCreateWithBytesNoCopy: do not free the bytes.
extern const CFAllocatorRef kCFAllocatorNull;
CFAllocatorRef CFGetAllocator(CFTypeRef cf);

// Retains cf and returns it.  cf must not be null.
CFTypeRef CFRetain(CFTypeRef cf);
// Releases cf; the object is destroyed when the last reference goes.
// cf must not be null.
void CFRelease(CFTypeRef cf);
// The current count; constant objects (kCFNull, kCFBooleanTrue, CFSTR
// strings) report a large fixed value and are never destroyed.
CFIndex CFGetRetainCount(CFTypeRef cf);

CFTypeID CFGetTypeID(CFTypeRef cf);
// "CFString", "CFNumber", ... for a known type id, else null.  Caller owns.
CFStringRef CFCopyTypeIDDescription(CFTypeID type_id);

// Equality of value: strings by UTF-16 units, numbers by numeric value
// (see CFNumber.h), containers element by element, URLs by string and base,
// bundles by path.  Objects of different types are never equal, except
// numbers of different number types.  Both must be non-null.
Boolean CFEqual(CFTypeRef cf1, CFTypeRef cf2);
// Equal objects have equal hashes.
CFHashCode CFHash(CFTypeRef cf);
// A description as listed at the top of this file.  Caller owns.
CFStringRef CFCopyDescription(CFTypeRef cf);
// Writes the description and a newline to standard error ("(null)" for
// null).
void CFShow(CFTypeRef obj);

CFTypeID CFNullGetTypeID(void);
extern const CFNullRef kCFNull;

#ifdef __cplusplus
}
#endif
