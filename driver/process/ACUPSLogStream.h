// The driver's log stream to CUPS.
//
// CUPS reads a filter's stderr line by line and takes each line's leading
// keyword as the kind of message.  An ACUPSLogStream is made on the spot for
// one message type and one descriptor; every line it writes carries that
// type's prefix.  End each message with std::endl: text never flushed when
// the stream is destroyed is dropped.
//
// A flush writes the complete lines collected so far; a flushed line still
// missing its newline waits for it (so a message flushed in pieces is one
// line with one prefix) and is written, ended, when the stream is
// destroyed.  Each line is redacted whole on the way out: every URI loses
// its user-info and the job's device URI's user-info is removed wherever it
// appears ("smb://user:secret@host/q" is written "smb://host/q"; see
// LogSafety.h).
//
// The lines of one flush go out in one write when the descriptor takes it
// all, in more when it takes only part.  Nothing is dropped unless the
// descriptor reports a hard error.
//
// A stream is used by one thread; several threads may each have their own
// stream on the same descriptor.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

class ACUPSLogBuffer : public std::basic_stringbuf<char> {
 public:
  // With `owned` set the buffer writes to a duplicate of `fd` and closes it
  // when destroyed; otherwise it writes to `fd` itself and never closes it.
  ACUPSLogBuffer(const std::string& prefix, int fd, bool owned);
  ~ACUPSLogBuffer() override;

  ACUPSLogBuffer(const ACUPSLogBuffer&) = delete;
  ACUPSLogBuffer& operator=(const ACUPSLogBuffer&) = delete;

  // The prefix of every line written out after this call (a pending
  // partial line included).
  void ResetPrefix(const std::string& prefix);

 protected:
  int sync() override;

 private:
  // Writes each line of `text` (each ends with a newline) redacted and
  // prefixed.
  void WriteLines(std::string_view text);

  std::string fPrefix;
  std::string fPending;  // flushed text after the last newline
  int fFd;
  bool fOwned;
};

class ACUPSLogStream : public std::basic_ostream<char> {
 public:
  enum MessageType {
    kAlert = 0,
    kAttr = 1,
    kCrit = 2,
    kDebug = 3,
    kDebug2 = 4,
    kEmerg = 5,
    kError = 6,
    kInfo = 7,
    kNotice = 8,
    kPage = 9,
    kPageNumber = 10,
    kState = 11,
    kStateAdd = 12,
    kStateRemove = 13,
    kWarning = 14,
  };

  // The prefix of each type; a type above 14 has the empty prefix.
  static const char* const kStrings[15];
  static const char* PrefixFor(int type);

  ACUPSLogStream(MessageType type, int fd, bool owned = false);
  ~ACUPSLogStream() override;

 private:
  ACUPSLogBuffer fBuffer;
};
