// The no-rescan cache: collecting a pass, serving later passes from
// memory, crop and deskew of the cached image, the final-pass decision and
// the page files of a multi-page feeder preview.

#include "scanner/pipeline/model/TnoRescanCache.h"
#include "scanner/services/UtilsQRN.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The engine's, the analysis's and the geometry's values the stage reads.
struct CacheBoard {
  // Members are initialized in the order they are declared, board, engine, cache, whatever is
  // written here. The engine's values are thus on the board before the cache is made and can look
  // for them.
  CacheBoard()
      : engine(&board, {{kIMcopyScanEnabled, 0},
                        {kIMautoCropEnabled, 0},
                        {kIMautoStraightenEnabled, 0},
                        {kIMautoDeskewEnabled, 0},
                        {kIMmultiPhotoEnabled, 0},
                        {kIMadfEnabled, 0},
                        {kIMadfReady, 0},
                        {kIMadfType, 0},
                        {kIMxpaScanEnabled, 0},
                        {kIMhasPreview, 0},
                        {kIMskipAnalysis, 0},
                        {kIMcancel, 0},
                        {kIMscanMode, 1},
                        {kIMisPreview, 1},
                        {kIMfinalResolution, 300},
                        {kIMpercentScale, DoubleToFix(100.0)},
                        {kIMgeomResolution, 300},
                        {kIManalysisSkew, 0},
                        {kIManalysisCropRect, 0},
                        {kIManalysisPageRect, 0},
                        {kIMgeomRect, 0},
                        {kIMscanRect, 0},
                        {kIMerrorCode, 0},
                        {kIMbedWidth, 0},
                        {kIMbedHeight, 0},
                        {kIMscanOffset, 0},
                        {kIMdeskewOffset, 0},
                        {kIMsmallAngleRotation, 0},
                        {kIMdeepPixelEnabled, 0},
                        {kIMnumberOfPhotos, 0}}),
        cache(&board) {
    // Subscribing makes the engine keep a record of these messages when the cache posts them.
    engine.Subscribe({kIMcachedPageChanged, kIMdropCachedPreview, kIMloadPage, kIMsavePhotoState,
                      kIMpassAborted});
  }

  // Collects one preview pass of `width` x `height` RGB 16-bit pixels at
  // `dpi`.
  orv_test::Pulled Fill(std::int32_t width, std::int32_t height, std::int32_t dpi) {
    Connect(width, height, dpi);
    // The post comes between connecting and pulling: it puts the cache into the state in which the
    // coming pass is collected. Pass leaves it out to test whatever state earlier messages led to.
    engine.CoPostMessage(kIMpreviewScan);
    return orv_test::PullAll(&cache, 16);
  }
  // One pass of such pixels in whatever state the stage was left.
  orv_test::Pulled Pass(std::int32_t width, std::int32_t height, std::int32_t dpi) {
    Connect(width, height, dpi);
    return orv_test::PullAll(&cache, 16);
  }
  void Connect(std::int32_t width, std::int32_t height, std::int32_t dpi) {
    const TransformMap map = orv_test::MakeMap(9, kFormat16Bit, width, height, dpi);
    rows = orv_test::Rows16(map, [](std::int32_t x, std::int32_t y, std::int32_t c) {
      // Each sample can be worked out from its place, so a test can tell which pixel it was
      // served. Row 5, column 10 in the first channel is 5 x 509 + 10 x 7 = 2615; larger results
      // wrap at 16 bits.
      return static_cast<std::uint16_t>(y * 509 + x * 7 + c * 20011);
    });
    // Assigning frees the previous source, to which the cache is still connected, so the new one
    // has to be connected before anything is pulled.
    source = std::make_unique<orv_test::ImageSource>(&board, map, rows);
    cache.connectInput(source.get());
  }
  // A multi-photo final without a preview, on a fresh page.
  void PrepareMultiPhoto(std::int32_t dpi, double percent, const TrectBase& scanRect) {
    // The settings must stand before the two messages. The reset starts the fresh page, and
    // kIMprepareFinal then works out from the resolution, scale and rectangle what the cached pass
    // will be.
    engine.Set(kIMmultiPhotoEnabled, 1);
    engine.Set(kIMfinalResolution, dpi);
    engine.Set(kIMpercentScale, DoubleToFix(percent));
    Put(kIMscanRect, scanRect);
    engine.CoPostMessage(kIMresetPageInfo);  // mode 5
    engine.CoPostMessage(kIMprepareFinal);
  }
  std::size_t Puts(COLLAB_MSG id) const {
    std::size_t n = 0;
    // Counts the puts other participants made on the engine's values. What a test stores through
    // Set is not among them, so the number shows what the cache itself changed.
    for (const auto& put : engine.fPuts) n += put.first == id ? 1 : 0;
    return n;
  }
  double Fixed(COLLAB_MSG id) const { return FixToDouble(CollabInt(engine.Value(id))); }
  void Put(COLLAB_MSG id, const TrectBase& rect) {
    // The board is given the rectangle's address, not a copy, so the rectangle must stay where it
    // is. A deque does not move its elements when one is added at the end; a vector could, and
    // would leave earlier addresses dangling.
    rects.push_back(rect);
    engine.Set(id, CollabAddress(&rects.back()));
  }

