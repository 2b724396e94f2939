#pragma once
// Checks the ground-truth rows share: what the engine's zones of a
// generated page must make of the truth's zones.

#include "tools/gridane/GridaneScore.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace zoning_test {

// Whether a speck may have no region at all: the finder's tone map turns
// the paler pixels of a speck's edge to paper, and a speck left smaller than
// the least region the solids stage keeps is dropped.
constexpr bool kSpecksMayBeDropped = true;

// The page's three specks each lie under no visible zone and under a hidden
// JUNK zone (or, when `may_drop`, under no zone at all).
inline void ExpectSpecksHiddenJunk(const std::vector<orv::gridane::Zone>& zones,
                                   const std::vector<orv::gridane::ZoneScore>& scores,
                                   bool may_drop = false) {
  int specks = 0;
  for (const orv::gridane::ZoneScore& s : scores) {
    if (s.kind != "speck") continue;
    SCOPED_TRACE(specks++);
    EXPECT_TRUE(s.hidden);
    if (may_drop && s.hidden_best < 0) continue;
    ASSERT_GE(s.hidden_best, 0);
    EXPECT_STREQ(orv::gridane::TypeName(zones[std::size_t(s.hidden_best)].type), "JUNK");
    EXPECT_GE(s.hidden_iou, 0.3);
  }
  EXPECT_EQ(specks, 3);
}

}  // namespace zoning_test
