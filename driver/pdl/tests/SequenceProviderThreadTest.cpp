// The command-sequence provider of one printer model object asked by
// several threads at once (the thread tree runs it).

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "driver/model/APrinterInformation.h"
#include "driver/pdl/PDLServer/IPDLProvider.h"
#include "tests/support/ModelTestSupport.h"

namespace {

using orv_test::InfoPtr;
using orv_test::LoadSampleModels;
using orv_test::MakeInfo;
using orv_test::MgrPtr;

TEST(SequenceProviderTest, ThreadsAskingAtOnceGetOneProvider) {
  MgrPtr mgr = LoadSampleModels();
  InfoPtr info = MakeInfo(*mgr, "Tessel_C620");
  std::vector<IPDLProvider*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] { seen[i] = info->GetPDLProvider(); });
  }
  for (std::thread& t : threads) t.join();
  ASSERT_NE(seen[0], nullptr);
  for (IPDLProvider* provider : seen) {
    EXPECT_EQ(provider, seen[0]);
  }
}

}  // namespace
