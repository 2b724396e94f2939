// A strict structural check of XML property lists before libplist reads
// them: libplist accepts some malformed lists (a dictionary key without a
// value, an integer that is not a number) and would hand back a partial
// tree.
#include <pugixml.hpp>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/cf/CFInternal.h"
#include "platform/cf/CFPropertyListInternal.h"

namespace orv::cf {
namespace {

// Looks at direct children only, which is enough because text and CDATA nodes have no children. An
// empty element passes.
bool OnlyText(const pugi::xml_node& n) {
  for (const pugi::xml_node& c : n.children()) {
    if (c.type() == pugi::node_element) return false;
  }
  return true;
}

// Text that is empty or all white space comes back empty, which CheckValue accepts inside true and
// false but refuses for a number or a date.
std::string Trimmed(const pugi::xml_node& n) {
  std::string s = n.child_value();
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Decimal or "0x" hexadecimal, with an optional sign, within the SInt64
// range (what a number of the list can hold).
bool IsInteger(const std::string& s) {
  bool negative = !s.empty() && s[0] == '-';
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  unsigned base = 10;
  if (s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0) i += 2, base = 16;
  // A bare sign, a bare "0x" or no text at all leaves no digit to read.
  if (i == s.size()) return false;
  // The negative side reaches one further: -9223372036854775808 passes, 9223372036854775808 does
  // not.
  const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = unsigned(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = unsigned(c - 'A' + 10);
    } else {
      return false;
    }
    // Arranged so that nothing can overflow before the test is made. For a positive decimal at
    // magnitude 922337203685477580, digit 7 gives (limit - 7) / 10 = 922337203685477580 and
    // passes; digit 8 gives 922337203685477579 and is refused.
    if (magnitude > (limit - digit) / base) return false;  // out of range
    magnitude = magnitude * base + digit;
  }
  return true;
}

bool IsReal(const std::string& s) {
  // strtod_l would leave end at the terminating zero of an empty text, and the test below would
  // let it pass.
  if (s.empty()) return false;
  char* end = nullptr;
  strtod_l(s.c_str(), &end, CLocale());
  return end && *end == 0;
}

// Days from 1970-01-01 to the day m/d of year y (Gregorian calendar).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so that a leap day comes last: January and February belong to
  // the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 0 for 1 March itself, (153 * 11 + 2) / 5 + 28 = 365 for 29 February.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 = 719468,
  // so the result is 0.
  return era * 146097 + doe - 719468;
}

// YYYY-MM-DDTHH:MM:SSZ, a real time of day on a real day, within the
// range the reader keeps exactly (32-bit seconds from 2001-01-01).
bool IsDate(const std::string& s) {
  static const char shape[] = "dddd-dd-ddTdd:dd:ddZ";
  if (s.size() != sizeof shape - 1) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (shape[i] == 'd' ? !(s[i] >= '0' && s[i] <= '9') : s[i] != shape[i]) return false;
  }
  auto field = [&](size_t at, size_t len) { return std::atoi(s.substr(at, len).c_str()); };
  int year = field(0, 4), month = field(5, 2), day = field(8, 2);
  int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month is tested before it indexes kDays; || stops at the first failure.
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) ||
      hour > 23 || minute > 59 || second > 59)
    return false;
  // 24855 days and 03:14:07 after the start of 2001 make 2147483647, the last second accepted. The
  // day count is 64 bits wide, so a year such as 9999 does not overflow the product.
  int64_t since_2001 = (DaysFromCivil(year, month, day) - DaysFromCivil(2001, 1, 1)) * 86400 +
                       hour * 3600 + minute * 60 + second;
  return since_2001 >= INT32_MIN && since_2001 <= INT32_MAX;
}

bool IsBase64(const std::string& s) {
  return s.find_first_not_of(
             "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \t\r\n") ==
         std::string::npos;
}

// Recurses into containers with depth one higher at each level, so the depth test also bounds the
// stack used. The innermost failure writes why, and the callers pass false on without changing it.
bool CheckValue(const pugi::xml_node& n, int depth, std::string& why) {
  if (depth > kMaxPlistDepth) {
    why = "nested too deeply";
    return false;
  }
  std::string name = n.name();
  auto bad = [&](const char* reason) {
    why = "<" + name + ">: " + reason;
    return false;
  };
  if (name == "dict") {
    bool want_key = true;
    for (const pugi::xml_node& c : n.children()) {
      if (c.type() != pugi::node_element) continue;
      if (want_key) {
        if (std::strcmp(c.name(), "key") != 0) return bad("a key is missing");
        if (!OnlyText(c)) return bad("a key holds elements");
      } else if (!CheckValue(c, depth + 1, why)) {
        return false;
      }
      // Only elements turn the flag, so text between them does not disturb the pairing. If it ends
      // false, the last key still waits for its value.
      want_key = !want_key;
    }
    return want_key ? true : bad("a key has no value");
  }
  if (name == "array") {
    for (const pugi::xml_node& c : n.children()) {
      if (c.type() == pugi::node_element && !CheckValue(c, depth + 1, why)) return false;
    }
    return true;
  }
  if (!OnlyText(n)) return bad("holds elements");
  if (name == "string") return true;
  if (name == "true" || name == "false") return Trimmed(n).empty() ? true : bad("holds text");
  if (name == "integer") return IsInteger(Trimmed(n)) ? true : bad("not an integer within 64 bits");
  if (name == "real") return IsReal(Trimmed(n)) ? true : bad("not a number");
  if (name == "date") return IsDate(Trimmed(n)) ? true : bad("not a date that can be read");
  if (name == "data") return IsBase64(n.child_value()) ? true : bad("not base64");
  return bad("unknown element");
}

// A NUL byte or a character reference to U+0000 (which libplist would
// carry into keys and strings, where it cannot hold one).
bool HasNul(const char* text, size_t length) {
  std::string_view s(text, length);
  if (s.find('\0') != std::string_view::npos) return true;
  for (size_t at = s.find("&#"); at != std::string_view::npos; at = s.find("&#", at + 2)) {
    size_t i = at + 2;
    bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    size_t digits = i;
    while (i < s.size() && s[i] == '0') ++i;
    // "&#0;" and "&#x00;" match; "&#09;" stops at the 9 and "&#;" has no zero, so neither does.
    if (i > digits && i < s.size() && s[i] == ';') return true;
  }
  return false;
}

}  // namespace

bool CheckXmlPlist(const char* text, size_t length, std::string* why) {
  std::string local;
  std::string& reason = why ? *why : local;
  // Tested on the raw bytes, because after parsing a zero character would end a node's C string
  // and hide what follows it.
  if (HasNul(text, length)) {
    reason = "the text holds U+0000";
    return false;
  }
  pugi::xml_document doc;
  pugi::xml_parse_result r =
      doc.load_buffer(text, length, pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    reason =
        std::string("XML error at offset ") + std::to_string(r.offset) + ": " + r.description();
    return false;
  }
  pugi::xml_node root = doc.document_element();
  if (std::strcmp(root.name(), "plist") == 0) {
    pugi::xml_node value;
    int count = 0;
    for (const pugi::xml_node& c : root.children()) {
      if (c.type() == pugi::node_element) value = c, ++count;
    }
    if (count != 1) {
      reason = "<plist> must hold exactly one value";
      return false;
    }
    return CheckValue(value, 0, reason);
  }
  // A list without the plist wrapper is accepted: its root is the value itself.
  return CheckValue(root, 0, reason);
}

}  // namespace orv::cf
