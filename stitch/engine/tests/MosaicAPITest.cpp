// The frame processing and the 1 x N facade end to end in memory: frames
// cut from generator scenes, fed through C1xNapi as the front end feeds
// it, their measured moves, the mosaic and its crop against the scene.
#include "stitch/engine/C1xNapi.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageIOMxN.h"
#include "stitch/engine/MosaicAPI.h"
#include "stitch/engine/MosaicAPItpl.h"
#include "stitch/engine/MotionEst.h"
#include "stitch/engine/Stitch.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::Image;

// A row of N tiles in the order of the direction, in a data format, with
// the truth of each tile's top-left corner.
template <typename T>
struct RowSet {
  test::Scene scene;
  std::vector<Image<T>> tiles;         // packed RGB, top row first
  std::vector<std::vector<T>> stored;  // in the data format
  std::vector<std::pair<int, int>> at;
  std::vector<std::array<char, 260>> names;
};

struct RowSpec {
  int n = 3;
  int direction = 1;
  double overlap = 0.3;
  int tileW = 160, tileH = 120;
  int jitter = 0;
  double gainLow = 1.0, gainHigh = 1.0;
  int format = 4;
  std::uint32_t seed = 1;
};

template <typename T>
RowSet<T> MakeRow(const RowSpec& r) {
  test::GridSpec g;
  const bool cols = r.direction <= kDirectionLeft;
  g.rows = cols ? 1 : r.n;
  g.columns = cols ? r.n : 1;
  g.tileW = r.tileW;
  g.tileH = r.tileH;
  g.overlap = r.overlap;
  g.jitterX = cols ? 0 : r.jitter;
  g.jitterY = cols ? r.jitter : 0;
  g.gainLow = r.gainLow;
  g.gainHigh = r.gainHigh;
  g.seed = r.seed;
  int sw = 0, sh = 0;
  test::GridSceneSize(g, sw, sh);
  RowSet<T> s;
  s.scene = test::MakeScene(sw, sh, 3, r.seed);
  test::Grid<T> grid = test::MakeGrid<T>(s.scene, g);
  std::vector<std::size_t> order(grid.tiles.size());
  for (std::size_t i = 0; i < order.size(); ++i)
    order[i] =
        r.direction == kDirectionLeft || r.direction == kDirectionAbove ? order.size() - 1 - i : i;
  for (std::size_t i : order) {
    s.tiles.push_back(grid.tiles[i]);
    s.at.push_back({static_cast<int>(std::lround(grid.truth[i].x)),
                    static_cast<int>(std::lround(grid.truth[i].y))});
  }
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    s.stored.push_back(test::ToFormat(s.tiles[i], r.format));
    std::array<char, 260> name{};
    std::snprintf(name.data(), name.size(), "%zu", i);
    s.names.push_back(name);
  }
  return s;
}

template <typename T>
void Hold(CImageIOMxN& reader, RowSet<T>& s) {
  for (std::size_t i = 0; i < s.stored.size(); ++i)
    reader.setImageBuffer(s.stored[i].data(), s.tiles[i].width, s.tiles[i].height,
                          static_cast<int>(i));
}

template <typename T>
const char (*Files(const RowSet<T>& s))[260] {
  return reinterpret_cast<const char(*)[260]>(s.names.data());
}

// What a run gives back: the moves, the cropped mosaic as displayed (RGB,
// top row first) and where that crop lies in the scene.
template <typename T>
struct Outcome {
  std::vector<std::pair<int, int>> moves;
  Image<T> cropped;
  int sceneX = 0, sceneY = 0;  // the crop's top-left corner in the scene
  int mosaicW = 0, mosaicH = 0;
  int result = 0;
};

