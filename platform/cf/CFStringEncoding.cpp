// Byte encodings of strings: decoding, encoding, and the IANA names.
#include <cstring>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFStringEncoding.h"

namespace orv::cf {
namespace {

// Bytes 0x80-0xFF of Mac Roman.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Bytes 0x80-0x9F of code page 1252 (0: unassigned); 0xA0-0xFF are
// Latin 1.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x0000, 0x017D, 0x0000, 0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
};

// These three predicates take char32_t so that one test serves both a raw UTF-16 unit and a
// decoded code point; a char16_t widens to it unchanged.
bool IsHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Appends cp as one unit, or as a surrogate pair from U+10000 up. It does no checking: the
// decoders reject surrogates and values above 0x10FFFF before they call it.
void PushCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // For U+1F600 the remainder is 0xF600: its top ten bits, 0x3D, give 0xD83D and its low ten
    // bits, 0x200, give 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Strict decoder: the first malformed sequence fails the whole input, with no replacement
// character and no partial result. Empty input gives an empty string.
std::optional<std::u16string> DecodeUtf8(const uint8_t* b, size_t n) {
  std::u16string out;
  // n units are enough, since no sequence yields more units than it has bytes: four bytes become
  // two units, three become one.
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    uint8_t c = b[i];
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t len;
    char32_t cp;
    // The smallest code point that needs this sequence length. The check after the loop uses it to
    // refuse overlong forms, such as C0 80 for U+0000.
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      // Reached by a continuation byte (0x80-0xBF) with no lead before it, and by 0xF8-0xFF, which
      // start no sequence.
      return std::nullopt;
    }
    // Must come before the continuation loop, which reads b[i + 1] to b[i + len - 1]. As i < n
    // holds here, the subtraction cannot wrap.
    if (n - i < len) return std::nullopt;
    for (size_t k = 1; k < len; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // The upper bound is needed because a four-byte lead can carry values up to 0x1FFFFF. Encoded
    // surrogates are refused even when two of them would form a pair.
    if (cp < min || cp > 0x10FFFF || IsSurrogate(cp)) return std::nullopt;
    PushCodePoint(out, cp);
    i += len;
  }
  return out;
}

// Converts byte pairs to units without checking surrogates, so an unpaired one passes through,
// unlike in the UTF-8 and UTF-32 decoders. An odd byte count fails. big is the byte order used
// unless detect is set and a mark says otherwise.
std::optional<std::u16string> DecodeUtf16(const uint8_t* b, size_t n, bool big, bool detect) {
  if (n % 2) return std::nullopt;
  size_t i = 0;
  if (detect && n >= 2) {
    // The mark picks the byte order and is dropped from the result. Without detect, the same bytes
    // stay in the text as a U+FEFF or U+FFFE unit.
    if (b[0] == 0xFE && b[1] == 0xFF) {
      big = true, i = 2;
    } else if (b[0] == 0xFF && b[1] == 0xFE) {
      big = false, i = 2;
    }
  }
  std::u16string out;
  out.reserve((n - i) / 2);
  for (; i < n; i += 2) {
    out.push_back(static_cast<char16_t>(big ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i]));
  }
  return out;
}

// Like DecodeUtf16, but each four-byte value is checked as a code point, so a surrogate or a value
// above 0x10FFFF fails the whole input.
std::optional<std::u16string> DecodeUtf32(const uint8_t* b, size_t n, bool big, bool detect) {
  if (n % 4) return std::nullopt;
  // Captures big by reference on purpose: the mark check below may still change it, and later
  // reads must follow that change.
  auto read = [&](size_t i) -> char32_t {
    return big ? (char32_t(b[i]) << 24) | (char32_t(b[i + 1]) << 16) | (char32_t(b[i + 2]) << 8) |
                     b[i + 3]
               : (char32_t(b[i + 3]) << 24) | (char32_t(b[i + 2]) << 16) |
                     (char32_t(b[i + 1]) << 8) | b[i];
  };
  size_t i = 0;
  if (detect && n >= 4) {
    if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
      big = true, i = 4;
    } else if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
      big = false, i = 4;
    }
  }
  std::u16string out;
  for (; i < n; i += 4) {
    char32_t cp = read(i);
    if (cp > 0x10FFFF || IsSurrogate(cp)) return std::nullopt;
    PushCodePoint(out, cp);
  }
  return out;
}

