/*
 * Text arrives as UTF-8 bytes, and Utf8Characters decodes it for the whole file. Search, and
 * comparison of text that is not all ASCII, then turn the characters into UTF-16 units, so that
 * folding works unit by unit, and search maps its hits back to byte offsets. Folding rests on one
 * table built at first use and shared by lowercasing, comparison and search. Formatting is
 * separate: a scanner splits the format into conversions, asks each FormatArgument for the form
 * the conversion needs, and hands a rebuilt one-conversion format to Core Foundation.
 */
#include "platform/foundation/NSString.h"

#include <locale.h>
#include <wctype.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <type_traits>

#include "platform/cf/CFHolder.h"
#include "platform/cf/CFString.h"

namespace {

// --- UTF-16 units of UTF-8 text ---

struct Units {
  // The three members have equal length and share one index: start[k] and end[k] belong to
  // units[k].
  std::u16string units;
  std::vector<std::size_t> start;  // byte offset of the character of each unit
  std::vector<std::size_t> end;    // byte offset after it
};

// Both halves of a surrogate pair get the byte range of the whole character, so a range built from
// either half cannot cut it. U+1F600 gives v = 0xF600, hence the units 0xD83D and 0xDE00, each
// with the same four bytes.
Units ToUnits(std::string_view s) {
  Units u;
  for (const Utf8Character& c : Utf8Characters(s)) {
    auto push = [&](char16_t unit) {
      u.units.push_back(unit);
      u.start.push_back(c.offset);
      u.end.push_back(c.offset + c.length);
    };
    if (c.character >= 0x10000) {
      const char32_t v = c.character - 0x10000;
      push(char16_t(0xD800 + (v >> 10)));
      push(char16_t(0xDC00 + (v & 0x3FF)));
    } else {
      push(char16_t(c.character));
    }
  }
  return u;
}

// Whether the Core Foundation layer compares the two units equal when case
// is ignored.
bool SameIgnoringCase(char16_t a, char16_t b) {
  // CFStringCreateWithCharacters takes a pointer to UniChar, so the units are copied into
  // variables of that type first.
  const UniChar x = a, y = b;
  const orv::cf::CFHolder<CFStringRef> sa(CFStringCreateWithCharacters(nullptr, &x, 1));
  const orv::cf::CFHolder<CFStringRef> sb(CFStringCreateWithCharacters(nullptr, &y, 1));
  return CFStringCompare(sa.get(), sb.get(), kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// Units at and above this one fold to themselves (CFString.h).
constexpr char16_t kFoldLimit = 0x500;

// The small letter of each unit below kFoldLimit, read once from the Core
// Foundation layer's comparison: a unit's small letter is the one of the
// units its rule can fold to (one, 32 or 80 above it, or U+00FF) that it
// compares equal to.
const std::array<char16_t, kFoldLimit>& FoldTable() {
  // Built on the first call, which costs up to four comparisons for each of the 1280 units; later
  // calls only read it. For 'A' (0x41) the candidate 0x42 does not match and 0x61 does, so the
  // entry becomes 'a'. A unit with no match keeps itself.
  static const std::array<char16_t, kFoldLimit> table = [] {
    std::array<char16_t, kFoldLimit> t{};
    for (char16_t c = 0; c < kFoldLimit; ++c) {
      t[c] = c;
      for (const char16_t candidate :
           {char16_t(c + 1), char16_t(c + 32), char16_t(c + 80), char16_t(0xFF)}) {
        if (candidate != c && SameIgnoringCase(c, candidate)) {
          t[c] = candidate;
          break;
        }
      }
    }
    return t;
  }();
  return table;
}

// The bound check comes first because the table has no entries from kFoldLimit up.
char16_t Fold(char16_t c) { return c < kFoldLimit ? FoldTable()[c] : c; }

// The caller must ensure that at + b.size() does not pass the end of a; nothing is checked here.
// Units that are already equal skip the table.
bool UnitsEqual(const std::u16string& a, std::size_t at, const std::u16string& b, bool fold) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    const char16_t x = a[at + i], y = b[i];
    if (x != y && (!fold || Fold(x) != Fold(y))) return false;
  }
  return true;
}

}  // namespace

// --- characters ---

std::vector<Utf8Character> Utf8Characters(std::string_view s) {
  std::vector<Utf8Character> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The length follows from the lead byte's high bits; 0 marks a byte that cannot start a
    // character, such as a continuation byte.
    std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    // The length test must come before the loop, which reads s[i + 1] to s[i + n - 1].
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      ok = (cont >> 6) == 2;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not UTF-8.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // kLeast is indexed by the sequence length. The bytes C0 80 decode to 0, below the 0x80 that a
    // two-byte form needs, so they are rejected.
    ok = ok && c >= kLeast[n] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (!ok) {
      // Only one byte is consumed on failure, so decoding can pick up again at the next one: E2 41
      // gives U+00E2 and then 'A'. Every byte of the input thus belongs to exactly one entry, and
      // text that is not empty gives at least one.
      out.push_back({b, i, 1});
      ++i;
    } else {
      out.push_back({c, i, n});
      i += n;
    }
  }
  return out;
}

