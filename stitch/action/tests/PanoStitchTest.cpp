// The stitch worker on a row of generator tiles in files: the panorama it
// hands over and writes, its notifications, cancel, bitmap mode, refused
// paths, and what it leaves in the cache folder.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "actions/runtime/AppUtils.h"
#include "stitch/action/PanoStitch.h"
#include "stitch/action/tests/StubController.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"
#include "tests/support/stitchfront/PanoramaReference.h"

namespace {

using namespace orv::stitch;
using orv::imageio::RGBImage;

constexpr int kTileW = 200, kTileH = 150, kColumns = 3;

// Each test gets fresh folders: one named by TMPDIR and one for the three tiles, kept apart so
// that the tiles don't show up among the cache entries.
class PanoStitchTest : public ::testing::Test {
 protected:
  PanoStitchTest() : env_("TMPDIR", tmp_.Path()) {
    files_ = test::WriteRow(tiles_.Path(), kColumns, kTileW, kTileH, orv::imageio::kTypeJPEG);
    controller_ = std::make_shared<test::StubController>();
  }

  // Returns the code of Stitch and leaves the output path in output_. The worker dies on return
  // unless `keep` takes it, which a test needs to compare the notification's sender or to read the
  // reader's mode.
  int Run(const std::vector<std::string>& paths, std::shared_ptr<PanoStitch>* keep = nullptr) {
    auto worker = std::make_shared<PanoStitch>();
    output_ = orv::actions::AppUtils::tempPanoPath();
    if (!worker->InitStitchParams(int(paths.size()), 1, int(paths.size()), paths, output_)) {
      // A refused path still fails the stitch, with its notification.
    }
    const int r = worker->Stitch(*controller_);
    if (keep != nullptr) *keep = worker;
    return r;
  }

  // The order of a directory_iterator is unspecified, so a comparison with a list holds only while
  // at most one entry is expected.
  std::vector<std::string> CacheEntries() const {
    std::vector<std::string> names;
    for (const auto& e :
         std::filesystem::directory_iterator(orv::actions::AppUtils::cacheFolderPath()))
      names.push_back(e.path().filename().string());
    return names;
  }