// The byte for cp in a single-byte encoding, or -1.
int SingleByte(char32_t cp, CFStringEncoding enc) {
  switch (enc) {
    case kCFStringEncodingASCII:
      return cp < 0x80 ? int(cp) : -1;
    case kCFStringEncodingISOLatin1:
      return cp < 0x100 ? int(cp) : -1;
    case kCFStringEncodingWindowsLatin1:
      // Code page 1252 agrees with Latin 1 outside 0x80-0x9F, so just those 32 bytes need a
      // search. U+20AC sits at index 0 and gives 0x80, while U+0081 is in no slot and gives -1.
      if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return int(cp);
      for (int k = 0; k < 32; ++k) {
        if (kWindows1252[k] && kWindows1252[k] == cp) return 0x80 + k;
      }
      return -1;
    case kCFStringEncodingMacRoman:
      if (cp < 0x80) return int(cp);
      for (int k = 0; k < 128; ++k) {
        // U+20AC is at index 91, so its byte is 0xDB.
        if (kMacRoman[k] == cp) return 0x80 + k;
      }
      return -1;
    default:
      return -1;
  }
}

// Writes the low `bytes` bytes of v, highest first: 0x20AC with 2 gives 20 AC. PutLE gives AC 20.
void PutBE(std::string& out, uint32_t v, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out.push_back(char((v >> (8 * k)) & 0xFF));
}
void PutLE(std::string& out, uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(char((v >> (8 * k)) & 0xFF));
}

// One accepted spelling of an encoding name. The lookup folds ASCII letters on both sides, so an
// entry's case does not matter, but its name must be plain ASCII. The reverse lookup does not read
// this table; it returns the kName constants.
struct IanaName {
  const char* name;
  CFStringEncoding encoding;
};
// The first name of each encoding is its canonical one.
constexpr IanaName kIanaNames[] = {
    {"UTF-8", kCFStringEncodingUTF8},           {"utf8", kCFStringEncodingUTF8},
    {"US-ASCII", kCFStringEncodingASCII},       {"ascii", kCFStringEncodingASCII},
    {"ISO-8859-1", kCFStringEncodingISOLatin1}, {"latin1", kCFStringEncodingISOLatin1},
    {"iso_8859-1", kCFStringEncodingISOLatin1}, {"windows-1252", kCFStringEncodingWindowsLatin1},
    {"cp1252", kCFStringEncodingWindowsLatin1}, {"macintosh", kCFStringEncodingMacRoman},
    {"x-mac-roman", kCFStringEncodingMacRoman}, {"mac", kCFStringEncodingMacRoman},
    {"UTF-16", kCFStringEncodingUTF16},         {"UTF-16BE", kCFStringEncodingUTF16BE},
    {"UTF-16LE", kCFStringEncodingUTF16LE},     {"UTF-32", kCFStringEncodingUTF32},
    {"UTF-32BE", kCFStringEncodingUTF32BE},     {"UTF-32LE", kCFStringEncodingUTF32LE},
};

}  // namespace

// Gate for Encode, MaxBytesPerUnit and CFStringIsEncodingAvailable. An encoding added here also
// needs a case in Decode and Encode (or SingleByte), a size in MaxBytesPerUnit and its names;
// otherwise it is reported as available but does not convert.
bool EncodingKnown(CFStringEncoding enc) {
  switch (enc) {
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingASCII:
    case kCFStringEncodingUTF8:
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
      return true;
    default:
      return false;
  }
}

std::optional<std::u16string> Decode(const uint8_t* b, size_t n, CFStringEncoding enc) {
  switch (enc) {
    case kCFStringEncodingUTF8:
      return DecodeUtf8(b, n);
    case kCFStringEncodingUTF16:
      // Unmarked UTF-16 is read as big-endian when it has no mark, which matches the order Encode
      // writes for it.
      return DecodeUtf16(b, n, true, true);
    case kCFStringEncodingUTF16BE:
      return DecodeUtf16(b, n, true, false);
    case kCFStringEncodingUTF16LE:
      return DecodeUtf16(b, n, false, false);
    case kCFStringEncodingUTF32:
      return DecodeUtf32(b, n, true, true);
    case kCFStringEncodingUTF32BE:
      return DecodeUtf32(b, n, true, false);
    case kCFStringEncodingUTF32LE:
      return DecodeUtf32(b, n, false, false);
    // The single-byte encodings share the loop below, where one byte gives exactly one unit.
    case kCFStringEncodingASCII:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingMacRoman:
      break;
    default:
      return std::nullopt;
  }
  std::u16string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = b[i];
    // The byte's own value is already right for ASCII and Latin 1, and for the lower half of the
    // other two; the tables override it just where they differ.
    char16_t u = c;
    if (c >= 0x80) {
      if (enc == kCFStringEncodingASCII) return std::nullopt;
      if (enc == kCFStringEncodingMacRoman) u = kMacRoman[c - 0x80];
      if (enc == kCFStringEncodingWindowsLatin1 && c < 0xA0) {
        u = kWindows1252[c - 0x80];
        // Zero marks an unassigned byte, such as 0x81, and fails the whole input instead of
        // producing U+0000.
        if (!u) return std::nullopt;
      }
    }
    out.push_back(u);
  }
  return out;
}

