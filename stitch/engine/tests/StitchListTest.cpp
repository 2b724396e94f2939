// The mosaic's frame list: records and their rollback, the scans of one
// direction with isolated frames removed or kept, and the gain evening.
#include "stitch/engine/ImageIOMxN.h"
#include "stitch/engine/Stitch.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <array>
#include <cstdio>

#include <gtest/gtest.h>

#include <cmath>

#include <utility>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;

CStitch MakeList(iImageBuffer* buffers) {
  return CStitch(2, 4, 0, 0, buffers, nullptr, 0, ".", 8, 1, 9);
}

// Adds frames with the given moves (the first frame's move is its own).
void AddMoves(CStitch& s, const std::vector<std::pair<int, int>>& moves) {
  for (std::size_t i = 0; i < moves.size(); ++i)
    ASSERT_EQ(s.AddList(static_cast<int>(i), 0.5 * i, 64, 48, moves[i].first, moves[i].second,
                        kIdentityGain),
              0);
}

bool operator==(const SCANS& a, const SCANS& b) {
  return a.first == b.first && a.last == b.last && a.count == b.count && a.direction == b.direction;
}

TEST(StitchList, DirectionOfMove) {
  EXPECT_EQ(DirectionOfMove(5, 5), kDirectionRight);  // a tie is along x
  EXPECT_EQ(DirectionOfMove(0, 0), kDirectionLeft);
  EXPECT_EQ(DirectionOfMove(-5, 4), kDirectionLeft);
  EXPECT_EQ(DirectionOfMove(3, 4), kDirectionBelow);
  EXPECT_EQ(DirectionOfMove(3, -4), kDirectionAbove);
  EXPECT_EQ(DirectionOfMove(0, 1), kDirectionBelow);
}