// The value is not checked; the last branch has room for 21 bits. U+20AC takes the three-byte
// branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// --- case and search ---

std::string LowercaseString(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const Utf8Character& c : Utf8Characters(s)) {
    // A byte that was not UTF-8 is written back as the UTF-8 of its Latin 1 character, so the
    // result can be longer than the input: a lone 80 becomes C2 80.
    AppendUtf8(out, c.character < kFoldLimit ? Fold(char16_t(c.character)) : c.character);
  }
  return out;
}

namespace {

bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Compares unit by unit; a UTF-16 unit of ASCII text is its byte, so both
// forms of the text order alike.
template <typename Text>
NSComparisonResult CompareUnits(const Text& x, const Text& y, bool fold) {
  // The common length is compared first, and only a tie there lets the shorter text sort first:
  // "ab" comes before "abc", but "b" after "abc".
  const std::size_t n = std::min(x.size(), y.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto xi = char16_t(static_cast<std::make_unsigned_t<typename Text::value_type>>(x[i]));
    const auto yi = char16_t(static_cast<std::make_unsigned_t<typename Text::value_type>>(y[i]));
    const char16_t p = fold ? Fold(xi) : xi;
    const char16_t q = fold ? Fold(yi) : yi;
    if (p != q) return p < q ? NSOrderedAscending : NSOrderedDescending;
  }
  if (x.size() == y.size()) return NSOrderedSame;
  return x.size() < y.size() ? NSOrderedAscending : NSOrderedDescending;
}

}  // namespace

NSComparisonResult CompareStrings(std::string_view a, std::string_view b, unsigned options) {
  const bool fold = options & NSCaseInsensitiveSearch;
  // Most texts compared are ASCII: they need no conversion.
  if (IsAscii(a) && IsAscii(b)) return CompareUnits(a, b, fold);
  // Unit order differs from code point order above U+FFFF: U+10000 starts with the unit 0xD800 and
  // so sorts before U+FF5E, though its UTF-8 bytes would sort after. Comparing the bytes directly
  // would therefore change the result.
  return CompareUnits(ToUnits(a).units, ToUnits(b).units, fold);
}

std::optional<NSRange> RangeOfString(std::string_view s, std::string_view find, unsigned options) {
  if (find.empty()) return std::nullopt;
  const Units hay = ToUnits(s);
  const std::u16string needle = ToUnits(find).units;
  // Without this test the unsigned subtraction that gives `last` would wrap around.
  if (needle.size() > hay.units.size()) return std::nullopt;
  const bool fold = options & NSCaseInsensitiveSearch;
  const bool backwards = options & NSBackwardsSearch;
  const bool anchored = options & NSAnchoredSearch;
  const std::size_t last = hay.units.size() - needle.size();
  auto found = [&](std::size_t at) {
    // Turns a unit index into bytes: in "é1" the needle "1" is found at unit 1, which starts at
    // byte 2 and ends at 3, giving {2, 1}. The needle has at least one unit here, so the index of
    // its last unit cannot wrap.
    const std::size_t begin = hay.start[at];
    return NSRange{begin, hay.end[at + needle.size() - 1] - begin};
  };
  if (anchored) {
    // An anchored search tries one place only: the start of the text, or its end when searching
    // backwards.
    const std::size_t at = backwards ? last : 0;
    if (UnitsEqual(hay.units, at, needle, fold)) return found(at);
    return std::nullopt;
  }
  for (std::size_t k = 0; k <= last; ++k) {
    // k counts the tries upwards in both directions, since an unsigned position counted down past
    // 0 would wrap.
    const std::size_t at = backwards ? last - k : k;
    if (UnitsEqual(hay.units, at, needle, fold)) return found(at);
  }
  return std::nullopt;
}

std::string StringByReplacingOccurrencesOfString(std::string_view s, std::string_view target,
                                                 std::string_view replacement, unsigned options) {
  std::string out;
  std::size_t from = 0;
  // The backwards and anchored options are dropped, so matches are taken from left to right
  // wherever they are.
  const unsigned forward = options & ~unsigned(NSBackwardsSearch | NSAnchoredSearch);
  while (from <= s.size()) {
    auto r = RangeOfString(s.substr(from), target, forward);
    if (!r) break;
    out.append(s.substr(from, r->location));
    out.append(replacement);
    // A match has at least one byte, so the loop moves on each time; an empty target never matches
    // and leaves the text as it was. Scanning resumes after the match and never looks at the
    // replacement: "aaa" with "aa" replaced by "b" gives "ba".
    from += r->location + r->length;
  }
  out.append(s.substr(std::min(from, s.size())));
  return out;
}

