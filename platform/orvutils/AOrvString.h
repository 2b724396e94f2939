#pragma once
// The library's string: one immutable CFString, owned by the string, and
// three conversion caches built on demand and shared between copies (the
// UTF-16 characters, the C string in the default encoding, and the C string
// in the first other encoding asked for; further encodings are kept beside
// it). Copies share the CFString; a change
// (Append, Assign, Erase ...) makes a new CFString and drops the caches.
//
// Lengths and indexes count UTF-16 units. Every comparison is exact:
// CFStringCompare without options, case-sensitive, unit by unit.
//
// Thread use: const members may be called from several threads at once (the
// caches are filled under the string's own critical region); a string being
// changed must not be used by another thread at the same time.
//
// Failures: text that is not valid in the encoding it is given in throws
// AOrvBadParameterException "AOrvString - invalid text for the encoding";
// text that cannot be represented in the encoding asked of GetCString throws
// AOrvBadParameterException "AOrvString::GetCString - text cannot be converted";
// an index or range outside the string throws AOrvBadParameterException
// "Bad index passed to AOrvString::operator[]",
// "Bad range passed to AOrvString::GetSubString" (also for the substring
// constructor) or "Bad range passed to AOrvString::Erase". A null C string or null
// CFString is taken as the empty text.

#include "platform/cf/CFString.h"
#include "platform/orvutils/OrvCore.h"
#include "platform/orvutils/refcounted_array.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace com_orv_cups_tessel1_util_1_0 {

enum OrvStringCategory {
  kOrvStringCategoryImmutable = 0,
  // The caller's text is copied as well; the category is kept for callers.
  kOrvStringCategoryImmutableNoCopy = 1
};

class AOrvString {
 public:
  // One character of a string: {string, index}.
  class ProxyRef {
   public:
    ProxyRef(const AOrvString& string, CFIndex index) : fString(&string), fIndex(index) {}
    operator unsigned short() const;

   private:
    const AOrvString* fString;
    CFIndex fIndex;
  };

  AOrvString();
  AOrvString(CFStringRef string, OrvStringCategory category = kOrvStringCategoryImmutable);
  AOrvString(const char* text, OrvStringCategory category = kOrvStringCategoryImmutable,
             CFStringEncoding encoding = GetDefaultEncoding());
  AOrvString(const char* text, CFStringEncoding encoding,
             OrvStringCategory category = kOrvStringCategoryImmutable);
  // The `length` units from `start` of `other`.
  AOrvString(const AOrvString& other, CFIndex start, CFIndex length);
  AOrvString(const AOrvString& other);
  AOrvString(AOrvString&& other) noexcept;
  // Releases the CFString, then gives up its share of each cache.
  ~AOrvString();

  // Build a copy, swap it in, destroy the old content; self-assignment
  // leaves the string unchanged.
  AOrvString& operator=(const AOrvString& other);
  AOrvString& operator=(AOrvString&& other) noexcept;
  AOrvString& operator=(const char* text);
  AOrvString& operator=(CFStringRef string);

  // The encoding of every C-string conversion without an explicit one:
  // kCFStringEncodingUTF8.
  static CFStringEncoding GetDefaultEncoding() noexcept;

  // The text as a C string in `encoding`, valid while the string lives
  // unchanged (asking for another encoding does not end it).
  const char* GetCString(CFStringEncoding encoding = GetDefaultEncoding()) const;
  // The held CFString, not retained; never null (the empty string has
  // length 0).
  CFStringRef GetCFString() const noexcept { return fString; }
  CFIndex Length() const noexcept;
  bool IsEmpty() const noexcept { return Length() == 0; }

  // The UTF-16 unit at `index`.
  UniChar operator[](CFIndex index) const;
  ProxyRef operator[](CFIndex index);

  AOrvString& Append(const AOrvString& other);
  AOrvString& Append(CFStringRef string);
  AOrvString& Append(const char* text, CFStringEncoding encoding = GetDefaultEncoding());
  AOrvString& Assign(CFStringRef string);
  AOrvString& Assign(const char* text, CFStringEncoding encoding = GetDefaultEncoding());
  // Makes the string empty.
  void Clear();
  // Removes the `length` units from `start`.
  AOrvString& Erase(CFIndex start, CFIndex length);
  void Swap(AOrvString& other) noexcept;

