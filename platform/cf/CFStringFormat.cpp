// printf-style formats with %@ for objects.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFStringEncoding.h"

namespace {

// The C type that va_arg must read for an argument, which is not the same as its conversion. There
// is no kind for char or short because variadic calls promote them to int.
enum class Kind {
  kNone,
  kInt,
  kLong,
  kLongLong,
  kSize,
  kPtrDiff,
  kIntMax,
  kDouble,
  kLongDouble,
  kPointer
};

// One fetched argument. kind tells which field holds the value: i for all integer kinds, d, ld or
// p for the rest. The zero defaults matter, since a default Arg stands in for a position that was
// not fetched.
struct Arg {
  Kind kind = Kind::kNone;
  long long i = 0;
  double d = 0;
  long double ld = 0;
  const void* p = nullptr;
};

// One parsed conversion, covering [begin, end) of the format. Width and precision use -1 for
// absent. When a _arg field is non-zero, the value comes from that argument and the plain number
// is ignored.
struct Spec {
  size_t begin = 0;  // index of '%'
  size_t end = 0;    // one past the conversion character
  // Set for "%%" and for text that is copied to the output as written; such a spec has no value
  // argument.
  bool literal = false;
  std::string flags;
  int width = -1;
  int width_arg = 0;  // 1-based argument position of a '*' width
  int precision = -1;
  int precision_arg = 0;
  std::string length;
  char16_t conversion = 0;
  int arg = 0;  // 1-based; 0: none
};

bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }

int ReadNumber(std::u16string_view f, size_t& i) {
  int n = 0;
  while (i < f.size() && IsDigit(f[i])) {
    // Stops growing once n reaches 100000, so the result is at most 999999 and cannot overflow
    // int. Further digits are still consumed and so do not leak into the conversion.
    if (n < 100000) n = n * 10 + (f[i] - '0');
    ++i;
  }
  return n;
}

// A "n$" position at i, or 0 (i unchanged).
int ReadPosition(std::u16string_view f, size_t& i) {
  size_t j = i;
  // A leading '0' is the zero-pad flag, not a position. Digits without a following '$' are left
  // unread, because they are the width.
  if (j >= f.size() || !IsDigit(f[j]) || f[j] == '0') return 0;
  int n = ReadNumber(f, j);
  if (j < f.size() && f[j] == '$') {
    i = j + 1;
    return n;
  }
  return 0;
}

// Maps a conversion to the type to fetch. "hh" and "h" fall through to kInt and are narrowed later
// by Truncate. kNone marks a conversion that takes no argument, including 'n'.
Kind KindFor(char16_t conv, const std::string& length) {
  switch (conv) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
      if (length == "l") return Kind::kLong;
      if (length == "ll" || length == "q") return Kind::kLongLong;
      if (length == "z") return Kind::kSize;
      if (length == "t") return Kind::kPtrDiff;
      if (length == "j") return Kind::kIntMax;
      return Kind::kInt;
    case 'c':
    case 'C':
      return Kind::kInt;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return length == "L" ? Kind::kLongDouble : Kind::kDouble;
    case 's':
    case 'S':
    case 'p':
    case '@':
      return Kind::kPointer;
    default:
      return Kind::kNone;
  }
}