  cCollabMap board;
  orv_test::TableParticipant engine;
  TnoRescanCache cache;
  std::unique_ptr<orv_test::ImageSource> source;
  std::vector<std::uint8_t> rows;
  std::deque<TrectBase> rects;
};

TEST(NoRescanCache, APassIsCollectedAndTheNextIsServedWithoutTheScanner) {
  CacheBoard b;
  const orv_test::Pulled first = b.Fill(40, 30, 300);
  ASSERT_EQ(first.result, 0);
  // Collecting must not disturb the pass: the lines come out unchanged while they are also being
  // stored. Mode 3 afterwards stands for a filled cache.
  EXPECT_EQ(first.rows, b.rows);
  EXPECT_EQ(b.cache.mode(), 3);
  EXPECT_FALSE(b.cache.cacheEmpty());
  EXPECT_EQ(CollabInt(b.engine.CoGetValue(kIMcacheValid)), 1);
  const std::size_t requests = b.source->fRequests.size();
  // Bands of 7 instead of 16 show that serving does not depend on how the image was collected; 30
  // lines come as four bands of 7 and one of 2.
  const orv_test::Pulled again = orv_test::PullAll(&b.cache, 7);
  EXPECT_EQ(again.rows, b.rows);
  EXPECT_EQ(b.source->fRequests.size(), requests);  // the source was not asked
}

// A preview cancelled before its first line: the next preview, on a fresh
// page, is collected again (it is not passed through uncached).
TEST(NoRescanCache, APreviewAfterOneCancelledBeforeItsFirstLineIsCollected) {
  CacheBoard b;
  ASSERT_EQ(b.Fill(40, 30, 300).result, 0);
  b.engine.CoPostMessage(kIMresetPageInfo);
  b.Connect(40, 30, 300);
  b.engine.CoPostMessage(kIMpreviewScan);
  // Starting and ending the pass without a getImage between them is the cancel before the first
  // line: the cache was told to collect but has received nothing.
  ASSERT_EQ(b.cache.init(), 0);
  b.cache.term();
  b.engine.Set(kIMerrorCode, kivra_error::kCancelled);
  // Set changes the value without telling anyone, so the message is posted separately. The same is
  // done when the error is cleared, and the cache thus sees it come and go before the page is
  // reset.
  b.engine.CoPostMessage(kIMerrorCode);
  b.engine.Set(kIMerrorCode, 0);
  b.engine.CoPostMessage(kIMerrorCode);
  b.engine.CoPostMessage(kIMresetPageInfo);
  const orv_test::Pulled next = b.Fill(40, 30, 300);
  ASSERT_EQ(next.result, 0);
  EXPECT_EQ(next.rows, b.rows);
  EXPECT_EQ(b.cache.mode(), 3);
  EXPECT_FALSE(b.cache.cacheEmpty());
}

