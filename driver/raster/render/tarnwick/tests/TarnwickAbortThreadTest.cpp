// AbortPrinting from another thread while the halftoning renderer works
// through a page's bands: the page and the job end, aborted or not, and an
// abort that lands mid-page stops the bands that follow.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/raster/render/tarnwick/tests/TarnwickJob.h"

namespace {

using namespace tarnwicktest;
using namespace com_orv_cups_tessel1_util_1_0;

// A page with no white row: a colour ramp, 256 pixels across.
constexpr unsigned kWidth = 256, kHeight = 320;

std::vector<unsigned char> RampPage() {
  orv_test::PageSpec spec = WhiteRGBPage(kWidth, kHeight);
  for (unsigned y = 0; y < kHeight; ++y) {
    for (unsigned x = 0; x < kWidth; ++x) {
      unsigned char* px = &spec.pixels[(std::size_t{y} * kWidth + x) * 3];
      px[0] = static_cast<unsigned char>(x);
      px[1] = static_cast<unsigned char>(y * 255 / kHeight);
      px[2] = static_cast<unsigned char>((x + y) / 4);
    }
  }
  return orv_test::WriteRaster({spec}, false);
}

class TarnwickAbort : public TarnwickJob {
 public:
  // Prints the ramp page and closes the job on this thread; another thread
  // calls AbortPrinting(immediate) once `at` commands were written (never,
  // when the page has fewer). With `wait`, the writing thread holds at that
  // write until the abort is made, so the abort lands at a known point;
  // without, both run on. Returns the number of commands written.
  std::size_t PrintAborting(std::size_t at, bool immediate, bool wait) {
    std::mutex m;
    std::condition_variable cv;
    bool reached = false, aborted = false, done = false;
    sender.io->afterWrite = [&](std::size_t n) {
      if (n != at) return;
      std::unique_lock<std::mutex> lock(m);
      reached = true;
      cv.notify_all();
      if (wait) cv.wait(lock, [&] { return aborted; });
    };
    std::thread canceller([&] {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return reached || done; });
      if (!reached) return;
      lock.unlock();
      renderer->AbortPrinting(immediate);
      lock.lock();
      aborted = true;
      cv.notify_all();
    });
    renderer->OpenJob();
    PrintPage(page, *renderer, kWidth, kHeight);
    renderer->CloseJob();
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_all();
    }
    canceller.join();
    sender.io->afterWrite = nullptr;
    return sender.io->writes.size();
  }

  const std::vector<unsigned char> page = RampPage();
};

TEST_F(TarnwickAbort, AbortFromAnotherThreadWhileBandsHalftone) {
  Make(true);
  ASSERT_TRUE(tarnwick->IsHalftoning());
  std::size_t const whole = PrintAborting(0, false, false);
  EXPECT_FALSE(tarnwick->IsAborted());
  ASSERT_GT(whole, 100u);

  std::mt19937 random{std::random_device{}()};
  std::size_t const anywhere = std::uniform_int_distribution<std::size_t>(1, whole)(random);
  struct Case {
    std::size_t at;
    bool immediate, wait;
  } const cases[] = {
      {1, false, true},         {1, true, true},           {whole / 3, false, true},
      {whole / 3, true, true},  {whole / 2, false, false}, {whole / 2, true, false},
      {anywhere, false, false}, {anywhere, true, false},
  };
  for (const Case& c : cases) {
    sender.Reset();
    Make(true);
    std::size_t const written = PrintAborting(c.at, c.immediate, c.wait);
    SCOPED_TRACE(testing::Message()
                 << "abort at " << c.at << " of " << whole << (c.immediate ? " immediate" : "")
                 << (c.wait ? " held" : " running"));
    EXPECT_TRUE(tarnwick->IsAborted());
    EXPECT_GE(written, c.at);
    // Held at a write well before the page's end, the abort stops the bands
    // that follow: the page ends early.
    if (c.wait) {
      EXPECT_LT(written, whole - whole / 4);
    }
  }
}

}  // namespace
