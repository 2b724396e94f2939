// The frame processing and the 1 x N facade end to end in memory: frames
// cut from generator scenes, fed through C1xNapi as the front end feeds
// it, their measured moves, the mosaic and its crop against the scene.
#include "stitch/engine/C1xNapi.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/ImageIOMxN.h"
#include "stitch/engine/MosaicAPI.h"
#include "stitch/engine/MosaicAPItpl.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orv::stitch
