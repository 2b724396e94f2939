// Core Foundation subset: strings.
//
// A string is a sequence of UTF-16 code units.  Lengths, indexes and ranges
// count UTF-16 units, so a character outside the Basic Multilingual Plane
// has length 2.  Lone surrogates may be stored (from UTF-16 input or
// CFStringAppendCharacters); they convert to no encoding but UTF-16.
//
// Encodings and their rules:
//   UTF-8 (the system and default encoding)  strict: overlong forms,
//       encoded surrogates and values above U+10FFFF are invalid.  A
//       leading byte-order mark is kept as the character U+FEFF.
//   ASCII  bytes 0x00-0x7F only.
//   ISO Latin 1  every byte maps to U+0000-U+00FF.
//   Windows Latin 1  code page 1252; the five unassigned bytes 0x81, 0x8D,
//       0x8F, 0x90 and 0x9D are invalid.
//   Mac Roman  every byte is assigned (0xDB is the euro sign).
//   UTF-16 / UTF-32 (unmarked)  on input a leading byte-order mark picks
//       the order and is dropped; without one the bytes are big-endian.  On
//       output the bytes are big-endian without a mark, except for
//       external representations, which start with a big-endian mark.
//   UTF-16BE/LE, UTF-32BE/LE  fixed order; a leading U+FEFF is a character.
// Invalid input makes a Create function return null; text that cannot be
// represented in the target encoding makes a conversion return false (or,
// for CFStringGetBytes, stop at the first such unit unless a loss byte is
// given).  Nothing crashes on bad bytes.
//
// Comparison without flags orders by UTF-16 code unit, unit by unit; a
// proper prefix orders first.  So "Z" < "a" < "é" and U+FFFF orders after
// U+10000 (a surrogate pair, 0xD800...).  kCFCompareCaseInsensitive folds
// capital letters to their small letters unit by unit before comparing:
// those of ASCII, Latin-1, Latin Extended-A (not U+0130, whose small letter
// is ASCII), the basic Greek capitals (U+0391-U+03AB) and the basic
// Cyrillic capitals (U+0400-U+042F).  Nothing else folds (not U+00D7, nor
// unassigned U+03A2).
#pragma once

#include <stdarg.h>

#include "platform/cf/CFArray.h"
#include "platform/cf/CFBase.h"
#include "platform/cf/CFData.h"
#include "platform/cf/CFDictionary.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef UInt32 CFStringEncoding;

enum {
  kCFStringEncodingMacRoman = 0,
  kCFStringEncodingWindowsLatin1 = 0x0500,
  kCFStringEncodingISOLatin1 = 0x0201,
  kCFStringEncodingASCII = 0x0600,
  kCFStringEncodingUnicode = 0x0100,
  kCFStringEncodingUTF8 = 0x08000100,
  kCFStringEncodingUTF16 = 0x0100,
  kCFStringEncodingUTF16BE = 0x10000100,
  kCFStringEncodingUTF16LE = 0x14000100,
  kCFStringEncodingUTF32 = 0x0c000100,
  kCFStringEncodingUTF32BE = 0x18000100,
  kCFStringEncodingUTF32LE = 0x1c000100
};
#define kCFStringEncodingInvalidId (0xffffffffU)

typedef CFOptionFlags CFStringCompareFlags;
enum {
  kCFCompareCaseInsensitive = 1,
  kCFCompareBackwards = 4,  // find: the last occurrence
  kCFCompareAnchored = 8    // find: only at the start (or end, backwards)
};

CFTypeID CFStringGetTypeID(void);

// A constant string from a literal in the system encoding (UTF-8): never
// destroyed; the same literal text gives the same object.
#define CFSTR(cstr) __CFStringMakeConstantString("" cstr "")
CFStringRef __CFStringMakeConstantString(const char* cstr);

// Creation.  Null on invalid input for the encoding or an unknown encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cstr,
                                      CFStringEncoding encoding);
CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex num_bytes,
                                    CFStringEncoding encoding, Boolean is_external_representation);
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars,
                                         CFIndex num_chars);
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef alloc, CFStringRef str, CFRange range);
CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef str);
// Bytes of str in encoding, starting with a byte-order mark for the
// unmarked UTF-16/UTF-32 encodings.  loss_byte 0: null when a unit cannot
// be represented; otherwise such units become loss_byte.
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef alloc, CFStringRef str,
                                               CFStringEncoding encoding, UInt8 loss_byte);
CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef alloc, CFDataRef data,
                                                     CFStringEncoding encoding);

// Formats: the printf conversions (d i u o x X c s e E f F g G a A p with
// the flags, width, precision, '*' and the length modifiers hh h l ll q L
// z t j), positional arguments ("%2$@"), plus
//   %@  the description of a Core Foundation object ("(null)" for null)
//   %C  a UniChar, %S a zero-terminated UniChar array
// %s takes a UTF-8 C string (text that is not UTF-8 is read as ISO Latin
// 1); its precision counts bytes but never cuts a character in two, and
// its width counts UTF-16 units.  %n is not supported: the conversion is
// written out literally and consumes no argument.  An unknown conversion
// is written out literally too.  format_options is ignored.  Numbers are
// written as in the "C" locale whatever the process locale: '.' as the
// decimal point, no grouping for "'".
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef format_options,
                                     CFStringRef format, ...);
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef alloc,
                                                 CFDictionaryRef format_options, CFStringRef format,
                                                 va_list arguments);

