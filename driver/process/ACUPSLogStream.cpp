#include "driver/process/ACUPSLogStream.h"

#include "driver/process/FdIO.h"
#include "platform/orvutils/LogSafety.h"

#include <unistd.h>

#include <exception>
#include <string_view>

const char* const ACUPSLogStream::kStrings[15] = {
    "ALERT: ",  "ATTR: ", "CRIT: ",  "DEBUG: ", "DEBUG2: ",  "EMERG: ",   "ERROR: ",   "INFO: ",
    "NOTICE: ", "PAGE: ", "PAGE: #", "STATE: ", "STATE: + ", "STATE: - ", "WARNING: ",
};

const char* ACUPSLogStream::PrefixFor(int type) {
  if (type < 0 || type > kWarning) return "";
  return kStrings[type];
}

ACUPSLogBuffer::ACUPSLogBuffer(const std::string& prefix, int fd, bool owned)
    : fPrefix(prefix), fFd(owned ? ::dup(fd) : fd), fOwned(owned) {}

ACUPSLogBuffer::~ACUPSLogBuffer() {
  if (!fPending.empty()) {
    try {
      fPending.push_back('\n');
      WriteLines(fPending);
    } catch (const std::exception&) {
      // Out of memory in a destructor: the line is lost, the driver is not.
    }
  }
  if (fOwned && fFd >= 0) ::close(fFd);
}

void ACUPSLogBuffer::ResetPrefix(const std::string& prefix) { fPrefix = prefix; }

void ACUPSLogBuffer::WriteLines(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + fPrefix.size());
  size_t line = 0;
  while (line < text.size()) {
    const size_t newline = text.find('\n', line);
    out += fPrefix;
    // No secret leaves: the device URI may carry a password.
    out += LogSafety::RedactLine(text.substr(line, newline - line));
    out += '\n';
    line = newline + 1;
  }
  FdIO::WriteAll(fFd, out.data(), out.size());
}

int ACUPSLogBuffer::sync() {
  if (pbase() != pptr()) {
    fPending.append(pbase(), static_cast<size_t>(pptr() - pbase()));
    // Empty the put area: its text is now pending.
    str(std::string());
  }
  const size_t last = fPending.rfind('\n');
  if (last == std::string::npos) return 0;
  WriteLines(std::string_view(fPending).substr(0, last + 1));
  fPending.erase(0, last + 1);
  return 0;
}

ACUPSLogStream::ACUPSLogStream(MessageType type, int fd, bool owned)
    : std::basic_ostream<char>(nullptr), fBuffer(PrefixFor(type), fd, owned) {
  rdbuf(&fBuffer);
}

ACUPSLogStream::~ACUPSLogStream() { rdbuf(nullptr); }
