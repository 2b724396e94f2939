#include "platform/orvutils/LogSafety.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

namespace LogSafety {

namespace {

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Where the URI whose "://" is at `marker` begins: the first character of
// its scheme (the marker itself when no scheme precedes it).
size_t SchemeStart(std::string_view text, size_t marker) {
  size_t start = marker;
  while (start > 0 && IsSchemeChar(text[start - 1])) --start;
  return start;
}

struct DeviceURIState {
  std::mutex lock;
  bool set = false;
  std::string uri;
};

DeviceURIState& State() {
  static DeviceURIState* state = new DeviceURIState;  // lives until the process ends
  return *state;
}

}  // namespace

std::string RedactURIUserInfo(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  size_t pos = 0;
  size_t marker = line.find("://");
  while (marker != std::string_view::npos) {
    const size_t authority = marker + 3;
    // The token ends at the line's end or where the next URI's scheme
    // begins; its user-info ends at its last '@'.
    size_t end = line.find_first_of("\r\n", authority);
    if (end == std::string_view::npos) end = line.size();
    size_t next = line.find("://", authority);
    if (next != std::string_view::npos && next < end) {
      end = SchemeStart(line, next);
      if (end < authority) end = authority;
    } else {
      next = std::string_view::npos;
    }
    out.append(line.substr(pos, authority - pos));
    const size_t at = line.substr(authority, end - authority).rfind('@');
    pos = at == std::string_view::npos ? authority : authority + at + 1;
    marker = next != std::string_view::npos ? next : line.find("://", end);
  }
  out.append(line.substr(pos));
  return out;
}

std::string_view UserInfoOf(std::string_view uri) {
  const size_t marker = uri.find("://");
  if (marker == std::string_view::npos) return {};
  const std::string_view rest = uri.substr(marker + 3);
  const size_t at = rest.rfind('@');
  return at == std::string_view::npos ? std::string_view() : rest.substr(0, at);
}

std::string RedactLine(std::string_view line, std::string_view deviceURI) {
  const std::string_view secret = UserInfoOf(deviceURI);
  if (secret.empty()) return RedactURIUserInfo(line);
  std::string kept;
  kept.reserve(line.size());
  size_t pos = 0;
  for (size_t found = line.find(secret); found != std::string_view::npos;
       found = line.find(secret, pos)) {
    kept.append(line.substr(pos, found - pos));
    pos = found + secret.size();
  }
  kept.append(line.substr(pos));
  return RedactURIUserInfo(kept);
}

std::string DeviceURI() {
  DeviceURIState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  if (!state.set) {
    const char* uri = std::getenv("DEVICE_URI");
    state.uri = uri ? uri : "";
    state.set = true;
  }
  return state.uri;
}

void SetDeviceURI(std::string_view uri) {
  DeviceURIState& state = State();
  std::lock_guard<std::mutex> lock(state.lock);
  state.uri = uri;
  state.set = true;
}

std::string RedactLine(std::string_view line) { return RedactLine(line, DeviceURI()); }

}  // namespace LogSafety