TEST(StitchList, MosaicOrder) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> moves;
    std::vector<SCANS> scans;
    int frames;  // after removals
  };
  const std::pair<int, int> R{40, 1}, D{1, 40};
  const Row rows[] = {
      // 1,1,1,1,1,1,1,3,3: the last two frames are in no scan.
      {"seven right, two down", {R, R, R, R, R, R, R, D, D}, {{0, 6, 7, 1}}, 9},
      // Frame 3 moves left by less than frame 4 moves right: removed, its
      // move added to frame 4.
      {"removed", {R, R, R, {-10, 0}, R, R}, {{0, 4, 5, 1}}, 5},
      // Frame 3 mostly down with dx >= 0: kept, direction 1.
      {"kept", {R, R, R, {2, 30}, R, R}, {{0, 5, 6, 1}}, 6},
      // Frame 3 moving up without moving back (dx = 0): kept.
      {"kept, dx 0", {R, R, R, {0, -30}, R, R}, {{0, 5, 6, 1}}, 6},
      {"one frame", {R}, {{0, 0, 1, 0}}, 1},
      // Short runs get direction 0 and neighbouring ones merge; a final
      // short run after others is dropped.
      {"short runs",
       {R, R, R, D, D, {-40, 0}, {-40, 0}, {-40, 0}, {-40, 0}, {-40, 0}, D, D},
       {{0, 4, 5, 0}, {5, 9, 5, 2}},
       12},
      {"all short", {R, R, D, D}, {{0, 1, 2, 0}}, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CountingBuffer buffers;
    CStitch s = MakeList(&buffers);
    AddMoves(s, r.moves);
    std::vector<SCANS> out(r.moves.size());
    const int n = s.SetMosaicOrder(out.data());
    ASSERT_EQ(n, static_cast<int>(r.scans.size()));
    out.resize(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
      EXPECT_TRUE(out[k] == r.scans[k]) << k << ": " << out[k].first << " " << out[k].last << " "
                                        << out[k].count << " " << out[k].direction;
    EXPECT_EQ(s.frameCount(), r.frames);
    EXPECT_EQ(buffers.liveBlocks(), 9u);
  }
}

TEST(StitchList, RemovedFrameMovesAreSummedAndArraysShift) {
  CountingBuffer buffers;
  CStitch s = MakeList(&buffers);
  AddMoves(s, {{40, 1}, {40, 1}, {40, 1}, {-10, 3}, {40, 2}, {40, 1}});
  std::vector<SCANS> out(6);
  ASSERT_EQ(s.SetMosaicOrder(out.data()), 1);
  ASSERT_EQ(s.frameCount(), 5);
  EXPECT_EQ(s.dxs()[3], 30);
  EXPECT_EQ(s.dys()[3], 5);
  EXPECT_EQ(s.indices()[3], 4);
  EXPECT_DOUBLE_EQ(s.times()[4], 2.5);
}

TEST(StitchList, NoFramesAndRefusedWorkArray) {
  CountingBuffer buffers;
  CStitch s = MakeList(&buffers);
  SCANS out[4];
  EXPECT_EQ(s.SetMosaicOrder(out), kStitchNoOrder);
  AddMoves(s, {{40, 0}, {40, 0}});
  buffers.RefuseRequest(1);
  EXPECT_EQ(s.SetMosaicOrder(out), kStitchNoMemory);
  EXPECT_EQ(buffers.liveBlocks(), 9u);
}

TEST(StitchList, GainsMultiplyToOne) {
  CountingBuffer buffers;
  CStitch s = MakeList(&buffers);
  const double g0[6] = {2.0, 1.0, 3.0, 0.0, 0.0, 0.0};
  const double g1[6] = {0.5, 1.0, 1.5, 0.0, 0.0, 0.0};
  ASSERT_EQ(s.AddList(0, 0.0, 64, 48, 0, 0, g0), 0);
  ASSERT_EQ(s.AddList(1, 0.0, 64, 48, 40, 0, g1), 0);
  ASSERT_EQ(s.AdjustGainFactor(), 0);
  // Channel 0: cumulative 1.0 and 2.0, m = sqrt 2 (the first gain unused).
  EXPECT_NEAR(s.gains(0)[0].gain, 1.41421356, 1e-6);
  EXPECT_NEAR(s.gains(0)[1].gain, 0.70710678, 1e-6);
  EXPECT_NEAR(s.gains(1)[0].gain, 1.0, 1e-12);
  // Channel 2: cumulative 1 and 1/1.5.
  EXPECT_NEAR(s.gains(2)[0].gain * s.gains(2)[1].gain, 1.0, 1e-12);
  EXPECT_NEAR(s.gains(2)[1].gain / s.gains(2)[0].gain, 1.5, 1e-12);
  buffers.RefuseRequest(2);  // the second channel's work array
  EXPECT_EQ(s.AdjustGainFactor(), kStitchNoMemory);
  EXPECT_EQ(buffers.liveBlocks(), 9u);
}

TEST(StitchList, RecordsAndTheirRollback) {
  const double gains[6] = {1.1, 1.2, 1.3, 4.0, 5.0, 6.0};
  for (long n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    CountingBuffer buffers;
    {
      CStitch s = MakeList(&buffers);
      ASSERT_EQ(s.AddList(7, 1.5, 640, -480, 0, 0, gains), 0);
      buffers.RefuseRequest(n);
      EXPECT_EQ(s.AddList(8, 2.5, 641, 481, 10, 2, gains), kStitchNoMemory);
      EXPECT_EQ(s.frameCount(), 1);
      EXPECT_EQ(buffers.liveBlocks(), 9u);
      // The first record as it was; |h| recorded.
      EXPECT_EQ(s.indices()[0], 7);
      EXPECT_DOUBLE_EQ(s.times()[0], 1.5);
      EXPECT_EQ(s.widths()[0], 640);
      EXPECT_EQ(s.heights()[0], 480);
      EXPECT_DOUBLE_EQ(s.gains(2)[0].gain, 1.3);
      EXPECT_DOUBLE_EQ(s.gains(2)[0].offset, 6.0);
      // And the list still grows.
      ASSERT_EQ(s.AddList(8, 2.5, 641, 481, 10, 2, gains), 0);
      EXPECT_EQ(s.frameCount(), 2);
      EXPECT_EQ(s.dxs()[1], 10);
      EXPECT_EQ(s.dys()[1], 2);
      EXPECT_DOUBLE_EQ(s.gains(1)[1].offset, 5.0);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

// Frames of one scene at the given places, held in memory, recorded as
// the frame processing records them.
struct HeldFrames {
  test::Scene scene;
  std::vector<test::Image<unsigned char>> frames;
  std::vector<std::array<char, 260>> names;
  CImageIOMxN reader;
  HeldFrames(const std::vector<std::pair<int, int>>& at, int w, int h)
      : reader(static_cast<int>(at.size()), 4, 8) {
    int sw = 0, sh = 0;
    for (auto [x, y] : at) {
      sw = std::max(sw, x + w);
      sh = std::max(sh, y + h);
    }
    scene = test::MakeScene(sw + 1, sh + 1, 3, 5, 4, false);
    for (std::size_t i = 0; i < at.size(); ++i) {
      frames.push_back(test::Crop<unsigned char>(scene, at[i].first, at[i].second, w, h));
      std::array<char, 260> name{};
      std::snprintf(name.data(), name.size(), "%zu", i);
      names.push_back(name);
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
      reader.setImageBuffer(frames[i].px.data(), w, h, static_cast<int>(i));
  }
  const char (*files() const)[260] { return reinterpret_cast<const char(*)[260]>(names.data()); }
};

void Record(CStitch& s, const std::vector<std::pair<int, int>>& at, int w, int h) {
  for (std::size_t i = 0; i < at.size(); ++i) {
    const int dx = i == 0 ? 0 : at[i].first - at[i - 1].first;
    const int dy = i == 0 ? 0 : at[i].second - at[i - 1].second;
    ASSERT_EQ(s.AddList(static_cast<int>(i), 0.0, w, h, dx, dy, kIdentityGain), 0);
  }
}

TEST(StitchRun, OneScanMakesTheMosaicAndItsCrop) {
  const std::vector<std::pair<int, int>> at = {{0, 0}, {60, 2}, {120, 1}, {180, 3}, {240, 0}};
  HeldFrames run(at, 100, 64);
  CountingBuffer buffers;
  {
    CStitch s(2, 4, 0, 5, &buffers, &run.reader, 0, ".", 8, 0, 9);
    Record(s, at, 100, 64);
    ASSERT_EQ(s.MakeFinalImage(run.files(), nullptr, 0, 1, 0), 0);
    int w = 0, h = 0, cb = 0;
    ASSERT_NE(s.GetMosaicImage(w, h, cb), nullptr);
    EXPECT_EQ(w, 336);  // 340 cut to 16
    EXPECT_EQ(h, 64);   // 67 cut to 16
    EXPECT_EQ(cb, 3);
    int l = -1, t = -1, cw = -1, ch = -1;
    s.AutoCrop(l, t, cw, ch, 1);
    EXPECT_EQ(l, 0);
    EXPECT_GE(t, 3);
    EXPECT_EQ(cw, 336);
    EXPECT_EQ(ch % 16, 0);
    s.GetMosaicImage(w, h, cb);
    EXPECT_EQ(w, cw);
    EXPECT_EQ(h, ch);
  }
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TEST(StitchRun, ForcedDirectionIsOneUnclassifiedScan) {
  // Moving down with frame 3 stepping back up: classified, it would be
  // removed; forced (mode 2, direction 3), every frame stays in one scan.
  const std::vector<std::pair<int, int>> at = {{0, 0},  {1, 50},  {0, 100},
                                               {2, 90}, {1, 150}, {0, 200}};
  HeldFrames run(at, 64, 80);
  CountingBuffer buffers;
  CStitch forced(2, 4, kDirectionBelow, 6, &buffers, &run.reader, 0, ".", 8, 0, 9);
  Record(forced, at, 64, 80);
  ASSERT_EQ(forced.MakeFinalImage(run.files(), nullptr, 0, 1, 0), 0);
  EXPECT_EQ(forced.frameCount(), 6);
  CStitch classified(2, 4, 0, 6, &buffers, &run.reader, 0, ".", 8, 0, 9);
  Record(classified, at, 64, 80);
  ASSERT_EQ(classified.MakeFinalImage(run.files(), nullptr, 0, 1, 0), 0);
  EXPECT_EQ(classified.frameCount(), 5);
}

TEST(StitchRun, SeveralScansJoinThroughTheFinalStitchAndNoFramesNoOrder) {
  // Six frames to the right, then five down: two scans, the second closed
  // onto the first by the final stitch. The mosaic's origin is the scene's.
  std::vector<std::pair<int, int>> at;
  for (int i = 0; i < 6; ++i) at.push_back({40 * i, 0});
  for (int i = 1; i <= 5; ++i) at.push_back({200, 40 * i});
  HeldFrames run(at, 64, 64);
  CountingBuffer buffers;
  {
    CStitch s(2, 4, 0, 11, &buffers, &run.reader, 0, ".", 8, 0, 9);
    Record(s, at, 64, 64);
    ASSERT_EQ(s.MakeFinalImage(run.files(), nullptr, 0, 1, 0), 0);
    int mw = 0, mh = 0, planes = 0;
    const auto* mosaic = static_cast<const unsigned char*>(s.GetMosaicImage(mw, mh, planes));
    ASSERT_NE(mosaic, nullptr);
    EXPECT_EQ(mw, 256);
    EXPECT_EQ(mh, 256);
    const test::Image<unsigned char> scene = test::Quantise<unsigned char>(run.scene);
    // The L the frames cover (the first strip's row, the second's column)
    // shows the scene; the warp's 4x resampling moves a few samples a
    // little.
    double se = 0, n = 0;
    for (int y = 0; y < mh; ++y)
      for (int x = 0; x < mw; ++x) {
        if (!(y < 64 || x >= 200)) continue;
        for (int c = 0; c < 3; ++c) {
          const double d = double(mosaic[(static_cast<std::size_t>(y) * mw + x) * 3 + c]) -
                           scene.px[(static_cast<std::size_t>(y) * scene.width + x) * 3 + c];
          se += d * d;
          n += 1;
        }
      }
    EXPECT_GE(10.0 * std::log10(255.0 * 255.0 / (se / n + 1e-9)), 35.0);
    CStitch none(2, 4, 0, 0, &buffers, &run.reader, 0, ".", 8, 0, 9);
    EXPECT_EQ(none.MakeFinalImage(run.files(), nullptr, 0, 1, 0), kStitchNoOrder);
  }
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TEST(StitchRun, CancelEndsTheRun) {
  const std::vector<std::pair<int, int>> at = {{0, 0}, {60, 0}, {120, 0}};
  HeldFrames run(at, 100, 48);
  CountingBuffer buffers;
  CStitch s(2, 4, 0, 3, &buffers, &run.reader, 0, ".", 8, 0, 9);
  Record(s, at, 100, 48);
  s.CancelMakeFinalImage();
  EXPECT_EQ(s.MakeFinalImage(run.files(), nullptr, 0, 1, 0), kStitchCancelled);
}

}  // namespace
}  // namespace orv::stitch
