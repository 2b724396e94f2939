/*
 * Prints and checks the values that follow the keyword of a PPD line: quoted, invocation, symbol
 * and string values. Quoted text is escaped into hex sections once, on construction, so checking
 * and printing both see the escaped form; the other kinds are printed as they are held. Write does
 * not refuse a bad value: the errors come from CheckIfValid, which has to be called separately.
 * The functions at the end do the escaping and count the bytes a string takes in an encoding.
 */
#include "driver/ppd/model/PPDValues.h"

#include <cstring>

using com_orv_cups_tessel1_util_1_0::AOrvString;

namespace PPD {

const char* const ABaseValue::kPrefix = ": ";
const char* const AQuotedValue::kBracket = "\"";
const char* const AQuotedValue::kOpenBracketForHexSection = "<";
const char* const AQuotedValue::kCloseBracketForHexSection = ">";
const char* const AInvocationValue::kBracket = "\"";
const char* const ASymbolValue::kPrefix = "^";
const char* const AEndSupporter::kEndString = "\n*End";

namespace {
// The double quote would end the value and the angle brackets mark a hex section, so a literal one
// of these has to be written in hex itself.
const char* const kQuotedSet = "<>\"";

bool HasControlByte(const std::string& bytes, char allowed = 0) {
  // The bytes are read as unsigned: where char is signed, UTF-8 bytes above 127 would be negative
  // and pass for control bytes.
  for (unsigned char b : bytes) {
    if (b < 32 && b != static_cast<unsigned char>(allowed)) {
      return true;
    }
  }
  return false;
}

// A reader drops the control bytes of a quoted text, line breaks aside.
bool CheckQuotedBytes(AStreamWarningsProxy& sink, const char* what, const AOrvString& text) {
  // Only the line feed is let through; a tab or a carriage return is an error.
  if (!HasControlByte(text.GetCString(), '\n')) {
    return true;
  }
  sink.ReportError("%s \"%s\" contains characters under the #32.", what,
                   AStreamWarningsProxy::Printable(text).c_str());
  return false;
}
}  // namespace

AStreamWarningsProxy& ABaseValue::Write(AStreamWarningsProxy& sink) const {
  return sink << kPrefix;
}

AStreamWarningsProxy& operator<<(AStreamWarningsProxy& sink, const ABaseValue& value) {
  return value.Write(sink);
}

bool AEndSupporter::ShouldBeAdded(const AOrvString& text) {
  // A value that spans lines needs a closing *End line. kEndString starts with its own line break,
  // so "*End" lands below the closing quote.
  return std::strchr(text.GetCString(), '\n') != nullptr;
}

AStreamWarningsProxy& AEndSupporter::Write(AStreamWarningsProxy& sink) {
  return sink << kEndString;
}

AQuotedValue::AQuotedValue(const AOrvString& text) : fText(text) {
  // Escape a text only once: a value built from the already escaped "<22>" would hold
  // "<3C32323E>", which stands for the four characters and no longer for the quote.
  EscapeProhibitedCharacters(fText, kQuotedSet);
}

AQuotedValue::AQuotedValue(const char* text) : fText(text != nullptr ? text : "") {
  EscapeProhibitedCharacters(fText, kQuotedSet);
}

AStreamWarningsProxy& AQuotedValue::Write(AStreamWarningsProxy& sink) const {
  ABaseValue::Write(sink) << kBracket << fText << kBracket;
  if (AEndSupporter::ShouldBeAdded(fText)) {
    AEndSupporter::Write(sink);
  }
  return sink;
}

AStreamWarningsProxy& AInvocationValue::Write(AStreamWarningsProxy& sink) const {
  // The text goes out unescaped, so hex sections in it reach the reader as such. A double quote
  // inside it is caught by CheckIfValid, not here.
  ABaseValue::Write(sink) << kBracket << fText << kBracket;
  if (AEndSupporter::ShouldBeAdded(fText)) {
    AEndSupporter::Write(sink);
  }
  return sink;
}

bool AQuotedValue::CheckIfValid(AStreamWarningsProxy& sink) const {
  // Control bytes are all that is left to check, as the constructors have already turned quotes
  // and angle brackets into hex.
  return CheckQuotedBytes(sink, "QuotedValue", fText);
}

bool AInvocationValue::CheckIfValid(AStreamWarningsProxy& sink) const {
  if (!CheckQuotedBytes(sink, "InvocationValue", fText)) {
    return false;
  }
  if (std::strchr(fText.GetCString(), '"') == nullptr) {
    return true;
  }
  // The quote would end the value early: a reader misreads the rest.
  sink.ReportError("InvocationValue: %s contains \"",
                   AStreamWarningsProxy::Printable(fText).c_str());
  return false;
}

AStreamWarningsProxy& ASymbolValue::Write(AStreamWarningsProxy& sink) const {
  sink.ReportBadSymbols(fSymbol, true, "\t ");
  // Two different prefixes meet here: the base class writes its ": " and kPrefix is this class's
  // own "^", so a symbol Name prints as ": ^Name".
  return ABaseValue::Write(sink) << kPrefix << fSymbol;
}

bool ASymbolValue::CheckIfValid(AStreamWarningsProxy& sink) const {
  if (!HasControlByte(fSymbol.GetCString())) {
    return true;
  }
  sink.ReportError("Symbol \"%s\" contains characters under the #32.",
                   AStreamWarningsProxy::Printable(fSymbol).c_str());
  return false;
}

AStreamWarningsProxy& AStringValue::Write(AStreamWarningsProxy& sink) const {
  std::string bytes = fValue.GetCString();
  // Here a bad first character only gives a message and the value is still printed; CheckIfValid
  // reports the same case as an error.
  if (!bytes.empty() && (bytes[0] == '^' || bytes[0] == '"')) {
    sink.DumpMessageV("First character of string value \"%s\" is not allowed.\n",
                      AStreamWarningsProxy::Printable(bytes).c_str());
  }
  sink.ReportBadSymbols(fValue, true, nullptr);
  ABaseValue::Write(sink) << fValue;
  return ATranslationSupporter::Write(sink);
}

bool AStringValue::CheckIfValid(AStreamWarningsProxy& sink) const {
  std::string bytes = fValue.GetCString();
  // Both faults are gathered before returning, so a value with a bad first character and a control
  // byte gives two errors.
  bool valid = true;
  if (!bytes.empty() && (bytes[0] == '^' || bytes[0] == '"')) {
    // A reader would take it for a symbol or a quoted value.
    sink.ReportError("String value (%s) can 't start with %c",
                     AStreamWarningsProxy::Printable(bytes).c_str(), bytes[0]);
    valid = false;
  }
  if (HasControlByte(bytes)) {
    sink.ReportError("String value (%s) contains characters under the #32.",
                     AStreamWarningsProxy::Printable(bytes).c_str());
    valid = false;
  }
  return valid && ATranslationSupporter::CheckIfValid(sink);
}

CFIndex BytesForEncoding(CFStringRef string, CFStringEncoding encoding) {
  if (string == nullptr) {
    return 0;
  }
  CFIndex used = 0;
  // A null buffer makes the call only count. With a loss byte of 0 it stops at the first character
  // the encoding cannot hold: "aé" in ASCII counts 1.
  CFStringGetBytes(string, CFRangeMake(0, CFStringGetLength(string)), encoding, 0, false, nullptr,
                   0, &used);
  return used;
}

CFIndex BytesForEncoding(const AOrvString& string, CFStringEncoding encoding) {
  return BytesForEncoding(string.GetCFString(), encoding);
}

bool NeedsReplace(char c, const char* set) {
  if (set != nullptr) {
    // The zero byte is excluded by hand because strchr would find the set's own terminator.
    // Without a set, everything outside printable ASCII is replaced.
    return c != '\0' && std::strchr(set, c) != nullptr;
  }
  unsigned char b = static_cast<unsigned char>(c);
  return b < 32 || b > 126;
}

// Returns the length of the run to put into one hex section, or 0 when the first byte may stand.
// Gaps of one or two ordinary bytes are taken in, since closing and reopening a section costs two
// characters and a byte in hex costs one extra. With the quoted set, "ab" with its quotes is one
// run of 4, written <22616222>; "abc" with its quotes gives a run of 1 and becomes <22>abc<22>.
std::size_t ObtainReplaceables(const char* first, const char* last, const char* set) {
  if (first >= last || !NeedsReplace(*first, set)) {
    return 0;
  }
  const char* q = first + 1;
  while (q < last) {
    if (NeedsReplace(*q, set)) {
      q += 1;
    } else if (q + 1 < last && NeedsReplace(q[1], set)) {
      q += 1;
    } else if (q + 2 < last && NeedsReplace(q[2], set)) {
      q += 2;
    } else {
      return static_cast<std::size_t>(q - first);
    }
  }
  return static_cast<std::size_t>(last - first);
}

bool EscapeProhibitedCharacters(AOrvString& text, const char* set) {
  std::string bytes = text.GetCString();
  bool any = false;
  for (char c : bytes) {
    any |= NeedsReplace(c, set);
  }
  // Without a byte to replace the text is left untouched, and false tells the caller so.
  if (!any) {
    return false;
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  const char* p = bytes.data();
  const char* e = p + bytes.size();
  while (p < e) {
    std::size_t n = ObtainReplaceables(p, e, set);
    if (n == 0) {
      out += *p++;
      continue;
    }
    out += '<';
    for (std::size_t i = 0; i < n; ++i) {
      // The byte must be unsigned, or the shift could give a negative index. E9 splits into 14 and
      // 9 and is written as "E9".
      unsigned char b = static_cast<unsigned char>(p[i]);
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    out += '>';
    p += n;
  }
  text = AOrvString(out.c_str());
  return true;
}

}  // namespace PPD
