// Halftone objects on different threads share nothing: each gives the
// planes it gives alone.
#include <gtest/gtest.h>

#include <thread>

#include "platform/calvane/tests/CalvaneTestUtil.h"

using namespace calvane_test;

TEST(CalvaneThreads, ObjectsOnThreadsGiveTheirOwnPlanes) {
  Image img(96, 64);
  for (uint32_t y = 0; y < 64; ++y)
    for (uint32_t x = 0; x < 96; ++x) img.Set(x, y, (x * 2654435761u) ^ (y * 40503u));
  auto run = [&] {
    PageRun r;
    r.dyes = Kcmy(600, 1200);
    r.config = Config(r.dyes, 200);
    return r.Run(img, Bands(64, 5));
  };
  const auto alone = run();
  std::vector<std::vector<Raster>> results(4);
  std::vector<std::thread> threads;
  for (auto& out : results) threads.emplace_back([&out, &run] { out = run(); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, alone);
}
