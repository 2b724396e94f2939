/*
 * Moves text between CFString, UTF-8 std::string and Pascal strings for the other launching code.
 */
#include "platform/launch/LaunchInternal.h"

#include <cstring>

namespace orv::launch {

std::string Utf8(CFStringRef text) {
  if (text == nullptr) return "";
  // The size is the worst case for the text's length plus a NUL; the buffer is cut to the real
  // length afterwards, so an embedded NUL ends the text.
  const CFIndex size =
      CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
  std::string buffer(std::size_t(size), '\0');
  if (!CFStringGetCString(text, buffer.data(), size, kCFStringEncodingUTF8)) return "";
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

CFStringRef CreateString(const std::string& text) {
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                 CFIndex(text.size()), kCFStringEncodingUTF8, false);
}

void SetPascal(StringPtr destination, const std::string& text, std::size_t maxLength) {
  if (destination == nullptr) return;
  // With "aé" (61 C3 A9) and a limit of 2, text[2] is a continuation byte, so length drops to 1
  // and only "a" is stored. The destination needs maxLength + 1 bytes, and maxLength may not
  // exceed 255.
  std::size_t length = text.size() < maxLength ? text.size() : maxLength;
  // Back off continuation bytes so that no character is cut.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  destination[0] = static_cast<unsigned char>(length);
  std::memcpy(destination + 1, text.data(), length);
}

}  // namespace orv::launch