template <typename T>
Outcome<T> RunRow(RowSet<T>& s, const RowSpec& r, int bits, int onePass, CountingBuffer& buffers) {
  Outcome<T> o;
  CImageIOMxN reader(r.n, r.format, bits);
  Hold(reader, s);
  C1xNapi api(0, &buffers, &reader, bits);
  EXPECT_EQ(api.InitImageParam(r.direction, onePass ? r.overlap : 0.0, onePass, 9, r.n, 1), 0);
  o.result = api.MakeFinalImage(Files(s), nullptr, 0, 0);
  if (o.result < 0) return o;
  for (int i = 0; i < r.n; ++i) {
    int x = 0, y = 0;
    EXPECT_EQ(api.GetDisplace(x, y, i), 0);
    o.moves.push_back({x, y});
  }
  int planes = 0;
  api.GetMosaicImage(o.mosaicW, o.mosaicH, planes);
  int x = 0, y = 0, w = 0, h = 0;
  api.AutoCrop(x, y, w, h, 1);
  int cw = 0, ch = 0;
  T* m = static_cast<T*>(api.GetMosaicImage(cw, ch, planes));
  if (onePass) {  // the one-pass stage reports the rectangle and keeps its canvas
    Image<T> full{cw, ch, 3, std::vector<T>(m, m + static_cast<std::size_t>(cw) * ch * 3)};
    Image<T> cut{w, h, 3, {}};
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w * 3; ++xx)
        cut.px.push_back(full.px[(static_cast<std::size_t>(y + yy) * cw + x) * 3 + xx]);
    o.cropped = cut;
    cw = w;
    ch = h;
  } else {
    EXPECT_EQ(cw, w);
    EXPECT_EQ(ch, h);
    o.cropped = Image<T>{cw, ch, 3, std::vector<T>(m, m + static_cast<std::size_t>(cw) * ch * 3)};
  }
  // The mosaic's origin: the tiles' smallest corner (stored rows for the
  // bottom-up format).
  int minX = s.at[0].first, minY = s.at[0].second, maxY = s.at[0].second;
  for (auto [tx, ty] : s.at) {
    minX = std::min(minX, tx);
    minY = std::min(minY, ty);
    maxY = std::max(maxY, ty);
  }
  if (onePass) {
    // The canvas starts at the first frame's outer edge.
    minX = r.direction == kDirectionLeft ? s.at[0].first + r.tileW - o.mosaicW : minX;
    minY = r.direction == kDirectionAbove ? s.at[0].second + r.tileH - o.mosaicH : s.at[0].second;
    if (r.direction <= kDirectionLeft) minY = s.at[0].second;
    if (r.direction >= kDirectionBelow) minX = s.at[0].first;
  }
  if (FormatBottomUp(r.format)) {
    o.cropped = test::FromFormat(o.cropped.px, cw, ch, 3, r.format);
    // Stored row 0 is the displayed bottom of the lowest tile.
    const int bottom = maxY + r.tileH;
    o.sceneX = minX + x;
    o.sceneY = bottom - y - ch;
  } else {
    o.sceneX = minX + x;
    o.sceneY = minY + y;
  }
  return o;
}

template <typename T>
double Psnr(const Image<T>& a, const Image<T>& scene, int x0, int y0) {
  double se = 0;
  const double max = kMax<T>;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width * 3; ++x) {
      const double d = double(a.px[static_cast<std::size_t>(y) * a.width * 3 + x]) -
                       scene.px[(static_cast<std::size_t>(y + y0) * scene.width + x0) * 3 + x];
      se += d * d;
    }
  const double mse = se / (static_cast<double>(a.width) * a.height * 3);
  return mse == 0 ? 99.0 : 10.0 * std::log10(max * max / mse);
}

struct Case {
  const char* name;
  RowSpec spec;
  int onePass;
};

std::vector<Case> Cases() {
  auto spec = [](int n, int direction, double overlap, int w, int h, int jitter, int format,
                 std::uint32_t seed) {
    RowSpec r;
    r.n = n;
    r.direction = direction;
    r.overlap = overlap;
    r.tileW = w;
    r.tileH = h;
    r.jitter = jitter;
    r.format = format;
    r.seed = seed;
    return r;
  };
  // The estimator searches 21 .. 79 % of a tile when the overlap is not
  // given (as the front end leaves it): 20 % exactly lies outside.
  return {
      {"2 right 22%", spec(2, 1, 0.22, 200, 150, 0, 4, 3), 0},
      {"3 left 40% format 3 odd width jitter", spec(3, 2, 0.4, 161, 120, 4, 3, 5), 0},
      {"6 down 60%", spec(6, 3, 0.6, 120, 100, 3, 4, 7), 0},
      {"8 up 30% format 3 jitter", spec(8, 4, 0.3, 130, 90, 2, 3, 9), 0},
      {"3 right one-pass 30%", spec(3, 1, 0.3, 200, 120, 0, 4, 11), 1},
  };
}

