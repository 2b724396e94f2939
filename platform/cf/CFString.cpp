/*
 * Implements strings as sequences of UTF-16 units: byte text is decoded into units on the way in
 * and encoded on the way out. Reading functions work on a view of the units, and comparison and
 * search share one unit-by-unit compare with optional case folding. Mutators edit the units in
 * place, which invalidates earlier views, so those taking a second string copy it first in case it
 * is the same object. Immutable strings are shared instead of copied and can cache their UTF-8
 * text.
 */
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFStringEncoding.h"

using orv::cf::View;

namespace {

__CFString* Mut(CFMutableStringRef str) { return str; }

// Maps one unit to one unit, so folding never changes a length or shifts an offset and match
// positions hold for the unfolded text.
char16_t Fold(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
  // Latin-1 small letters lie 32 above their capitals: 0xC9 becomes 0xE9. 0xD7 is the
  // multiplication sign, not a letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    // These units have no small letter next to them, so the pairing rule below would turn them
    // into unrelated letters.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // The small letter of U+0178 lies outside this block, in Latin-1.
    if (c == 0x178) return 0xFF;
    // Capitals and small letters alternate in this block. Capitals are odd in these two runs
    // (0x139 becomes 0x13A) and even elsewhere (0x100 becomes 0x101).
    bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (odd_upper) return (c & 1) ? char16_t(c + 1) : c;
    return (c & 1) ? c : char16_t(c + 1);
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return char16_t(c + 32);  // U+03A2: no letter
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  // This Cyrillic row lies 80 below its small letters, not 32: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
  return c;
}

// Returns -1, 0 or 1. Folding also affects order: "Z" (0x5A) sorts before "_" (0x5F), but folded
// to "z" (0x7A) it sorts after.
int CompareUnits(std::u16string_view a, std::u16string_view b, bool fold) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = fold ? Fold(a[i]) : a[i];
    char16_t y = fold ? Fold(b[i]) : b[i];
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Callers keep at within hay. substr cuts the piece at the end of hay, and a piece shorter than
// needle cannot compare equal.
bool SameAt(std::u16string_view hay, size_t at, std::u16string_view needle, bool fold) {
  return CompareUnits(hay.substr(at, needle.size()), needle, fold) == 0;
}

bool IsBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

CFComparisonResult ToResult(int c) {
  return c < 0 ? kCFCompareLessThan : (c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

}  // namespace

bool __CFString::Equal(const Object& other) const {
  // The cast requires other to be a string; CFEqual compares the types before it calls this.
  return view() == static_cast<const __CFString&>(other).view();
}

// Covers exactly the units that Equal compares, so equal strings hash alike whether mutable or
// not. Editing a mutable string changes its hash, so it must not be edited while it serves as a
// hash key.
CFHashCode __CFString::Hash() const {
  std::u16string_view v = view();
  return orv::cf::HashBytes(v.data(), v.size() * sizeof(char16_t));
}

void __CFString::Describe(std::u16string& out) const { out += view(); }

namespace orv::cf {

CFStringRef MakeString(std::u16string units) { return new __CFString(std::move(units), false); }

CFStringRef MakeStringUtf8(std::string_view utf8) {
  auto units = Utf8ToUtf16(utf8);
  if (!units) return nullptr;
  return MakeString(std::move(*units));
}

// Replaces each lone surrogate with U+FFFD first, because UTF-8 cannot represent it and the
// conversion would fail. The pair D83D DE00 is kept, while D83D followed by "x" becomes U+FFFD and
// "x".
std::string Utf8Lossy(CFStringRef str) {
  std::u16string units(View(str));
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // Steps over the low half of a valid pair, which the next round would otherwise take for a
      // lone surrogate.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      units[i] = 0xFFFD;
    }
  }
  return Utf16ToUtf8(units).value_or(std::string());
}

}  // namespace orv::cf

CFTypeID CFStringGetTypeID(void) { return orv::cf::kTypeString; }

