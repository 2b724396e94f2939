/*
 * Pins the raw scan file's layout to values worked out by hand: colour code and line length for
 * each image type, and the header byte by byte. The maps come from the test harness and no file is
 * written.
 */
#include "scanner/pipeline/model/RawScanFile.h"

#include "tests/support/scan/StageHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using orv::model::RawColourCode;
using orv::model::RawHeader;
using orv::model::RawLineLength;

TEST(RawScanFileTest, ColourCodesAndLineLengthsByImageType) {
  struct Row {
    IMAGE_TYPE type;
    std::uint16_t code;
    std::int64_t line;        // bytes of a line 5 pixels wide
    std::int64_t callerLine;  // in the caller's file (type 20)
  };
  // Five RGB8 pixels take 15 bytes, padded to 16 when aligned to four; five line-art pixels fit in
  // 1 byte, or 4 aligned. For a caller's type 20 only aligned RGB8 loses its padding, while
  // aligned gray keeps its 8.
  const Row rows[] = {
      {kTypeRGB8, 1, 15, 15},          {kTypeRGB8Aligned, 1, 16, 15},
      {kTypeRGB16, 9, 30, 30},         {kTypeGray8, 2, 5, 5},
      {kTypeGray8Aligned, 2, 8, 8},    {kTypeIndexed8, 2, 5, 5},
      {kTypeIndexed8Aligned, 2, 8, 8}, {kTypeGray16, 17, 10, 10},
      {kTypeLineArt, 16, 1, 1},        {kTypeLineArtAligned, 16, 4, 4},
      {kTypeThresholded, 16, 1, 1},    {kTypeThresholdedAligned, 16, 4, 4},
  };
  for (const Row& row : rows) {
    const TransformMap map = orv_test::MakeMap(row.type, kFormatAny, 5, 3);
    EXPECT_EQ(RawColourCode(row.type), row.code) << row.type;
    EXPECT_EQ(RawLineLength(map, 0), row.line) << row.type;
    EXPECT_EQ(RawLineLength(map, 20), row.callerLine) << row.type;
  }
  // Types the raw file cannot hold.
  for (IMAGE_TYPE type : {IMAGE_TYPE(3), IMAGE_TYPE(5), IMAGE_TYPE(11), IMAGE_TYPE(15),
                          IMAGE_TYPE(20), IMAGE_TYPE(28)}) {
    // Code 0 is the answer for a type without a raw form.
    EXPECT_EQ(RawColourCode(type), 0) << type;
  }
}

TEST(RawScanFileTest, TheHeaderIsLittleEndianWithTheLinesWritten) {
  TransformMap map = orv_test::MakeMap(kTypeRGB16, kFormatAny, 70000, 9, 4800);
  map.fYResolution = 300;
  const auto header = RawHeader(map, 7);
  // The width 70000 is 0x11170, hence 70 11 01 00, and 4800 is 0x12C0, hence C0 12. The vertical
  // 300 appears nowhere, and the last four bytes hold the 7 passed in, not the map's height of 9.
  const std::vector<std::uint8_t> expected = {20, 0, 9,    0,    3,    0, 16, 0, 0xC0, 0x12,
                                              0,  0, 0x70, 0x11, 0x01, 0, 7,  0, 0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(header.begin(), header.end()), expected);
}

}  // namespace
