// Sharpening end to end on SANE's test backend, through the SANE bundles
// in a private SANE configuration (a process of its own: the engine finds
// its devices once, here in the build root).

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/scan-e2e/EngineScan.h"
#include "tests/scan-e2e/tests/EnhancedFinal.h"
#include "tests/support/SaneTestConfig.h"

namespace {

using scan_e2e::EngineScan;
using scan_e2e::Final;
using scan_e2e::ReadFinal;

// SANE's test backend showing its "Grid" (black and white squares of
// 10 mm), a 2-inch selection at 75 dpi, deep pixels, on the neutral road,
// saved at the fixed levels 0 to 4 of the automatic chain from one engine
// (the backend's picture is set for the process). The grid's white comes
// through as 65534 and its black as 0, so an edge's contrast can grow only
// on the white side: its samples next to the edge rise to 65535 over a
// band that widens from level to level (more of them each time), while the
// black stays 0 and every sample away from the edges keeps its level-0
// value.
TEST(EnhanceEndToEnd, OnSanesGridTheWhiteSideOfTheEdgesGrowsWithTheLevel) {
  const orv_sane_test::SaneConfig config(
      std::map<std::string, std::string>{{"test-picture", "\"Grid\""}});
  EngineScan scan(ORV_BUILD_ROOT);
  ASSERT_NE(scan.Start(), nullptr);
  std::vector<Final> finals;
  for (int level = 0; level <= 4; ++level) {
    scan.engine->put_DeepPixelEnabled(1);
    scan.engine->put_ImageType(scan_e2e::kColour);
    scan.engine->put_FinalResolution(75);
    scan.engine->put_ScannerSelectionRect(tagRECT{0, 0, 600, 600});
    scan_e2e::NeutralRoad(scan.engine);
    scan.engine->put_SharpenLevel(level);
    ASSERT_EQ(scan.Save(20, scan.PathOf("unused.raw")), S_OK);
    finals.push_back(ReadFinal());
    ASSERT_EQ(finals.back().width, 150);
    ASSERT_EQ(finals.back().red.size(), finals.front().red.size());
  }
  const Final& plain = finals.front();
  // Within `reach` pixels of a sample whose level-0 value differs.
  auto nearAnEdge = [&](int x, int y, int reach) {
    for (int v = std::max(0, y - reach); v <= std::min(plain.rows - 1, y + reach); ++v) {
      for (int u = std::max(0, x - reach); u <= std::min(plain.width - 1, x + reach); ++u) {
        if (plain.at(u, v) != plain.at(x, y)) return true;
      }
    }
    return false;
  };
  for (int v : plain.red) ASSERT_TRUE(v == 0 || v == 65534) << v;
  long last = -1;
  for (std::size_t level = 0; level < finals.size(); ++level) {
    SCOPED_TRACE(level);
    const Final& f = finals[level];
    long top = 0;
    for (int y = 0; y < f.rows; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const int was = plain.at(x, y), is = f.at(x, y);
        top += is == 65535;
        if (was == 0 || !nearAnEdge(x, y, 5)) {
          ASSERT_EQ(is, was) << x << "," << y;  // black stays, flat fields keep their value
        }
        ASSERT_TRUE(is == was || is == 65535) << x << "," << y << ": " << is;
      }
    }
    if (level == 0) {
      EXPECT_EQ(top, 0);
    } else {
      EXPECT_GT(top, last);
    }
    last = top;
  }
}

}  // namespace