  // The folders stand before env_ because env_ is built from tmp_.Path(), and members are built in
  // the order of declaration and destroyed in reverse. The folder is thus still there when env_
  // goes.
  orv_test::TempFolder tmp_, tiles_;
  orv_test::EnvironmentScope env_;
  test::TileFiles files_;
  std::shared_ptr<test::StubController> controller_;
  test::NotificationLog log_;
  std::string output_;
};

TEST_F(PanoStitchTest, HandsOverAndWritesTheCroppedPanoramaUpright) {
  std::shared_ptr<PanoStitch> worker;
  ASSERT_EQ(Run(files_.paths, &worker), 0);
  EXPECT_EQ(log_.Count(kStitchDoneNotification), 1);
  EXPECT_EQ(log_.Count(kStitchFailedNotification), 0);
  ASSERT_EQ(log_.entries().size(), 1u);
  EXPECT_EQ(log_.entries()[0].sender, worker.get());
  EXPECT_EQ(controller_->completed, 1);
  EXPECT_TRUE(controller_->cancelDisabled);
  EXPECT_EQ(controller_->previewPath, output_);
  ASSERT_TRUE(controller_->factorSet.has_value());
  EXPECT_FLOAT_EQ(*controller_->factorSet, 0.75f);
  ASSERT_EQ(controller_->bitmaps, 1);
  PanoBitmap bitmap = controller_->bitmap;
  EXPECT_FALSE(worker->readerInBitmapMode());
  // The bitmap outlives the worker: it holds the engine, which goes with
  // the last bitmap.
  const std::weak_ptr<const void> engine = bitmap.owner;
  // With the worker and the controller's copy gone, `bitmap` is the last holder of the engine. The
  // weak_ptr watches it without adding a holder.
  worker.reset();
  controller_->bitmap = {};
  EXPECT_FALSE(engine.expired());
  // The pixels are copied out before the bitmaps are let go below. The copy equals the packed
  // reference only if the rows carry no padding, as bytesPerRow goes into its size.
  const RGBImage handed{
      bitmap.width, bitmap.height,
      std::vector<std::uint8_t>(bitmap.pixels, bitmap.pixels + bitmap.bytesPerRow * bitmap.height)};
  const RGBImage reference = test::InMemoryPanorama(files_.decoded);
  ASSERT_EQ(handed.width, reference.width);
  ASSERT_EQ(handed.height, reference.height);
  EXPECT_EQ(handed.pixels, reference.pixels);
  // Clearing one of two copies must leave the engine alive; clearing the second frees it.
  PanoBitmap last = bitmap;
  bitmap = {};
  EXPECT_FALSE(engine.expired());
  last = {};
  EXPECT_TRUE(engine.expired());
  EXPECT_GE(test::BestShiftPsnr(handed, files_.scene), 30.0);
  RGBImage written;
  ASSERT_TRUE(orv::imageio::ImageSource::CreateWithFile(output_)->CreateImage(written));
  // The file is a lossy JPEG, so it is held to a PSNR against the reference and not to equality.
  EXPECT_GE(test::Psnr(written, reference), 38.0);
  // The cache folder keeps the preview alone: no ".bmp".
  EXPECT_EQ(CacheEntries(), std::vector<std::string>{"TempPano.JPG"});
}

TEST_F(PanoStitchTest, CancelFailsWithOneNotification) {
  // The first progress call answers -10, so the stitch ends with -1. The one notification comes
  // from the controller here, not from the worker.
  controller_->cancelAtCall = 1;
  EXPECT_EQ(Run(files_.paths), -1);
  EXPECT_EQ(log_.Count(kStitchCancelledNotification), 1);
  EXPECT_EQ(log_.Count(kStitchDoneNotification), 0);
  EXPECT_EQ(log_.Count(kStitchFailedNotification), 0);
  ASSERT_EQ(log_.entries().size(), 1u);
  EXPECT_EQ(log_.entries()[0].sender, controller_.get());
  EXPECT_EQ(controller_->completed, 0);
  EXPECT_EQ(controller_->bitmaps, 0);
}

TEST_F(PanoStitchTest, BitmapModeFollowsTheFirstName) {
  const struct {
    const char* name;
    bool bitmap;
  } rows[] = {{"first.BMP", true}, {"first.bmp", true}, {"first.jpg", false}, {"Tile_0", false}};
  for (const auto& r : rows) {
    std::vector<std::string> paths = files_.paths;
    const std::string renamed = tiles_.PathOf(r.name);
    // The copy is still a JPEG whatever the new name says. Overwriting is allowed because
    // first.BMP and first.bmp are one file on a file system that ignores case.
    std::filesystem::copy_file(paths[0], renamed,
                               std::filesystem::copy_options::overwrite_existing);
    paths[0] = renamed;
    std::shared_ptr<PanoStitch> worker;
    // The content decides how the file is read, whatever its name.
    EXPECT_EQ(Run(paths, &worker), 0) << r.name;
    EXPECT_EQ(worker->readerInBitmapMode(), r.bitmap) << r.name;
  }
}

TEST_F(PanoStitchTest, RefusesPathsThatDoNotFit) {
  std::vector<std::string> paths = files_.paths;
  // Builds a path of exactly 260 bytes: with a folder of 60 bytes, one slash and 199 letters. The
  // engine takes paths as char[260], so 259 bytes and the ending zero are the most that fit.
  paths[1] = tiles_.Path() + "/" + std::string(260 - tiles_.Path().size() - 1, 'a');
  ASSERT_EQ(paths[1].size(), 260u);
  PanoStitch worker;
  EXPECT_FALSE(worker.InitStitchParams(3, 1, 3, paths, "pano.jpg"));
  EXPECT_FALSE(worker.InitStitchParams(3, 1, 3, files_.paths, std::string(260, 'p')));
  EXPECT_TRUE(worker.InitStitchParams(3, 1, 3, files_.paths, std::string(259, 'p')));
  EXPECT_EQ(Run(paths), -1);
  EXPECT_EQ(log_.Count(kStitchFailedNotification), 1);
  EXPECT_EQ(log_.Count(kStitchDoneNotification), 0);
  paths[1].pop_back();  // 259 bytes fit, but name no file
  EXPECT_TRUE(worker.InitStitchParams(3, 1, 3, paths, "pano.jpg"));
  EXPECT_EQ(Run(paths), -1);
  EXPECT_EQ(log_.Count(kStitchFailedNotification), 2);
}

TEST_F(PanoStitchTest, ABrokenFileFailsTheStitch) {
  std::vector<std::string> paths = files_.paths;
  // The broken tile is the last one; the run must still fail as a whole, hand over no bitmap and
  // leave nothing in the cache folder.
  paths[2] = tiles_.Write("broken.jpg", "not a picture");
  EXPECT_EQ(Run(paths), -1);
  EXPECT_EQ(log_.Count(kStitchFailedNotification), 1);
  EXPECT_EQ(controller_->bitmaps, 0);
  EXPECT_EQ(CacheEntries(), std::vector<std::string>{});
}

// An engine that gives a 4 x 4 mosaic, stored as the engine stores it
// (bottom row first, BGR), whose crop keeps the stored rows 0 and 1 (the
// picture's bottom half) of the width asked, moved to the block's start.
class FakeEngine : public orv::stitch::CMosaicAPI {
 public:
  FakeEngine(orv::stitch::iImageBuffer* b, orv::stitch::iImageIO* r, int cropW)
      : CMosaicAPI(b, r, 8), cropW_(cropW) {
    for (int row = 0; row < 4; ++row)
      for (int x = 0; x < 4; ++x) {
        // Green tells the column, blue and red the stored row, so a flip, a mirrored row or
        // swapped channels each show in the bytes. Stored row 1, column 2 is 101, 2, 10.
        std::uint8_t* p = &mosaic_[(row * 4 + x) * 3];
        p[0] = std::uint8_t(100 + row);  // blue
        p[1] = std::uint8_t(x);
        p[2] = std::uint8_t(10 * row);  // red
      }
  }
  int MakeFinalImage(const char (*)[260], orv::stitch::MosaicProgress callback,
                     std::intptr_t context, int) override {
    return callback != nullptr ? (callback(nullptr, 1, 2, 3, 4, context) == -10 ? -10 : 0) : 0;
  }
  void* GetMosaicImage(int& w, int& h, int& planes) override {
    w = 4;
    h = 4;
    planes = 3;
    // The pointer leads into this object, so the pixels live just as long as the engine does.
    return mosaic_;
  }
  int AutoCrop(int& x, int& y, int& w, int& h, int) override {
    x = y = 0;
    w = cropW_;
    h = 2;
    // Stored rows 0 and 1, cropW_ pixels wide, packed from the start.
    std::uint8_t cropped[4 * 4 * 3];
    // The rows go through a scratch block because source and target overlap in mosaic_, which
    // memcpy doesn't allow. At a width of 3, row 1 moves from byte 12 to byte 9; at 0 nothing is
    // copied.
    for (int row = 0; row < 2; ++row)
      std::memcpy(&cropped[row * cropW_ * 3], &mosaic_[row * 4 * 3], std::size_t(cropW_) * 3);
    std::memcpy(mosaic_, cropped, std::size_t(cropW_) * 2 * 3);
    return 0;
  }