// Converts one character at a time into piece and commits it whole or not at all, so the output
// never ends inside a character and the returned count never splits a surrogate pair. The count is
// in UTF-16 units, while *used counts bytes, including any byte-order mark.
CFIndex Encode(std::u16string_view units, CFStringEncoding enc, UInt8 loss, bool external,
               std::string* out, CFIndex max_bytes, CFIndex* used) {
  std::string local;
  std::string& dst = out ? *out : local;
  // out may already hold text, so the limit and *used are measured from here, not from the start
  // of the string.
  const size_t start = dst.size();
  auto fits = [&](size_t more) {
    return max_bytes < 0 || dst.size() - start + more <= size_t(max_bytes);
  };
  // Every return goes through here so that *used is set on early exits too.
  auto done = [&](CFIndex n) {
    if (used) *used = CFIndex(dst.size() - start);
    return n;
  };
  if (!EncodingKnown(enc)) return done(0);
  if (external && enc == kCFStringEncodingUTF16) {
    // If the mark itself does not fit, nothing is written and zero units are reported, even when
    // units is empty.
    if (!fits(2)) return done(0);
    dst.append("\xFE\xFF", 2);
  } else if (external && enc == kCFStringEncodingUTF32) {
    if (!fits(4)) return done(0);
    // The explicit length is required because the mark begins with zero bytes, which would end a C
    // string at once.
    dst.append("\x00\x00\xFE\xFF", 4);
  }
  size_t i = 0;
  std::string piece;
  while (i < units.size()) {
    char32_t cp = units[i];
    size_t width = 1;
    // An unpaired surrogate keeps width 1 and its own value, and the switch below decides whether
    // the encoding can carry it.
    if (IsHigh(cp) && i + 1 < units.size() && IsLow(units[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      width = 2;
    }
    piece.clear();
    bool ok = true;
    switch (enc) {
      case kCFStringEncodingUTF8:
        if (IsSurrogate(cp)) {
          ok = false;
        } else if (cp < 0x80) {
          piece.push_back(char(cp));
        } else if (cp < 0x800) {
          piece.push_back(char(0xC0 | (cp >> 6)));
          piece.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
          piece.push_back(char(0xE0 | (cp >> 12)));
          piece.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
          piece.push_back(char(0x80 | (cp & 0x3F)));
        } else {
          // U+1F600 becomes F0 9F 98 80.
          piece.push_back(char(0xF0 | (cp >> 18)));
          piece.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
          piece.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
          piece.push_back(char(0x80 | (cp & 0x3F)));
        }
        break;
      case kCFStringEncodingUTF16:
      case kCFStringEncodingUTF16BE:
      case kCFStringEncodingUTF16LE:
        // Units are copied as they stand, so an unpaired surrogate survives UTF-16 and loss plays
        // no part here.
        for (size_t k = 0; k < width; ++k) {
          if (enc == kCFStringEncodingUTF16LE) {
            PutLE(piece, units[i + k], 2);
          } else {
            PutBE(piece, units[i + k], 2);
          }
        }
        break;
      case kCFStringEncodingUTF32:
      case kCFStringEncodingUTF32BE:
      case kCFStringEncodingUTF32LE:
        if (IsSurrogate(cp)) {
          ok = false;
        } else if (enc == kCFStringEncodingUTF32LE) {
          PutLE(piece, cp, 4);
        } else {
          PutBE(piece, cp, 4);
        }
        break;
      // EncodingKnown has already turned away unknown values, so this case holds just the
      // single-byte encodings.
      default: {
        int byte = SingleByte(cp, enc);
        if (byte < 0) {
          ok = false;
        } else {
          piece.push_back(char(byte));
        }
      }
    }
    if (!ok) {
      // This break leaves the while loop, not the switch, so the result is the index of the
      // character that failed.
      if (!loss) break;
      // One loss byte replaces the whole character: U+1F600 to ASCII with '?' gives a single '?'
      // and still consumes two units.
      piece.assign(1, char(loss));
    }
    if (!fits(piece.size())) break;
    dst += piece;
    i += width;
  }
  return done(CFIndex(i));
}

// Worst case for one UTF-16 unit, not for one character. Unknown encodings give 0.
CFIndex MaxBytesPerUnit(CFStringEncoding enc) {
  switch (enc) {
    case kCFStringEncodingUTF8:
      return 3;  // a surrogate pair (2 units) gives 4 bytes
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
      return 2;
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
      return 4;
    default:
      return EncodingKnown(enc) ? 1 : 0;
  }
}

// Takes the length from the view, so zero bytes inside the text are kept. Null means malformed
// UTF-8; the formatter relies on that to fall back to Latin 1.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8) {
  return DecodeUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view units) {
  std::string out;
  // With no loss byte and no limit, an unpaired surrogate is the one thing that can stop Encode
  // early, so a short count means exactly that.
  CFIndex n = Encode(units, kCFStringEncodingUTF8, 0, false, &out, -1, nullptr);
  if (size_t(n) != units.size()) return std::nullopt;
  return out;
}

}  // namespace orv::cf

