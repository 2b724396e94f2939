// The one-scan stage: frames re-read from the reader and pasted at their
// recorded moves, the mosaic's size, full-resolution re-estimation, the
// mask, cancel between frames, unreadable and narrow frames.
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageIOMxN.h"
#include "stitch/engine/MosaicOneScan.h"
#include "stitch/engine/MosaicOneScantpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

template <typename T>
class OneScan : public ::testing::Test {};
TYPED_TEST_SUITE(OneScan, SampleTypes);

// Frames cut from one scene at known places, held by an in-memory reader
// that counts its reads.
template <typename T>
struct Scan {
  test::Scene scene;
  std::vector<Image<T>> frames;
  std::vector<int> xs, ys;
  std::vector<int> widths, heights, ids, dxs, dys;
  std::vector<double> times;
  std::vector<std::array<char, 260>> names;
};

class CountingReader : public CImageIOMxN {
 public:
  using CImageIOMxN::CImageIOMxN;
  int readImage() override {
    ++reads;
    lastName = getFileName();
    lastTime = getTime();
    return CImageIOMxN::readImage();
  }
  int reads = 0;
  std::string lastName;
  double lastTime = -1;
};

template <typename T>
Scan<T> MakeScan(const std::vector<int>& xs, const std::vector<int>& ys, int w, int h,
                 std::uint32_t seed, int recordScale = 1) {
  Scan<T> s;
  int sw = 0, sh = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    sw = std::max(sw, xs[i] + w);
    sh = std::max(sh, ys[i] + h);
  }
  s.scene = test::MakeScene(sw + 2, sh + 2, 3, seed, 4, false);
  s.xs = xs;
  s.ys = ys;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    s.frames.push_back(test::Crop<T>(s.scene, xs[i], ys[i], w, h));
    s.widths.push_back(w / recordScale);
    s.heights.push_back(h / recordScale);
    s.ids.push_back(static_cast<int>(i));
    s.dxs.push_back(i == 0 ? 0 : (xs[i] - xs[i - 1]) / recordScale);
    s.dys.push_back(i == 0 ? 0 : (ys[i] - ys[i - 1]) / recordScale);
    s.times.push_back(static_cast<double>(i));
    std::array<char, 260> name{};
    std::snprintf(name.data(), name.size(), "%zu", i);
    s.names.push_back(name);
  }
  return s;
}

template <typename T>
void Hold(CImageIOMxN& reader, Scan<T>& s) {
  for (std::size_t i = 0; i < s.frames.size(); ++i)
    reader.setImageBuffer(s.frames[i].px.data(), s.frames[i].width, s.frames[i].height,
                          static_cast<int>(i));
}

template <typename T>
int Run(CMosaicOneScantpl<T>& e, Scan<T>& s, int direction, int fileCount = -1) {
  return e.RunMosaicOneScan(static_cast<int>(s.frames.size()), s.widths.data(), s.heights.data(),
                            s.times.data(), s.ids.data(), nullptr, nullptr, nullptr, s.dxs.data(),
                            s.dys.data(), direction,
                            fileCount < 0 ? static_cast<int>(s.frames.size()) : fileCount,
                            reinterpret_cast<const char(*)[260]>(s.names.data()));
}

