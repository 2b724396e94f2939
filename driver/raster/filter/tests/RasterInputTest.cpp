// The job's raster read through the filter's own ring: every page and
// pixel arrive whatever the ring's size and however the writer splits its
// output, across signals to the reading thread and pauses of the writer,
// and the stream's end and read errors are told apart.

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "driver/raster/filter/RasterInput.h"

namespace {

struct Page {
  cups_page_header2_t header = {};
  std::vector<unsigned char> pixels;
};

// Pages of `height` rows whose pixels vary by row and column, with runs
// that the compressed form repeats.
std::vector<Page> MakePages(unsigned width, unsigned height, int count) {
  std::vector<Page> pages(count);
  for (int n = 0; n < count; ++n) {
    cups_page_header2_t& h = pages[n].header;
    h.cupsWidth = width;
    h.cupsHeight = height;
    h.cupsBitsPerColor = 8;
    h.cupsBitsPerPixel = 24;
    h.cupsBytesPerLine = width * 3;
    h.cupsColorSpace = CUPS_CSPACE_RGB;
    h.cupsColorOrder = CUPS_ORDER_CHUNKED;
    h.HWResolution[0] = h.HWResolution[1] = 600;
    pages[n].pixels.resize(std::size_t{h.cupsBytesPerLine} * height);
    for (std::size_t i = 0; i < pages[n].pixels.size(); ++i) {
      std::size_t const row = i / h.cupsBytesPerLine;
      pages[n].pixels[i] =
          static_cast<unsigned char>(row % 3 == 0 ? 0xFF : (i / 5 + row * 7 + n) & 0xFF);
    }
  }
  return pages;
}

// The raster stream of `pages` in `mode`.
std::string Encode(std::vector<Page>& pages, cups_mode_t mode) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::string bytes;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0) bytes.append(chunk, got);
  });
  cups_raster_t* raster = cupsRasterOpen(fds[1], mode);
  for (Page& page : pages) {
    cupsRasterWriteHeader2(raster, &page.header);
    cupsRasterWritePixels(raster, page.pixels.data(), static_cast<unsigned>(page.pixels.size()));
  }
  cupsRasterClose(raster);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  return bytes;
}

// Writes `bytes` into `fd` in pieces of `piece` bytes, then closes it.
std::thread Feed(int fd, const std::string& bytes, std::size_t piece) {
  return std::thread([fd, &bytes, piece] {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      std::size_t const length = std::min(piece, bytes.size() - at);
      ASSERT_EQ(::write(fd, bytes.data() + at, length), static_cast<ssize_t>(length));
    }
    ::close(fd);
  });
}

TEST(RasterInput, ReadsEveryPageWhateverTheBufferAndTheWritersPieces) {
  struct Case {
    cups_mode_t mode;
    std::size_t capacity;
    std::size_t piece;  // the writer's writes: the reader's reads come short
  };
  const Case cases[] = {
      {CUPS_RASTER_WRITE_COMPRESSED, 64, 1000},
      {CUPS_RASTER_WRITE_COMPRESSED, 333, 333},
      {CUPS_RASTER_WRITE_COMPRESSED, 4096, 100000},
      {CUPS_RASTER_WRITE_COMPRESSED, orv_filter::ARasterInput::kDefaultCapacity, 5000},
      {CUPS_RASTER_WRITE, 64, 1000},
      {CUPS_RASTER_WRITE, 4096, 777},
      {CUPS_RASTER_WRITE, orv_filter::ARasterInput::kDefaultCapacity, 65536},
  };
  std::vector<Page> pages = MakePages(301, 40, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "mode " << c.mode << " capacity " << c.capacity << " piece " << c.piece);
    std::string const stream = Encode(pages, c.mode);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer = Feed(fds[1], stream, c.piece);
    orv_filter::ARasterInput input(fds[0], c.capacity);
    cups_raster_t* raster = input.Open();
    ASSERT_NE(raster, nullptr);
    std::size_t read = 0;
    cups_page_header2_t header;
    while (cupsRasterReadHeader2(raster, &header)) {
      ASSERT_LT(read, pages.size());
      const Page& want = pages[read++];
      EXPECT_EQ(header.cupsWidth, want.header.cupsWidth);
      EXPECT_EQ(header.cupsHeight, want.header.cupsHeight);
      std::vector<unsigned char> pixels(want.pixels.size());
      for (unsigned row = 0; row < header.cupsHeight; ++row) {
        ASSERT_EQ(cupsRasterReadPixels(raster, pixels.data() + row * header.cupsBytesPerLine,
                                       header.cupsBytesPerLine),
                  header.cupsBytesPerLine);
      }
      EXPECT_EQ(pixels, want.pixels) << "page " << read;
    }
    EXPECT_EQ(read, pages.size());
    cupsRasterClose(raster);
    writer.join();
    ::close(fds[0]);
  }
}