// Finds every conversion and records the type of each argument position in kinds. This has to
// finish before anything is fetched, because positions may be out of order: "%2$s %1$d" needs
// kinds {kInt, kPointer} to walk the list correctly.
std::vector<Spec> Parse(std::u16string_view f, std::vector<Kind>& kinds) {
  std::vector<Spec> specs;
  // Next position for arguments written without "n$"; explicit positions do not advance it.
  int next = 1;
  auto want = [&](int pos, Kind k) {
    // Bounds the table, so a huge position in the format cannot force a huge allocation. Such a
    // position gets no slot and later reads as a default Arg: "%2000$d" prints 0.
    if (pos > 1000) return;
    if (kinds.size() < size_t(pos)) kinds.resize(size_t(pos), Kind::kNone);
    // If a position is used more than once, the last type seen decides how it is fetched.
    kinds[size_t(pos - 1)] = k;
  };
  size_t i = 0;
  while (i < f.size()) {
    if (f[i] != '%') {
      ++i;
      continue;
    }
    Spec s;
    s.begin = i++;
    if (i < f.size() && f[i] == '%') {
      s.literal = true;
      s.conversion = '%';
      s.end = ++i;
      specs.push_back(s);
      continue;
    }
    int pos = ReadPosition(f, i);
    // strchr sees the unit cut down to a char, so the range test is needed: U+0130 would otherwise
    // pass for '0'. The zero test is needed because strchr also matches the terminator.
    while (i < f.size() && std::strchr("-+ #0'", char(f[i])) && f[i] < 0x80 && f[i] != 0) {
      s.flags.push_back(char(f[i++]));
    }
    if (i < f.size() && f[i] == '*') {
      ++i;
      int p = ReadPosition(f, i);
      // Implicit numbers are taken in reading order, width, then precision, then value: "%*d" uses
      // argument 1 as the width and 2 as the value.
      s.width_arg = p ? p : next++;
      want(s.width_arg, Kind::kInt);
    } else if (i < f.size() && IsDigit(f[i])) {
      s.width = ReadNumber(f, i);
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        ++i;
        int p = ReadPosition(f, i);
        s.precision_arg = p ? p : next++;
        want(s.precision_arg, Kind::kInt);
      } else {
        // A '.' with no digits gives precision 0, as in printf.
        s.precision = ReadNumber(f, i);
      }
    }
    // The longer modifier must precede its prefix, or "ll" would match as "l" and leave an 'l' as
    // the conversion.
    static const char* const lengths[] = {"hh", "h", "ll", "l", "q", "L", "z", "t", "j"};
    for (const char* l : lengths) {
      size_t n = std::strlen(l);
      bool match = i + n <= f.size();
      for (size_t k = 0; match && k < n; ++k) match = f[i + k] == char16_t(l[k]);
      if (match) {
        s.length = l;
        i += n;
        break;
      }
    }
    // The format ended before a conversion character, so the fragment is kept as text: "abc%5"
    // prints unchanged.
    if (i >= f.size()) {
      s.literal = true;
      s.end = f.size();
      specs.push_back(s);
      break;
    }
    s.conversion = f[i++];
    s.end = i;
    Kind k = KindFor(s.conversion, s.length);
    if (k == Kind::kNone) {
      s.literal = true;  // %n and unknown conversions stay as written
    } else {
      s.arg = pos ? pos : next++;
      want(s.arg, k);
    }
    specs.push_back(s);
  }
  return specs;
}

// Reads all arguments in position order. va_arg can just step forward, and by the size and class
// of the type named, so one wrong kind would spoil every argument after it.
std::vector<Arg> Fetch(const std::vector<Kind>& kinds, va_list* ap) {
  std::vector<Arg> args(kinds.size());
  for (size_t k = 0; k < kinds.size(); ++k) {
    Arg& a = args[k];
    a.kind = kinds[k];
    switch (a.kind) {
      case Kind::kNone:  // a gap in positions: read as int
      case Kind::kInt:
        a.i = va_arg(*ap, int);
        break;
      case Kind::kLong:
        a.i = va_arg(*ap, long);
        break;
      case Kind::kLongLong:
        a.i = va_arg(*ap, long long);
        break;
      case Kind::kSize:
        // A value above the signed range wraps here and is recovered by the unsigned cast in
        // Printf.
        a.i = static_cast<long long>(va_arg(*ap, size_t));
        break;
      case Kind::kPtrDiff:
        a.i = va_arg(*ap, ptrdiff_t);
        break;
      case Kind::kIntMax:
        a.i = static_cast<long long>(va_arg(*ap, intmax_t));
        break;
      case Kind::kDouble:
        a.d = va_arg(*ap, double);
        break;
      case Kind::kLongDouble:
        a.ld = va_arg(*ap, long double);
        break;
      case Kind::kPointer:
        a.p = va_arg(*ap, const void*);
        break;
    }
  }
  return args;
}