// Access.
CFIndex CFStringGetLength(CFStringRef str);
// idx must be in [0, length).
UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx);
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer);
// Writes the text and a terminating zero into buffer.  False when the text
// cannot be represented in encoding, holds U+0000 (or, in the UTF-16 and
// UTF-32 encodings, any unit with a zero byte: C strings are for byte
// encodings), or does not fit in buffer_size bytes (zero included); the
// buffer then holds an empty string when buffer_size > 0.
Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex buffer_size,
                           CFStringEncoding encoding);
// For an immutable string and UTF-8 (or ASCII, when all of it is ASCII): a
// pointer valid while the string lives.  Otherwise null; use
// CFStringGetCString then.
const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding);
// Converts the units of range; returns how many units were converted and
// sets *used_buf_len to the bytes written (or needed, when buffer is null).
// Stops at the first unit that cannot be represented unless loss_byte is
// non-zero, and at the first unit that does not fit in max_buf_len.
CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 loss_byte,
                         Boolean is_external_representation, UInt8* buffer, CFIndex max_buf_len,
                         CFIndex* used_buf_len);
// An upper bound on the bytes for length UTF-16 units (no terminator).
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
CFStringEncoding CFStringGetSystemEncoding(void);  // UTF-8
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);

// IANA character-set names.  Names are matched in any letter case; known:
// "UTF-8" ("utf8"), "US-ASCII" ("ascii"), "ISO-8859-1" ("latin1",
// "iso_8859-1"), "windows-1252" ("cp1252"), "macintosh" ("x-mac-roman",
// "mac"), "UTF-16", "UTF-16BE", "UTF-16LE", "UTF-32", "UTF-32BE",
// "UTF-32LE".  An unknown name gives kCFStringEncodingInvalidId.  The
// reverse gives the first (canonical) spelling of this list, or null for an
// unknown encoding.  The returned name is not owned by the caller.
CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef name);
CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding);

// Comparison and search.
CFComparisonResult CFStringCompare(CFStringRef str1, CFStringRef str2,
                                   CFStringCompareFlags options);
CFComparisonResult CFStringCompareWithOptions(CFStringRef str1, CFStringRef str2,
                                              CFRange range_to_compare,
                                              CFStringCompareFlags options);
Boolean CFStringHasPrefix(CFStringRef str, CFStringRef prefix);
Boolean CFStringHasSuffix(CFStringRef str, CFStringRef suffix);
// The range of the first (or, with kCFCompareBackwards, last) occurrence;
// {kCFNotFound, 0} when there is none or find is empty.
CFRange CFStringFind(CFStringRef str, CFStringRef find, CFStringCompareFlags options);
Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef find, CFRange range_to_search,
                                CFStringCompareFlags options, CFRange* result);
// The pieces between occurrences of separator (an empty piece where two
// separators meet); the whole string when separator is empty.
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef alloc, CFStringRef str,
                                                  CFStringRef separator);
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef alloc, CFArrayRef strings,
                                             CFStringRef separator);

// Numbers in text.  Leading blanks (space, tab, CR, LF) are skipped, then
// an optional sign and decimal digits are read up to the first other
// character.  No digits gives 0.  A value beyond the range of SInt32 gives
// INT32_MAX or INT32_MIN (by sign).
SInt32 CFStringGetIntValue(CFStringRef str);
// The same skipping, then a decimal floating number ("1.5", "-2e3", ".5",
// "inf", "nan"; '.' is the decimal point in every locale); 0.0 when none.
// Out-of-range magnitudes give +-HUGE_VAL or 0.0.
double CFStringGetDoubleValue(CFStringRef str);

// Mutable strings.  max_length is ignored (no limit).
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex max_length);
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex max_length,
                                             CFStringRef str);
void CFStringAppend(CFMutableStringRef str, CFStringRef appended);
void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex num_chars);
// Appends nothing when cstr is invalid in encoding.
void CFStringAppendCString(CFMutableStringRef str, const char* cstr, CFStringEncoding encoding);
void CFStringAppendFormat(CFMutableStringRef str, CFDictionaryRef format_options,
                          CFStringRef format, ...);
void CFStringAppendFormatAndArguments(CFMutableStringRef str, CFDictionaryRef format_options,
                                      CFStringRef format, va_list arguments);
// idx in [0, length].
void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef inserted);
void CFStringDelete(CFMutableStringRef str, CFRange range);
void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement);
void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement);
// Replaces every occurrence of target within range; returns the count.
CFIndex CFStringFindAndReplace(CFMutableStringRef str, CFStringRef target, CFStringRef replacement,
                               CFRange range, CFStringCompareFlags options);

#ifdef __cplusplus
}
#endif
