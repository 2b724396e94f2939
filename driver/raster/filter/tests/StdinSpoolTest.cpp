// Spooling the document from standard input: the copy is complete across
// signals and slow writers, and a failed copy leaves no file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "driver/raster/filter/StdinSpool.h"
#include "driver/raster/filter/tests/TestPrograms.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

using orv_filter_test::ReadFile;

// A log descriptor whose lines the test reads back.
struct LogFile {
  LogFile() : fd(::open(folder.PathOf("log").c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600)) {}
  ~LogFile() { ::close(fd); }
  std::string Text() const { return ReadFile(folder.PathOf("log")); }
  orv_test::TempFolder folder{"orv-spool-log"};
  int fd;
};

void OnChild(int) {}

// CUPS reads TMPDIR once per thread: each spool runs on a new one.
std::string Spool(int fd, int logFd, std::string* error = nullptr) {
  std::string path;
  std::thread([&] {
    // Only this thread takes SIGCHLD (the others block it).
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    pthread_sigmask(SIG_UNBLOCK, &child, nullptr);
    try {
      path = orv_filter::SpoolToTempFile(fd, logFd);
    } catch (std::exception const& e) {
      if (error != nullptr) *error = e.what();
    }
  }).join();
  return path;
}

TEST(StdinSpool, CopiesEverythingAcrossChildSignalsAndSlowWrites) {
  LogFile log;
  orv_test::TempFolder tmp("orv-spool");
  orv_test::EnvironmentScope env("TMPDIR", tmp.Path());
  // A handler without SA_RESTART: the child's end interrupts the read.
  struct sigaction action = {};
  struct sigaction saved = {};
  action.sa_handler = OnChild;
  ::sigaction(SIGCHLD, &action, &saved);
  sigset_t child;
  sigset_t savedMask;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  pthread_sigmask(SIG_BLOCK, &child, &savedMask);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string document;
  for (int i = 0; i < 3000; ++i) {
    document += "%PDF line " + std::to_string(i) + "\n";
  }
  std::thread writer([&] {
    std::size_t const half = document.size() / 2;
    ASSERT_EQ(::write(fds[1], document.data(), half), static_cast<ssize_t>(half));
    // A child that ends while the reader waits.
    pid_t const child = ::fork();
    if (child == 0) {
      ::_exit(0);
    }
    ::usleep(50000);
    ::waitpid(child, nullptr, 0);
    ASSERT_EQ(::write(fds[1], document.data() + half, document.size() - half),
              static_cast<ssize_t>(document.size() - half));
    ::close(fds[1]);
  });
  std::string const path = Spool(fds[0], log.fd);
  writer.join();
  ::close(fds[0]);
  pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
  ::sigaction(SIGCHLD, &saved, nullptr);

  EXPECT_EQ(ReadFile(path), document);
  EXPECT_EQ(path.rfind(tmp.Path(), 0), 0u) << path;
  EXPECT_EQ(log.Text(), "DEBUG: copying stdin data to temp print file \"" + path + "\"\n");
  ::unlink(path.c_str());
}

// A document of megabytes (a photograph's) from a file, whose reads come
// whole, and the last one short: the copy holds every byte in order.
TEST(StdinSpool, CopiesADocumentOfManyPiecesWhole) {
  LogFile log;
  orv_test::TempFolder tmp("orv-spool");
  orv_test::EnvironmentScope env("TMPDIR", tmp.Path());
  orv_test::TempFolder source("orv-spool-source");
  std::string document((std::size_t{3} << 20) + 7, '\0');
  for (std::size_t i = 0; i < document.size(); ++i) {
    document[i] = static_cast<char>((i * 2654435761u) >> 13);
  }
  std::ofstream(source.PathOf("document"), std::ios::binary) << document;
  const int fd = ::open(source.PathOf("document").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string const path = Spool(fd, log.fd);
  ::close(fd);
  EXPECT_TRUE(ReadFile(path) == document) << "the copy differs";
  ::unlink(path.c_str());
}

TEST(StdinSpool, AFailedCopyLeavesNoFile) {
  LogFile log;
  orv_test::TempFolder tmp("orv-spool");
  orv_test::EnvironmentScope env("TMPDIR", tmp.Path());
  // A descriptor that cannot be read.
  const int writeOnly = ::open("/dev/null", O_WRONLY);
  std::string message;
  EXPECT_EQ(Spool(writeOnly, log.fd, &message), "");
  ::close(writeOnly);
  EXPECT_EQ(message, "Cannot save stdin data to temporary file \"\"");
  EXPECT_EQ(log.Text(), "ERROR: Cannot save stdin data to temporary file \"\"\n");
  EXPECT_EQ(::rmdir(tmp.Path().c_str()), 0) << "a file was left";
  ::mkdir(tmp.Path().c_str(), 0700);

  // An empty document is a complete (empty) copy.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  std::string const path = Spool(fds[0], log.fd);
  ::close(fds[0]);
  EXPECT_EQ(path.rfind(tmp.Path(), 0), 0u) << path;
  EXPECT_EQ(ReadFile(path), "");
  ::unlink(path.c_str());
}

}  // namespace
