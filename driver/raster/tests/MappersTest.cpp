/*
 * Pins two mapping functions to tables indexed by input code, and probes one value outside each
 * table.
 */
#include <gtest/gtest.h>

#include "driver/raster/RasterMappers.h"

TEST(Mappers, ColorSpaceCodes) {
  const unsigned expected[] = {3, 0, 0, 4, 0, 0, 0, 4, 0, 3, 3};
  for (unsigned id = 0; id < 11; ++id)
    EXPECT_EQ(CalvaneUtil::MapColorSpace(id), expected[id]) << id;
  // An id far past the table gives 3, the same code as id 0.
  EXPECT_EQ(CalvaneUtil::MapColorSpace(0xFFFFFFFFu), 3u);
}

TEST(Mappers, InkSetCodes) {
  const int expected[] = {3, 1, 2, 6, 0, 4, 6, 5, 8, 10, 12, 14, 7, 16, 18, 17, 24, 26, 19, 0};
  for (int pens = 0; pens < 20; ++pens)
    EXPECT_EQ(ProvisorUtils::MapInkSet(static_cast<InstalledPensType>(pens)), expected[pens])
        << pens;
  EXPECT_EQ(ProvisorUtils::MapInkSet(static_cast<InstalledPensType>(-1)), 0);
}
