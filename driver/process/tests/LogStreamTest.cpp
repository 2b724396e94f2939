#include "driver/process/ACUPSLogStream.h"
#include "platform/orvutils/LogSafety.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// A pipe whose read end collects everything written until the write end
// is closed.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(0, ::pipe(ends));
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  std::string Drain() {
    ::close(write);
    write = -1;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(read, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<size_t>(n));
    return text;
  }
};

struct LogCase {
  int type;
  const char* written;
  bool flush;
  const char* expected;
};

class LogStreamCases : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogStreamCases, PrefixesEveryFlushedLine) {
  const LogCase& c = GetParam();
  Pipe pipe;
  {
    ACUPSLogStream log(static_cast<ACUPSLogStream::MessageType>(c.type), pipe.write);
    log << c.written;
    if (c.flush) log << std::flush;
  }
  EXPECT_EQ(c.expected, pipe.Drain());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LogStreamCases,
    ::testing::Values(LogCase{3, "abc\n", true, "DEBUG: abc\n"},
                      LogCase{6, "one\ntwo\n", true, "ERROR: one\nERROR: two\n"},
                      LogCase{3, "a", true, "DEBUG: a\n"},
                      LogCase{10, "5 1\n", true, "PAGE: #5 1\n"},
                      LogCase{15, "plain\n", true, "plain\n"}, LogCase{3, "\n", true, "DEBUG: \n"},
                      LogCase{3, "", true, ""}, LogCase{3, "lost\n", false, ""}),
    [](const ::testing::TestParamInfo<LogCase>& info) {
      return "case" + std::to_string(info.index);
    });

// A message flushed in pieces is one line: one prefix, and a URI split
// between the pieces is redacted whole.
TEST(LogStream, PiecesOfALineAreWrittenAsOneLine) {
  Pipe pipe;
  {
    ACUPSLogStream log(ACUPSLogStream::kDebug, pipe.write);
    log << "a" << std::flush;
    log << "b" << std::endl;
    log << "open smb://alice:s3" << std::flush;
    log << "c/r3t@host/q\ntail" << std::flush;
  }
  EXPECT_EQ("DEBUG: ab\nDEBUG: open smb://host/q\nDEBUG: tail\n", pipe.Drain());
}

TEST(LogStream, OwnedDuplicateLeavesCallersDescriptorOpen) {
  Pipe pipe;
  {
    ACUPSLogStream log(ACUPSLogStream::kInfo, pipe.write, true);
    log << "x" << std::endl;
  }
  EXPECT_NE(-1, ::fcntl(pipe.write, F_GETFD));
  EXPECT_EQ("INFO: x\n", pipe.Drain());
}

