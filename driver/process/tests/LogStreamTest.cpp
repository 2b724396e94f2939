#include "driver/process/ACUPSLogStream.h"
#include "driver/process/LogSafety.h"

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
                      LogCase{3, "a", true, "DEBUG: a"}, LogCase{10, "5 1\n", true, "PAGE: #5 1\n"},
                      LogCase{15, "plain\n", true, "plain\n"}, LogCase{3, "\n", true, "DEBUG: \n"},
                      LogCase{3, "", true, ""}, LogCase{3, "lost\n", false, ""}),
    [](const ::testing::TestParamInfo<LogCase>& info) {
      return "case" + std::to_string(info.index);
    });

TEST(LogStream, TextAfterAPartialLineGetsThePrefixAgain) {
  Pipe pipe;
  {
    ACUPSLogStream log(ACUPSLogStream::kDebug, pipe.write);
    log << "a" << std::flush;
    log << "b" << std::endl;
  }
  EXPECT_EQ("DEBUG: aDEBUG: b\n", pipe.Drain());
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
        RedactCase{"socket://u@h/?x=a@b", "socket://h/?x=a@b"},
        RedactCase{"usb://Orv/Model?serial=1", "usb://Orv/Model?serial=1"},
        RedactCase{"a=\"ipp://x:y@h/p\" b=\"lpd://k:l@m\"", "a=\"ipp://h/p\" b=\"lpd://m\""},
        RedactCase{"user:pw@host without scheme", "user:pw@host without scheme"},
        RedactCase{"ipp://weird:pa@ss@host/q", "ipp://host/q"}),
    [](const ::testing::TestParamInfo<RedactCase>& info) {
      return "case" + std::to_string(info.index);
    });

}  // namespace
