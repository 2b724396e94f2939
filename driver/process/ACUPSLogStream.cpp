#include "driver/process/ACUPSLogStream.h"

#include "driver/process/FdIO.h"
#include "driver/process/LogSafety.h"

#include <sys/uio.h>
#include <unistd.h>

#include <string_view>
#include <vector>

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
  if (fOwned && fFd >= 0) ::close(fFd);
}

void ACUPSLogBuffer::ResetPrefix(const std::string& prefix) { fPrefix = prefix; }

int ACUPSLogBuffer::sync() {
  char* begin = pbase();
  char* end = pptr();
  if (begin == end) return 0;
  // No URI leaves with its user-info (a device URI may carry a password).
  std::string redacted;
  if (std::string_view(begin, static_cast<size_t>(end - begin)).find("://") !=
      std::string_view::npos) {
    redacted =
        LogSafety::RedactURIUserInfo(std::string_view(begin, static_cast<size_t>(end - begin)));
    begin = redacted.data();
    end = begin + redacted.size();
    if (begin == end) {
      str(std::string());
      return 0;
    }
  }

  // Two pieces per line: the prefix and the line itself (its newline
  // included).  The last character always ends a line.
  std::vector<iovec> pieces;
  char* line = begin;
  for (char* p = begin; p != end; ++p) {
    if (*p == '\n' || p + 1 == end) {
      if (!fPrefix.empty()) pieces.push_back({const_cast<char*>(fPrefix.data()), fPrefix.size()});
      pieces.push_back({line, static_cast<size_t>(p + 1 - line)});
      line = p + 1;
    }
  }
  FdIO::WriteVectorAll(fFd, pieces.data(), pieces.size());

  // Empty the put area: the text has gone out (or the descriptor refused
  // it for good).
  str(std::string());
  return 0;
}

ACUPSLogStream::ACUPSLogStream(MessageType type, int fd, bool owned)
    : std::basic_ostream<char>(nullptr), fBuffer(PrefixFor(type), fd, owned) {
  rdbuf(&fBuffer);
}

ACUPSLogStream::~ACUPSLogStream() { rdbuf(nullptr); }
