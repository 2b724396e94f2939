// The test scenes the stitching tables stand on: grids and their truth,
// frames in every data format code (read back through the in-memory reader
// and fixbmpdata), and the determinism of a seed.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageIOMxN.h"
#include "stitch/engine/Primitives.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orv::stitch {
namespace {

using test::Image;

TEST(TileGenerator, ScenesAreSeededAndLeaveRoomForGains) {
  const test::Scene a = test::MakeScene(120, 90, 3, 5), b = test::MakeScene(120, 90, 3, 5);
  const test::Scene c = test::MakeScene(120, 90, 3, 6);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_NE(a.samples, c.samples);
  const auto [lo, hi] = std::minmax_element(a.samples.begin(), a.samples.end());
  EXPECT_GE(*lo, 0.15f);
  EXPECT_LE(*hi, 0.75f);  // 0.75 x 1.25 stays below the maximum
  const Image<unsigned char> bright = test::Quantise<unsigned char>(a, 1.25);
  EXPECT_LT(*std::max_element(bright.px.begin(), bright.px.end()), 255);
}

TEST(TileGenerator, GridTilesAreCropsAtTheirTruth) {
  test::GridSpec spec;
  spec.rows = 2;
  spec.columns = 3;
  spec.tileW = 64;
  spec.tileH = 48;
  spec.overlap = 0.3;
  spec.jitterX = 3;
  spec.jitterY = 4;
  spec.gainLow = 0.8;
  spec.gainHigh = 1.25;
  int w = 0, h = 0;
  test::GridSceneSize(spec, w, h);
  const test::Scene scene = test::MakeScene(w, h, 3, 9);
  const test::Grid<unsigned char> grid = test::MakeGrid<unsigned char>(scene, spec);
  ASSERT_EQ(grid.tiles.size(), 6u);
  for (std::size_t i = 0; i < grid.tiles.size(); ++i) {
    const test::TileTruth& t = grid.truth[i];
    EXPECT_EQ(t.row, static_cast<int>(i) / 3);
    EXPECT_EQ(t.column, static_cast<int>(i) % 3);
    EXPECT_GE(t.gain, 0.8);
    EXPECT_LE(t.gain, 1.25);
    EXPECT_EQ(grid.tiles[i].px,
              test::Crop<unsigned char>(scene, int(t.x), int(t.y), 64, 48, t.gain).px);
    if (t.column > 0) {  // steps of (1 - overlap) x width, jittered
      EXPECT_NEAR(t.x - grid.truth[i - 1].x, 64 * 0.7, 2 * 3 + 1);
    }
  }
  // A roll per row: every tile of a row shares it; the view turned by 0 is
  // the crop.
  spec.rollDegrees = 3;
  test::GridSceneSize(spec, w, h);
  const test::Scene wide = test::MakeScene(w, h, 1, 10);
  const test::Grid<unsigned short> rolled = test::MakeGrid<unsigned short>(wide, spec);
  EXPECT_EQ(rolled.truth[0].roll, rolled.truth[2].roll);
  EXPECT_NE(rolled.truth[0].roll, 0.0);
  EXPECT_LE(std::abs(rolled.truth[3].roll), 3.0);
  EXPECT_EQ(test::RolledView<unsigned short>(wide, 20 + 31.5, 30 + 23.5, 64, 48, 0.0).px,
            test::Crop<unsigned short>(wide, 20, 30, 64, 48).px);
}

TEST(TileGenerator, FramesInEveryDataFormat) {
  const test::Scene scene = test::MakeScene(7, 5, 3, 11), grey = test::MakeScene(7, 5, 1, 12);
  for (int format : {0, 1, 2, 3, 4, 7, 11, 13}) {
    const int planes = SamplesOfFormat(format);
    const Image<unsigned short> img = test::Quantise<unsigned short>(planes == 3 ? scene : grey);
    std::vector<unsigned short> frame = test::ToFormat(img, format);
    EXPECT_EQ(static_cast<long>(frame.size()), RowSamplesOfFormat(format, 7, planes) * 5) << format;
    EXPECT_EQ(test::FromFormat(frame, 7, 5, planes, format).px, img.px) << format;
    // Read through the in-memory reader, then unpadded in place.
    CImageIOMxN io(1, format == 0 ? 4 : format, 16);
    io.setImageBuffer(frame.data(), 7, 5, 0);
    io.setFileName("0");
    ASSERT_EQ(io.readImage(), 0);
    std::uint32_t size = 0;
    auto* data = static_cast<unsigned short*>(io.getData(&size));
    EXPECT_EQ(size, frame.size() * 2) << format;
    if (FormatPadsRows(format)) {
      ASSERT_EQ(fixbmpdata(data, 7, 5, planes, 1), 0);
    }
    // Format 3: the bottom row first, blue first.
    const unsigned short* first = data;
    const unsigned short* bottom = img.data() + 4 * 7 * planes;
    if (format == 3) {
      EXPECT_EQ(first[0], bottom[2]);
      EXPECT_EQ(first[2], bottom[0]);
    } else if (format == 1) {
      EXPECT_EQ(first[0], bottom[0]);
    } else {
      EXPECT_EQ(first[0], img.px[0]);
    }
  }
}

TEST(CountingBuffer, CountsAndRefuses) {
  test::CountingBuffer b;
  void* x = b.mosaic_new(100);
  void* y = b.GetBuffer(4, 5, 3);
  EXPECT_EQ(b.liveBlocks(), 2u);
  EXPECT_EQ(b.liveBytes(), 160u);
  b.mosaic_delete(x);
  EXPECT_EQ(b.peakBytes(), 160u);
  EXPECT_EQ(b.liveBytes(), 60u);
  b.RefuseRequest(2);
  void* z = b.mosaic_new(1);
  EXPECT_NE(z, nullptr);
  EXPECT_EQ(b.mosaic_new(1), nullptr);
  EXPECT_TRUE(b.refused());
  EXPECT_EQ(b.requests(), 4);
  EXPECT_EQ(b.GetBuffer(0, 5, 3), nullptr);
  b.FreeBuffer(y);
  b.mosaic_delete(z);
  EXPECT_EQ(b.liveBlocks(), 0u);
  EXPECT_EQ(b.foreignFrees(), 0);
  EXPECT_EQ(b.get_initvalue(1, 8), nullptr);
  const unsigned char blank[3] = {1, 2, 3};
  b.SetBlank(blank, 3);
  EXPECT_EQ(static_cast<unsigned char*>(b.get_initvalue(1, 8))[2], 3);
}

}  // namespace
}  // namespace orv::stitch
