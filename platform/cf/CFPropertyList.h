// Core Foundation subset: property lists.
//
// A property list is a tree of CFString, CFNumber, CFBoolean, CFDate,
// CFData, CFArray and CFDictionary (string keys only).  XML and binary
// forms are read and written (XML through libplist; binary written through
// libplist and read by our own reader, which checks every offset, refuses
// a container that contains itself or is shared, and limits nesting to 512
// levels); the old text form
// ("OpenStep": { "key" = "value"; }, ( a, b ), <0a1b>, and the bare
// "key" = "value"; lines of .strings files) is read only.  Text input may
// be UTF-8 (with or without a byte-order mark) or UTF-16 with a mark.
//
// Reading never crashes on malformed input: the result is null and, where
// asked, an error is reported.  XML lists are checked strictly first: an
// unknown element, a key without a value, or an integer, real, date or
// data text that is not well formed makes the whole list malformed.
// Integers read back as SInt64 numbers (SInt32 values stay equal by value);
// an integer beyond the SInt64 range makes the list malformed, and so does
// a date that is no real time or lies outside 1932-12-13T20:45:52Z to
// 2069-01-19T03:14:07Z (32-bit seconds from 2001; such dates cannot be
// written either); reals as
// doubles, written and read with '.' as the decimal point whatever the
// process locale; binary UIDs are refused; a dictionary key holding U+0000
// is cut short there.  Writing fails (null) for a tree holding anything
// else, a non-string key, or a string that is not valid Unicode.
#pragma once

#include "platform/cf/CFBase.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFError.h"
#include "platform/cf/CFString.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  kCFPropertyListOpenStepFormat = 1,
  kCFPropertyListXMLFormat_v1_0 = 100,
  kCFPropertyListBinaryFormat_v1_0 = 200
} CFPropertyListFormat;

typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum {
  kCFPropertyListImmutable = 0,
  kCFPropertyListMutableContainers = 1,
  kCFPropertyListMutableContainersAndLeaves = 2
};

// Any of the three forms.  *format (may be null) receives the form read;
// *error (may be null) receives a CFError the caller owns on failure.
CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef alloc, CFDataRef data,
                                               CFOptionFlags options, CFPropertyListFormat* format,
                                               CFErrorRef* error);
// The older call: any of the three forms as well; *error_string (may be
// null) receives a description the caller owns on failure.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xml_data,
                                                  CFOptionFlags mutability_option,
                                                  CFStringRef* error_string);

// XML or binary form; the OpenStep form cannot be written (null, error).
// options is ignored.
CFDataRef CFPropertyListCreateData(CFAllocatorRef alloc, CFPropertyListRef property_list,
                                   CFPropertyListFormat format, CFOptionFlags options,
                                   CFErrorRef* error);
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef property_list);

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef alloc,
                                               CFPropertyListRef property_list,
                                               CFOptionFlags mutability_option);
// True when plist is a valid tree and writable in format.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format);

#ifdef __cplusplus
}
#endif