// Bytes that are not valid UTF-8 are mapped one to one, so a lone E9 from %s or %c becomes U+00E9
// and the text is not lost.
void AppendUtf8OrLatin1(std::u16string& out, const std::string& text) {
  auto units = orv::cf::Utf8ToUtf16(text);
  if (units) {
    out += *units;
  } else {
    for (char c : text) out.push_back(static_cast<unsigned char>(c));
  }
}

// Pads with spaces to width, counted in UTF-16 units. A longer piece is left whole, and the '0'
// flag has no effect here.
void Pad(std::u16string& out, std::u16string piece, const Spec& s, int width) {
  bool left = s.flags.find('-') != std::string::npos;
  if (width > 0 && piece.size() < size_t(width)) {
    std::u16string fill(size_t(width) - piece.size(), u' ');
    piece = left ? piece + fill : fill + piece;
  }
  out += piece;
}

// Formats one value through snprintf. spec must hold a single conversion whose length modifier
// matches the type passed below; FormatUnits builds it that way, with "ll" for integers and "L"
// for long double.
std::string Printf(const std::string& spec, const Arg& a, char conv) {
  char small[128];
  int n;
  std::string big;
  orv::cf::InCLocale c_locale;  // '.' as the decimal point, no grouping
  auto run = [&](auto value) {
    n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0) return std::string();
    // n excludes the terminator, so a result of 128 characters does not fit in small and is
    // formatted again in big, which gets one extra byte for the terminator.
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    big.resize(size_t(n) + 1);
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    big.resize(size_t(n));
    return big;
  };
  switch (conv) {
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
      return a.kind == Kind::kLongDouble ? run(a.ld) : run(a.d);
    case 'p':
      return run(a.p);
    case 'c':
      return run(int(a.i));
    default:
      if (conv == 'd' || conv == 'i') return run(a.i);
      return run(static_cast<unsigned long long>(a.i));
  }
}

// `v` narrowed to T (wrapping as the conversion does), widened back.
template <class T>
long long As(long long v) {
  return static_cast<long long>(static_cast<T>(v));
}

// Integers are printed through a 64-bit conversion, so the narrowing that the length modifier
// implies is done here first. Without it, %u of -1 would print 18446744073709551615 instead of
// 4294967295 with a 32-bit int.
long long Truncate(long long v, const std::string& length, bool is_signed) {
  if (length == "hh") return is_signed ? As<signed char>(v) : As<unsigned char>(v);
  if (length == "h") return is_signed ? As<short>(v) : As<unsigned short>(v);
  if (length.empty()) return is_signed ? As<int>(v) : As<unsigned>(v);
  if (length == "l") return is_signed ? As<long>(v) : As<unsigned long>(v);
  if (length == "z") return As<size_t>(v);
  return v;
}

}  // namespace