CFStringRef __CFStringMakeConstantString(const char* cstr) {
  // The mutex and the table are allocated and never destroyed, so constant strings can still be
  // requested while static destructors run at exit.
  static std::mutex* lock = new std::mutex;
  static auto* table = new std::unordered_map<std::string, __CFString*>;
  // Covers both lookup and insertion; otherwise two threads could create different objects for the
  // same literal.
  std::lock_guard<std::mutex> guard(*lock);
  auto it = table->find(cstr);
  if (it != table->end()) return it->second;
  auto units = orv::cf::Utf8ToUtf16(cstr);
  // A literal that is not UTF-8 is read as Mac Roman rather than lost.
  if (!units) {
    units = orv::cf::Decode(reinterpret_cast<const uint8_t*>(cstr), std::strlen(cstr),
                            kCFStringEncodingMacRoman);
  }
  auto* s = new __CFString(std::move(*units), false);
  // Done before the string is shared: from here on CFRelease leaves it alone, so the pointer in
  // the table stays valid.
  s->MakeConstant();
  table->emplace(cstr, s);
  return s;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cstr, CFStringEncoding encoding) {
  if (!cstr) return nullptr;
  // strlen stops at the first zero byte, so text in UTF-16 or UTF-32 has to go through
  // CFStringCreateWithBytes with an explicit length.
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cstr),
                                 CFIndex(std::strlen(cstr)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex num_bytes,
                                    CFStringEncoding encoding, Boolean) {
  // A null pointer is accepted only with length 0, which gives an empty string.
  if (num_bytes < 0 || (!bytes && num_bytes > 0)) return nullptr;
  auto units = orv::cf::Decode(bytes, size_t(num_bytes), encoding);
  if (!units) return nullptr;
  return orv::cf::MakeString(std::move(*units));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex num_chars) {
  if (num_chars < 0 || (!chars && num_chars > 0)) return nullptr;
  return orv::cf::MakeString(
      std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(num_chars)));
}

CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range) {
  // range.location must lie in [0, length], or substr throws; a range.length reaching past the end
  // is cut there.
  return orv::cf::MakeString(
      std::u16string(View(str).substr(size_t(range.location), size_t(range.length))));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef str) {
  // An immutable string can be shared, and the caller still owes one CFRelease. A mutable one
  // needs a real copy, or later edits would show through.
  if (!str->fMutable) return static_cast<CFStringRef>(CFRetain(str));
  return orv::cf::MakeString(std::u16string(View(str)));
}

CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef, CFStringRef str,
                                               CFStringEncoding encoding, UInt8 loss_byte) {
  std::string out;
  std::u16string_view v = View(str);
  CFIndex n = orv::cf::Encode(v, encoding, loss_byte, true, &out, -1, nullptr);
  // n counts the units converted, so a smaller number means one could not be represented. The
  // separate encoding check matters for an empty string, where 0 of 0 units would look like
  // success.
  if (!orv::cf::EncodingKnown(encoding) || size_t(n) != v.size()) return nullptr;
  return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(out.data()), CFIndex(out.size()));
}

CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef, CFDataRef data,
                                                     CFStringEncoding encoding) {
  return CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data), encoding,
                                 true);
}

CFIndex CFStringGetLength(CFStringRef str) { return CFIndex(View(str).size()); }

UniChar CFStringGetCharacterAtIndex(CFStringRef str, CFIndex idx) { return View(str)[size_t(idx)]; }

// buffer must have room for the units of range; no terminating zero is added.
void CFStringGetCharacters(CFStringRef str, CFRange range, UniChar* buffer) {
  std::u16string_view v = View(str).substr(size_t(range.location), size_t(range.length));
  std::copy(v.begin(), v.end(), buffer);
}

