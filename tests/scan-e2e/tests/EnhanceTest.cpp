// The picture enhancement stages end to end: generated target beds
// (orv-scanbed, 16-bit, at the scan's resolution: a bed pixel is a scan
// pixel) scanned with deep pixels on the neutral road, then with one
// enhancement switched on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/scan-e2e/EngineScan.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/FileBytes.h"

namespace {

using scan_e2e::EngineScan;
using scan_e2e::Le32;

constexpr int kDpi = 150;

// A 16-bit colour final, the red samples of its rows.
struct Final {
  std::int32_t width = 0, rows = 0;
  std::vector<int> red;
  int at(int x, int y) const { return red[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// What a scan switches on over the neutral road.
struct Enhancement {
  int sharpen = 0;  // the fixed sharpening level
};

// The final of a 1 x 0.5 inch target bed (`field` and its options) at
// 150 dpi, deep pixels, on the neutral road with `enhancement`.
Final ScanTarget(const std::vector<std::string>& field, const Enhancement& enhancement) {
  EngineScan scan(ORV_SIM_ROOT);
  std::vector<std::string> make = {ORV_SCANBED_TOOL, "target",  scan.PathOf("bed.png"),
                                   "--resolution",   "150",     "--size",
                                   "1,0.5",          "--depth", "16"};
  make.insert(make.end(), field.begin(), field.end());
  const converter_test::ChildRun made = converter_test::RunProgram(make);
  EXPECT_EQ(made.status, 0) << made.err;
  scan.Script(
      "<key>image</key><dict><key>kind</key><string>file</string>"
      "<key>path</key><string>bed.png</string></dict>");
  Final final;
  if (scan.Start() == nullptr) return final;
  scan.engine->put_DeepPixelEnabled(1);
  scan.engine->put_ImageType(scan_e2e::kColour);
  scan.engine->put_FinalResolution(kDpi);
  scan.engine->put_ScannerSelectionRect(tagRECT{0, 0, 300, 150});
  scan_e2e::NeutralRoad(scan.engine);
  scan.engine->put_SharpenLevel(enhancement.sharpen);
  if (scan.Save(20, scan.PathOf("unused.raw")) != S_OK) return final;
  const std::vector<std::uint8_t> raw =
      orv_test::ReadFile<std::vector<std::uint8_t>>(EngineScan::RawFilePath());
  if (raw.size() < 20 || raw[6] != 16) return final;
  final.width = Le32(raw.data() + 12);
  final.rows = Le32(raw.data() + 16);
  const std::size_t rowBytes = std::size_t(final.width) * 6;
  if (raw.size() < 20 + rowBytes * std::size_t(final.rows)) return Final{};
  for (std::int32_t y = 0; y < final.rows; ++y) {
    for (std::int32_t x = 0; x < final.width; ++x) {
      const std::size_t at = 20 + std::size_t(y) * rowBytes + std::size_t(x) * 6;
      final.red.push_back(int(raw[at]) | int(raw[at + 1]) << 8);
    }
  }
  return final;
}

constexpr int kDark = 13107, kBright = 52428;  // 20 % and 80 %

// A step edge from 20 % to 80 % through the automatic chain (the
// measurement, the image spool and the automatic sharpening stage, here at
// a fixed level): no overshoot at level 0, more from level to level (the
// dark side clips at 0 by level 4), flat areas four pixels and more from
// the edge exactly unchanged.
TEST(EnhanceEndToEnd, TheOvershootBesideAStepEdgeGrowsWithTheSharpeningLevel) {
  int last = -1;
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE(level);
    const Final f = ScanTarget({"--field", "edge", "--levels", "13107,52428"}, {level});
    ASSERT_GT(f.width, 100);
    ASSERT_GT(f.rows, 20);
    const int column = f.width / 2, y = f.rows / 2;
    int overshoot = 0;
    for (int x = column; x < column + 4; ++x) overshoot = std::max(overshoot, f.at(x, y) - kBright);
    for (int x = column - 4; x < column; ++x) overshoot = std::max(overshoot, kDark - f.at(x, y));
    if (level == 0) {
      EXPECT_EQ(overshoot, 0);
    }
    if (level == 1) {
      EXPECT_GT(overshoot, 0);
    }
    EXPECT_GE(overshoot, last);
    last = overshoot;
    // Flat areas away from the edge are exactly unchanged.
    for (int x : {4, 20, column - 10, column + 10, f.width - 20}) {
      EXPECT_EQ(f.at(x, y), x < column ? kDark : kBright) << x;
    }
  }
  EXPECT_GT(last, 2 * kDark / 3);
}

}  // namespace
