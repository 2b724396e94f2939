#pragma once
// Sweeps a run through every allocation it makes, as a fault-injecting
// test suite does: ForEachRefusedAllocation counts the allocations that ask
// the allocation gate (platform/carbon/MacMemory.h) in a clean run, which
// must succeed, then runs it again once for each of them with that one
// refused (RefusedAllocation.h), and requires each run to succeed or to
// answer an out-of-memory result (2, or those given), with nothing leaked
// (the sanitizer tree checks for leaks after every run). `run` does the
// whole of the work, its objects made and gone inside it, and answers its
// result (0 success); it may check more itself.
//
//   orv_test::ForEachRefusedAllocation([&] {
//     Stage stage(&board);
//     return orv_test::PullAll(&stage, 20).result;
//   });

#include "scanner/services/KivraErrors.h"
#include "tests/support/scan/RefusedAllocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace orv_test {

// Whether memory has leaked since the last check: the leak checker's
// answer in the sanitizer tree, never elsewhere.
inline bool LeakedSinceLastCheck() {
#if defined(__SANITIZE_ADDRESS__)
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

// The sweep above; answers the number of allocations of the clean run.
// `outOfMemory`: the results a refused allocation may give.
inline int ForEachRefusedAllocation(const std::function<std::int32_t()>& run,
                                    const std::vector<std::int32_t>& outOfMemory = {
                                        kivra_error::kOutOfMemory}) {
  int count = 0;
  {
    RefusedAllocation counting(0);  // never refuses
    EXPECT_EQ(run(), 0) << "the clean run fails";
    count = counting.Seen();
  }
  EXPECT_FALSE(LeakedSinceLastCheck()) << "the clean run leaks";
  EXPECT_GT(count, 0) << "the run allocates nothing through the gate";
  for (int nth = 1; nth <= count; ++nth) {
    SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(count) + " refused");
    std::int32_t result = 0;
    bool refused = false;
    {
      RefusedAllocation refuse(nth);
      result = run();
      refused = refuse.Refused();
    }
    EXPECT_TRUE(refused) << "the run took another road before it";
    EXPECT_TRUE(result == 0 ||
                std::find(outOfMemory.begin(), outOfMemory.end(), result) != outOfMemory.end())
        << "result " << result;
    EXPECT_FALSE(LeakedSinceLastCheck()) << "memory leaked";
  }
  return count;
}

}  // namespace orv_test
