// The driver's log stream to CUPS.
//
// CUPS reads a filter's stderr line by line and takes each line's leading
// keyword as the kind of message.  An ACUPSLogStream is made on the spot for
// one message type and one descriptor; every line it flushes carries that
// type's prefix.  End each message with std::endl: text still unflushed when
// the stream is destroyed is dropped.
//
// Every URI in the text loses its user-info on the way out
// ("smb://user:secret@host/q" is written "smb://host/q").
//
// A flush writes every collected line with its prefix by gathered writes:
// one call when the descriptor takes it all, more when it takes only part or
// when there are more pieces than one call may carry.  Nothing is dropped
// unless the descriptor reports a hard error.
//
// A stream is used by one thread; several threads may each have their own
// stream on the same descriptor.
#pragma once

#include <ostream>
#include <sstream>
#include <string>

class ACUPSLogBuffer : public std::basic_stringbuf<char> {
 public:
  // With `owned` set the buffer writes to a duplicate of `fd` and closes it
  // when destroyed; otherwise it writes to `fd` itself and never closes it.
  ACUPSLogBuffer(const std::string& prefix, int fd, bool owned);
  ~ACUPSLogBuffer() override;

  ACUPSLogBuffer(const ACUPSLogBuffer&) = delete;
  ACUPSLogBuffer& operator=(const ACUPSLogBuffer&) = delete;

  // The prefix for text written after this call.
  void ResetPrefix(const std::string& prefix);

 protected:
  int sync() override;

 private:
  std::string fPrefix;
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