// The worst sample difference between the mosaic's used area and the scene
// under it (the mosaic's origin at scene (ox, oy)).
template <typename T>
int Worst(const CMosaicOneScantpl<T>& e, const test::Scene& scene, int ox, int oy) {
  const Image<T> q = test::Quantise<T>(scene);
  const int* u = e.usedArea();
  int worst = 0;
  for (int y = u[1]; y < u[1] + u[3]; ++y)
    for (int x = u[0]; x < u[0] + u[2]; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(
            worst,
            std::abs(int(e.mosaic()[(static_cast<std::size_t>(y) * e.mosaicWidth() + x) * 3 + c]) -
                     int(q.px[(static_cast<std::size_t>(y + oy) * scene.width + x + ox) * 3 + c])));
  return worst;
}

TYPED_TEST(OneScan, PastesTheRecordedFrames) {
  using T = TypeParam;
  struct Row {
    int direction;
    std::vector<int> xs, ys;
    int mw, mh;
  };
  // 120 x 80 frames about 80 apart: mosaic 120 + 80 + 82 = 282 -> 272 wide.
  for (const Row& r :
       {Row{1, {0, 80, 162}, {2, 0, 3}, 272, 80}, Row{2, {162, 80, 0}, {0, 3, 1}, 272, 80},
        Row{3, {1, 0, 2}, {0, 60, 118}, 80, 192}}) {
    SCOPED_TRACE(r.direction);
    const bool cols = r.direction <= 2;
    Scan<T> s = MakeScan<T>(r.xs, r.ys, cols ? 120 : 84, cols ? 84 : 80, 7 + r.direction);
    CountingBuffer buffers;
    CountingReader reader(3, 4, Bits(sizeof(T)));
    Hold(reader, s);
    {
      CMosaicOneScantpl<T> e(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 3, 0, ".",
                             Bits(sizeof(T)), 1, 0, 9);
      ASSERT_EQ(Run(e, s, r.direction), 0);
      EXPECT_EQ(e.mosaicWidth(), r.mw);
      EXPECT_EQ(e.mosaicHeight(), r.mh);
      EXPECT_EQ(e.mosaicWidth() % 16, 0);
      EXPECT_EQ(e.mask(), nullptr);  // a single scan over every frame, with a direction
      // The mosaic origin in the scene: the leftmost and topmost frame.
      const int ox = *std::min_element(r.xs.begin(), r.xs.end());
      const int oy = *std::min_element(r.ys.begin(), r.ys.end());
      EXPECT_LE(Worst(e, s.scene, ox, oy), 2 * (kMax<T> / 255));
      // The used area lies inside every frame across the motion.
      const int* u = e.usedArea();
      if (cols) {
        EXPECT_GE(u[1], *std::max_element(r.ys.begin(), r.ys.end()) - oy);
        EXPECT_GE(u[3], 84 - 3 - 2 * 3);  // the jitter and two boxes cut to 4
      } else {
        EXPECT_GE(u[0], *std::max_element(r.xs.begin(), r.xs.end()) - ox);
      }
      EXPECT_EQ(e.lastTransform()[0], r.xs.back() - ox);
      EXPECT_EQ(e.lastTransform()[3], r.ys.back() - oy);
      EXPECT_EQ(reader.reads, 3);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TYPED_TEST(OneScan, MaskUnlessTheScanIsTheWholeSet) {
  using T = TypeParam;
  // A later scan (frames 2 and 3 of 4) keeps a mask: covered where pasted.
  Scan<T> s = MakeScan<T>({0, 80}, {0, 0}, 120, 64, 3);
  CountingBuffer buffers;
  CImageIOMxN reader(2, 4, Bits(sizeof(T)));
  Hold(reader, s);
  CMosaicOneScantpl<T> e(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 2, 4, 0, ".", Bits(sizeof(T)),
                         0, 0, 9);
  ASSERT_EQ(Run(e, s, kDirectionRight), 0);
  ASSERT_NE(e.mask(), nullptr);
  EXPECT_EQ(e.mosaicWidth(), 192);
  EXPECT_EQ(e.mask()[10 * 192 + 5], 1);
  EXPECT_EQ(e.mask()[10 * 192 + 191], 1);
}

TYPED_TEST(OneScan, SizeEstimateRoundsTo16AtLeast16) {
  using T = TypeParam;
  Scan<T> s = MakeScan<T>({0}, {0}, 1000, 8, 5);
  CountingBuffer buffers;
  CImageIOMxN reader(1, 4, Bits(sizeof(T)));
  Hold(reader, s);
  CMosaicOneScantpl<T> e(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 1, 0, ".", Bits(sizeof(T)),
                         1, 0, 9);
  ASSERT_EQ(Run(e, s, kDirectionRight), 0);
  EXPECT_EQ(e.mosaicWidth(), 992);
  EXPECT_EQ(e.mosaicHeight(), 16);
  // Rows 8 .. 15 were never written: the sample maximum.
  EXPECT_EQ(e.mosaic()[(static_cast<std::size_t>(12) * 992 + 5) * 3], T(kMax<T>));
}

TYPED_TEST(OneScan, UnreadableNarrowAndOutOfListFrames) {
  using T = TypeParam;
  struct Row {
    const char* name;
    int breakFrame;  // which frame is made unreadable, narrow or unnamed
    int kind;        // 0 no such frame, 1 narrower than recorded, 2 id past the list
    int result;
    int reads;
  };
  for (Row r : {Row{"first unreadable", 0, 0, kStitchFirstFrameUnreadable, 1},
                Row{"first narrow", 0, 1, kStitchFirstFrameUnreadable, 1},
                Row{"third unreadable", 2, 0, 0, 3}, Row{"third narrow", 2, 1, 0, 3},
                Row{"third id past the list", 2, 2, 0, 2}}) {
    SCOPED_TRACE(r.name);
    Scan<T> s = MakeScan<T>({0, 80, 160, 240}, {0, 0, 0, 0}, 120, 48, 9);
    CountingBuffer buffers;
    CountingReader reader(4, 4, Bits(sizeof(T)));
    Hold(reader, s);
    if (r.kind == 0) reader.setImageBuffer(nullptr, 0, 0, r.breakFrame);
    if (r.kind == 1) ++s.widths[r.breakFrame];
    if (r.kind == 2) s.ids[r.breakFrame] = 4;
    if (r.kind == 0) std::snprintf(s.names[r.breakFrame].data(), 260, "x");
    {
      CMosaicOneScantpl<T> e(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 4, 0, ".",
                             Bits(sizeof(T)), 1, 0, 9);
      EXPECT_EQ(Run(e, s, kDirectionRight), r.result);
      EXPECT_EQ(reader.reads, r.reads);
      if (r.breakFrame == 0) {
        EXPECT_EQ(e.mosaic(), nullptr);
      }
      if (r.breakFrame == 2) {
        EXPECT_EQ(e.lastTransform()[0], 80);  // ends after frame 1
      }
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

// Cancels from the progress report of frame 3.
struct CancelAt {
  static inline void* engine = nullptr;
  static inline int frame = 0;
  template <typename T>
  static int Report(void*, int, int, int, int n, std::intptr_t) {
    if (n == frame) static_cast<CMosaicOneScantpl<T>*>(engine)->setStatus(kStitchCancelled);
    return 0;
  }
};

TYPED_TEST(OneScan, CancelWhileAFrameIsPasted) {
  using T = TypeParam;
  Scan<T> s = MakeScan<T>({0, 60, 120, 180, 240}, {0, 0, 0, 0, 0}, 100, 48, 13);
  CountingBuffer buffers;
  CountingReader reader(5, 4, Bits(sizeof(T)));
  Hold(reader, s);
  CMosaicOneScantpl<T> e(2, 4, &buffers, &reader, &CancelAt::Report<T>, 0, 1, 0, 0, 5, 0, ".",
                         Bits(sizeof(T)), 1, 0, 9);
  CancelAt::engine = &e;
  CancelAt::frame = 3;
  EXPECT_EQ(Run(e, s, kDirectionRight), kStitchCancelled);
  EXPECT_EQ(reader.reads, 4);  // frame 4 not read
  EXPECT_EQ(reader.lastName, "3");
  EXPECT_EQ(e.lastTransform()[0], 180);  // the placements copied
  EXPECT_EQ(e.firstTransform()[0], 0);
}

TYPED_TEST(OneScan, OneFileReadByTime) {
  using T = TypeParam;
  // One file name, several frames: the reader is told each frame's time.
  class TimeReader : public CImageIOMxN {
   public:
    using CImageIOMxN::CImageIOMxN;
    int readImage() override {
      if (std::string(getFileName()) != "video") return -1;
      char name[16];
      std::snprintf(name, sizeof name, "%d", static_cast<int>(getTime() * 2));
      setFileName(name);
      const int r = CImageIOMxN::readImage();
      setFileName("video");
      return r;
    }
  };
  Scan<T> s = MakeScan<T>({0, 70, 140}, {1, 0, 2}, 110, 56, 17);
  for (std::size_t i = 0; i < 3; ++i) s.times[i] = 0.5 * i;
  std::snprintf(s.names[0].data(), 260, "video");
  CountingBuffer buffers;
  TimeReader reader(3, 4, Bits(sizeof(T)));
  Hold(reader, s);
  CMosaicOneScantpl<T> e(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 3, 0, ".", Bits(sizeof(T)),
                         1, 0, 9);
  ASSERT_EQ(Run(e, s, kDirectionRight, 1), 0);
  EXPECT_EQ(e.lastTransform()[0], 140);
  EXPECT_LE(Worst(e, s.scene, 0, 0), 2 * (kMax<T> / 255));
}

TYPED_TEST(OneScan, FramesReadAtTwiceTheRecordedSize) {
  using T = TypeParam;
  // Mode 1: frames 2x the recorded 80 x 40, moves recorded at half size and
  // off by a pixel there (re-estimated within a pixel at level 1); margins
  // 8 instead of 4.
  Scan<T> s = MakeScan<T>({0, 102, 206}, {0, 4, 2}, 160, 80, 19, 2);
  s.dxs[2] += 1;  // 52 + 1 recorded; the truth is 104 at full size
  CountingBuffer buffers;
  CImageIOMxN reader(3, 4, Bits(sizeof(T)));
  Hold(reader, s);
  CMosaicOneScantpl<T> e(1, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 3, 0, ".", Bits(sizeof(T)),
                         1, 0, 9);
  ASSERT_EQ(Run(e, s, kDirectionRight), 0);
  EXPECT_DOUBLE_EQ(e.scaleW(), 2.0);
  EXPECT_DOUBLE_EQ(e.scaleH(), 2.0);
  EXPECT_EQ(e.lastTransform()[0], 206);
  EXPECT_EQ(e.lastTransform()[3], 2);
  // The frames lost 8 pixels on every side: scene origin (8, 8).
  EXPECT_LE(Worst(e, s.scene, 8, 8), 2 * (kMax<T> / 255));
}

TYPED_TEST(OneScan, EveryRefusedRequestAnswersNoMemoryOrEndsTheScan) {
  using T = TypeParam;
  Scan<T> s = MakeScan<T>({0, 70, 140}, {0, 2, 1}, 110, 48, 23);
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    CountingBuffer buffers;
    CImageIOMxN reader(3, 4, Bits(sizeof(T)));
    Hold(reader, s);
    int r = 0;
    {
      CMosaicOneScantpl<T> e(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 3, 0, ".",
                             Bits(sizeof(T)), 1, 0, 9);
      buffers.RefuseRequest(n);
      r = Run(e, s, kDirectionRight);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    if (!buffers.refused()) {
      EXPECT_EQ(r, 0);
      break;
    }
    // A refused frame copy is an unreadable frame: -1004 for the first,
    // the scan ends quietly for a later one.
    EXPECT_TRUE(r == kStitchNoMemory || r == kStitchFirstFrameUnreadable || r == 0) << r;
  }
}

TEST(OneScanFacade, RoutesByDepthAndCutsTheAreaTo16) {
  CountingBuffer buffers;
  for (int depth : {8, 16, 12}) {
    CImageIOMxN reader(1, 4, depth == 16 ? 16 : 8);
    CMosaicOneScan f(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 1, 0, ".", depth, 1, 0, 9);
    EXPECT_EQ(f.engine16() != nullptr, depth == 16);
    EXPECT_EQ(f.engine8() != nullptr, depth != 16);
  }
  Scan<unsigned char> s = MakeScan<unsigned char>({0}, {0}, 100, 40, 3);
  CImageIOMxN reader(1, 4, 8);
  Hold(reader, s);
  CMosaicOneScan f(2, 4, &buffers, &reader, nullptr, 0, 1, 0, 0, 1, 0, ".", 8, 1, 0, 9);
  ASSERT_EQ(f.RunMosaicOneScan(1, s.widths.data(), s.heights.data(), s.times.data(), s.ids.data(),
                               nullptr, nullptr, nullptr, s.dxs.data(), s.dys.data(), 1, 1,
                               reinterpret_cast<const char(*)[260]>(s.names.data())),
            0);
  int x = -1, y = -1, w = -1, h = -1;
  f.GetActualSize(x, y, w, h);
  EXPECT_EQ(w, 96);  // 100 reported as 96
  EXPECT_EQ(h, 32);
  int mw = 0, mh = 0;
  EXPECT_NE(f.GetMosaicImage(mw, mh), nullptr);
  EXPECT_EQ(mw, 96);
  EXPECT_EQ(f.get_direction(), 1);
  EXPECT_EQ(f.get_colorbytes(), 3);
}

}  // namespace
}  // namespace orv::stitch
