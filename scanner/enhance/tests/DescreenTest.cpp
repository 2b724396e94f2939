// The descreen stage on the stage harness: the binomial blur written out,
// flats, the checkerboard, line ends and edge lines, the switch.

#include "scanner/enhance/Tdescreen.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/CollabMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using orv_enhance_test::At;
using orv_enhance_test::Bands;
using orv_enhance_test::Make;
using orv_enhance_test::Picture;

// Runs one picture through a fresh stage with the switch on or off. Bands pulls it three times, in
// bands of 1, 7 and 20 lines, and expects the same rows each time, so each test below also covers
// lines carried from one band to the next.
orv_test::Pulled Descreen(const Picture& p, bool enabled) {
  cCollabMap board;
  Tdescreen stage(&board);
  stage.CoPutValue(kIMscannerGeomScaled, enabled ? 1 : 0);
  EXPECT_EQ(CollabInt(stage.CoGetValue(kIMscannerGeomScaled)), 0);  // put only
  const orv_test::Pulled out = Bands(stage, &board, p);
  EXPECT_EQ(orv_test::FirstFailure(out), 0);
  return out;
}

TEST(DescreenTest, EverySampleAsWrittenOut) {
  for (IMAGE_TYPE type : {kTypeGray16, kTypeRGB16}) {
    SCOPED_TRACE(type);
    std::mt19937 random(6);
    const Picture p = Make(type, 10, 8, [&](int, int, int) { return int(random() % 65536); });
    const orv_test::Pulled out = Descreen(p, true);
    const int n = p.map.fSamplesPerPixel;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        for (int c = 0; c < n; ++c) {
          // The first and last columns are expected to come through as they went in. The first and
          // last rows are blurred all the same, since At repeats the edge line for y - 1 and y +
          // 1.
          int want = At(p, x, y, c);
          if (x != 0 && x != 9) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
              for (int dx = -1; dx <= 1; ++dx) {
                sum += (2 - std::abs(dx)) * (2 - std::abs(dy)) * At(p, x + dx, y + dy, c);
              }
            }
            // The nine weights, 1 2 1 by 1 2 1, add up to 16, so the shift divides by their sum
            // and rounds down. The largest sum, 16 * 65535, fits an int.
            want = sum >> 4;
          }
          ASSERT_EQ(out.Row16(y)[x * n + c], want) << x << "," << y << "," << c;
        }
      }
    }
  }
}

TEST(DescreenTest, FlatsStayAndACheckerboardEvensOut) {
  const Picture flat = Make(kTypeRGB16, 9, 6, [](int, int, int c) { return 12345 + c; });
  EXPECT_EQ(Descreen(flat, true).rows, flat.rows);
  const Picture board =
      Make(kTypeGray16, 12, 9, [](int x, int y, int) { return (x + y) % 2 != 0 ? 65535 : 0; });
  const orv_test::Pulled out = Descreen(board, true);
  for (int y = 1; y < 8; ++y) {
    for (int x = 1; x < 11; ++x) {
      // Either colour of the board holds half the weight: the centre (4) with the four corners (1
      // each) makes 8, the four sides (2 each) make 8. So every inner pixel gets 8 * 65535 >> 4 =
      // 32767.
      EXPECT_NEAR(out.Row16(y)[x], 32767, 1) << x << "," << y;
    }
  }
}

TEST(DescreenTest, LinesPassUnchangedWhenOff) {
  std::mt19937 random(1);
  const Picture p = Make(kTypeRGB16, 9, 6, [&](int, int, int) { return int(random() % 65536); });
  EXPECT_EQ(Descreen(p, false).rows, p.rows);
  const Picture infrared =
      Make(kTypeRGBI16, 9, 6, [&](int, int, int) { return int(random() % 65536); });
  // With a fourth, infrared sample the stage leaves the lines alone even when it is switched on.
  EXPECT_EQ(Descreen(infrared, true).rows, infrared.rows);
}

}  // namespace