TEST(NoRescanCache, EdgeCases) {
  struct Case {
    const char* name;
    std::function<void(CacheBoard&)> run;
  };
  const std::vector<Case> cases = {
      {"a skew below 0.005 degrees without auto crop leaves the cache untouched",
       [](CacheBoard& b) {
         // The skew has to be on the board before Fill, because the cached image is straightened
         // when the pass that collects it ends.
         b.engine.Set(kIManalysisSkew, DoubleToFix(0.004));
         b.engine.Set(kIMautoStraightenEnabled, 1);
         b.Fill(40, 30, 300);
         // Compares the cache's memory itself, not a served pass, so a rotation by a tiny angle
         // would show even in single samples.
         EXPECT_EQ(
             std::vector<std::uint8_t>(b.cache.cacheLines(), b.cache.cacheLines() + b.rows.size()),
             b.rows);
         EXPECT_EQ(b.engine.CoGetValue(kIMsmallAngleRotation), 0);
       }},
      {"above 1200 dpi only the crop is applied",
       [](CacheBoard& b) {
         b.engine.Set(kIMautoCropEnabled, 1);
         b.engine.Set(kIMautoStraightenEnabled, 1);
         b.engine.Set(kIManalysisSkew, DoubleToFix(3.0));
         b.engine.Set(kIMfinalResolution, 1300);
         // The arguments run top, left, bottom, right: rows 3 to 23 and columns 5 to 35, which is
         // 30 wide and 20 high. At 1300 dpi the 3 degrees of skew are ignored, so the size stays
         // exactly that and the first sample is the one from row 3, column 5.
         b.Put(kIManalysisCropRect, Trect(3, 5, 23, 35));
         b.Fill(40, 30, 300);
         const TransformMap& out = *b.cache.getOutputMap();
         EXPECT_EQ(out.fWidth, 30);
         EXPECT_EQ(out.fHeight, 20);
         const orv_test::Pulled served = orv_test::PullAll(&b.cache, 8);
         ASSERT_EQ(served.lines, 20);
         EXPECT_EQ(served.Row16(0)[0], static_cast<std::uint16_t>(3 * 509 + 5 * 7));
       }},
      {"a rotated width that comes out odd is made even",
       [](CacheBoard& b) {
         b.engine.Set(kIMautoCropEnabled, 1);
         b.engine.Set(kIMautoStraightenEnabled, 1);
         b.engine.Set(kIManalysisSkew, DoubleToFix(10.0));
         // The crop is 20 high and 30 wide. The turned width of 32 exceeds it by 2, and this
         // excess is taken off twice, so the expected width is 32 - 4 = 28.
         b.Put(kIManalysisCropRect, Trect(0, 0, 20, 30));
         b.Fill(40, 30, 300);
         // 20 x cos(80) + 30 x cos(10) + 0.5 = 33.5: 33, made 32.
         EXPECT_EQ(b.cache.getOutputMap()->fWidth, 32 - 2 * (32 - 30));
       }},
      {"window mode gives the last line again when one more is asked for",
       [](CacheBoard& b) {
         b.Fill(40, 30, 300);
         b.Put(kIMscanRect, Trect(0, 0, 10, 40));
         b.engine.Set(kIMhasPreview, 1);
         b.cache.CoPutValue(kIMnoRescanActive, 1);
         b.engine.CoPostMessage(kIMprepareFinal);  // the preview is kept; window
         // Once the device is said to be unable to scan again, the next kIMprepareFinal has to
         // serve the selection from memory, which is mode 4, the window.
         b.cache.CoPutValue(kIMrescanCapable, 0);
         b.engine.CoPostMessage(kIMrescanCapable);
         b.engine.CoPostMessage(kIMprepareFinal);
         ASSERT_EQ(b.cache.mode(), 4);
         ASSERT_EQ(b.cache.init(), 0);
         TransformMap map = *b.cache.getOutputMap();
         EXPECT_EQ(map.fHeight, 10);
         // The pass is driven by hand because the harness stops at the end of the image, while
         // this case has to ask for a line beyond it.
         Tbuffer lines(&map);
         ASSERT_TRUE(lines.resize(10));
         std::int32_t count = 10;
         ASSERT_EQ(b.cache.getImage(&count, &lines), 0);
         ASSERT_EQ(count, 10);
         count = 1;
         ASSERT_EQ(b.cache.getImage(&count, &lines), 0);
         ASSERT_EQ(count, 1);
         // The window ends with row 9, so the eleventh line is that row again, starting with 9 x
         // 509 = 4581, and the count still says 1 line.
         EXPECT_EQ(lines.buf16(0, 0)[0], static_cast<std::uint16_t>(9 * 509));
         b.cache.term();
       }},
      {"a window of a 150-dpi cache is cut in its pixels",
       [](CacheBoard& b) {
         b.Fill(40, 30, 150);
         // The selection is given in 300-dpi pixels and the cache holds half as many, so
         // everything is halved: 40 x 40 becomes 20 x 20, and the corner at row 10, column 20
         // becomes row 5, column 10.
         b.Put(kIMscanRect, Trect(10, 20, 50, 60));  // 300-dpi pixels
         b.engine.Set(kIMhasPreview, 1);
         b.cache.CoPutValue(kIMrescanCapable, 0);
         b.engine.CoPostMessage(kIMrescanCapable);
         b.engine.CoPostMessage(kIMprepareFinal);
         const orv_test::Pulled served = orv_test::PullAll(&b.cache, 8);
         ASSERT_EQ(served.map.fWidth, 20);
         ASSERT_EQ(served.lines, 20);
         EXPECT_EQ(served.Row16(0)[0], static_cast<std::uint16_t>(5 * 509 + 10 * 7));
       }},
      {"the cached page's size in 300-dpi pixels",
       [](CacheBoard& b) {
         b.Fill(2550, 4, 300);
         EXPECT_EQ(b.engine.CoGetValue(kIMcachedPageWidth), 2550);
         // A second board keeps the two sizes apart. At 150 dpi each cached pixel counts double,
         // so 1275 x 4 is reported as 2550 x 8, the same width as the page scanned at 300.
         CacheBoard half;
         half.Fill(1275, 4, 150);
         EXPECT_EQ(half.engine.CoGetValue(kIMcachedPageWidth), 2550);
         EXPECT_EQ(half.engine.CoGetValue(kIMcachedPageHeight), 8);
       }},
      {"a multi-photo final above what the cache holds is filled at 200 dpi",
       [](CacheBoard& b) {
         b.engine.Set(kIMmultiPhotoEnabled, 1);
         b.engine.Set(kIMfinalResolution, 400);
         // 3000 x 2400 in 300-dpi pixels is 10 inches high and 8 wide, too much to hold at 400
         // dpi, so the resolution is lowered and the scale stays at 100 per cent. The slide below,
         // 1000 x 1500, is small enough to keep its 400.
         b.Put(kIMscanRect, Trect(0, 0, 3000, 2400));
         b.engine.CoPostMessage(kIMresetPageInfo);  // mode 5
         b.engine.CoPostMessage(kIMprepareFinal);
         EXPECT_EQ(b.engine.Value(kIMfinalResolution), 200);
         EXPECT_DOUBLE_EQ(FixToDouble(CollabInt(b.engine.Value(kIMpercentScale))), 100.0);
         EXPECT_EQ(b.engine.CoGetValue(kIMcacheResolution), 200);
         EXPECT_EQ(b.cache.mode(), 1);
         CacheBoard slide;
         slide.engine.Set(kIMmultiPhotoEnabled, 1);
         slide.engine.Set(kIMxpaScanEnabled, 1);
         slide.engine.Set(kIMfinalResolution, 400);
         slide.Put(kIMscanRect, Trect(0, 0, 1000, 1500));
         slide.engine.CoPostMessage(kIMresetPageInfo);
         slide.engine.CoPostMessage(kIMprepareFinal);
         EXPECT_EQ(slide.engine.CoGetValue(kIMcacheResolution), 400);
       }},
      {"refused cache memory ends the pass with 2",
       [](CacheBoard& b) {
         // Must be in place before Fill. The refusal is met in init, before a line is pulled, so
         // the error shows in initResult and no half-filled cache remains.
         orv_test::RefusedAllocation refuse(1);
         const orv_test::Pulled pulled = b.Fill(40, 30, 300);
         EXPECT_EQ(pulled.initResult, 2);
         EXPECT_TRUE(b.cache.cacheEmpty());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheBoard b;
    c.run(b);
  }
}

// A TWAIN session scanning slides turns the adapter's lamp switch off and
// hardware dust removal on (in place of software removal) for the pass
// that fills the multi-photo cache, and gets them back when it ends; a
// turned switch also holds the cache to 200 dpi.
TEST(NoRescanCache, AdapterSwitchesTurnedForTheCachedMultiPhotoPass) {
  struct Case {
    const char* name;
    // Values put on the board before the pass is prepared: the kind of session and scan, then the
    // state of the adapter's switches.
    int twain, slide, lamp, hwCapable, hwOn, swDust;
    bool lampTurned, dustTurned;
    // The cache resolution expected when 400 dpi is asked for. The reflective scan gets 200
    // although no switch is turned, so a limit of 200 alone does not prove that one was.
    std::int32_t limit;
  };
  const Case cases[] = {
      {"the lamp goes off for a TWAIN slide scan", 1, 1, 1, 0, 0, 0, true, false, 200},
      {"hardware removal replaces software removal", 1, 1, 0, 1, 0, 1, false, true, 200},
      {"both at once", 1, 1, 1, 1, 0, 1, true, true, 200},
      {"hardware removal already on is left", 1, 1, 0, 1, 1, 1, false, false, 400},
      {"no hardware removal to turn on", 1, 1, 0, 0, 0, 1, false, false, 400},
      {"no software removal asked for", 1, 1, 0, 1, 0, 0, false, false, 400},
      {"not a TWAIN session", 0, 1, 1, 1, 0, 1, false, false, 400},
      {"a reflective TWAIN scan", 1, 0, 1, 1, 0, 1, false, false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheBoard b;
    b.engine.Set(kIMtwainInfoQuery, c.twain);
    b.engine.Set(kIMxpaScanEnabled, c.slide);
    b.engine.Set(kIMs3lTMAEnabled, c.lamp);
    b.engine.Set(kIMhwDustAndScratchCapable, c.hwCapable);
    b.engine.Set(kIMhwDustAndScratchEnabled, c.hwOn);
    b.engine.Set(kIMdustAndScratchEnabled, c.swDust);
    // The switches are turned during this preparation, before any line is scanned, so the next
    // three checks see them in their changed state.
    b.PrepareMultiPhoto(400, 100, Trect(0, 0, 1500, 1000));  // a small slide
    EXPECT_EQ(b.engine.CoGetValue(kIMcacheResolution), c.limit);
    EXPECT_EQ(b.engine.Value(kIMs3lTMAEnabled), c.lampTurned ? 0 : c.lamp);
    // The dust switch is turned only in a TWAIN slide scan that asks for software removal on a
    // device that can do it in hardware and has it off. The rows drop these conditions one by one.
    EXPECT_EQ(b.engine.Value(kIMhwDustAndScratchEnabled), c.dustTurned ? 1 : c.hwOn);
    ASSERT_EQ(b.Pass(40, 30, 200).result, 0);
    EXPECT_FALSE(b.cache.cacheEmpty());
    // The switches are back as soon as the pass that filled the cache has ended; no further
    // message is needed.
    EXPECT_EQ(b.engine.Value(kIMs3lTMAEnabled), c.lamp);
    EXPECT_EQ(b.engine.Value(kIMhwDustAndScratchEnabled), c.hwOn);
    // Two puts are the change and its undoing. A switch that needed no change must get none, since
    // even writing the same value again would be heard by others on the board.
    EXPECT_EQ(b.Puts(kIMs3lTMAEnabled), c.lampTurned ? 2u : 0u);
    EXPECT_EQ(b.Puts(kIMhwDustAndScratchEnabled), c.dustTurned ? 2u : 0u);
  }
}

// The photos after the cached pass of a multi-photo final.
TEST(NoRescanCache, MultiPhotoFinalsAfterTheCachedPass) {
  struct Case {
    const char* name;
    std::function<void(CacheBoard&)> run;
  };
  const std::vector<Case> cases = {
      {"a photo above the cached resolution is scanned again as asked for",
       [](CacheBoard& b) {
         // The page is 2400 / 300 = 8 by 3000 / 300 = 10 inches. For the cached pass the scale
         // goes from 150 to 100 per cent, and the bed is given as 8 x 10.
         b.PrepareMultiPhoto(400, 150, Trect(0, 0, 3000, 2400));
         ASSERT_EQ(b.engine.Value(kIMfinalResolution), 200);
         EXPECT_DOUBLE_EQ(b.Fixed(kIMpercentScale), 100.0);
         EXPECT_DOUBLE_EQ(b.Fixed(kIMbedWidth), 8.0);
         EXPECT_DOUBLE_EQ(b.Fixed(kIMbedHeight), 10.0);
         EXPECT_EQ(b.engine.CoGetValue(kIMcacheEnabled), 1);
         // A 40 x 30 image is enough here, because what is checked afterwards depends on the
         // resolution of the cached pass and not on its size.
         ASSERT_EQ(b.Pass(40, 30, 200).result, 0);
         // This second preparation is for a single photo. It wants 400 dpi and the cache has 200,
         // so the values of the request come back, and with 150 per cent the bed becomes 8 x 1.5 =
         // 12 by 10 x 1.5 = 15.
         b.engine.CoPostMessage(kIMprepareFinal);
         EXPECT_EQ(b.engine.Value(kIMfinalResolution), 400);
         EXPECT_DOUBLE_EQ(b.Fixed(kIMpercentScale), 150.0);
         EXPECT_DOUBLE_EQ(b.Fixed(kIMbedWidth), 12.0);
         EXPECT_DOUBLE_EQ(b.Fixed(kIMbedHeight), 15.0);
         EXPECT_EQ(b.engine.CoGetValue(kIMcacheEnabled), 0);  // passes through
       }},
      {"a photo within the cached resolution comes from the cache",
       [](CacheBoard& b) {
         b.PrepareMultiPhoto(150, 100, Trect(0, 0, 3000, 2400));
         ASSERT_EQ(b.Pass(40, 30, 150).result, 0);
         const std::size_t puts = b.engine.fPuts.size();
         b.engine.CoPostMessage(kIMprepareFinal);
         // Not one value may be put: resolution and scale were not lowered for the cached pass, so
         // there is nothing to give back.
         EXPECT_EQ(b.engine.fPuts.size(), puts);
         EXPECT_EQ(b.engine.CoGetValue(kIMcacheEnabled), 1);
       }},
      {"with the adapter switches turned the photos come from the cache",
       [](CacheBoard& b) {
         b.engine.Set(kIMtwainInfoQuery, 1);
         b.engine.Set(kIMxpaScanEnabled, 1);
         b.engine.Set(kIMs3lTMAEnabled, 1);
         b.PrepareMultiPhoto(400, 100, Trect(0, 0, 1500, 1000));
         ASSERT_EQ(b.Pass(40, 30, 200).result, 0);
         b.engine.CoPostMessage(kIMprepareFinal);
         // With a switch turned, the resolution stays at 200 and is not put back to 400 as in the
         // first case, so the photo still fits the cache.
         EXPECT_EQ(b.engine.Value(kIMfinalResolution), 200);
         EXPECT_EQ(b.engine.CoGetValue(kIMcacheEnabled), 1);
         const orv_test::Pulled served = b.Pass(40, 30, 200);
         EXPECT_EQ(served.rows, b.rows);
         // Pass connected a new source with the same pixels, so equal rows alone would not show
         // where they came from. That the new source was not asked once does.
         EXPECT_EQ(b.source->fRequests.size(), 0u);  // no scan
       }},
      {"a finish request cuts the last photo from the cache and spends the sheet's budget",
       [](CacheBoard& b) {
         b.engine.Set(kIMadfEnabled, 1);
         b.engine.Set(kIMadfReady, 1);
         b.PrepareMultiPhoto(200, 100, Trect(0, 0, 3000, 2400));
         ASSERT_EQ(b.Pass(40, 30, 200).result, 0);
         // The finish request changes what the next preparation does: it selects window mode for
         // the last photo. The preparation after that finds the sheet done and returns to mode 1,
         // in which the next sheet is collected.
         b.engine.CoPostMessage(kIMfinishPass);
         b.engine.CoPostMessage(kIMprepareFinal);
         EXPECT_EQ(b.cache.mode(), 4);
         b.engine.CoPostMessage(kIMprepareFinal);  // the feeder's next sheet
         EXPECT_EQ(b.cache.mode(), 1);
         EXPECT_EQ(b.engine.CoGetValue(kIMcacheEnabled), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheBoard b;
    c.run(b);
  }
}

TEST(NoRescanCache, PagesGoToTheirOwnFilesAndComeBack) {
  CacheBoard b;
  b.engine.Set(kIMadfEnabled, 1);
  b.engine.Set(kIMadfReady, 1);
  b.Fill(20, 10, 300);  // page 1, through the feeder
  // Copied now, because the next Fill overwrites rows with the pixels of page 2.
  const std::vector<std::uint8_t> page1 = b.rows;
  b.engine.CoPutValue(kIMcurrentPageADFMultiPagePreview, 2);  // saves page 1
  EXPECT_EQ(b.cache.currentPage(), 2);
  b.Fill(20, 12, 300);  // page 2
  // With the feeder no longer ready, going to page 1 means returning to a page already seen, so it
  // is read from its file instead of being awaited from the feeder.
  b.engine.Set(kIMadfReady, 0);
  b.engine.CoPutValue(kIMcurrentPageADFMultiPagePreview, 1);  // saves page 2, reads page 1
  const std::string file1 = TnoRescanCache::CacheFilePath(1);
  const std::string file2 = TnoRescanCache::CacheFilePath(2);
  ASSERT_TRUE(FileExists(file1));
  struct stat st {};
  ASSERT_EQ(stat(file2.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A 96-byte header and then the lines, 12 of 20 pixels at 6 bytes each: 96 + 1440 = 1536 bytes.
  EXPECT_EQ(st.st_size, 96 + 12 * 20 * 6);
  EXPECT_EQ(b.engine.CoGetValue(kIMtotalPagesADFMultiPagePreview), 2);
  EXPECT_EQ(b.cache.currentPage(), 1);
  EXPECT_EQ(b.engine.CoGetValue(kIMpageFromCache), 1);
  const orv_test::Pulled served = orv_test::PullAll(&b.cache, 4);
  EXPECT_EQ(served.rows, page1);
  // The files go with the page information.
  b.engine.CoPostMessage(kIMresetPageInfo);
  EXPECT_FALSE(FileExists(file1));
  EXPECT_FALSE(FileExists(file2));
}

TEST(NoRescanCache, ACacheFileIsReadOnlyWhenItsHeaderDescribesIt) {
  CacheBoard b;
  b.Fill(20, 10, 300);
  const std::string path = TnoRescanCache::CacheFilePath(7);
  ASSERT_TRUE(b.cache.SaveCacheFile(path));
  std::vector<char> whole;
  {
    std::ifstream in(path, std::ios::binary);
    whole.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(whole.size(), 96u + 1200u);
  struct Row {
    const char* name;
    // The cuts are chosen around the limits: one byte less than the header, the header with no
    // lines, and one line of 20 x 6 = 120 bytes missing.
    std::size_t keep;  // bytes of the file kept
    bool loads;
  };
  const std::vector<Row> rows = {{"whole", whole.size(), true},
                                 {"shorter than its header", 95, false},
                                 {"a line short", whole.size() - 120, false},
                                 {"header alone", 96, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::remove(path.c_str());
    {
      std::ofstream out(path, std::ios::binary);
      out.write(whole.data(), std::streamsize(row.keep));
    }
    // Each file is loaded into a new cache, so an image left from the row before cannot make a
    // refused load look successful.
    CacheBoard fresh;
    EXPECT_EQ(fresh.cache.LoadCacheFile(path), row.loads);
  }
  // A header claiming a huge image is refused before anything is allocated.
  TransformMap huge = orv_test::MakeMap(9, kFormat16Bit, 1 << 22, 1 << 22);
  std::uint8_t header[96];
  huge.WriteStoredForm(header);
  std::remove(path.c_str());
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), 96);
  }
  orv_test::RefusedAllocation refuse(1);
  CacheBoard fresh;
  EXPECT_FALSE(fresh.cache.LoadCacheFile(path));
  // The refusal is there as a detector: had the load tried to allocate, it would have been used
  // up. That it was not shows the header was rejected first.
  EXPECT_FALSE(refuse.Refused());
  std::remove(path.c_str());
}

}  // namespace

namespace {

// The selection map's click selection: keeps the point it is given.
class ClickMap : public cCollaborator {
 public:
  explicit ClickMap(cCollabMap* board) : cCollaborator(board) {
    CoPublish(kIMclickSelectPoint);
    CoPublish(kIMclickSelectRect);
  }
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override {
    // The value is the address of a record belonging to the sender. The point is copied out at
    // once, so the test can read it after the call without depending on that record.
    if (id == kIMclickSelectPoint) fPoint = *CollabRecord<Tpoint>(value);
  }
  COLLAB_VALUE CoPublisherGetValue(COLLAB_MSG id) override {
    // Answers with the address of a member, which stays valid as long as this map does. The
    // rectangle itself is left as it was constructed.
    return id == kIMclickSelectRect ? CollabAddress(&fFound) : 0;
  }
  Tpoint fPoint;
  TrectBase fFound;
};

// A preview of the page (300 dpi) straightened by `skew` degrees.
void StraightenPreview(CacheBoard& b, double skew, const Trect& page) {
  b.engine.Set(kIMhasPreview, 1);
  b.engine.Set(kIMautoStraightenEnabled, 1);
  b.engine.Set(kIManalysisSkew, DoubleToFix(skew));
  // The page rectangle starts at 0, 0, so its right edge is the width and its bottom edge the
  // height of the image that is filled in. All the analysis values have to be set before that
  // Fill, which applies them.
  b.Put(kIManalysisPageRect, page);
  b.Fill(page.right, page.bottom, 300);
}

TEST(NoRescanCache, TheClickPointCarriesTheCentresXAndY) {
  CacheBoard b;
  ClickMap click(&b.board);
  // The crop spans columns 20 to 60 and rows 10 to 30, with its centre at 40, 20; x arrives as 39.
  // As the two differ, swapped coordinates would be noticed. The skew of 0.004 is below the limit
  // for turning, so the image itself is not changed.
  b.Put(kIManalysisCropRect, Trect(10, 20, 30, 60));
  StraightenPreview(b, 0.004, Trect(0, 0, 40, 80));
  EXPECT_EQ(click.fPoint.x, 39);
  EXPECT_EQ(click.fPoint.y, 20);
  // The point also carries its position as h and v, and these must match x and y in that order.
  EXPECT_EQ(click.fPoint.qd.h, 39);
  EXPECT_EQ(click.fPoint.qd.v, 20);
}

TEST(NoRescanCache, ThePageFilesGoWithTheStage) {
  std::string file;
  {
    CacheBoard b;
    b.engine.Set(kIMadfEnabled, 1);
    b.engine.Set(kIMadfReady, 1);
    b.Fill(20, 10, 300);
    b.engine.CoPutValue(kIMcurrentPageADFMultiPagePreview, 2);
    file = TnoRescanCache::CacheFilePath(1);
    ASSERT_TRUE(FileExists(file));
  }
  EXPECT_FALSE(FileExists(file));
}

TEST(NoRescanCache, ThePageFilesLieInTheProcesssOwnWorkFolder) {
  // Two scans of one user at once never share a page file.
  const std::string folder = UtilsQRN::GetWorkFolderPath();
  ASSERT_FALSE(folder.empty());
  // The process number is part of the folder's name, and the full stop after it keeps process 12
  // from matching the folder of process 123.
  EXPECT_NE(folder.find("/work-" + std::to_string(::getpid()) + "."), std::string::npos) << folder;
  EXPECT_EQ(TnoRescanCache::CacheFilePath(3), folder + "/cachefile3.rrw");
}

}  // namespace

namespace {

// The selection map's deskew records: keeps the points it is given.
class DeskewMap : public cCollaborator {
 public:
  explicit DeskewMap(cCollabMap* board) : cCollaborator(board) {
    for (COLLAB_MSG id : {kIMdeskewResolution, kIMdeskewSize, kIMdeskewMargin}) CoPublish(id);
  }
  void CoPublisherPutValue(COLLAB_MSG id, COLLAB_VALUE value) override {
    const Tpoint* p = CollabRecord<Tpoint>(value);
    // Keeps the last point put for each id, copied out of the sender's record, so that one
    // comparison can check all three.
    fPoints[id] = {p->x, p->y};
  }
  std::map<COLLAB_MSG, std::pair<std::int32_t, std::int32_t>> fPoints;
};

TEST(NoRescanCache, AStraightenedPreviewTellsWhereTheImageNowLies) {
  CacheBoard b;
  DeskewMap deskew(&b.board);
  // CacheBoard gives the engine no preview size, so the two values are added here for the cache to
  // put its results into.
  b.engine.Set(kIMpreviewWidth, 0);
  b.engine.Set(kIMpreviewHeight, 0);
  b.Put(kIMallowedRect, Trect(0, 0, 100, 100));
  // The page is 30 high and 40 wide. 30 x sin(10) is 5.2 and 40 x sin(10) is 6.9, which fits the
  // margins of 5 across and 6 down in whole pixels.
  StraightenPreview(b, 10.0, Trect(0, 0, 30, 40));
  // sin and cos of 10 degrees over the 40 x 30 page: margins of 5 and 6.
  const std::map<COLLAB_MSG, std::pair<std::int32_t, std::int32_t>> want = {
      {kIMdeskewResolution, {300, 300}}, {kIMdeskewSize, {40, 30}}, {kIMdeskewMargin, {5, 6}}};
  // Comparing whole maps also fails when one of the three ids was not put at all.
  EXPECT_EQ(deskew.fPoints, want);
  // The selection shows the whole straightened image in the allowed area.
  EXPECT_GT(b.engine.Value(kIMpreviewWidth), 0);
  EXPECT_LE(b.engine.Value(kIMpreviewWidth), 100);
  EXPECT_LE(b.engine.Value(kIMpreviewHeight), 100);
}

// A feeder page's analysis rectangle is clipped to the lines that came
// (the page counted in 300-dpi pixels, rounded) and cut in input pixels.
TEST(NoRescanCache, AFeederPageIsCutToItsLinesAndItsEarlyEndPosted) {
  struct Case {
    const char* name;
    std::int32_t width, height, dpi;
    bool autoCrop;
    // Worked through for the cropped rows: at 300 dpi the cut starts at column 7 and row 10,
    // leaving 40 - 7 = 33 by 30 - 10 = 20. At 200 dpi the page counts as 62 x 47, so 55 x 37
    // remain, which is 36 x 24 in whole input pixels.
    std::int32_t outWidth, outHeight;    // what is served
    std::int32_t pageWidth, pageHeight;  // the cached page, 300-dpi pixels
  };
  const Case cases[] = {
      {"at 300 dpi", 40, 30, 300, true, 33, 20, 40, 30},
      {"at 200 dpi", 41, 31, 200, true, 36, 24, 62, 47},
      {"at 200 dpi, not cropped", 41, 31, 200, false, 41, 31, 62, 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CacheBoard b;
    b.engine.Subscribe({kIMpreviewEndedEarly});
    b.engine.Set(kIMadfEnabled, 1);
    b.engine.Set(kIMautoCropEnabled, c.autoCrop ? 1 : 0);
    // Without auto crop the right edge is 0, which makes the crop rectangle empty and leaves the
    // page rectangle to say how far the page was expected to reach.
    b.Put(kIManalysisCropRect, Trect(10, 7, 200, c.autoCrop ? 100 : 0));
    b.Put(kIManalysisPageRect, Trect(10, 5, 200, 100));
    b.Fill(c.width, c.height, c.dpi);
    // The rectangles reach down to row 200, far below the lines that came, so the early end has to
    // be announced, and exactly once.
    EXPECT_EQ(std::count(b.engine.fHeard.begin(), b.engine.fHeard.end(), kIMpreviewEndedEarly), 1);
    EXPECT_EQ(b.cache.getOutputMap()->fWidth, c.outWidth);
    EXPECT_EQ(b.cache.getOutputMap()->fHeight, c.outHeight);
    if (!c.autoCrop) {
      const auto* cached = reinterpret_cast<const std::uint8_t*>(b.cache.CoGetValue(kIMcacheData));
      ASSERT_NE(cached, nullptr);
      // The cached data starts with the stored form of its map, the same layout the page files
      // have, so the size is read from there. It is in 300-dpi pixels: 41 x 1.5 = 61.5 and 31 x
      // 1.5 = 46.5 round up to 62 and 47.
      const TransformMap page = TransformMap::ReadStoredForm(cached);
      EXPECT_EQ(page.fWidth, c.pageWidth);
      EXPECT_EQ(page.fHeight, c.pageHeight);
    }
  }
}

// Every allocation of the cache's passes refused in turn: the pass ends with
// its image or with 2, and nothing stays allocated (the cache's memory, a
// cut or a straightened copy).
TEST(NoRescanCache, EveryRefusedAllocationEndsInTheImageOrOutOfMemory) {
  using orv_test::FirstFailure;
  struct Case {
    const char* name;
    std::function<std::int32_t(CacheBoard&)> run;
    int allocations;  // at least: the cache, a line buffer, a cut and a turned copy
  };
  const std::vector<Case> cases = {
      {"a preview collected", [](CacheBoard& b) { return FirstFailure(b.Fill(40, 30, 300)); }, 2},
      {"a window of a 150-dpi cache served",
       [](CacheBoard& b) {
         // The code of the first failure is returned at once. Going on would ask for a window of a
         // cache that was not filled and hide which step ran out of memory.
         if (const std::int32_t failed = FirstFailure(b.Fill(40, 30, 150)); failed != 0) {
           return failed;
         }
         b.Put(kIMscanRect, Trect(10, 20, 50, 60));
         b.engine.Set(kIMhasPreview, 1);
         b.cache.CoPutValue(kIMrescanCapable, 0);
         b.engine.CoPostMessage(kIMrescanCapable);
         b.engine.CoPostMessage(kIMprepareFinal);
         return FirstFailure(orv_test::PullAll(&b.cache, 8));
       },
       3},
      {"a preview straightened and cropped",
       [](CacheBoard& b) {
         b.Put(kIManalysisCropRect, Trect(2, 3, 28, 37));
         b.engine.Set(kIMhasPreview, 1);
         b.engine.Set(kIMautoStraightenEnabled, 1);
         b.engine.Set(kIManalysisSkew, DoubleToFix(10.0));
         b.Put(kIManalysisPageRect, Trect(0, 0, 30, 40));
         return FirstFailure(b.Fill(40, 30, 300));
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int allocations = orv_test::ForEachRefusedAllocation([&] {
      // The board is made and destroyed inside each round, so whatever the cache still holds is
      // given back before the sweep looks for leftovers.
      CacheBoard b;
      return c.run(b);
    });
    EXPECT_GE(allocations, c.allocations);
  }
}

}  // namespace