// --- character sets ---

const NSCharacterSet& NSCharacterSet::WhitespaceCharacterSet() {
  static const NSCharacterSet set(Kind::kWhitespace);
  return set;
}

const NSCharacterSet& NSCharacterSet::WhitespaceAndNewlineCharacterSet() {
  static const NSCharacterSet set(Kind::kWhitespaceAndNewline);
  return set;
}

const NSCharacterSet& NSCharacterSet::LetterCharacterSet() {
  static const NSCharacterSet set(Kind::kLetters);
  return set;
}

NSCharacterSet NSCharacterSet::CharacterSetWithCharactersInString(std::string_view s) {
  NSCharacterSet set(Kind::kListed);
  // Duplicates are kept, which does not affect membership.
  for (const Utf8Character& c : Utf8Characters(s)) set.fListed.push_back(c.character);
  return set;
}

bool NSCharacterSet::CharacterIsMember(char32_t c) const {
  auto space = [](char32_t x) {
    return x == ' ' || x == '\t' || x == 0xA0 || x == 0x1680 || (x >= 0x2000 && x <= 0x200A) ||
           x == 0x202F || x == 0x205F || x == 0x3000;
  };
  switch (fKind) {
    case Kind::kWhitespace:
      return space(c);
    case Kind::kWhitespaceAndNewline:
      return space(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    case Kind::kLetters: {
      // The locale object is made once and kept, so the answer does not depend on the locale the
      // process has set. If it cannot be made, only ASCII letters count: c | 32 maps 'Q' (0x51) to
      // 'q' (0x71), while '@' becomes 0x60, just below 'a'.
      static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
      if (utf8 == locale_t(0)) return c < 0x80 && ((c | 32) >= 'a' && (c | 32) <= 'z');
      return iswalpha_l(wint_t(c), utf8) != 0;
    }
    case Kind::kListed:
      return fListed.find(c) != std::u32string::npos;
  }
  return false;
}

// --- formatting ---

std::string FormatArgument::Describe() const {
  switch (fKind) {
    case Kind::kSigned:
      return std::to_string(fSigned);
    case Kind::kUnsigned:
      return std::to_string(fUnsigned);
    case Kind::kReal:
      return PlistValue(fReal).Description();
    case Kind::kText:
      return fText;
    case Kind::kPointer: {
      if (fPointer == nullptr) return "(null)";
      char text[32];
      std::snprintf(text, sizeof text, "%p", fPointer);
      return text;
    }
    case Kind::kValue:
      // fValue, like fObject below, is a plain pointer to what the caller passed, which must still
      // exist when the argument is read.
      return fValue->AsString() ? *fValue->AsString() : fValue->Description();
    case Kind::kObject:
      return fObject ? fObject->Description() : "(null)";
  }
  return std::string();
}

std::int64_t FormatArgument::Signed() const {
  switch (fKind) {
    case Kind::kUnsigned:
      return std::int64_t(fUnsigned);
    case Kind::kReal:
      // The fraction is cut off towards zero, so 2.9 gives 2; NaN and the infinities give 0, as
      // they have no integer to convert to.
      return std::isfinite(fReal) ? std::int64_t(fReal) : 0;
    case Kind::kValue:
      if (const std::int64_t* i = fValue->AsInteger()) return *i;
      if (const double* d = fValue->AsReal()) return std::isfinite(*d) ? std::int64_t(*d) : 0;
      if (const bool* b = fValue->AsBool()) return *b;
      return 0;
    default:
      // Kinds that hold no number leave fSigned at its initial 0, so a text argument given for '*'
      // counts as 0.
      return fSigned;
  }
}

std::uint64_t FormatArgument::Unsigned() const {
  // Negative numbers wrap modulo 2^64: -1 becomes the largest 64-bit value.
  return fKind == Kind::kUnsigned ? fUnsigned : std::uint64_t(Signed());
}

double FormatArgument::Real() const {
  switch (fKind) {
    case Kind::kReal:
      return fReal;
    case Kind::kUnsigned:
      return double(fUnsigned);
    case Kind::kValue:
      return fValue->AsNumber().value_or(0);
    default:
      return double(fSigned);
  }
}

bool FormatArgument::IsNumber() const {
  switch (fKind) {
    case Kind::kSigned:
    case Kind::kUnsigned:
    case Kind::kReal:
      return true;
    case Kind::kValue:
      // Booleans count as numbers too, so "%d" writes a boolean value as 1 or 0 through Signed.
      return fValue->AsNumber().has_value() || fValue->AsBool() != nullptr;
    default:
      return false;
  }
}

const std::string* FormatArgument::Text() const {
  // The pointer refers to storage inside the argument or its value and must not outlive it.
  if (fKind == Kind::kText) return &fText;
  if (fKind == Kind::kValue) return fValue->AsString();
  return nullptr;
}

namespace {

// One printf conversion, by the Core Foundation layer's formatting (numbers
// in the "C" locale).
template <class T>
std::string Printf(const std::string& spec, T value) {
  // The value goes through a variadic call, which converts nothing to fit the format: T must be
  // exactly the type that the single conversion in `spec` expects.
  const orv::cf::CFHolder<CFStringRef> format(
      CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(spec.data()),
                              CFIndex(spec.size()), kCFStringEncodingUTF8, false));
  const orv::cf::CFHolder<CFStringRef> text(
      CFStringCreateWithFormat(nullptr, nullptr, format.get(), value));
  return *PlistValue::FromCFPropertyList(text.get())->AsString();
}

}  // namespace

