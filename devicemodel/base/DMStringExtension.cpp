// NSString(DMStringExtension): file-name keys, URL notation, dates and
// trimming.
#include <ctime>

#include "devicemodel/base/DMCategories.h"
#include "platform/cf/CFDate.h"

// Hexadecimal text is never "_", so the empty key gets a name of its own; the key "_" itself
// becomes "5F".
std::string TreatKeyStringAsFileName(std::string_view key) {
  return key.empty() ? std::string("_") : HexadecimalRepresentationString(key);
}

std::optional<std::string> TreatFileNameStringAsKey(std::string_view fileName) {
  if (fileName == "_") return std::string();
  return StringFromHexadecimalRepresentation(fileName);
}

std::string StringByEncodingToURLNotation(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // The cast keeps bytes from 0x80 up positive; a signed 0xC3 would index kDigits below its
    // start.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      // High half first: 0xC3 gives 12 and 3, thus "%C3".
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

std::optional<NSDate> DateUsingFormat(std::string_view text, std::string_view format) {
  const std::string t(text), f(format);
  // strptime reads C strings, so a zero byte would silently cut the format short.
  if (t.find('\0') != std::string::npos || f.find('\0') != std::string::npos) return std::nullopt;
  std::tm fields{};
  const char* end = ::strptime(t.c_str(), f.c_str(), &fields);
  if (end == nullptr || end != t.c_str() + t.size()) return std::nullopt;
  // A negative value makes mktime work out daylight saving time from the zone; 0 would put summer
  // times an hour off.
  fields.tm_isdst = -1;
  std::tm check = fields;
  const std::time_t when = std::mktime(&fields);
  // -1 is also 23:59:59 on the last day of 1969; anything else failed.
  if (when == std::time_t(-1) &&
      !(check.tm_year == 69 && check.tm_mon == 11 && check.tm_mday == 31 && check.tm_hour == 23 &&
        check.tm_min == 59 && check.tm_sec == 59)) {
    return std::nullopt;
  }
  // NSDate counts from the start of 2001, so 86400 becomes -978220800.
  return NSDate(double(when) - kCFAbsoluteTimeIntervalSince1970);
}

std::string TrimCharactersInSet(std::string_view text, const NSCharacterSet& set) {
  const std::vector<Utf8Character> chars = Utf8Characters(text);
  std::size_t begin = 0, end = chars.size();
  while (begin < end && set.CharacterIsMember(chars[begin].character)) ++begin;
  while (end > begin && set.CharacterIsMember(chars[end - 1].character)) --end;
  // When all is trimmed, begin may equal chars.size(), and chars[begin] below would be out of
  // range.
  if (begin == end) return std::string();
  const std::size_t from = chars[begin].offset;
  // Offsets are bytes, not characters: " ab " has from 1 and length 2 + 1 - 1 = 2.
  return std::string(text.substr(from, chars[end - 1].offset + chars[end - 1].length - from));
}