TEST(MosaicAPIEndToEnd, RowsThroughTheFacade) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    RowSet<unsigned char> s = MakeRow<unsigned char>(c.spec);
    CountingBuffer buffers;
    {
      Outcome<unsigned char> o = RunRow(s, c.spec, 8, c.onePass, buffers);
      ASSERT_EQ(o.result, 0);
      for (int i = 1; i < c.spec.n; ++i) {
        EXPECT_NEAR(o.moves[i].first, s.at[i].first - s.at[i - 1].first, 1) << i;
        EXPECT_NEAR(o.moves[i].second, s.at[i].second - s.at[i - 1].second, 1) << i;
      }
      EXPECT_EQ(o.mosaicW % 16, 0);
      EXPECT_EQ(o.mosaicH % 16, 0);
      ASSERT_GT(o.cropped.width, 0);
      ASSERT_GT(o.cropped.height, 0);
      // The crop lies inside the area every tile covers across the motion.
      const bool cols = c.spec.direction <= kDirectionLeft;
      int lo = -1 << 30, hi = 1 << 30;
      for (auto [tx, ty] : s.at) {
        lo = std::max(lo, cols ? ty : tx);
        hi = std::min(hi, (cols ? ty + c.spec.tileH : tx + c.spec.tileW) - 1);
      }
      const int cLo = cols ? o.sceneY : o.sceneX;
      const int cHi = cLo + (cols ? o.cropped.height : o.cropped.width) - 1;
      EXPECT_GE(cLo, lo);
      EXPECT_LE(cHi, hi);
      const Image<unsigned char> truth = test::Quantise<unsigned char>(s.scene);
      EXPECT_GE(Psnr(o.cropped, truth, o.sceneX, o.sceneY), 35.0)
          << o.sceneX << "," << o.sceneY << " " << o.cropped.width << "x" << o.cropped.height << " "
          << o.mosaicW << "x" << o.mosaicH;
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

TEST(MosaicAPIEndToEnd, CylinderViewsWithProjection) {
  // Pinhole views of a scene wrapped on a cylinder, their centres 150
  // columns apart along it (with a little jitter across): with projection 1
  // the engine unwraps them and measures the cylinder offsets.
  const int w = 240, h = 180, n = 4;
  const std::vector<std::pair<double, double>> centres = {
      {200, 150}, {350, 152}, {501, 149}, {650, 151}};
  const test::Scene scene = test::MakeScene(900, 320, 3, 71);
  std::vector<Image<unsigned char>> views;
  std::vector<std::array<char, 260>> names(n);
  for (int i = 0; i < n; ++i) {
    views.push_back(
        test::CylinderView<unsigned char>(scene, centres[i].first, centres[i].second, w, h));
    std::snprintf(names[i].data(), 260, "%d", i);
  }
  CountingBuffer buffers;
  {
    CImageIOMxN reader(n, 4, 8);
    for (int i = 0; i < n; ++i) reader.setImageBuffer(views[i].px.data(), w, h, i);
    C1xNapi api(1, &buffers, &reader, 8);
    ASSERT_EQ(api.InitImageParam(1, 0.0, 0, 9, n, 1), 0);
    ASSERT_EQ(api.MakeFinalImage(reinterpret_cast<const char(*)[260]>(names.data()), nullptr, 0, 0),
              0);
    for (int i = 1; i < n; ++i) {
      int x = 0, y = 0;
      ASSERT_EQ(api.GetDisplace(x, y, i), 0);
      EXPECT_NEAR(x, centres[i].first - centres[i - 1].first, 2) << i;
      EXPECT_NEAR(y, centres[i].second - centres[i - 1].second, 2) << i;
    }
    int mw = 0, mh = 0, p = 0;
    ASSERT_NE(api.GetMosaicImage(mw, mh, p), nullptr);
    EXPECT_EQ(mw % 16, 0);
    EXPECT_EQ(mh % 16, 0);
  }
  EXPECT_EQ(buffers.liveBlocks(), 0u);
}

TEST(MosaicAPIEndToEnd, SixteenBitSetsMatchTheEightBitOnes) {
  for (const Case& c : Cases()) {
    if (c.onePass != 0 || c.spec.n > 3) continue;
    SCOPED_TRACE(c.name);
    RowSet<unsigned char> s8 = MakeRow<unsigned char>(c.spec);
    RowSet<unsigned short> s16;
    s16.scene = s8.scene;
    s16.at = s8.at;
    s16.names = s8.names;
    for (const auto& t : s8.tiles) {
      s16.tiles.push_back(test::Widen(t));
      s16.stored.push_back(test::ToFormat(s16.tiles.back(), c.spec.format));
    }
    CountingBuffer buffers;
    Outcome<unsigned char> a = RunRow(s8, c.spec, 8, 0, buffers);
    Outcome<unsigned short> b = RunRow(s16, c.spec, 16, 0, buffers);
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(a.moves, b.moves);
    EXPECT_EQ(a.sceneX, b.sceneX);
    EXPECT_EQ(a.sceneY, b.sceneY);
    ASSERT_EQ(a.cropped.width, b.cropped.width);
    ASSERT_EQ(a.cropped.height, b.cropped.height);
    int worst = 0;
    for (std::size_t i = 0; i < a.cropped.px.size(); ++i)
      worst = std::max(worst, std::abs(int(b.cropped.px[i]) - 257 * int(a.cropped.px[i])));
    EXPECT_LE(worst, 2 * 257);
  }
}

TEST(MosaicAPIEndToEnd, GainsAreEvenedOut) {
  // Tiles with gains 0.8 .. 1.25: each tile's region of the mosaic over the
  // same region of the gain-free mosaic varies little across the tiles;
  // with intensity correction off it follows the tiles' own gains.
  RowSpec spec;
  spec.n = 4;
  spec.overlap = 0.4;
  spec.tileW = 160;
  spec.tileH = 120;
  spec.seed = 31;
  RowSet<unsigned char> plain = MakeRow<unsigned char>(spec);
  spec.gainLow = 0.8;
  spec.gainHigh = 1.25;
  RowSet<unsigned char> gained = MakeRow<unsigned char>(spec);
  auto ratios = [&](int intensity) {
    std::vector<double> out;
    CountingBuffer buffers;
    std::vector<Image<unsigned char>> mosaics;
    for (RowSet<unsigned char>* s : {&plain, &gained}) {
      CImageIOMxN reader(spec.n, spec.format, 8);
      Hold(reader, *s);
      C1xNapi api(0, &buffers, &reader, 8);
      EXPECT_EQ(api.InitImageParam(1, 0.0, 0, 9, spec.n, intensity), 0);
      EXPECT_EQ(api.MakeFinalImage(Files(*s), nullptr, 0, 0), 0);
      int w = 0, h = 0, p = 0;
      auto* m = static_cast<unsigned char*>(api.GetMosaicImage(w, h, p));
      mosaics.push_back(
          Image<unsigned char>{w, h, 3, std::vector<unsigned char>(m, m + w * h * 3)});
    }
    const int x0 = plain.at[0].first;
    for (int k = 0; k < spec.n; ++k) {
      // The middle of tile k, away from the seams.
      const int cx = plain.at[k].first - x0 + spec.tileW / 2, cy = spec.tileH / 2;
      double a = 0, b = 0;
      for (int y = cy - 20; y < cy + 20; ++y)
        for (int x = cx - 20; x < cx + 20; ++x)
          for (int c = 0; c < 3; ++c) {
            const std::size_t i = (static_cast<std::size_t>(y) * mosaics[0].width + x) * 3 + c;
            a += mosaics[0].px[i];
            b += mosaics[1].px[i];
          }
      out.push_back(b / a);
    }
    return out;
  };
  auto spread = [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end()) / *std::min_element(v.begin(), v.end()) - 1.0;
  };
  const std::vector<double> on = ratios(1), off = ratios(0);
  // Measured here: 6.2 % with correction, 36 % without; the exposure's
  // tone curve moves a frame's mean only to within about 2 % of its goal,
  // and four tiles add up.
  EXPECT_LE(spread(on), 0.08);
  EXPECT_LT(spread(on), spread(off) / 3);
  EXPECT_GT(spread(off), 0.05);
}

