// The allocation sweep itself: a run that handles every refusal passes, and
// each way a run can mishandle one fails the test with its own message.
#include "tests/support/scan/AllocationSweep.h"

#include "platform/carbon/MacMemory.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Three blocks through the gate; a refused one answers `refusedResult`
// (the last one `lastRefused`) after freeing the others.
std::int32_t ThreeBlocks(std::int32_t refusedResult, std::int32_t lastRefused = -1) {
  Ptr blocks[3] = {};
  std::int32_t result = 0;
  for (Ptr& block : blocks) {
    block = NewPtr(64);
    if (block == nullptr) {
      result = &block == &blocks[2] && lastRefused != -1 ? lastRefused : refusedResult;
      break;
    }
  }
  for (Ptr block : blocks) DisposePtr(block);
  return result;
}

// The failures `sweep` reports, intercepted, as one text.
std::string FailuresOf(const std::function<void()>& sweep) {
  testing::TestPartResultArray results;
  {
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    sweep();
  }
  std::string text;
  for (int i = 0; i < results.size(); ++i) text += results.GetTestPartResult(i).message();
  return text;
}

TEST(AllocationSweep, EachMishandledRefusalFailsWithItsMessage) {
  struct Case {
    const char* name;
    std::function<std::int32_t()> run;
    const char* failure;  // null: the sweep passes
  };
  int runs = 0;
  const Case cases[] = {
      {"every refusal answers out of memory", [] { return ThreeBlocks(2); }, nullptr},
      {"a refusal answers another error", [] { return ThreeBlocks(7); }, "result 7"},
      {"the last refusal answers another error", [] { return ThreeBlocks(2, 9); }, "result 9"},
      {"the clean run fails", [] { return ThreeBlocks(2) + 1; }, "the clean run fails"},
      {"nothing goes through the gate", [] { return 0; }, "allocates nothing"},
      {"a rerun allocates less than the clean run",
       [&runs] {
         ++runs;
         if (runs > 1) return 0;
         return ThreeBlocks(2);
       },
       "another road"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runs = 0;
    int allocations = 0;
    const std::string failures =
        FailuresOf([&] { allocations = orv_test::ForEachRefusedAllocation(c.run); });
    if (c.failure == nullptr) {
      EXPECT_EQ(failures, "");
      EXPECT_EQ(allocations, 3);
    } else {
      EXPECT_NE(failures.find(c.failure), std::string::npos) << failures;
    }
  }
}

// The results a stage names as its own out-of-memory answers are accepted
// beside each other.
TEST(AllocationSweep, TheOutOfMemoryResultsGiven) {
  EXPECT_EQ(FailuresOf([] {
              orv_test::ForEachRefusedAllocation([] { return ThreeBlocks(11); }, {2, 11});
            }),
            "");
  EXPECT_NE(FailuresOf([] {
              orv_test::ForEachRefusedAllocation([] { return ThreeBlocks(2); }, {11});
            }).find("result 2"),
            std::string::npos);
}

}  // namespace
