// Halftone objects on different threads share nothing: each gives the
// planes it gives alone; and one object's bands run on a runner's threads
// give the planes they give on the caller's.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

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

namespace {

// A runner that starts a thread for every part; it counts the parts.
void ThreadPerPart(void* context, uint32_t count, void (*task)(void*, uint32_t),
                   void* taskContext) {
  *static_cast<uint32_t*>(context) += count;
  std::vector<std::thread> threads;
  for (uint32_t i = 0; i < count; ++i) threads.emplace_back(task, taskContext, i);
  for (auto& t : threads) t.join();
}

// Runners that run the parts on the caller's thread, the first first or
// the last first; they count the parts.
void CallerInOrder(void* context, uint32_t count, void (*task)(void*, uint32_t),
                   void* taskContext) {
  *static_cast<uint32_t*>(context) += count;
  for (uint32_t i = 0; i < count; ++i) task(taskContext, i);
}
void CallerLastFirst(void* context, uint32_t count, void (*task)(void*, uint32_t),
                     void* taskContext) {
  *static_cast<uint32_t*>(context) += count;
  for (uint32_t i = count; i-- > 0;) task(taskContext, i);
}

}  // namespace

// A band's rows separated in ranges and its dyes diffused on threads of
// their own, or on the caller's thread in another order (dyes diffused
// together while the band's later ranges are separated, or after), give
// the planes of the object without a runner: dyes of two
// vertical resolutions, several levels, a placeholder dye, input rows
// finer than the dyes', black rows, white skips between bands.
TEST(CalvaneThreads, BandsOnARunnerGiveThePlanesOfTheCallersThread) {
  Image img(77, 150);
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width; ++x)
      img.Set(x, y, y % 40 < 6 ? 0xFFFFFF : (x * 2654435761u) ^ (y * 40503u));
  std::vector<uint8_t> kBits(size_t(img.height) * ((img.width + 7) / 8));
  for (size_t i = 0; i < kBits.size(); ++i) kBits[i] = uint8_t(i * 37 % 5 == 0 ? 0xF0 : 0);
  std::vector<Step> steps = Bands(img.height, 37);
  steps.insert(steps.begin() + 2, Step{0, 9, true});
  const struct {
    const char* name;
    std::vector<TOrvDyeFormat> dyes;
    uint16_t inDpiV;
    bool black;
  } cases[] = {
      {"two levels, one resolution", Kcmy(), 600, false},
      {"colour at twice the black's rows", Kcmy(600, 1200), 600, true},
      {"four levels", Kcmy(600, 600, 4), 600, false},
      {"input rows finer than the dyes'", Kcmy(300, 300), 600, false},
      {"a placeholder dye",
       {Dye(0, 2, 600, 600), Dye(-1, 2, 600, 600), Dye(4, 3, 600, 600)},
       600,
       true},
  };
  for (const auto& c : cases) {
    auto run = [&](TOrvRunParts runner, uint32_t* parts) {
      PageRun r;
      r.dyes = c.dyes;
      r.config = Config(r.dyes, 200);
      r.inDpiV = c.inDpiV;
      r.kDpiV = c.inDpiV;
      r.kBits = c.black ? &kBits : nullptr;
      r.runner = runner;
      r.runnerContext = parts;
      std::vector<Raster> rasters = r.Run(img, steps);
      EXPECT_EQ(r.status, 0) << c.name;
      return rasters;
    };
    const std::vector<Raster> alone = run(nullptr, nullptr);
    EXPECT_FALSE(alone.empty()) << c.name;
    for (TOrvRunParts runner : {ThreadPerPart, CallerInOrder, CallerLastFirst}) {
      uint32_t parts = 0;
      EXPECT_EQ(run(runner, &parts), alone) << c.name;
      EXPECT_GT(parts, 0u) << c.name;
    }
  }
}