namespace {
// Constant strings for the reverse lookup, which hands them out directly instead of creating a
// string for each call.
ORV_CF_CONSTANT_STRING(kNameUtf8, "UTF-8");
ORV_CF_CONSTANT_STRING(kNameAscii, "US-ASCII");
ORV_CF_CONSTANT_STRING(kNameLatin1, "ISO-8859-1");
ORV_CF_CONSTANT_STRING(kNameWindows, "windows-1252");
ORV_CF_CONSTANT_STRING(kNameMac, "macintosh");
ORV_CF_CONSTANT_STRING(kNameUtf16, "UTF-16");
ORV_CF_CONSTANT_STRING(kNameUtf16BE, "UTF-16BE");
ORV_CF_CONSTANT_STRING(kNameUtf16LE, "UTF-16LE");
ORV_CF_CONSTANT_STRING(kNameUtf32, "UTF-32");
ORV_CF_CONSTANT_STRING(kNameUtf32BE, "UTF-32BE");
ORV_CF_CONSTANT_STRING(kNameUtf32LE, "UTF-32LE");
}  // namespace

// Compares against each table entry without regard to ASCII case. A null or unmatched name gives
// kCFStringEncodingInvalidId.
CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef name) {
  if (!name) return kCFStringEncodingInvalidId;
  std::u16string_view v = orv::cf::View(name);
  for (const auto& entry : orv::cf::kIanaNames) {
    size_t len = std::strlen(entry.name);
    // Equal lengths keep v[k] in range and stop "UTF-16" from matching the start of "UTF-16BE".
    if (len != v.size()) continue;
    bool same = true;
    for (size_t k = 0; k < len && same; ++k) {
      char16_t a = v[k];
      char b = entry.name[k];
      if (a >= 'A' && a <= 'Z') a = char16_t(a + 32);
      if (b >= 'A' && b <= 'Z') b = char(b + 32);
      // Going through unsigned char avoids sign extension where char is signed.
      same = a == char16_t(static_cast<unsigned char>(b));
    }
    if (same) return entry.encoding;
  }
  return kCFStringEncodingInvalidId;
}

// Gives one name per encoding, so aliases do not round-trip: "latin1" comes back as "ISO-8859-1".
// An unknown encoding gives null.
CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding enc) {
  switch (enc) {
    case kCFStringEncodingUTF8:
      return kNameUtf8;
    case kCFStringEncodingASCII:
      return kNameAscii;
    case kCFStringEncodingISOLatin1:
      return kNameLatin1;
    case kCFStringEncodingWindowsLatin1:
      return kNameWindows;
    case kCFStringEncodingMacRoman:
      return kNameMac;
    case kCFStringEncodingUTF16:
      return kNameUtf16;
    case kCFStringEncodingUTF16BE:
      return kNameUtf16BE;
    case kCFStringEncodingUTF16LE:
      return kNameUtf16LE;
    case kCFStringEncodingUTF32:
      return kNameUtf32;
    case kCFStringEncodingUTF32BE:
      return kNameUtf32BE;
    case kCFStringEncodingUTF32LE:
      return kNameUtf32LE;
    default:
      return nullptr;
  }
}

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) {
  return orv::cf::EncodingKnown(encoding);
}

// Fixed at UTF-8; neither the locale nor the platform is consulted.
CFStringEncoding CFStringGetSystemEncoding(void) { return kCFStringEncodingUTF8; }

// An upper bound, not the exact size: 10 units in UTF-8 give 30, even if the text is ASCII and
// needs 10. An unknown encoding gives 0.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  return length * orv::cf::MaxBytesPerUnit(encoding);
}