Boolean CFStringGetCString(CFStringRef str, char* buffer, CFIndex buffer_size,
                           CFStringEncoding encoding) {
  if (!buffer || buffer_size <= 0) return false;
  std::string out;
  std::u16string_view v = View(str);
  CFIndex n = orv::cf::Encode(v, encoding, 0, false, &out, -1, nullptr);
  // The terminator needs a byte of its own, so "abc" takes a buffer of 4. An embedded zero is
  // refused because a C reader would stop there and lose the rest.
  if (!orv::cf::EncodingKnown(encoding) || size_t(n) != v.size() ||
      out.size() + 1 > size_t(buffer_size) || out.find('\0') != std::string::npos) {
    buffer[0] = 0;
    return false;
  }
  std::memcpy(buffer, out.data(), out.size());
  buffer[out.size()] = 0;
  return true;
}

const char* CFStringGetCStringPtr(CFStringRef str, CFStringEncoding encoding) {
  // An edit would leave the returned pointer stale, so mutable strings get none.
  if (str->fMutable) return nullptr;
  if (encoding != kCFStringEncodingUTF8 && encoding != kCFStringEncodingASCII) return nullptr;
  const char* text = str->static_utf8;
  if (!text) {
    // The UTF-8 text is built on first request and then kept, so later calls return the same
    // pointer. Acquire pairs with the exchange below, making the contents visible along with the
    // pointer. A failed conversion is not cached and is tried again on the next call.
    std::string* cached = str->utf8_cache.load(std::memory_order_acquire);
    if (!cached) {
      auto utf8 = orv::cf::Utf16ToUtf8(View(str));
      if (!utf8 || utf8->find('\0') != std::string::npos) return nullptr;
      auto* fresh = new std::string(std::move(*utf8));
      if (str->utf8_cache.compare_exchange_strong(cached, fresh, std::memory_order_acq_rel)) {
        cached = fresh;
      } else {
        delete fresh;  // another thread won; cached holds its copy
      }
    }
    text = cached->c_str();
  }
  if (encoding == kCFStringEncodingASCII) {
    // The cache serves both encodings. ASCII text is the same in UTF-8, so one byte of 0x80 or
    // above shows that the string is not all ASCII.
    for (const char* p = text; *p; ++p) {
      if (static_cast<unsigned char>(*p) >= 0x80) return nullptr;
    }
  }
  return text;
}

CFIndex CFStringGetBytes(CFStringRef str, CFRange range, CFStringEncoding encoding, UInt8 loss_byte,
                         Boolean is_external_representation, UInt8* buffer, CFIndex max_buf_len,
                         CFIndex* used_buf_len) {
  std::u16string_view v = View(str).substr(size_t(range.location), size_t(range.length));
  std::string out;
  // A null buffer turns the limit off (-1), so the call measures the size needed. With a buffer,
  // the copy below relies on Encode keeping out within max_buf_len.
  CFIndex n = orv::cf::Encode(v, encoding, loss_byte, is_external_representation, &out,
                              buffer ? max_buf_len : -1, used_buf_len);
  if (buffer) std::memcpy(buffer, out.data(), out.size());
  return n;
}

CFComparisonResult CFStringCompare(CFStringRef str1, CFStringRef str2,
                                   CFStringCompareFlags options) {
  return ToResult(CompareUnits(View(str1), View(str2), options & kCFCompareCaseInsensitive));
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef str1, CFStringRef str2, CFRange range,
                                              CFStringCompareFlags options) {
  // range selects from str1 only, and str2 is compared whole: "abcdef" with {2, 3} equals "cde".
  std::u16string_view a = View(str1).substr(size_t(range.location), size_t(range.length));
  return ToResult(CompareUnits(a, View(str2), options & kCFCompareCaseInsensitive));
}

Boolean CFStringHasPrefix(CFStringRef str, CFStringRef prefix) {
  return View(str).starts_with(View(prefix));
}

Boolean CFStringHasSuffix(CFStringRef str, CFStringRef suffix) {
  return View(str).ends_with(View(suffix));
}

