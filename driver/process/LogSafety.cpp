#include "driver/process/LogSafety.h"

namespace LogSafety {

std::string RedactURIUserInfo(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    const size_t marker = text.find("://", pos);
    if (marker == std::string_view::npos) {
      out.append(text.substr(pos));
      return out;
    }
    const size_t authority = marker + 3;
    out.append(text.substr(pos, authority - pos));
    size_t end = text.find_first_of("/?#", authority);
    if (end == std::string_view::npos) end = text.size();
    // The authority ends at the path, or at a blank or quote when the URI
    // sits inside a longer text.
    const size_t blank = text.find_first_of(" \t\n\"'", authority);
    if (blank != std::string_view::npos && blank < end) end = blank;
    const size_t at = text.substr(authority, end - authority).rfind('@');
    pos = at == std::string_view::npos ? authority : authority + at + 1;
  }
}

}  // namespace LogSafety