namespace orv::cf {

// Works in three steps: Parse collects specs and types, Fetch reads the arguments, and the loop
// writes the text between specs and each converted value.
std::u16string FormatUnits(std::u16string_view f, va_list* ap) {
  std::vector<Kind> kinds;
  std::vector<Spec> specs = Parse(f, kinds);
  std::vector<Arg> args = Fetch(kinds, ap);
  auto arg = [&](int pos) -> const Arg& {
    static const Arg none;
    return pos >= 1 && size_t(pos) <= args.size() ? args[size_t(pos - 1)] : none;
  };
  std::u16string out;
  size_t at = 0;
  for (const Spec& s : specs) {
    out.append(f.substr(at, s.begin - at));
    at = s.end;
    if (s.literal) {
      // The size test separates a plain "%%", which prints one '%', from a form such as "%5%",
      // which is copied as written.
      if (s.conversion == '%' && s.end - s.begin == 2) {
        out.push_back(u'%');
      } else {
        out.append(f.substr(s.begin, s.end - s.begin));
      }
      continue;
    }
    int width = s.width_arg ? int(arg(s.width_arg).i) : s.width;
    // A negative precision from '*' is left as it is: each later test asks for precision >= 0, so
    // it counts as absent.
    int precision = s.precision_arg ? int(arg(s.precision_arg).i) : s.precision;
    Spec eff = s;
    if (width < 0 && s.width_arg) {  // a negative '*' width means left
      eff.flags += '-';
      width = -width;
    }
    const Arg& a = arg(s.arg);
    switch (s.conversion) {
      case '@': {
        std::u16string d;
        DescribeInto(d, a.p);
        Pad(out, std::move(d), eff, width);
        break;
      }
      case 'S': {
        std::u16string d;
        if (!a.p) {
          AppendAscii(d, "(null)");
        } else {
          const auto* u = static_cast<const char16_t*>(a.p);
          for (size_t k = 0; u[k] && (precision < 0 || k < size_t(precision)); ++k)
            d.push_back(u[k]);
        }
        Pad(out, std::move(d), eff, width);
        break;
      }
      case 'C':
        // Emits the argument as one UTF-16 unit, while %c goes through printf as a byte.
        Pad(out, std::u16string(1, char16_t(a.i)), eff, width);
        break;
      case 's': {
        // The precision counts bytes, as in printf, but never cuts a
        // UTF-8 character in two.
        std::string text = a.p ? static_cast<const char*>(a.p) : "(null)";
        if (precision >= 0 && text.size() > size_t(precision)) {
          // Steps back from the cut to the start of a character. For "aé" (61 C3 A9) with
          // precision 2, byte 2 is a continuation, so keep drops to 1 and the result is "a".
          size_t keep = size_t(precision);
          while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
          text.resize(keep);
        }
        std::u16string d;
        AppendUtf8OrLatin1(d, text);
        Pad(out, std::move(d), eff, width);
        break;
      }
      default: {
        // Rebuilds the conversion with positions and '*' already resolved to numbers, so that
        // snprintf needs just the one value.
        std::string spec = "%" + eff.flags;
        if (width >= 0) spec += std::to_string(width);
        if (precision >= 0) {
          spec += '.';
          spec += std::to_string(precision);
        }
        char conv = char(s.conversion);
        Arg value = a;
        if (std::strchr("diuoxX", conv)) {
          // "%hhd" with 300 becomes 44, printed with "%lld".
          value.i = Truncate(a.i, s.length, conv == 'd' || conv == 'i');
          spec += "ll";
        } else if (a.kind == Kind::kLongDouble) {
          spec += "L";
        }
        spec += conv;
        // No call to Pad here: snprintf has already applied the width and flags.
        AppendUtf8OrLatin1(out, Printf(spec, value, conv));
      }
    }
  }
  out.append(f.substr(at));
  return out;
}

}  // namespace orv::cf

// The allocator and options parameters are unnamed and have no effect.
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef,
                                                 CFStringRef format, va_list arguments) {
  va_list ap;
  // A va_list parameter may have decayed from an array to a pointer, so its address need not be a
  // va_list*. The local copy has the right type and leaves the caller's list where it was.
  va_copy(ap, arguments);
  std::u16string out = orv::cf::FormatUnits(orv::cf::View(format), &ap);
  va_end(ap);
  return orv::cf::MakeString(std::move(out));
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef format_options,
                                     CFStringRef format, ...) {
  va_list ap;
  va_start(ap, format);
  CFStringRef s = CFStringCreateWithFormatAndArguments(alloc, format_options, format, ap);
  va_end(ap);
  return s;
}

void CFStringAppendFormatAndArguments(CFMutableStringRef str, CFDictionaryRef, CFStringRef format,
                                      va_list arguments) {
  va_list ap;
  va_copy(ap, arguments);
  std::u16string out = orv::cf::FormatUnits(orv::cf::View(format), &ap);
  va_end(ap);
  // The text is complete before str changes, so str may itself be one of the %@ arguments.
  str->units += out;
}

void CFStringAppendFormat(CFMutableStringRef str, CFDictionaryRef format_options,
                          CFStringRef format, ...) {
  va_list ap;
  va_start(ap, format);
  CFStringAppendFormatAndArguments(str, format_options, format, ap);
  va_end(ap);
}
