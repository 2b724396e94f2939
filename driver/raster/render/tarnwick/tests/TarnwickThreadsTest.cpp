// The H840's job on worker pools of 1, 2 and 4 threads, halftoned (the
// framework's separation and dyes on the pool) and on the row road (the
// rows compressed on the pool): the printer gets the bytes of the renderer
// without a pool.  Also run in the thread tree.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/raster/render/tarnwick/tests/TarnwickJob.h"
#include "platform/orvutils/AWorkerPool.h"

namespace {

using namespace tarnwicktest;
using namespace com_orv_cups_tessel1_util_1_0;

// A short page of grain, with white stripes (white bands between the
// others) and an odd width.
constexpr unsigned kWidth = 203, kHeight = 300;

std::vector<unsigned char> GrainPage() {
  orv_test::PageSpec spec = WhiteRGBPage(kWidth, kHeight);
  std::uint32_t random = 7;
  for (unsigned y = 0; y < kHeight; ++y) {
    if (y % 100 >= 80) continue;
    for (unsigned i = 0; i < kWidth * 3; ++i) {
      random = random * 1103515245u + 12345u;
      spec.pixels[std::size_t{y} * kWidth * 3 + i] = static_cast<unsigned char>(random >> 24);
    }
  }
  return orv_test::WriteRaster({spec}, false);
}

class TarnwickThreads : public TarnwickJob {
 public:
  // The job's commands on `workers` (null: none), halftoned or not.
  std::vector<std::string> Print(bool halftoned, AWorkerPool* workers) {
    sender.Reset();
    Make(halftoned);
    if (HasFatalFailure()) return {};
    EXPECT_EQ(tarnwick->IsHalftoning(), halftoned);
    if (halftoned) {
      tarnwick->GetHalftoneEngine()->SetWorkers(workers);
    }
    tarnwick->SetWorkers(workers);
    renderer->OpenJob();
    PrintPage(page, *renderer, kWidth, kHeight);
    renderer->CloseJob();
    return sender.Commands();
  }

  const std::vector<unsigned char> page = GrainPage();
};

TEST_F(TarnwickThreads, EveryThreadCountGivesTheBytesOfTheRendererAlone) {
  for (bool halftoned : {true, false}) {
    const std::vector<std::string> alone = Print(halftoned, nullptr);
    ASSERT_GT(alone.size(), 100u);
    for (unsigned threads : {1u, 2u, 4u}) {
      AWorkerPool pool(threads);
      EXPECT_EQ(Print(halftoned, &pool), alone)
          << threads << " threads, " << (halftoned ? "halftoned" : "rows");
    }
  }
}

}  // namespace