// Offsets are relative to range while searching and are turned back into offsets in str for the
// result. *result is written only on a match.
Boolean CFStringFindWithOptions(CFStringRef str, CFStringRef find, CFRange range,
                                CFStringCompareFlags options, CFRange* result) {
  std::u16string_view hay = View(str).substr(size_t(range.location), size_t(range.length));
  std::u16string_view needle = View(find);
  bool fold = options & kCFCompareCaseInsensitive;
  bool backwards = options & kCFCompareBackwards;
  bool anchored = options & kCFCompareAnchored;
  // Must precede the subtraction below, which would wrap around for a needle longer than hay.
  if (needle.empty() || needle.size() > hay.size()) return false;
  // The last offset where needle still fits: 5 units searched for 2 gives 3.
  size_t last = hay.size() - needle.size();
  auto found = [&](size_t at) {
    if (result) *result = CFRangeMake(range.location + CFIndex(at), CFIndex(needle.size()));
    return true;
  };
  if (anchored) {
    size_t at = backwards ? last : 0;
    return SameAt(hay, at, needle, fold) ? found(at) : false;
  }
  if (backwards) {
    // Testing before decrementing visits last down to 0 and ends without the unsigned index
    // wrapping into the loop body.
    for (size_t at = last + 1; at-- > 0;) {
      if (SameAt(hay, at, needle, fold)) return found(at);
    }
  } else {
    for (size_t at = 0; at <= last; ++at) {
      if (SameAt(hay, at, needle, fold)) return found(at);
    }
  }
  return false;
}

CFRange CFStringFind(CFStringRef str, CFStringRef find, CFStringCompareFlags options) {
  CFRange r = CFRangeMake(kCFNotFound, 0);
  CFRange all = CFRangeMake(0, CFStringGetLength(str));
  if (!CFStringFindWithOptions(str, find, all, options, &r)) r = CFRangeMake(kCFNotFound, 0);
  return r;
}

CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef, CFStringRef str,
                                                  CFStringRef separator) {
  CFMutableArrayRef out = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  std::u16string_view v = View(str);
  std::u16string_view sep = View(separator);
  auto add = [&](std::u16string_view piece) {
    // The array retains the piece when it is appended, and the holder then drops the reference
    // from creation.
    orv::cf::CFHolder<CFStringRef> s(orv::cf::MakeString(std::u16string(piece)));
    CFArrayAppendValue(out, s.get());
  };
  // An empty separator would match at start every time, and the loop below would never advance.
  if (sep.empty()) {
    add(v);
    return out;
  }
  size_t start = 0;
  for (;;) {
    size_t at = v.find(sep, start);
    if (at == std::u16string_view::npos) break;
    add(v.substr(start, at - start));
    start = at + sep.size();
  }
  // The rest is added even when empty, so "a,,b," split at "," gives "a", "", "b" and "".
  add(v.substr(start));
  return out;
}

CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef, CFArrayRef strings,
                                             CFStringRef separator) {
  std::u16string out;
  CFIndex n = CFArrayGetCount(strings);
  for (CFIndex i = 0; i < n; ++i) {
    if (i) out += View(separator);
    // The cast is unchecked, so each element must be a string. An empty array gives an empty
    // string.
    out += View(static_cast<CFStringRef>(CFArrayGetValueAtIndex(strings, i)));
  }
  return orv::cf::MakeString(std::move(out));
}

