// A requested area and output size as the geometry the device accepts: the
// clip to the source and to the feeder's page, the required resolution,
// oversampling and its 0.75 rule, the limits, the device's resolution and
// its filter, the output size rule, an area with no extent left, and the
// saturating conversion of a resolution.
#include <gtest/gtest.h>

#include "scanner/device/kembra/Geometry.h"
#include "scanner/device/log/Log.h"

#include <cmath>
#include <limits>

namespace {

using orv::scandevice::ResolutionSource;
using orv::scandevice::SaturatingResolution;
using orv::scandevice::SolveGeometry;

// The int32 limits are the expected answers where a resolution is too large or too small to
// convert.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A value with no integer form falls back to the second argument, so NaN gives 75. Values outside
// int32 stop at the nearer limit, and the others lose their fraction toward zero: 299.9 becomes
// 299, and -0.5 becomes 0 where rounding down would give -1.
TEST(Geometry, ResolutionsSaturate) {
  EXPECT_EQ(SaturatingResolution(std::nan(""), 75), 75);
  EXPECT_EQ(SaturatingResolution(1e20, 75), kMax);
  EXPECT_EQ(SaturatingResolution(-1e20, 75), kMin);
  EXPECT_EQ(SaturatingResolution(299.9, 75), 299);
  EXPECT_EQ(SaturatingResolution(-0.5, 75), 0);
}

// A letter page at 300 dpi on a flatbed of 2550 x 3508 (1/300 inch).
_GEOM_CONTROL Letter() {
  _GEOM_CONTROL g{};
  g.extentX = g.width = 2550;
  g.extentY = g.height = 3300;
  g.maxExtentX = 2550;
  g.maxExtentY = 3508;
  // 72 lies inside the limits of 50 to 2400 but is no row's solved answer. A 72 in the results
  // therefore means the solver returned before it set a resolution, as in the two rows with no
  // extent left.
  g.resX = g.resY = 72;
  g.minResX = g.minResY = 50;
  g.maxResX = g.maxResY = 2400;
  return g;
}

// Extents are in 1/300 inch, so the required resolution is output pixels * 300 / extent. In the
// row clipped to the source the extent 2550 - 100 = 2450 gives 2550 * 300 / 2450 = 312.2, cut to
// 312, and the width becomes 2450 * 312 / 300 = 2548.
TEST(Geometry, TheDeviceGeometryOfARequest) {
  IResCCDRecord anyResolution{};  // every resolution, filter kind 4
  anyResolution.continuousCount = 1;
  anyResolution.continuous[0] = {1, 9600, 1, 9600, 4, 0};
  IResCCDRecord filtered = anyResolution;  // filter kind 2
  filtered.continuous[0].filterKind = 2;
  IResCCDRecord only200{};  // one pair
  only200.discreteCount = 1;
  only200.discrete[0] = {200, 200, 0};
  IResCCDRecord only300 = only200;
  only300.discrete[0] = {300, 300, 0};

  struct Row {
    const char* what;
    // A plain function pointer, so the rows' lambdas must not capture anything.
    void (*change)(_GEOM_CONTROL&);
    const IResCCDRecord* list;  // null: no lists
    bool oversample;
    std::int32_t pageLength;
    std::int32_t result;
    std::int32_t extentX, extentY, resX, resY, width, height;
    std::uint8_t scaled, filter;
  };
  // Oversampling asks for 1.4 times the required resolution: 150 becomes 210. In these rows X
  // decides the scaled flag: 150 is below 0.75 * 210 = 157.5 and equal to 0.75 * 200, so both
  // scale, while 2000 against the limit of 2400 is above 1800 and does not. Without oversampling a
  // width within 1 of the fitted 2550 is kept, so 2549 stays and 2548 becomes 2550.
  const Row rows[] = {
      {"as asked", [](_GEOM_CONTROL&) {}, &anyResolution, false, 0, 0, 2550, 3300, 300, 300, 2550,
       3300, 0, 0},
      {"clipped to the source",
       [](_GEOM_CONTROL& g) {
         g.originX = 100;
         g.extentY = 3600;
         g.height = 3600;
       },
       &anyResolution, false, 0, 0, 2450, 3508, 312, 307, 2548, 3590, 0, 0},
      {"clipped to the feeder's page", [](_GEOM_CONTROL&) {}, &anyResolution, false, 3000, 0, 2550,
       3000, 300, 330, 2550, 3300, 0, 0},
      {"oversampled, scaled down", [](_GEOM_CONTROL& g) { g.width = g.height = 1275; },
       &anyResolution, true, 0, 0, 2550, 3300, 210, 162, 1785, 1782, 1, 0},
      {"oversampled at the limit, not scaled", [](_GEOM_CONTROL& g) { g.width = 17000; },
       &anyResolution, true, 0, 0, 2550, 3300, 2400, 420, 20400, 4620, 0, 0},
      {"0.75 of the device resolution scales", [](_GEOM_CONTROL& g) { g.width = 1275; }, &only200,
       true, 0, 0, 2550, 3300, 200, 200, 1700, 2200, 1, 0},
      {"within 1 of the fitted size", [](_GEOM_CONTROL& g) { g.width = 2549; }, &only300, false, 0,
       0, 2550, 3300, 300, 300, 2549, 3300, 0, 0},
      {"2 off the fitted size", [](_GEOM_CONTROL& g) { g.width = 2548; }, &only300, false, 0, 0,
       2550, 3300, 300, 300, 2550, 3300, 0, 0},
      {"a resolution 1 off is replaced", [](_GEOM_CONTROL& g) { g.resX = 299; }, &anyResolution,
       false, 0, 0, 2550, 3300, 300, 300, 2550, 3300, 0, 0},
      {"below the minimum", [](_GEOM_CONTROL& g) { g.width = 10; }, &anyResolution, false, 0, 0,
       2550, 3300, 50, 300, 425, 3300, 0, 0},
      {"a huge output size saturates",
       [](_GEOM_CONTROL& g) {
         // One unit of width with the largest output size needs far more than the device offers.
         // The resolution stops at maxResX, 2400, and the width comes back as 1 * 2400 / 300 = 8.
         g.extentX = 1;
         g.width = kMax;
       },
       &anyResolution, false, 0, 0, 1, 3300, 2400, 300, 8, 3300, 0, 0},
      {"no device resolution keeps the request", [](_GEOM_CONTROL& g) { g.width = 2125; }, nullptr,
       false, 0, 0, 2550, 3300, 250, 300, 2125, 3300, 0, 0},
      {"the filter of kind 2", [](_GEOM_CONTROL&) {}, &filtered, false, 0, 0, 2550, 3300, 300, 300,
       2550, 3300, 0, 1},
      {"no width left", [](_GEOM_CONTROL& g) { g.originX = 2550; }, &anyResolution, false, 0,
       static_cast<std::int32_t>(0x80000003), 0, 3300, 72, 72, 2550, 3300, 0, 0},
      {"no page left", [](_GEOM_CONTROL& g) { g.originY = 3100; }, &anyResolution, false, 3000,
       static_cast<std::int32_t>(0x80000003), 2550, -100, 72, 72, 2550, 3300, 0, 0},
  };
  CLog log;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    _GEOM_CONTROL g = Letter();
    row.change(g);
    ResolutionSource source;
    source.resCCD = row.list;
    // 9 is no expected flag value, so the checks below also show that both outputs are written,
    // even in the rows that return an error.
    std::uint8_t scaled = 9, filter = 9;
    EXPECT_EQ(SolveGeometry(&g, row.oversample, row.pageLength, source, log, &scaled, &filter),
              row.result);
    EXPECT_EQ(g.extentX, row.extentX);
    EXPECT_EQ(g.extentY, row.extentY);
    EXPECT_EQ(g.resX, row.resX);
    EXPECT_EQ(g.resY, row.resY);
    EXPECT_EQ(g.width, row.width);
    EXPECT_EQ(g.height, row.height);
    EXPECT_EQ(scaled, row.scaled);
    EXPECT_EQ(filter, row.filter);
  }
}

}  // namespace