// Frame processing's own edge cases, on the engine.
TEST(MosaicFrames, InitialisationAndOverlap) {
  CountingBuffer buffers;
  CMosaicAPItpl<unsigned char> e(2, 4, 0, &buffers, nullptr, 8);
  std::vector<unsigned char> frame(64 * 48 * 3, 100);
  int dx = 0, dy = 0;
  EXPECT_EQ(e.ProcNewFrame(frame.data(), 0.0, 64, 48, dx, dy, nullptr), kStitchNotInitialised);
  EXPECT_EQ(e.InitImageParam(1, 0.0, 1, 9, 3, 1), kStitchBadOverlap);
  EXPECT_EQ(e.onePass(), 1);  // kept
  EXPECT_EQ(e.ProcNewFrame(frame.data(), 0.0, 64, 48, dx, dy, nullptr), kStitchNotInitialised);
  EXPECT_EQ(e.InitImageParam(1, 0.0, 0, 9, 3, 1), 0);
  EXPECT_EQ(e.InitImageParam(1, 1.0, 0, 9, 3, 1), kStitchBadOverlap);
  EXPECT_EQ(e.InitImageParam(1, -0.1, 0, 9, 3, 1), kStitchBadOverlap);
  struct Row {
    int format, direction, stored;
  };
  for (Row r :
       {Row{1, 3, 4}, Row{3, 4, 3}, Row{4, 3, 3}, Row{13, 4, 4}, Row{4, 9, 0}, Row{2, 1, 1}}) {
    CMosaicAPItpl<unsigned char> f(2, r.format, 0, &buffers, nullptr, 8);
    f.InitImageParam(r.direction, 0.3, 0, 9, 3, 1);
    EXPECT_EQ(f.direction(), r.stored) << r.format << " " << r.direction;
  }
  // Mode 1 is ready without InitImageParam.
  CMosaicAPItpl<unsigned char> seq(1, 4, 0, &buffers, nullptr, 8);
  EXPECT_EQ(seq.ProcNewFrame(frame.data(), 0.0, 64, 48, dx, dy, nullptr), 0);
}

