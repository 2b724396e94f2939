/*
 * Appends text lines to the file that an environment variable names, and formats and converts
 * text. A Journal holds the file open from construction to destruction; a negative fFile means
 * there is none, and Write then does nothing. The free functions share no state.
 */
#include "tests/scanner-sim/SimJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace orv_scanner_sim {

Journal::Journal() {
  const char* path = std::getenv("ORV_SCANNER_SIM_RECORD");
  if (path != nullptr && *path != '\0')
    fFile = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

Journal::~Journal() {
  if (fFile >= 0) ::close(fFile);
}

void Journal::Write(const std::string& line) {
  if (fFile < 0) return;
  std::string text = line + "\n";
  // One write with O_APPEND: the line lands whole, after every other.
  [[maybe_unused]] ssize_t written = ::write(fFile, text.data(), text.size());
}

std::string Field(const char* key, std::uint64_t value) {
  return std::string(" ") + key + "=" + std::to_string(value);
}

std::string Field(const char* key, const std::string& text) {
  return std::string(" ") + key + "=\"" + text + "\"";
}

// Stops at the first 0 or after `limit` code points, whichever comes first, so an unterminated
// array is read no further than `limit`.
std::string Utf8(const std::uint32_t* text, std::size_t limit) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
    std::uint32_t c = text[i];
    // Surrogates and values past the last code point have no UTF-8 form and become U+FFFD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<std::uint32_t> Utf32(const std::string& text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    std::uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    // A stray continuation byte or a sequence cut off by the end gives one U+FFFD and moves on by
    // a single byte, so the next byte is tried afresh.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    for (int k = 1; k <= extra; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  // The closing 0 is there even for empty text.
  out.push_back(0);
  return out;
}

}  // namespace orv_scanner_sim
