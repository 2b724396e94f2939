/*
 * Reads one argument at a time from a command's stream and packs a version text into a 32-bit
 * number. The AOrvString overloads convert and then rely on the plain-text ones, so the rules sit
 * in one place. The reader reports bad input by throwing, the version functions by returning 0.
 */
#include "driver/server/ServerText.h"

#include <cstring>
#include <stdexcept>

using namespace com_orv_cups_tessel1_util_1_0;

void ReadBracketedString(std::istream& in, std::string& out) {
  out.clear();
  char c = 0;
  do {
    if (!(in >> c)) throw std::runtime_error("Missing argument");
  } while (c == ' ' || c == '\t');
  if (c != '"') {
    // The character read may begin the word, so it goes back before the word is read.
    in.putback(c);
    if (!(in >> out)) throw std::runtime_error("Missing argument");
    return;
  }
  std::string text;
  // getline sets eof only when no closing quote turned up; a quote as the very last character ends
  // the read before eof.
  if (!std::getline(in, text, '"') || in.eof())
    throw std::runtime_error("Unclosed quote in argument");
  out.swap(text);
}

void ReadBracketedString(std::istream& in, AOrvString& out) {
  std::string text;
  ReadBracketedString(in, text);
  out = AOrvString(text.c_str());
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint32_t ConvertToVersionNumber(const char* text) noexcept {
  if (text == nullptr) return 0;
  const std::size_t length = std::strlen(text);
  if (length == 0 || length > 10) return 0;
  const char* p = text;
  // Major: one or two digits, kept as BCD.
  if (!IsDigit(*p)) return 0;
  std::uint32_t major = static_cast<std::uint32_t>(*p++ - '0');
  if (IsDigit(*p)) major = (major << 4) | static_cast<std::uint32_t>(*p++ - '0');
  std::uint32_t minor = 0, bugFix = 0;
  if (*p == '.') {
    ++p;
    if (!IsDigit(*p)) return 0;
    minor = static_cast<std::uint32_t>(*p++ - '0');
    if (*p == '.') {
      ++p;
      if (!IsDigit(*p)) return 0;
      bugFix = static_cast<std::uint32_t>(*p++ - '0');
    }
  }
  std::uint32_t stage = 0x80, revision = 0;
  if (*p != '\0') {
    switch (*p++) {
      case 'd':
        stage = 0x20;
        break;
      case 'a':
        stage = 0x40;
        break;
      case 'b':
        stage = 0x60;
        break;
      case 'f':
        stage = 0x80;
        break;
      default:
        return 0;
    }
    int digits = 0;
    while (IsDigit(*p)) {
      if (++digits > 3) return 0;
      revision = revision * 10 + static_cast<std::uint32_t>(*p++ - '0');
    }
    if (*p != '\0' || revision >= 256) return 0;
  }
  // For example, "10.4.2b12" gives major 0x10, minor 4, bug fix 2, stage 0x60 and revision 12,
  // packed as 0x1042600C.
  return (major << 24) | (minor << 20) | (bugFix << 16) | (stage << 8) | revision;
}

std::uint32_t ConvertToVersionNumber(const AOrvString& text) noexcept {
  try {
    return ConvertToVersionNumber(text.GetCString());
  } catch (...) {
    return 0;
  }
}