TEST(RasterInput, NoRasterInTheStreamOpensNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string const text = "%PDF-1.4 not a raster";
  std::thread writer = Feed(fds[1], text, text.size());
  orv_filter::ARasterInput input(fds[0]);
  EXPECT_EQ(input.Open(), nullptr);
  writer.join();
  input.Stop();  // the read-ahead may still read the rest: the descriptor stays open until then
  ::close(fds[0]);
}

void OnSignal(int) {}

TEST(RasterInput, ServesAcrossSignalsAndTellsTheEndFromAnError) {
  // A handler without SA_RESTART: the signal interrupts a waiting caller.
  struct sigaction action = {};
  struct sigaction saved = {};
  action.sa_handler = OnSignal;
  ::sigaction(SIGUSR2, &action, &saved);
  // A request of 10 bytes larger than the ring, and a smaller one.
  for (std::size_t const capacity : {std::size_t{4}, std::size_t{16}}) {
    SCOPED_TRACE(::testing::Message() << "capacity " << capacity);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    orv_filter::ARasterInput input(fds[0], capacity);
    unsigned char buffer[16] = {};
    // Requests for the rest of 10 bytes: the signals end none of them (no
    // error, no end); the writer's pause ends one with what has come.
    std::vector<ssize_t> answers;
    std::thread reader([&] {
      for (std::size_t got = 0; got < 10;) {
        answers.push_back(input.Read(buffer + got, 10 - got));
        if (answers.back() <= 0) break;
        got += static_cast<std::size_t>(answers.back());
      }
    });
    ::usleep(20000);  // the reader waits on the empty pipe
    ::pthread_kill(reader.native_handle(), SIGUSR2);
    ::usleep(20000);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    ::usleep(20000);
    ::pthread_kill(reader.native_handle(), SIGUSR2);
    ::usleep(20000);
    ASSERT_EQ(::write(fds[1], "defghijkl", 9), 9);
    reader.join();
    EXPECT_TRUE(std::all_of(answers.begin(), answers.end(), [](ssize_t n) { return n > 0; }));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "abcdefghij");
    // The stream ends short of a request: what is left, then the end.
    ::close(fds[1]);
    EXPECT_EQ(input.Read(buffer, 10), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "kl");
    EXPECT_EQ(input.Read(buffer, 10), 0);
    ::close(fds[0]);
  }
  ::sigaction(SIGUSR2, &saved, nullptr);

  unsigned char buffer[16] = {};
  // A descriptor that cannot be read is an error, not an end.
  const int writeOnly = ::open("/dev/null", O_WRONLY);
  orv_filter::ARasterInput failing(writeOnly, 4);
  errno = 0;
  EXPECT_EQ(failing.Read(buffer, 2), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(failing.Read(buffer, 2), 0);
  orv_filter::ARasterInput failingLarge(writeOnly, 4);
  EXPECT_EQ(failingLarge.Read(buffer, 8), -1);
  ::close(writeOnly);
}

}  // namespace
