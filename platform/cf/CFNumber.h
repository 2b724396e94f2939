// Core Foundation subset: numbers and booleans.
//
// A number keeps the value either as a 64-bit integer (every integer type)
// or as a double (the floating types).  CFNumberGetType gives the sized
// type of the Create call's type: Char gives SInt8, Short SInt16, Int
// SInt32, Long, LongLong and CFIndex SInt64, Float Float32, Double
// Float64.
//
// Equality across types is by value: SInt32 3, SInt64 3 and double 3.0 are
// equal (and hash alike); double 3.5 equals no integer.  NaN equals NaN
// (so a number always equals itself) and orders after every other value.
// Numbers are never equal to booleans.
#pragma once

#include "platform/cf/CFBase.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFBoolean* CFBooleanRef;

typedef enum {
  kCFNumberSInt8Type = 1,
  kCFNumberSInt16Type = 2,
  kCFNumberSInt32Type = 3,
  kCFNumberSInt64Type = 4,
  kCFNumberFloat32Type = 5,
  kCFNumberFloat64Type = 6,
  kCFNumberCharType = 7,
  kCFNumberShortType = 8,
  kCFNumberIntType = 9,
  kCFNumberLongType = 10,
  kCFNumberLongLongType = 11,
  kCFNumberFloatType = 12,
  kCFNumberDoubleType = 13,
  kCFNumberCFIndexType = 14,
  kCFNumberMaxType = 14
} CFNumberType;

CFTypeID CFNumberGetTypeID(void);
// value_ptr points to a value of the_type.  Null for an unknown type.
CFNumberRef CFNumberCreate(CFAllocatorRef alloc, CFNumberType the_type, const void* value_ptr);
CFNumberType CFNumberGetType(CFNumberRef number);
CFIndex CFNumberGetByteSize(CFNumberRef number);
Boolean CFNumberIsFloatType(CFNumberRef number);
// Stores the value converted to the_type.  Returns true when the
// conversion is exact; otherwise stores the nearest value (integers
// saturate, fractions truncate toward zero, NaN gives 0) and returns false.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType the_type, void* value_ptr);
// Orders by numeric value across types (exact for every 64-bit integer).
CFComparisonResult CFNumberCompare(CFNumberRef number, CFNumberRef other, void* context);

CFTypeID CFBooleanGetTypeID(void);
extern const CFBooleanRef kCFBooleanTrue;
extern const CFBooleanRef kCFBooleanFalse;
Boolean CFBooleanGetValue(CFBooleanRef boolean);

#ifdef __cplusplus
}
#endif