std::string StringWithFormatArguments(std::string_view format,
                                      const std::vector<FormatArgument>& arguments) {
  std::string out;
  std::size_t next = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    // Remembers where the '%' stands, so that a conversion that cannot be carried out can be
    // copied unchanged.
    const std::size_t start = i++;
    if (i < format.size() && format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::string spec = "%";
    bool missing = false;
    while (i < format.size() &&
           std::string_view("-+ #0'").find(format[i]) != std::string_view::npos) {
      // The apostrophe is accepted but not passed on to the rebuilt conversion.
      if (format[i] != '\'') spec.push_back(format[i]);
      ++i;
    }
    // Reads a width or a precision. A '*' takes the next argument and writes it as digits, so
    // "%*d" with 5 and 42 is rebuilt with "%5"; a width of -5 gives "%-5", which aligns to the
    // left.
    auto number = [&]() {
      if (i < format.size() && format[i] == '*') {
        ++i;
        if (next >= arguments.size()) {
          missing = true;
          return;
        }
        spec += std::to_string(arguments[next++].Signed());
        return;
      }
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') spec.push_back(format[i++]);
    };
    number();
    if (i < format.size() && format[i] == '.') {
      spec.push_back(format[i++]);
      number();
    }
    while (i < format.size() &&
           std::string_view("hlqLzjt").find(format[i]) != std::string_view::npos) {
      ++i;  // every argument is of the widest type already
    }
    if (i >= format.size()) {
      // The format ended inside a conversion, so the rest is copied: "50%" stays "50%".
      out.append(format.substr(start));
      break;
    }
    const char conversion = format[i++];
    const bool known =
        std::string_view("diouxXeEfFgGaAcsp@").find(conversion) != std::string_view::npos;
    // A conversion rejected here takes no argument for itself, so "%y %d" with 7 gives "%y 7". An
    // argument already taken by '*' stays used.
    if (!known || missing || next >= arguments.size()) {
      out.append(format.substr(start, i - start));
      continue;
    }
    const FormatArgument& a = arguments[next++];
    switch (conversion) {
      case 'd':
      case 'i':
        // The length is set here to match the cast, whatever the format said: "%hd" with 70000
        // writes 70000.
        out += a.IsNumber() ? Printf(spec + "lld", (long long)a.Signed()) : a.Describe();
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        // Signed arguments were widened to 64 bits, so an int of -1 under "%x" prints sixteen f
        // digits, not eight.
        out += a.IsNumber() ? Printf(spec + "ll" + conversion, (unsigned long long)a.Unsigned())
                            : a.Describe();
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        out += a.IsNumber() ? Printf(spec + conversion, a.Real()) : a.Describe();
        break;
      case 'c':
        if (a.IsNumber()) {
          std::string ch;
          // The mask keeps the 21 bits that AppendUtf8 can encode; the character then goes through
          // "%s" so that width and flags still apply.
          AppendUtf8(ch, char32_t(a.Unsigned() & 0x1FFFFF));
          out += Printf(spec + "s", ch.c_str());
        } else {
          out += a.Describe();
        }
        break;
      case 's':
        // c_str() ends the text at its first zero byte, whereas a plain "%@" appends the whole
        // string.
        out += a.Text() ? Printf(spec + "s", a.Text()->c_str()) : a.Describe();
        break;
      case 'p':
        out += a.GetKind() == FormatArgument::Kind::kPointer && a.Pointer()
                   ? Printf(spec + "p", a.Pointer())
                   : a.Describe();
        break;
      case '@':
        // Flags, width or precision need Printf, so "%10@" becomes "%10s"; a bare "%@" skips it
        // and appends the description as it is.
        out += spec.size() > 1 ? Printf(spec + "s", a.Describe().c_str()) : a.Describe();
        break;
    }
  }
  return out;
}
