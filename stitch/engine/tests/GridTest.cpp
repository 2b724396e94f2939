// The grid facade: one row or one column stitched as one strip, the row
// files of a grid in a private folder of the run (named tmp000.tif ...,
// removed whatever the result), and grids of 2 x 3 and 3 x 3 tiles with
// rolled rows against the scene they were cut from.
#include "stitch/engine/C1xNapi.h"
#include "stitch/engine/EngineTypes.h"
#include "stitch/engine/MxNapi.h"
#include "stitch/engine/tests/EngineTestSupport.h"
#include "stitch/engine/tests/FileReader.h"
#include "tests/support/stitch/CountingBuffer.h"
#include "tests/support/stitch/TileGenerator.h"

#include "platform/cf/LocalSocket.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::stitch {
namespace {

using test::CountingBuffer;
using test::FileReader;
using test::Image;

using Names = std::vector<std::array<char, 260>>;

Names IndexNames(int n) {
  Names names(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) std::snprintf(names[i].data(), 260, "%d", i);
  return names;
}
const char (*Files(const Names& n))[260] { return reinterpret_cast<const char(*)[260]>(n.data()); }

struct GridSet {
  test::GridSpec spec;
  test::Scene scene;
  test::Grid<unsigned char> grid;
};

GridSet MakeSet(int rows, int columns, int tileW, int tileH, double roll, std::uint32_t seed) {
  GridSet s;
  s.spec.rows = rows;
  s.spec.columns = columns;
  s.spec.tileW = tileW;
  s.spec.tileH = tileH;
  s.spec.overlap = 0.3;
  s.spec.rollDegrees = roll;
  s.spec.seed = seed;
  int w = 0, h = 0;
  test::GridSceneSize(s.spec, w, h);
  s.scene = test::MakeScene(w, h, 3, seed, 3);
  s.grid = test::MakeGrid<unsigned char>(s.scene, s.spec);
  return s;
}

struct Result {
  int code = 0;
  std::vector<unsigned char> mosaic;
  int mw = 0, mh = 0;
  Image<unsigned char> cropped;
  std::string folder;
};

// Runs the grid (or, with `rowFacade`, the row through C1xNapi) and crops.
Result RunGrid(GridSet& s, CountingBuffer& buffers, FileReader& reader, bool rowFacade = false,
               MosaicProgress progress = nullptr, std::intptr_t context = 0) {
  for (auto& t : s.grid.tiles) reader.Hold(t.px.data(), t.width, t.height);
  const int n = s.spec.rows * s.spec.columns;
  const Names names = IndexNames(n);
  Result out;
  std::unique_ptr<C1xNapi> api;
  if (rowFacade) {
    api = std::make_unique<C1xNapi>(0, &buffers, &reader, 8);
    EXPECT_EQ(api->InitImageParam(1, 0.0, 0, 9, n, 1), 0);
  } else {
    auto grid = std::make_unique<CMxNapi>(0, &buffers, &reader, 8);
    EXPECT_EQ(grid->InitImageParam(1, 0.0, 0, 9, n, 1), 0);
    EXPECT_EQ(grid->InitGridParam(0.0, 0.0, s.spec.rows, s.spec.columns, nullptr, 1), 0);
    api = std::move(grid);
  }
  out.code = api->MakeFinalImage(Files(names), progress, context, 0);
  if (auto* grid = dynamic_cast<CMxNapi*>(api.get())) out.folder = grid->lastRunFolder();
  if (out.code < 0) return out;
  int planes = 0;
  const auto* m = static_cast<const unsigned char*>(api->GetMosaicImage(out.mw, out.mh, planes));
  if (m == nullptr) return out;
  out.mosaic.assign(m, m + static_cast<std::size_t>(out.mw) * out.mh * 3);
  int x = 0, y = 0, w = 0, h = 0;
  api->AutoCrop(x, y, w, h, 1);
  const auto* c = static_cast<const unsigned char*>(api->GetMosaicImage(w, h, planes));
  out.cropped = Image<unsigned char>{w, h, 3, {}};
  out.cropped.px.assign(c, c + static_cast<std::size_t>(w) * h * 3);
  return out;
}

// PSNR of the image against the scene at (x0, y0).
double PsnrAt(const Image<unsigned char>& a, const Image<unsigned char>& scene, int x0, int y0,
              int step) {
  double se = 0, n = 0;
  for (int y = 0; y < a.height; y += step)
    for (int x = 0; x < a.width; x += step)
      for (int c = 0; c < 3; ++c) {
        const double d =
            double(a.px[(static_cast<std::size_t>(y) * a.width + x) * 3 + c]) -
            scene.px[(static_cast<std::size_t>(y + y0) * scene.width + x + x0) * 3 + c];
        se += d * d;
        n += 1;
      }
  return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / se);
}