SInt32 CFStringGetIntValue(CFStringRef str) {
  std::u16string_view v = View(str);
  size_t i = 0;
  while (i < v.size() && IsBlank(v[i])) ++i;
  bool negative = false;
  // Takes a single sign; in "+-5" the digit loop stops at "-" and the result is 0.
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  int64_t value = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    value = value * 10 + (v[i] - '0');
    // Holding the value at 2147483648 keeps a long run of digits from overflowing int64_t. It is
    // one above INT32_MAX so that "-2147483648" comes out exactly, while the clamp below brings
    // the positive case down to 2147483647.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  return SInt32(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

double CFStringGetDoubleValue(CFStringRef str) {
  std::u16string_view v = View(str);
  size_t i = 0;
  while (i < v.size() && IsBlank(v[i])) ++i;
  std::string text;
  // from_chars reads char, so the number is copied out up to the first blank, control or non-ASCII
  // unit.
  for (; i < v.size() && v[i] < 0x80 && v[i] > ' '; ++i) text.push_back(char(v[i]));
  const char* begin = text.data();
  const char* end = begin + text.size();
  bool negative = false;
  // from_chars does not accept a leading "+", so the sign is taken here and applied at the end.
  if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  // from_chars would accept a "-" of its own, and "+-5" would then read as -5.
  if (begin != end && (*begin == '+' || *begin == '-')) return 0.0;
  double value = 0.0;
  auto r = std::from_chars(begin, end, value, std::chars_format::general);
  // from_chars leaves value unchanged when the number is out of range, but r.ptr still marks its
  // end. strtod_l then supplies the limit, infinity for "1e999", with "." as the decimal point.
  if (r.ec == std::errc::result_out_of_range) {
    std::string digits(begin, r.ptr);
    value = strtod_l(digits.c_str(), nullptr, orv::cf::CLocale());
  } else if (r.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
  return new __CFString(std::u16string(), true);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef str) {
  return new __CFString(std::u16string(View(str)), true);
}

void CFStringAppend(CFMutableStringRef str, CFStringRef appended) {
  std::u16string tail(View(appended));  // appended may be str itself
  Mut(str)->units += tail;
}

void CFStringAppendCharacters(CFMutableStringRef str, const UniChar* chars, CFIndex num_chars) {
  if (num_chars <= 0) return;
  Mut(str)->units.append(reinterpret_cast<const char16_t*>(chars), size_t(num_chars));
}

void CFStringAppendCString(CFMutableStringRef str, const char* cstr, CFStringEncoding encoding) {
  if (!cstr) return;
  auto units = orv::cf::Decode(reinterpret_cast<const uint8_t*>(cstr), std::strlen(cstr), encoding);
  if (units) Mut(str)->units += *units;
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef inserted) {
  // Copied first because inserted may be str itself. insert throws when idx is beyond the length.
  std::u16string piece(View(inserted));
  Mut(str)->units.insert(size_t(idx), piece);
}

void CFStringDelete(CFMutableStringRef str, CFRange range) {
  // A length reaching past the end is cut there; a location beyond the end makes erase throw.
  Mut(str)->units.erase(size_t(range.location), size_t(range.length));
}

void CFStringReplace(CFMutableStringRef str, CFRange range, CFStringRef replacement) {
  std::u16string piece(View(replacement));
  Mut(str)->units.replace(size_t(range.location), size_t(range.length), piece);
}

void CFStringReplaceAll(CFMutableStringRef str, CFStringRef replacement) {
  // The new text is built completely before the assignment, so replacement may be str itself.
  Mut(str)->units = std::u16string(View(replacement));
}

CFIndex CFStringFindAndReplace(CFMutableStringRef str, CFStringRef target, CFStringRef replacement,
                               CFRange range, CFStringCompareFlags options) {
  // Both texts are copied before the first edit, as either may be str itself.
  std::u16string repl(View(replacement));
  std::u16string needle(View(target));
  if (needle.empty()) return 0;
  orv::cf::CFHolder<CFStringRef> find(orv::cf::MakeString(needle));
  // The bookkeeping below moves only forwards, so a backwards search would skip earlier matches.
  options &= ~CFStringCompareFlags(kCFCompareBackwards);
  CFIndex count = 0;
  CFRange search = range;
  CFRange hit;
  while (search.length > 0 && CFStringFindWithOptions(str, find.get(), search, options, &hit)) {
    Mut(str)->units.replace(size_t(hit.location), needle.size(), repl);
    ++count;
    // Moves the search past the inserted text, so a replacement containing the target is not
    // matched again. In "aXbXc" with "X" to "YY" over {0, 5}, the hit at 1 consumes 2 units, and
    // the search goes on at 3 with length 3, which is "bXc" in "aYYbXc".
    CFIndex consumed = hit.location + CFIndex(needle.size()) - search.location;
    search.location = hit.location + CFIndex(repl.size());
    search.length -= consumed;
    // An anchored search matches only at the start of the range. Going on would anchor it again
    // after each replacement and eat up adjacent repeats.
    if (options & kCFCompareAnchored) break;
  }
  return count;
}
