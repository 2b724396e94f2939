// NSData(ADMDataExtension) and the byte conversions of
// NSString(DMStringExtension): Base64, hexadecimal, MD5 values.
#include <cctype>
#include <cstring>

#include "devicemodel/base/ADMSecureData.h"
#include "devicemodel/base/DMCategories.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(unsigned char c) { return std::isspace(c) != 0; }

int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

NSData Base64Data(const NSData& data) {
  NSData out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (data[i + 1] << 8) | data[i + 2];
    for (int shift : {18, 12, 6, 0}) out.push_back(std::uint8_t(kAlphabet[(v >> shift) & 63]));
  }
  if (const std::size_t rest = data.size() - i; rest > 0) {
    const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (rest == 2 ? data[i + 1] << 8 : 0);
    out.push_back(std::uint8_t(kAlphabet[(v >> 18) & 63]));
    out.push_back(std::uint8_t(kAlphabet[(v >> 12) & 63]));
    out.push_back(rest == 2 ? std::uint8_t(kAlphabet[(v >> 6) & 63]) : std::uint8_t('='));
    out.push_back(std::uint8_t('='));
  }
  return out;
}

std::string Base64String(const NSData& data) {
  const NSData b = Base64Data(data);
  return std::string(b.begin(), b.end());
}

std::string HexadecimalRepresentationString(const NSData& data) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

std::uint32_t MD5Hash(const NSData& data) {
  std::shared_ptr<ADMSecureData> secure = ADMSecureData::New();
  return secure ? secure->MD5HashForData(data) : 0;
}

std::uint32_t MD5Hash(std::string_view text) { return MD5Hash(NSData(text.begin(), text.end())); }

std::optional<NSData> DataDecodedWithBase64(std::string_view text) {
  text = text.substr(0, text.find('\0'));  // a C string
  const std::size_t reserved = 3 * (text.size() / 4);
  NSData out;
  out.reserve(reserved);
  int inGroup = 0;   // data characters of the group so far
  int previous = 0;  // the sextet before this one
  std::size_t i = 0;
  auto put = [&](int byte) {
    if (out.size() >= reserved) return false;
    out.push_back(std::uint8_t(byte));
    return true;
  };
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsBlank(c)) continue;
    if (c == '=') break;
    const int v = Sextet(c);
    if (v < 0) return std::nullopt;
    bool ok = true;
    switch (inGroup) {
      case 1:
        ok = put((previous << 2) | (v >> 4));
        break;
      case 2:
        ok = put(((previous & 15) << 4) | (v >> 2));
        break;
      case 3:
        ok = put(((previous & 3) << 6) | v);
        break;
    }
    if (!ok) return std::nullopt;
    previous = v;
    inGroup = (inGroup + 1) % 4;
  }
  if (i == text.size()) {
    if (inGroup != 0) return std::nullopt;
    return out;
  }
  // Padding: two characters of a group want "==", three want "=".
  if (inGroup < 2) return std::nullopt;
  if ((inGroup == 2 && (previous & 15) != 0) || (inGroup == 3 && (previous & 3) != 0)) {
    return std::nullopt;
  }
  ++i;
  if (inGroup == 2) {
    while (i < text.size() && IsBlank(static_cast<unsigned char>(text[i]))) ++i;
    if (i == text.size() || text[i] != '=') return std::nullopt;
    ++i;
  }
  for (; i < text.size(); ++i) {
    if (!IsBlank(static_cast<unsigned char>(text[i]))) return std::nullopt;
  }
  return out;
}

std::optional<NSData> DataFromHexadecimalRepresentation(std::string_view text) {
  // Pairs of UTF-16 units, as the platform's strings count.
  std::u16string units;
  for (const Utf8Character& c : Utf8Characters(text)) {
    if (c.character >= 0x10000) {
      units.push_back(char16_t(0xD800 + ((c.character - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((c.character - 0x10000) & 0x3FF)));
    } else {
      units.push_back(char16_t(c.character));
    }
  }
  const NSCharacterSet& blank = NSCharacterSet::WhitespaceAndNewlineCharacterSet();
  NSData out;
  out.reserve(units.size() / 2);
  for (std::size_t i = 0; i + 2 <= units.size(); i += 2) {
    std::size_t k = i;
    while (k < i + 2 && blank.CharacterIsMember(units[k])) ++k;
    int value = -1;
    for (; k < i + 2 && HexDigit(units[k]) >= 0; ++k)
      value = (value < 0 ? 0 : value * 16) + HexDigit(units[k]);
    if (value < 0) return std::nullopt;
    out.push_back(std::uint8_t(value & 0xFF));
  }
  return out;
}

std::string HexadecimalRepresentationString(std::string_view text) {
  return HexadecimalRepresentationString(NSData(text.begin(), text.end()));
}

std::optional<std::string> StringFromHexadecimalRepresentation(std::string_view text) {
  const std::optional<NSData> bytes = DataFromHexadecimalRepresentation(text);
  if (!bytes) return std::nullopt;
  std::string s(bytes->begin(), bytes->end());
  // Only text that is UTF-8 reads back.
  for (const Utf8Character& c : Utf8Characters(s)) {
    if (c.length == 1 && c.character >= 0x80) return std::nullopt;
  }
  return s;
}