// The best integer shift of the image inside the scene: sampled, then
// every pixel around the best sampled shift.
double BestPsnr(const Image<unsigned char>& a, const Image<unsigned char>& scene) {
  int bx = 0, by = 0;
  double best = -1;
  for (int y = 0; y + a.height <= scene.height; ++y)
    for (int x = 0; x + a.width <= scene.width; ++x) {
      const double p = PsnrAt(a, scene, x, y, 5);
      if (p > best) {
        best = p;
        bx = x;
        by = y;
      }
    }
  best = -1;
  for (int y = std::max(0, by - 2); y <= std::min(scene.height - a.height, by + 2); ++y)
    for (int x = std::max(0, bx - 2); x <= std::min(scene.width - a.width, bx + 2); ++x)
      best = std::max(best, PsnrAt(a, scene, x, y, 1));
  return best;
}

TEST(Grid, GridsOfRolledRowsMatchTheScene) {
  struct Row {
    const char* name;
    int rows, columns;
    double roll;  // each row's drawn from [-roll, roll]
    std::uint32_t seed;
    double minPsnr;
  };
  // Rows are joined by translation: a third row rolled unlike the first
  // keeps its own small turn against the others (measured 27.8 dB).
  const std::vector<Row> rows = {
      {"2 x 3", 2, 3, 0.0, 21, 30.0},
      {"3 x 3", 3, 3, 0.0, 23, 30.0},
      {"2 x 3 rolled", 2, 3, 1.0, 21, 30.0},
      {"3 x 3 rolled", 3, 3, 1.0, 23, 27.0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GridSet s = MakeSet(r.rows, r.columns, 200, 150, r.roll, r.seed);
    CountingBuffer buffers;
    {
      FileReader reader(4, 8, 3);
      Result out = RunGrid(s, buffers, reader);
      ASSERT_EQ(out.code, 0);
      ASSERT_GT(out.cropped.width, 0);
      ASSERT_GT(out.cropped.height, 0);
      // Taller than one row and wider than one tile.
      EXPECT_GT(out.cropped.height, s.spec.tileH);
      EXPECT_GT(out.cropped.width, s.spec.tileW);
      // The mosaic stands as the first row saw the scene: the scene turned
      // by that row's roll (about its centre; the shift search takes up
      // the rest).
      const Image<unsigned char> scene = test::RolledView<unsigned char>(
          s.scene, (s.scene.width - 1) / 2.0, (s.scene.height - 1) / 2.0, s.scene.width,
          s.scene.height, s.grid.truth[0].roll);
      EXPECT_GE(BestPsnr(out.cropped, scene), r.minPsnr)
          << out.cropped.width << "x" << out.cropped.height;
      EXPECT_FALSE(std::filesystem::exists(out.folder)) << out.folder;
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

// Every progress report of a run, with the context it came with.
struct Reports {
  static inline std::vector<std::intptr_t> seen;
  static int Record(void*, int, int, int, int, std::intptr_t context) {
    seen.push_back(context);
    return 0;
  }
};

TEST(Grid, TheCallersContextReachesEveryReportWhole) {
  // A pointer-sized value whose upper half is not empty where it has one.
  const std::intptr_t context = sizeof(std::intptr_t) > 4
                                    ? static_cast<std::intptr_t>(0x5a5a12345678LL)
                                    : static_cast<std::intptr_t>(0x12345678);
  struct Row {
    const char* name;
    int rows, columns;
    bool rowFacade;
  };
  const std::vector<Row> rows = {
      {"row facade", 1, 3, true},
      {"grid of one row", 1, 3, false},
      {"grid", 2, 3, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GridSet s = MakeSet(r.rows, r.columns, 200, 150, 0.0, 21);
    CountingBuffer buffers;
    FileReader reader(4, 8, 3);
    Reports::seen.clear();
    const Result out = RunGrid(s, buffers, reader, r.rowFacade, &Reports::Record, context);
    ASSERT_EQ(out.code, 0);
    ASSERT_FALSE(Reports::seen.empty());
    for (std::intptr_t seen : Reports::seen) EXPECT_EQ(seen, context);
  }
}

TEST(Grid, OneRowIsTheRowFacadesMosaicByteForByte) {
  GridSet s = MakeSet(1, 4, 200, 150, 0.0, 31);
  CountingBuffer buffers;
  FileReader gridReader(4, 8, 3), rowReader(4, 8, 3);
  const Result grid = RunGrid(s, buffers, gridReader);
  const Result row = RunGrid(s, buffers, rowReader, true);
  ASSERT_EQ(grid.code, 0);
  ASSERT_EQ(row.code, 0);
  EXPECT_EQ(grid.mw, row.mw);
  EXPECT_EQ(grid.mh, row.mh);
  EXPECT_TRUE(grid.mosaic == row.mosaic);
  EXPECT_TRUE(grid.cropped.px == row.cropped.px);
  EXPECT_TRUE(gridReader.shared().written.empty());  // no row file
}

TEST(Grid, OneRowOrOneColumnIsOneStripOfItsKindAndScale) {
  struct Row {
    const char* name;
    int rows, columns;
    int kind;
    double scale;
  };
  const std::vector<Row> rows = {{"one row", 1, 3, kDirectionRight, 0.25},
                                 {"one column", 3, 1, kDirectionBelow, 0.4}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CountingBuffer buffers;
    FileReader reader(4, 8, 3);
    GridSet s = MakeSet(r.rows, r.columns, 160, 120, 0.0, 41);
    for (auto& t : s.grid.tiles) reader.Hold(t.px.data(), t.width, t.height);
    CMxNapi api(0, &buffers, &reader, 8);
    ASSERT_EQ(api.InitGridParam(0.25, 0.4, r.rows, r.columns, nullptr, 1), 0);
    const Names names = IndexNames(r.rows * r.columns);
    api.MakeFinalImage(Files(names), nullptr, 0, 0);
    auto* strip = dynamic_cast<C1xNapi*>(api.inner());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->direction(), r.kind);
    EXPECT_DOUBLE_EQ(strip->overlap(), r.scale);
    // The facade holds its engine now.
    EXPECT_EQ(api.MakeFinalImage(Files(names), nullptr, 0, 0), kStitchGridEngineExists);
  }
  CMxNapi noReader(0, nullptr, nullptr, 8);
  const Names one = IndexNames(1);
  EXPECT_EQ(noReader.MakeFinalImage(Files(one), nullptr, 0, 0), kStitchNoMemory);
}

TEST(Grid, RowFilesLieInAPrivateFolderOfTheRunAndGoWhateverTheResult) {
  struct Row {
    const char* name;
    int rows;
    int refuseWrite;  // 0: none
  };
  const std::vector<Row> rows = {{"eight rows", 8, 0}, {"third row file refused", 4, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GridSet s = MakeSet(r.rows, 2, 96, 72, 0.0, 51);
    CountingBuffer buffers;
    FileReader reader(4, 8, 3);
    reader.shared().refuseWrite = r.refuseWrite;
    {
      Result out = RunGrid(s, buffers, reader);
      if (r.refuseWrite == 0)
        EXPECT_EQ(out.code, 0);
      else
        EXPECT_EQ(out.code, -1);
      const auto& written = reader.shared().written;
      ASSERT_EQ(written.size(), static_cast<std::size_t>(r.refuseWrite ? r.refuseWrite : r.rows));
      const std::filesystem::path folder(out.folder);
      EXPECT_EQ(folder.parent_path().string(), orv::cf::PrivateFolderPath());
      for (std::size_t i = 0; i < written.size(); ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "tmp%03d.tif", static_cast<int>(i));
        EXPECT_EQ(written[i].name, (folder / want).string());
        EXPECT_EQ(written[i].folderMode, 0700u) << i;
      }
      if (r.rows == 8) {
        EXPECT_EQ(written[7].name, (folder / "tmp007.tif").string());
      }
      EXPECT_FALSE(std::filesystem::exists(folder));
    }
    EXPECT_EQ(buffers.liveBlocks(), 0u);
  }
}

}  // namespace
}  // namespace orv::stitch
