// Table finding: the profile correlation and the decision on a ruled grid.

#include "scanner/zoning/tests/ZoningFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace zoning_test;
using orv::zoning::engine::GRIDANE_PROJ;

// Short profiles sample their far pairs a line apart (the step a / 3 is 0
// below 20 lines).
TEST(GridaneTable, ProfileCorrelation) {
  struct CorrelationCase {
    const char* what;
    std::vector<double> f;
    double lowest, highest;
  };
  const CorrelationCase cases[] = {
      {"flat: no far difference", std::vector<double>(10, 0.4), 0.0, 0.0},
      {"alternating: near differences dominate", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, 0.0, 0.0},
      {"a ramp: neighbours agree more than far lines",
       {0, .1, .2, .3, .4, .5, .6, .7, .8, .9},
       0.3,
       0.5},
      {"two lines: no near difference", {0.2, 0.8}, 1.0, 1.0},
  };
  for (const CorrelationCase& c : cases) {
    const std::vector<GRIDANE_PROJ> p = Profile(c.f);
    double correlation = -1;
    ASSERT_EQ(GridaneAnalysis::GridaneDetermineProjectionArrayCorrelation(
                  p.data(), std::int32_t(p.size()), correlation),
              0);
    EXPECT_GE(correlation, c.lowest) << c.what;
    EXPECT_LE(correlation, c.highest) << c.what;
  }
}

}  // namespace
