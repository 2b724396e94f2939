// The raster read ahead of the driver: every byte arrives in order whatever
// the ring's size, the writer's pieces and the caller's requests, the end
// at a ring boundary included; a read error reaches the caller after the
// bytes before it; a request of which part has come is served in part when
// the writer pauses; a caller that stops reading stops the thread, whether
// it waits on a full ring or on a silent writer, and loses no byte of the
// pipe.

#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "driver/raster/filter/RasterInput.h"

namespace {

std::string Pattern(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  }
  return bytes;
}

// Writes `bytes` into `fd` in pieces of `piece` bytes, then closes it.  A
// reader that closes its end early ends the writing.
std::thread Feed(int fd, const std::string& bytes, std::size_t piece) {
  return std::thread([fd, &bytes, piece] {
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    for (std::size_t at = 0; at < bytes.size();) {
      ssize_t const put = ::write(fd, bytes.data() + at, std::min(piece, bytes.size() - at));
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    ::close(fd);
  });
}

// Everything `input` serves in requests of `request` bytes, up to `limit`
// bytes; `last` is the last answer.
std::string Drain(orv_filter::ARasterInput& input, std::size_t request, ssize_t& last,
                  std::size_t limit = std::string::npos) {
  std::string got;
  std::string buffer(request, '\0');
  while (got.size() < limit) {
    std::size_t const wanted = std::min(request, limit - got.size());
    last = input.Read(reinterpret_cast<unsigned char*>(buffer.data()), wanted);
    if (last <= 0) break;
    got.append(buffer, 0, static_cast<std::size_t>(last));
  }
  return got;
}

std::size_t ThreadCount() {
  std::size_t count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (dirent* entry = ::readdir(tasks)) {
      count += entry->d_name[0] != '.';
    }
    ::closedir(tasks);
  }
  return count;
}

// The thread count once it has come down to `expected`: a joined thread
// leaves /proc/self/task a moment after the join returns, so the count is
// asked again (without a fixed wait) until it comes down or a second passes.
std::size_t ThreadCountComingDownTo(std::size_t expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  std::size_t count = ThreadCount();
  while (count > expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    count = ThreadCount();
  }
  return count;
}

TEST(RasterReadAhead, ServesEveryByteInOrderToTheEnd) {
  struct Case {
    std::size_t capacity;
    std::size_t length;   // the stream's bytes
    std::size_t piece;    // the writer's writes
    std::size_t request;  // the caller's requests
  };
  const Case cases[] = {
      // The end exactly at a ring or piece boundary, and one byte either side.
      {4096, 4096, 4096, 1000},
      {4096, 4 * 4096, 65536, 1024},
      {4096, 4 * 4096 - 1, 65536, 1024},
      {4096, 4 * 4096 + 1, 65536, 1024},
      {4096, 3 * 1024, 512, 1024},
      // Requests larger than the ring, smaller than a piece, of one byte.
      {4096, 100000, 777, 3 * 4096 + 1},
      {4096, 100000, 100000, 1},
      {7, 1000, 3, 5},
      {1, 300, 300, 2},
      {orv_filter::ARasterInput::kDefaultCapacity,
       2 * orv_filter::ARasterInput::kDefaultCapacity + 1, 65536, 300000},
      // Nothing at all.
      {4096, 0, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << " length " << c.length
                                      << " piece " << c.piece << " request " << c.request);
    std::string const stream = Pattern(c.length);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer = Feed(fds[1], stream, c.piece);
    {
      orv_filter::ARasterInput input(fds[0], c.capacity);
      ssize_t last = -2;
      EXPECT_TRUE(Drain(input, c.request, last) == stream);
      EXPECT_EQ(last, 0);
      unsigned char byte = 0;
      EXPECT_EQ(input.Read(&byte, 1), 0);  // the end stays the end
    }
    writer.join();
    ::close(fds[0]);
  }
}

TEST(RasterReadAhead, AReadErrorComesAfterTheBytesBeforeIt) {
  // A stream socket whose peer closes with bytes of its own unread: its
  // bytes come first, then ECONNRESET, once.
  std::string const stream = Pattern(3 * 4096 + 2048);
  for (const bool errorStartsARequest : {true, false}) {
    SCOPED_TRACE(::testing::Message() << "error starts a request " << errorStartsARequest);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_EQ(::write(fds[1], stream.data(), stream.size()), static_cast<ssize_t>(stream.size()));
    ASSERT_EQ(::write(fds[0], "z", 1), 1);
    orv_filter::ARasterInput input(fds[0], 4096);
    ::close(fds[1]);
    ssize_t last = -2;
    unsigned char byte = 0;
    if (errorStartsARequest) {
      EXPECT_TRUE(Drain(input, 1000, last, stream.size()) == stream);
      errno = 0;
      EXPECT_EQ(input.Read(&byte, 1), -1);
      EXPECT_EQ(errno, ECONNRESET);
    } else {
      // A request served in part gets its part; the error is not repeated.
      // Requests larger than what is left: on a busy machine the read-ahead
      // may fall behind, a request then ends at a seeming pause and the next
      // one takes the rest; the error, if a request starts on it, comes once.
      std::string got;
      std::string buffer(stream.size() + 10, '\0');
      ssize_t n = 0;
      while ((n = input.Read(reinterpret_cast<unsigned char*>(buffer.data()), buffer.size())) > 0) {
        got.append(buffer.data(), static_cast<std::size_t>(n));
      }
      EXPECT_TRUE(got == stream);
      if (n < 0) {
        EXPECT_EQ(errno, ECONNRESET);
      }
    }
    EXPECT_EQ(input.Read(&byte, 1), 0);
    ::close(fds[0]);
  }
}

