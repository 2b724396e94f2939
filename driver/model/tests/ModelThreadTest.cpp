// The printer model object is asked from the job's thread and the status
// reporter thread at once: members built on first use are built once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/ModelTestSupport.h"

namespace model_test {

using namespace orv_test;
namespace {

TEST(ModelThreads, FirstUseFromManyThreadsBuildsOnce) {
  MgrPtr mgr = LoadSampleModels();
  for (int round = 0; round < 20; ++round) {
    InfoPtr info = MakeInfo(*mgr, "Tessel H840 series");
    APrinterInfoMaps maps;
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        while (!go.load()) {
        }
        if (info->GetCodeName() != AOrvString("Tessel_H840")) ++wrong;
        if (info->GetOrvProductType() != 1) ++wrong;
        if (info->GetPrintQualities().values.size() != 4) ++wrong;
        if (info->GetKCMYMediaType(AOrvString("PhotoGlossy"), kInstalledPens3) != 4) ++wrong;
        if (APrinterInformation::GetPrinterStateValue(
                APrinterInformation::GetPrinterStateEventTagName(
                    static_cast<PrinterState>(t * 10))) != t * 10)
          ++wrong;
        if (maps.GetTPVMediaForKey(AOrvString(t % 2 ? "kPVPlain" : "kPVT2")) != (t % 2 ? 1 : 9))
          ++wrong;
      });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
  }
}

}  // namespace
}  // namespace model_test
