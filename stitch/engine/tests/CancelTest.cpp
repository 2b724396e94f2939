// Cancel from another thread, unsynchronised, at moments spread over a
// 6-frame row: the progress report of step k wakes the canceller and the
// run goes on. The run ends with -10, or with 0 and a whole mosaic when it
// finished first; every block is given back. Run under ThreadSanitizer.
#include "stitch/engine/C1xNapi.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageIOMxN.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;

// The canceller: woken by the report numbered `at`, it cancels the facade.
struct Canceller {
  std::mutex lock;
  std::condition_variable wake;
  bool woken = false;
  int at = 0;
  int seen = 0;
};
Canceller* gCanceller = nullptr;

int Report(void*, int, int, int, int, std::intptr_t) {
  Canceller& c = *gCanceller;
  std::lock_guard<std::mutex> lock(c.lock);
  if (c.seen++ == c.at) {
    c.woken = true;
    c.wake.notify_one();
  }
  return 0;
}

TEST(StitchCancel, FromAnotherThreadAtEveryStep) {
  test::GridSpec g;
  g.rows = 1;
  g.columns = 6;
  g.tileW = 320;
  g.tileH = 240;
  g.overlap = 0.3;
  g.jitterY = 4;
  g.seed = 61;
  int sw = 0, sh = 0;
  test::GridSceneSize(g, sw, sh);
  const test::Scene scene = test::MakeScene(sw, sh, 3, 61);
  test::Grid<unsigned char> grid = test::MakeGrid<unsigned char>(scene, g);
  std::vector<std::array<char, 260>> names(6);
  for (int i = 0; i < 6; ++i) std::snprintf(names[i].data(), 260, "%d", i);
  const auto* files = reinterpret_cast<const char(*)[260]>(names.data());
  // Six reports while the frames are aligned, six while the scan is pasted.
  int cancelled = 0, finished = 0;
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    CountingBuffer buffers;
    int result = 0;
    {
      CImageIOMxN reader(6, 4, 8);
      for (int i = 0; i < 6; ++i) reader.setImageBuffer(grid.tiles[i].px.data(), 320, 240, i);
      C1xNapi api(0, &buffers, &reader, 8);
      ASSERT_EQ(api.InitImageParam(1, 0.0, 0, 9, 6, 1), 0);
      Canceller c;
      c.at = k;
      gCanceller = &c;
      std::thread canceller([&] {
        std::unique_lock<std::mutex> lock(c.lock);
        c.wake.wait(lock, [&] { return c.woken; });
        lock.unlock();
        api.CancelMakeFinalImage();
      });
      result = api.MakeFinalImage(files, &Report, 0, 0);
      {
        // A run that ended before report k still lets the canceller go.
        std::lock_guard<std::mutex> lock(c.lock);
        c.woken = true;
        c.wake.notify_one();
      }
      canceller.join();
      if (result == 0) {
        int w = 0, h = 0, p = 0;
        ASSERT_NE(api.GetMosaicImage(w, h, p), nullptr);
        EXPECT_GT(w, 320 * 4);
        EXPECT_EQ(w % 16, 0);
        ++finished;
      } else {
        EXPECT_EQ(result, kStitchCancelled);
        ++cancelled;
      }
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
  EXPECT_GT(cancelled, 0);
}

}  // namespace
}  // namespace orv::stitch