TEST(RasterReadAhead, AWriterThatPausesHasWhatItWroteServed) {
  // The rasteriser's last rows of a page, then nothing while it renders the
  // next one: the caller gets them without waiting for more.
  struct Case {
    std::size_t capacity;
    std::size_t before;   // bytes written before the pause
    std::size_t request;  // the caller's request, more than has come
  };
  const Case cases[] = {
      {orv_filter::ARasterInput::kDefaultCapacity, 3000, 65536},
      {orv_filter::ARasterInput::kDefaultCapacity, 1, 2},
      // More than one piece of the ring (a quarter of it) before the pause,
      // and the pause at a piece's end.
      {4096, 2500, 8192},
      {4096, 2048, 8192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "capacity " << c.capacity << " before " << c.before
                                      << " request " << c.request);
    std::string const stream = Pattern(c.before + 500);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], stream.data(), c.before), static_cast<ssize_t>(c.before));
    orv_filter::ARasterInput input(fds[0], c.capacity);
    std::string buffer(c.request, '\0');
    std::promise<ssize_t> answer;
    std::thread reader([&] {
      answer.set_value(input.Read(reinterpret_cast<unsigned char*>(buffer.data()), c.request));
    });
    // A read that waits for the rest (it never comes while the writer's end
    // is open) is ended by closing it, and fails the case.
    std::future<ssize_t> served = answer.get_future();
    if (served.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ::close(fds[1]);
      reader.join();
      input.Stop();
      ::close(fds[0]);
      ADD_FAILURE() << "the request waited for bytes that were not written";
      continue;
    }
    reader.join();
    ASSERT_EQ(served.get(), static_cast<ssize_t>(c.before));
    EXPECT_EQ(input.Served(), c.before);
    EXPECT_FALSE(input.AtEnd());
    // After the pause the stream goes on: the next bytes, then the end.
    std::size_t const after = stream.size() - c.before;
    ASSERT_EQ(::write(fds[1], stream.data() + c.before, after), static_cast<ssize_t>(after));
    ::close(fds[1]);
    ssize_t last = -2;
    std::string const rest = Drain(input, 1000, last);
    EXPECT_TRUE(buffer.substr(0, c.before) + rest == stream);
    EXPECT_EQ(last, 0);
    input.Stop();
    ::close(fds[0]);
  }
}

TEST(RasterReadAhead, ACallerThatStopsReadingStopsTheThreadAndLosesNoByte) {
  struct Case {
    const char* what;
    std::size_t taken;  // bytes the caller reads before it stops
    bool silent;        // the writer keeps its end open and writes no more
  };
  const Case cases[] = {
      {"full ring, nothing read", 0, false},
      {"full ring, inside a piece", 5000, false},
      {"silent writer, nothing read", 0, true},
      {"silent writer, all read", 3000, true},
  };
  constexpr std::size_t kCapacity = 4096;
  // Far more than the ring and the pipe hold: the writer still waits when
  // the caller stops.
  std::string const stream = Pattern(64 * kCapacity);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer;
    std::size_t written = stream.size();
    if (c.silent) {
      written = 3000;
      ASSERT_EQ(::write(fds[1], stream.data(), written), static_cast<ssize_t>(written));
    } else {
      writer = Feed(fds[1], stream, 8192);
    }
    std::size_t const threads = ThreadCount();
    std::string got;
    {
      orv_filter::ARasterInput input(fds[0], kCapacity);
      ssize_t last = -2;
      got = Drain(input, 1000, last, c.taken);
      input.Stop();
      EXPECT_EQ(ThreadCountComingDownTo(threads), threads);
      // What was read ahead, at most the ring, then the end.
      std::string const ahead = Drain(input, 1000, last);
      EXPECT_LE(ahead.size(), kCapacity);
      EXPECT_EQ(last, 0);
      got += ahead;
      input.Stop();
    }
    // The rest is still in the pipe.
    if (c.silent) {
      ::close(fds[1]);
    }
    char chunk[8192];
    ssize_t n;
    while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) got.append(chunk, n);
    if (writer.joinable()) writer.join();
    ::close(fds[0]);
    EXPECT_TRUE(got == stream.substr(0, written)) << got.size() << " bytes of " << written;
  }
}

TEST(RasterReadAhead, StopWakesACallerWaitingOnASilentWriter) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  orv_filter::ARasterInput input(fds[0], 4096);
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  unsigned char buffer[10] = {};
  ssize_t first = -2;
  ssize_t second = -2;
  std::thread reader([&] {
    first = input.Read(buffer, 3);
    second = input.Read(buffer + 3, 7);  // waits for bytes that never come
  });
  ::usleep(20000);
  input.Stop();
  reader.join();
  EXPECT_EQ(first, 3);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "abc");
  ::close(fds[1]);
  ::close(fds[0]);
}

}  // namespace