TEST(MosaicFrames, AlignmentData) {
  CountingBuffer buffers;
  // Mode 1, 8 x 100: no margin across (8 - 8 < 1), 4 along.
  {
    CMosaicAPItpl<unsigned char> e(1, 4, 0, &buffers, nullptr, 8);
    ASSERT_EQ(e.InitOtherParam(), 0);
    std::vector<unsigned char> f(8 * 100 * 3);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<unsigned char>(i);
    int aw = 0, ah = 0;
    unsigned char* b = e.GetDataForAlign(f.data(), 8, 100, aw, ah);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(aw, 8);
    EXPECT_EQ(ah, 92);
    EXPECT_EQ(b[0], f[4 * 8 * 3]);  // row 4, column 0
  }
  // One-pass colour row, direction 1, overlap 0.3, 640 x 480: halves.
  {
    CMosaicAPItpl<unsigned char> e(2, 4, 0, &buffers, nullptr, 8);
    ASSERT_EQ(e.InitImageParam(1, 0.3, 1, 9, 3, 1), 0);
    ASSERT_EQ(e.InitOtherParam(), 0);
    EXPECT_EQ(e.intensityCorrection(), 0);  // switched off by one-pass
    std::vector<unsigned char> f(640 * 480 * 3, 50);
    int aw = 0, ah = 0;
    ASSERT_NE(e.GetDataForAlign(f.data(), 640, 480, aw, ah), nullptr);
    EXPECT_EQ(aw, 320);
    EXPECT_EQ(ah, 480);
  }
}

