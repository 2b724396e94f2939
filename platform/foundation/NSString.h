#pragma once
// Strings: UTF-8 text in std::string, with the string operations of the
// platform that the framework uses.
//
// Ranges are byte offsets into the UTF-8 text, always on character
// boundaries.  Case folding, case-blind comparison and search follow the
// Core Foundation layer's UTF-16 rules (CFString.h: ASCII, Latin-1, Latin
// Extended-A, basic Greek and Cyrillic capitals fold to their small
// letters, unit by unit); without NSCaseInsensitiveSearch texts compare
// by UTF-16 code unit.  Text that is not UTF-8 is read byte by byte as
// ISO Latin 1 by these operations.
//
// StringWithFormat is +[NSString stringWithFormat:]: the printf
// conversions (flags, width, precision, '*', the length modifiers accepted
// and ignored), "%%", and "%@", which writes any argument by its
// description: a PlistValue or an NSObject by Description, a string as it
// is, a number as the Core Foundation layer describes it, a null pointer
// as "(null)".  A numeric conversion takes any number (converted), "%s"
// any string, "%c" a number; an argument of another kind is written by its
// description, a conversion without an argument as it stands.  Numbers are
// written as in the "C" locale.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/PlistValue.h"

enum NSStringCompareOptions : unsigned {
  NSCaseInsensitiveSearch = 1,
  NSLiteralSearch = 2,
  NSBackwardsSearch = 4,
  NSAnchoredSearch = 8
};

enum NSComparisonResult { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

struct NSRange {
  std::size_t location = 0;
  std::size_t length = 0;
  bool operator==(const NSRange&) const = default;
};

// The text with every letter folded to its small letter.
std::string LowercaseString(std::string_view s);
NSComparisonResult CompareStrings(std::string_view a, std::string_view b, unsigned options = 0);
// The first (last with NSBackwardsSearch) occurrence of `find`; nothing
// when there is none or `find` is empty.
std::optional<NSRange> RangeOfString(std::string_view s, std::string_view find,
                                     unsigned options = 0);
std::string StringByReplacingOccurrencesOfString(std::string_view s, std::string_view target,
                                                 std::string_view replacement,
                                                 unsigned options = 0);

// Sets of Unicode characters.
class NSCharacterSet {
 public:
  // Blank and tab, and the Unicode space separators (U+00A0, U+1680,
  // U+2000-U+200A, U+202F, U+205F, U+3000).
  static const NSCharacterSet& WhitespaceCharacterSet();
  // Those, and U+000A-U+000D, U+0085, U+2028, U+2029.
  static const NSCharacterSet& WhitespaceAndNewlineCharacterSet();
  // The letters and marks of Unicode (iswalpha in the C.UTF-8 locale).
  static const NSCharacterSet& LetterCharacterSet();
  // The characters of `s`.
  static NSCharacterSet CharacterSetWithCharactersInString(std::string_view s);

  bool CharacterIsMember(char32_t c) const;

 private:
  enum class Kind { kWhitespace, kWhitespaceAndNewline, kLetters, kListed };
  explicit NSCharacterSet(Kind kind) : fKind(kind) {}
  Kind fKind;
  std::u32string fListed;
};

// The characters of UTF-8 text, with the byte offset where each starts
// (bytes that are not UTF-8 stand for themselves, read as ISO Latin 1).
struct Utf8Character {
  char32_t character;
  std::size_t offset;
  std::size_t length;
};
std::vector<Utf8Character> Utf8Characters(std::string_view s);
// UTF-8 of one character.
void AppendUtf8(std::string& out, char32_t c);

// --- formatting ---

class FormatArgument {
 public:
  enum class Kind { kSigned, kUnsigned, kReal, kText, kPointer, kValue, kObject };

  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
  FormatArgument(T v) : fKind(Kind::kSigned), fSigned(v) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> &&
                                          !std::is_same_v<T, bool>,
                                      int> = 0>
  FormatArgument(T v) : fKind(Kind::kUnsigned), fUnsigned(v) {}
  FormatArgument(bool v) : fKind(Kind::kSigned), fSigned(v) {}
  FormatArgument(double v) : fKind(Kind::kReal), fReal(v) {}
  FormatArgument(float v) : fKind(Kind::kReal), fReal(v) {}
  FormatArgument(const char* s) : fKind(s ? Kind::kText : Kind::kPointer), fText(s ? s : "") {}
  FormatArgument(const std::string& s) : fKind(Kind::kText), fText(s) {}
  FormatArgument(std::string_view s) : fKind(Kind::kText), fText(s) {}
  FormatArgument(std::nullptr_t) : fKind(Kind::kPointer) {}
  FormatArgument(const void* p) : fKind(Kind::kPointer), fPointer(p) {}
  FormatArgument(const PlistValue& v) : fKind(Kind::kValue), fValue(&v) {}
  template <class T, std::enable_if_t<std::is_base_of_v<NSObject, T>, int> = 0>
  FormatArgument(const std::shared_ptr<T>& o) : fKind(Kind::kObject), fObject(o.get()) {}
  template <class T, std::enable_if_t<std::is_base_of_v<NSObject, T>, int> = 0>
  FormatArgument(const T& o) : fKind(Kind::kObject), fObject(&o) {}
  template <class T>
  FormatArgument(const std::optional<T>& o)
      : FormatArgument(o ? FormatArgument(*o) : FormatArgument(nullptr)) {}

  Kind GetKind() const { return fKind; }
  // The text "%@" writes for the argument.
  std::string Describe() const;
  bool IsNumber() const;
  std::int64_t Signed() const;
  std::uint64_t Unsigned() const;
  double Real() const;
  const std::string* Text() const;
  const void* Pointer() const { return fPointer; }

 private:
  Kind fKind;
  std::int64_t fSigned = 0;
  std::uint64_t fUnsigned = 0;
  double fReal = 0;
  std::string fText;
  const void* fPointer = nullptr;
  const PlistValue* fValue = nullptr;
  const NSObject* fObject = nullptr;
};

std::string StringWithFormatArguments(std::string_view format,
                                      const std::vector<FormatArgument>& arguments);

template <class... A>
std::string StringWithFormat(std::string_view format, const A&... arguments) {
  return StringWithFormatArguments(format,
                                   std::vector<FormatArgument>{FormatArgument(arguments)...});
}