// More lines than one gathered write may carry, into a pipe smaller than the
// text: every line arrives whole and in order.
TEST(LogStream, LargeFlushIsWrittenCompletely) {
  Pipe pipe;
  ::fcntl(pipe.write, F_SETPIPE_SZ, 4096);
  ::fcntl(pipe.write, F_SETFL, O_NONBLOCK);
  std::string expected;
  std::string received;
  std::thread reader([&] {
    char buffer[1024];
    ssize_t n;
    while ((n = ::read(pipe.read, buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<size_t>(n));
  });
  {
    ACUPSLogStream log(ACUPSLogStream::kDebug, pipe.write);
    for (int i = 0; i < 3000; ++i) {
      log << "line " << i << "\n";
      expected += "DEBUG: line " + std::to_string(i) + "\n";
    }
    log << std::flush;
  }
  ::close(pipe.write);
  pipe.write = -1;
  reader.join();
  EXPECT_EQ(expected, received);
}

TEST(LogStream, NoURILeavesWithItsUserInfo) {
  Pipe pipe;
  {
    ACUPSLogStream log(ACUPSLogStream::kError, pipe.write);
    log << "cannot open smb://alice:secret@host/queue\nnext line" << std::endl;
  }
  EXPECT_EQ("ERROR: cannot open smb://host/queue\nERROR: next line\n", pipe.Drain());
}

struct RedactCase {
  const char* text;
  const char* expected;
};

class Redaction : public ::testing::TestWithParam<RedactCase> {};

TEST_P(Redaction, RemovesUserInfoOfEveryURI) {
  EXPECT_EQ(GetParam().expected, LogSafety::RedactURIUserInfo(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    URIs, Redaction,
    ::testing::Values(
        RedactCase{"DEVICE_URI=smb://alice:secret@host/queue", "DEVICE_URI=smb://host/queue"},
        RedactCase{"ipp://u:p@h:631", "ipp://h:631"},
        // The user-info runs to the last '@': a query holding one loses more.
        RedactCase{"socket://u@h/?x=a@b", "socket://b"},
        RedactCase{"usb://Orv/Model?serial=1", "usb://Orv/Model?serial=1"},
        RedactCase{"a=\"ipp://x:y@h/p\" b=\"lpd://k:l@m\"", "a=\"ipp://h/p\" b=\"lpd://m\""},
        RedactCase{"user:pw@host without scheme", "user:pw@host without scheme"},
        RedactCase{"ipp://weird:pa@ss@host/q", "ipp://host/q"},
        // Passwords holding what ends a path, a blank or a quote.
        RedactCase{"smb://user:s3c/r3t@host/q", "smb://host/q"},
        RedactCase{"smb://user:s3c?r3t@host/q", "smb://host/q"},
        RedactCase{"smb://user:s3c#r3t@host/q", "smb://host/q"},
        RedactCase{"open smb://user:s3c r3t@host/q now", "open smb://host/q now"},
        RedactCase{"uri='smb://u:a'b\"c@host/q'", "uri='smb://host/q'"},
        // Each URI is its own token; each line is redacted alone.
        RedactCase{"ipp://a:b@h1 and lpd://c:d@h2", "ipp://h1 and lpd://h2"},
        RedactCase{"x ipp://h/p\nuser@host", "x ipp://h/p\nuser@host"},
        RedactCase{"ipp://a@b\nlpd://c@d", "ipp://b\nlpd://d"}),
    [](const ::testing::TestParamInfo<RedactCase>& info) {
      return "case" + std::to_string(info.index);
    });

struct LineCase {
  const char* deviceURI;
  const char* line;
  const char* expected;
};

class LineRedaction : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRedaction, RemovesTheDeviceURIsUserInfoEverywhere) {
  const LineCase& c = GetParam();
  EXPECT_EQ(c.expected, LogSafety::RedactLine(c.line, c.deviceURI));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineRedaction,
    ::testing::Values(
        LineCase{"smb://alice:s3c r3t@host/q", "login alice:s3c r3t refused", "login  refused"},
        LineCase{"smb://alice:s3c r3t@host/q", "a alice:s3c r3t b alice:s3c r3t", "a  b "},
        LineCase{"smb://alice:s3c r3t@host/q", "smb://alice:s3c r3t@host/q", "smb://host/q"},
        LineCase{"smb://al:x@y@host/q", "creds al:x@y", "creds "},
        LineCase{"usb://Orv/Model?serial=1", "usb://Orv/Model?serial=1",
                 "usb://Orv/Model?serial=1"},
        LineCase{"", "plain alice:secret", "plain alice:secret"},
        LineCase{"smb://host/q", "ipp://a:b@h", "ipp://h"}),
    [](const ::testing::TestParamInfo<LineCase>& info) {
      return "case" + std::to_string(info.index);
    });

TEST(LogStream, TheDeviceURIsUserInfoIsRemovedFromEveryLine) {
  const std::string saved = LogSafety::DeviceURI();
  LogSafety::SetDeviceURI("smb://alice:pa ss@host/q");
  Pipe pipe;
  {
    ACUPSLogStream log(ACUPSLogStream::kError, pipe.write);
    log << "refused alice:pa" << std::flush << " ss at host" << std::endl;
  }
  LogSafety::SetDeviceURI(saved);
  EXPECT_EQ("ERROR: refused  at host\n", pipe.Drain());
}

}  // namespace