TEST(MosaicFrames, HalfFrameOnePass) {
  // One-pass, direction 1, overlap 0.3: the second frame's left half is
  // matched against the first one's right half; its move is the estimate
  // plus 320.
  RowSpec spec;
  spec.n = 2;
  spec.overlap = 0.3;
  spec.tileW = 640;
  spec.tileH = 480;
  spec.seed = 41;
  RowSet<unsigned char> s = MakeRow<unsigned char>(spec);
  CountingBuffer buffers;
  CMosaicAPItpl<unsigned char> e(2, 4, 0, &buffers, nullptr, 8);
  ASSERT_EQ(e.InitImageParam(1, 0.3, 1, 9, 2, 1), 0);
  int dx = 0, dy = 0;
  ASSERT_GE(e.ProcNewFrame(s.tiles[0].px.data(), 0.0, 640, 480, dx, dy, nullptr), 0);
  ASSERT_GE(e.ProcNewFrame(s.tiles[1].px.data(), 0.0, 640, 480, dx, dy, nullptr), 0);
  EXPECT_NEAR(dx, s.at[1].first - s.at[0].first, 1);
  EXPECT_EQ(e.estimator()->getRefW(), 320);
}

TEST(MosaicFrames, PaddingIsRestoredOnEveryWayOut) {
  // A 1001-wide format 13 frame: the stages see it packed, the caller gets
  // it back padded, also when the frame fails.
  const int w = 1001, h = 40;
  const long row = RowSamplesOfFormat(13, w, 3);
  std::vector<unsigned char> frame(static_cast<std::size_t>(row) * h);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i * 7);
  for (int y = 0; y < h; ++y)
    for (long p = static_cast<long>(w) * 3; p < row; ++p)
      frame[static_cast<std::size_t>(y * row + p)] = 0;
  const std::vector<unsigned char> before = frame;
  for (long refuse : {0L, 2L}) {
    SCOPED_TRACE(refuse);
    CountingBuffer buffers;
    CMosaicAPItpl<unsigned char> e(2, 13, 0, &buffers, nullptr, 8);
    ASSERT_EQ(e.InitImageParam(1, 0.0, 0, 9, 2, 1), 0);
    buffers.RefuseRequest(refuse);
    int dx = 0, dy = 0;
    const int r = e.ProcNewFrame(frame.data(), 0.0, w, h, dx, dy, nullptr);
    EXPECT_EQ(r, refuse == 0 ? 0 : kStitchNoMemory);
    // Every row's samples in place (the padding's own bytes carry nothing).
    for (int y = 0; y < h; ++y)
      for (long p = 0; p < static_cast<long>(w) * 3; ++p)
        ASSERT_EQ(frame[static_cast<std::size_t>(y * row + p)],
                  before[static_cast<std::size_t>(y * row + p)])
            << y << "," << p;
    if (refuse == 0) {
      EXPECT_EQ(e.stitch()->heights()[0], h);
    }
  }
}

TEST(MosaicFrames, CancelBetweenFramesAndIdentityGains) {
  RowSpec spec;
  spec.seed = 43;
  RowSet<unsigned char> s = MakeRow<unsigned char>(spec);
  CountingBuffer buffers;
  for (int intensity : {0, 1}) {
    CMosaicAPItpl<unsigned char> e(2, 4, 0, &buffers, nullptr, 8);
    ASSERT_EQ(e.InitImageParam(1, 0.0, 0, 9, 3, intensity), 0);
    int dx = 0, dy = 0;
    ASSERT_EQ(e.ProcNewFrame(s.tiles[0].px.data(), 0.0, 160, -120, dx, dy, nullptr), 0);
    ASSERT_EQ(e.ProcNewFrame(s.tiles[1].px.data(), 0.0, 160, 120, dx, dy, nullptr), 0);
    ASSERT_EQ(e.stitch()->frameCount(), 2);
    EXPECT_EQ(e.stitch()->heights()[0], 120);  // |h|
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(e.stitch()->gains(c)[0].gain, 1.0);
      if (intensity == 0) {
        EXPECT_EQ(e.stitch()->gains(c)[1].gain, 1.0);
        EXPECT_EQ(e.stitch()->gains(c)[1].offset, 0.0);
      }
    }
    e.CancelMakeFinalImage();
    EXPECT_EQ(e.ProcNewFrame(s.tiles[2].px.data(), 0.0, 160, 120, dx, dy, nullptr),
              kStitchCancelled);
    EXPECT_EQ(e.stitch()->frameCount(), 2);
    EXPECT_EQ(e.framesProcessed(), 2);
  }
}