  // -1, 0 or 1 as this string orders before, equal to or after the other
  // text (CFStringCompare with `flags`; 0 for an exact comparison).
  int Compare(const char* text, CFStringCompareFlags flags = 0,
              CFStringEncoding encoding = GetDefaultEncoding()) const;
  int Compare(const AOrvString& other, CFStringCompareFlags flags = 0) const;
  int Compare(CFStringRef other, CFStringCompareFlags flags = 0) const;

  // Index of the first occurrence of `text` at or after `start` (the last
  // one when `backwards`), or -1 when absent; an empty `text` is absent.
  // `caseSensitive` false folds letter case.
  CFIndex Find(const char* text, CFIndex start = 0, bool caseSensitive = true,
               bool backwards = false, CFStringEncoding encoding = GetDefaultEncoding()) const;
  CFIndex Find(CFStringRef text, CFIndex start = 0, bool caseSensitive = true,
               bool backwards = false) const;
  CFIndex Find(const AOrvString& text, CFIndex start = 0, bool caseSensitive = true,
               bool backwards = false) const;

  // The `length` units from `start`.
  AOrvString GetSubString(CFIndex start, CFIndex length) const;
  // The pieces between occurrences of `delimiter`, in order (an empty piece
  // where two delimiters meet); none for the empty string; the whole string
  // when the delimiter is empty or absent.
  std::vector<AOrvString> ParseDelimitedString(const char* delimiter) const;

  AOrvString& operator+=(const char* text) { return Append(text, GetDefaultEncoding()); }
  AOrvString& operator+=(const AOrvString& other) { return Append(other); }
  AOrvString& operator+=(CFStringRef string) { return Append(string); }
  AOrvString operator+(const AOrvString& other) const;
  AOrvString operator+(const char* text) const;

  // Releases the wrapped CFString (the string is left without one; only
  // the destructor and the swap-based assignments use it).
  void Release__() noexcept;

 private:
  void SetString(CFStringRef owned) noexcept;
  void DropCaches() noexcept;
  static CFStringRef CreateFromCString(const char* text, CFStringEncoding encoding);
  // The cached byte form in `encoding`, or null (inside the region).
  const char* CachedBytes(CFStringEncoding encoding) const noexcept;

  CFStringRef fString;
  mutable refcounted_array<unsigned short, std::allocator> fChars;
  mutable refcounted_array<char, std::allocator> fCString;
  mutable refcounted_array<unsigned char, std::allocator> fBytes;
  mutable CFStringEncoding fBytesEncoding = 0;
  // Byte forms of further encodings asked for (rare), kept like fBytes: a
  // chain that only grows at its head, so that copies share it and a new
  // link, built outside the region, is put in with two pointer stores.
  struct AMoreBytes {
    CFStringEncoding encoding = 0;
    refcounted_array<unsigned char, std::allocator> bytes;
    std::shared_ptr<const AMoreBytes> next;
  };
  mutable std::shared_ptr<const AMoreBytes> fMoreBytes;
  mutable std::int32_t fLock = 0;
};

bool operator==(const AOrvString& left, const AOrvString& right);
bool operator!=(const AOrvString& left, const AOrvString& right);
bool operator==(const AOrvString& left, const char* right);
bool operator!=(const AOrvString& left, const char* right);
bool operator==(const char* left, const AOrvString& right);
bool operator!=(const char* left, const AOrvString& right);
bool operator==(const __CFString* left, const AOrvString& right);
bool operator!=(const __CFString* left, const AOrvString& right);
bool operator==(const AOrvString& left, const __CFString* right);
bool operator!=(const AOrvString& left, const __CFString* right);
// Orders the string-keyed maps and sets (CFStringCompare without options).
bool operator<(const AOrvString& left, const AOrvString& right);

// Throws AOrvBadCastException naming the expected and the actual type.
[[noreturn]] void ThrowBadCastException(const AOrvString& expectedType,
                                        const AOrvString& actualType);

}  // namespace com_orv_cups_tessel1_util_1_0