 private:
  int cropW_;
  std::uint8_t mosaic_[4 * 4 * 3];
};

class FakeEngineTest : public PanoStitchTest {
 protected:
  // The maker is called after Use has returned, so it captures cropW by value.
  void Use(int cropW) {
    PanoStitch::SetEngineMaker([cropW](orv::stitch::iImageBuffer* b, orv::stitch::iImageIO* r, int,
                                       int) { return std::make_unique<FakeEngine>(b, r, cropW); });
  }
  // The maker is set on the class, not on a worker, so it would stay in force for later tests
  // unless put back to the default.
  ~FakeEngineTest() override { PanoStitch::SetEngineMaker(nullptr); }
};

TEST_F(FakeEngineTest, CropsAsStoredThenTurnsUpright) {
  Use(3);
  ASSERT_EQ(Run(files_.paths), 0);
  ASSERT_EQ(controller_->bitmaps, 1);
  const PanoBitmap& b = controller_->bitmap;
  ASSERT_EQ(b.width, 3);
  ASSERT_EQ(b.height, 2);
  // Top row first: stored row 1, then stored row 0; red first.
  const std::uint8_t want[] = {10, 0, 101, 10, 1, 101, 10, 2, 101, 0, 0, 100, 0, 1, 100, 0, 2, 100};
  EXPECT_EQ(std::vector<std::uint8_t>(b.pixels, b.pixels + 18),
            std::vector<std::uint8_t>(want, want + 18));
}

TEST_F(FakeEngineTest, AnEmptyCropHandsNoImageButTriesTheJpeg) {
  // A crop 0 pixels wide makes the run fail, yet the preview path and the factor have reached the
  // controller by then, and no file is left at the path.
  Use(0);
  EXPECT_EQ(Run(files_.paths), -1);
  EXPECT_EQ(controller_->bitmaps, 0);
  EXPECT_EQ(controller_->previewPath, output_);
  EXPECT_TRUE(controller_->factorSet.has_value());
  EXPECT_EQ(log_.Count(kStitchFailedNotification), 1);
  EXPECT_FALSE(std::filesystem::exists(output_));
}

TEST(RenderCallback, SendsProgressToTheControllerAtItsAddress) {
  auto controller = std::make_shared<test::StubController>();
  controller->cancelAtCall = 2;
  // The callback's context is an integer, so the controller's address travels as one; the
  // controller must outlive the calls.
  const auto context = reinterpret_cast<std::intptr_t>(controller.get());
  EXPECT_EQ(render_cbDLL(nullptr, 1, 2, 3, 4, context), 0);
  EXPECT_EQ(render_cbDLL(nullptr, 1, 2, 3, 4, context), -10);
  EXPECT_EQ(controller->progressCalls, 2);
}

}  // namespace