// The 1 x N facade's own edge cases.
int StopAtFirst(void*, int, int, int, int counter, std::intptr_t) {
  return counter == 1000000 ? -10 : 0;
}

class ReadCounter : public CImageIOMxN {
 public:
  using CImageIOMxN::CImageIOMxN;
  int readImage() override {
    ++reads;
    return CImageIOMxN::readImage();
  }
  int reads = 0;
};

TEST(OneRowFacade, EdgeCases) {
  RowSpec spec;
  spec.seed = 47;
  RowSet<unsigned char> s = MakeRow<unsigned char>(spec);
  CountingBuffer buffers;
  ReadCounter reader(3, 4, 8);
  Hold(reader, s);
  C1xNapi api(0, &buffers, &reader, 8);
  int w = -5, h = -6, p = -7;
  EXPECT_EQ(api.GetMosaicImage(w, h, p), nullptr);
  EXPECT_EQ((std::array<int, 3>{w, h, p}), (std::array<int, 3>{-5, -6, -7}));
  ASSERT_EQ(api.InitImageParam(1, 0.0, 0, 9, 3, 1), 0);
  int x = 0, y = 0;
  EXPECT_EQ(api.GetDisplace(x, y, 3), kStitchBadFrameIndex);
  EXPECT_EQ(api.GetDisplace(x, y, -1), kStitchBadFrameIndex);
  EXPECT_EQ(api.GetDisplace(x, y, 2), 0);
  EXPECT_EQ(api.set_refinemotionFrameByNum(1, 2, 3, 0), kStitchRefineOff);
  EXPECT_EQ(api.set_refinemotionFrameByNum(1, 2, 3, 9), kStitchRefineOff);
  EXPECT_EQ(api.ProcNewFrame(nullptr, 0.0, 1, 1, x, y), kStitchNotSupported);
  // A callback answering -10 on the first frame: the second is not read
  // (the first file is read twice: for its format, then as frame 0).
  EXPECT_EQ(api.MakeFinalImage(Files(s), &StopAtFirst, 0, 0), kStitchCancelled);
  EXPECT_EQ(reader.reads, 2);
  // An engine exists now: -1.
  EXPECT_EQ(api.MakeFinalImage(Files(s), nullptr, 0, 0), kStitchRefused);
  C1xNapi noReader(0, &buffers, nullptr, 8);
  EXPECT_EQ(noReader.MakeFinalImage(Files(s), nullptr, 0, 0), kStitchRefused);
  C1xNapi refined(0, &buffers, &reader, 8);
  refined.InitImageParam(1, 0.0, 0, 9, 3, 1);
  refined.set_refinemotionInit(1);
  EXPECT_EQ(refined.set_refinemotionFrameByNum(0, 5, 6, 3), kStitchBadFrameIndex);
  EXPECT_EQ(refined.set_refinemotionFrameByNum(0, 5, 6, 2), 0);
  EXPECT_EQ(refined.GetDisplace(x, y, 2), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
}

TEST(OneRowFacade, EveryRefusedRequestOverAThreeFrameRun) {
  RowSpec spec;
  spec.seed = 53;
  spec.tileW = 64;
  spec.tileH = 48;
  RowSet<unsigned char> s = MakeRow<unsigned char>(spec);
  for (long n = 1;; ++n) {
    SCOPED_TRACE(n);
    CountingBuffer buffers;
    int r = 0;
    {
      CImageIOMxN reader(3, 4, 8);
      Hold(reader, s);
      C1xNapi api(0, &buffers, &reader, 8);
      ASSERT_EQ(api.InitImageParam(1, 0.0, 0, 9, 3, 1), 0);
      buffers.RefuseRequest(n);
      r = api.MakeFinalImage(Files(s), nullptr, 0, 0);
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
    if (!buffers.refused()) {
      EXPECT_EQ(r, 0);
      break;
    }
    // A refused frame copy in the one-scan stage reads as an unreadable
    // frame: the first ends the run with -1004, a later one ends the scan.
    EXPECT_TRUE(r == kStitchNoMemory || r == kStitchFirstFrameUnreadable || r == 0) << r;
  }
}

}  // namespace
}  // namespace orv::stitch