namespace {

// A grid of generator tiles in files, stitched by the worker with the
// engine `maker` gives (none: the default).
struct GridRun {
  // `handed` is a copy of the pixels and stays empty when no bitmap came; `bitmap` goes on holding
  // the engine.
  int code = 0;
  PanoBitmap bitmap;
  RGBImage handed;
  std::string output;
};

// Sets the engine maker for this one stitch and puts the default back before returning. Callers
// set TMPDIR first, since the output path is taken from tempPanoPath(). InitStitchParams takes
// columns before rows, the reverse of this function's own order.
GridRun StitchGrid(const test::TileFiles& files, int rows, int columns,
                   const PanoStitch::EngineMaker& maker = nullptr) {
  PanoStitch::SetEngineMaker(maker);
  auto controller = std::make_shared<test::StubController>();
  auto worker = std::make_shared<PanoStitch>();
  GridRun run;
  run.output = orv::actions::AppUtils::tempPanoPath();
  EXPECT_TRUE(worker->InitStitchParams(columns, rows, rows * columns, files.paths, run.output));
  run.code = worker->Stitch(*controller);
  PanoStitch::SetEngineMaker(nullptr);
  if (controller->bitmaps == 1) {
    run.bitmap = controller->bitmap;
    const PanoBitmap& b = run.bitmap;
    run.handed = RGBImage{b.width, b.height,
                          std::vector<std::uint8_t>(b.pixels, b.pixels + b.bytesPerRow * b.height)};
  }
  return run;
}

TEST(PanoStitchGrid, GridsOfRolledRowsFromFilesMatchTheScene) {
  struct Row {
    const char* name;
    int rows, columns;
    std::uint32_t seed;
    double roll;  // each row's drawn from [-roll, roll] degrees
    double minPsnr;
  };
  // The engine joins the rows by a move alone: a row rolled unlike the
  // first keeps its own turn against it (measured 28.5 and 26.5 dB).
  const Row table[] = {{"2 x 3", 2, 3, 21, 0.0, 30.0},
                       {"3 x 3", 3, 3, 23, 0.0, 30.0},
                       {"2 x 3 rolled", 2, 3, 21, 1.0, 28.0},
                       {"3 x 3 rolled", 3, 3, 23, 1.0, 26.0}};
  for (const Row& r : table) {
    SCOPED_TRACE(r.name);
    orv_test::TempFolder tmp, tiles;
    orv_test::EnvironmentScope env("TMPDIR", tmp.Path());
    const test::TileFiles files = test::WriteGrid(tiles.Path(), r.rows, r.columns, 240, 180,
                                                  orv::imageio::kTypeJPEG, r.seed, r.roll);
    const GridRun run = StitchGrid(files, r.rows, r.columns);
    ASSERT_EQ(run.code, 0);
    // Taller than a row of tiles and wider than one tile.
    EXPECT_GT(run.handed.height, 180 * 3 / 2);
    EXPECT_GT(run.handed.width, 240);
    EXPECT_GE(test::BestShiftPsnr(run.handed, test::SceneAsFirstRowSawIt(files)), r.minPsnr)
        << run.handed.width << " x " << run.handed.height;
    RGBImage written;
    ASSERT_TRUE(orv::imageio::ImageSource::CreateWithFile(run.output)->CreateImage(written));
    EXPECT_GE(test::Psnr(written, run.handed), 38.0);
  }
}

TEST(PanoStitchGrid, OneRowOfTheGridFacadeIsTheRowsMosaicByteForByte) {
  orv_test::TempFolder tmp, tiles;
  orv_test::EnvironmentScope env("TMPDIR", tmp.Path());
  const test::TileFiles files =
      test::WriteRow(tiles.Path(), 4, 200, 150, orv::imageio::kTypeJPEG, 31);
  const GridRun grid = StitchGrid(files, 1, 4, PanoStitch::GridEngine);
  const GridRun row = StitchGrid(files, 1, 4);
  ASSERT_EQ(grid.code, 0);
  ASSERT_EQ(row.code, 0);
  const RGBImage reference = test::InMemoryPanorama(files.decoded);
  // A reference no wider than one tile would let the comparisons below pass without any joining.
  ASSERT_GT(reference.width, 200);
  EXPECT_EQ(row.handed.pixels, reference.pixels);
  EXPECT_EQ(grid.handed.width, reference.width);
  EXPECT_EQ(grid.handed.height, reference.height);
  EXPECT_TRUE(grid.handed.pixels == reference.pixels);
}

}  // namespace
