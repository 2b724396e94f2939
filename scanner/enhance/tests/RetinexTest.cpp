// Adaptive lighting: the cache in the source pipe, the spool at the head
// of the control pipes, the matrix listeners and the stage that computes
// and applies the mask.

#include "scanner/enhance/RetinexMatrixListeners.h"
#include "scanner/enhance/Tretinex.h"
#include "scanner/enhance/TretinexListener.h"
#include "scanner/enhance/TretinexSpool.h"
#include "scanner/enhance/tests/EnhanceHarness.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/Tbuffer.h"
#include "tests/support/scan/AllocationSweep.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using orv_enhance_test::At;
using orv_enhance_test::Bands;
using orv_enhance_test::Make;
using orv_enhance_test::Picture;
using orv_test::TableParticipant;

// The no-rescan cache's page as it publishes it: the stored map, then the
// lines.
struct Page {
  // Stored map and lines lie in one block, as the cache's reader expects to find them behind a
  // single address. The board receives that address as a number, so the page must outlive the
  // board and its block must not be resized; tests change its bytes in place.
  explicit Page(const Picture& p) {
    block.resize(TransformMap::kStoredSize + p.rows.size());
    p.map.WriteStoredForm(block.data());
    std::memcpy(block.data() + TransformMap::kStoredSize, p.rows.data(), p.rows.size());
  }
  COLLAB_VALUE address() { return reinterpret_cast<COLLAB_VALUE>(block.data()); }
  // The whole block, map included, which is the figure to publish as committed when the page is
  // complete.
  COLLAB_VALUE size() const { return static_cast<COLLAB_VALUE>(block.size()); }
  std::vector<std::uint8_t> block;
};

// A preview pass of the source pipe with the page cached.
struct SourceBoard {
  // The defaults describe a pass that may be cached, and tests then change single values. Listing
  // map before values matters, because members are built in that order and values registers with
  // map.
  explicit SourceBoard(Page& page)
      : values(&map, {{kIMisPreview, 1},
                      {kIMscanMode, 1},
                      {kIMretinexEnabled, 1},
                      {kIMcacheValid, 1},
                      {kIMcacheData, page.address()},
                      {kIMcacheCommitted, page.size()},
                      {kIMfinalResolution, 300},
                      {kIMpercentScale, 100 << 16}}) {}
  cCollabMap map;
  TableParticipant values;
};

// The listener's pass over `p` and its result.
std::int16_t CachePass(TretinexListener& listener, cCollabMap* board, const Picture& p) {
  orv_test::ImageSource source(board, p.map, p.rows);
  listener.connectInput(&source);
  const orv_test::Pulled out = orv_test::PullAll(&listener, 9);
  listener.connectInput(nullptr);
  // A failed pass may stop early, so its lines are not compared.
  if (out.result == 0 && out.initResult == 0) {
    EXPECT_EQ(out.rows, p.rows);  // lines pass unchanged
  }
  return static_cast<std::int16_t>(orv_test::FirstFailure(out));
}

// A board value of 0 comes back as a null pointer, which the tests read as no cache.
const Tbuffer* Cache(TableParticipant& values) {
  return reinterpret_cast<const Tbuffer*>(values.CoGetValue(kIMretinexCache));
}

TEST(RetinexCacheTest, APreviewIsCopiedAndPaddedToMultiplesOfEight) {
  // 638 and 877 are not multiples of eight: they grow to 640 and 880, hence the paddings 2 and 3
  // below. Neighbouring samples differ, so a copy shifted by a column or a row would show.
  const Picture p = Make(kTypeRGB16, 638, 877,
                         [](int x, int y, int c) { return (x * 97 + y * 31 + c * 7000) % 65536; });
  Picture at75 = p;
  at75.map.fXResolution = at75.map.fYResolution = 75;
  Page page(at75);
  SourceBoard board(page);
  TretinexListener listener(&board.map);
  // The scan mode alone does not get a preview cached; the request has to come before the pass.
  board.values.CoPostMessage(kIMpreviewRequested);
  EXPECT_EQ(Cache(board.values), nullptr);
  ASSERT_EQ(CachePass(listener, &board.map, at75), 0);
  const Tbuffer* cache = Cache(board.values);
  ASSERT_NE(cache, nullptr);
  const TransformMap& map = *cache->map();
  EXPECT_EQ(map.fWidth, 640);
  EXPECT_EQ(map.fHeight, 880);
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexCachePadX)), 2);
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexCachePadY)), 3);
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexCacheResolution)), 75);
  // Integer division: 300 / 8 is 37.
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexResolution)), 300 / 8);
  EXPECT_EQ(listener.fView, nullptr);  // the view is unmapped
  for (int y = 0; y < 880; ++y) {
    const std::uint16_t* line = cache->buf16(0, y);
    for (int x = 0; x < 640; ++x) {
      for (int c = 0; c < 3; ++c) {
        // The padding repeats the last real column, 637, and the last real row, 876; the corner
        // repeats the pixel where they meet.
        ASSERT_EQ(line[x * 3 + c], At(at75, std::min(x, 637), std::min(y, 876), c))
            << x << "," << y;
      }
    }
  }
  // A change of a subscribed setting drops it and tells the spool.
  TableParticipant spool(&board.map, {});
  spool.Subscribe({kIMretinexSpoolInvalidate});
  board.values.CoPostMessage(kIMretinexCacheFlush);
  EXPECT_EQ(Cache(board.values), nullptr);
  EXPECT_EQ(std::count(spool.fHeard.begin(), spool.fHeard.end(), kIMretinexSpoolInvalidate), 1);
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexCachePadX)), 0);
}

TEST(RetinexCacheTest, UnequalResolutionsGiveSquarePixels) {
  // The finer axis is brought down to 75 dpi, so cached pixel x covers source pixels 2x and 2x + 1
  // with the values 1200x and 1200x + 600. The tolerance of 301 around 1200x + 300 accepts either
  // of them or their mean.
  Picture p = Make(kTypeGray16, 100, 60, [](int x, int, int) { return x * 600; });
  p.map.fXResolution = 150;
  p.map.fYResolution = 75;
  Page page(p);
  SourceBoard board(page);
  // No preview is requested here: a final pass with adaptive lighting on is cached without one.
  board.values.Set(kIMisPreview, 0);
  board.values.Set(kIMscanMode, 2);  // a final pass
  TretinexListener listener(&board.map);
  ASSERT_EQ(CachePass(listener, &board.map, p), 0);
  const Tbuffer* cache = Cache(board.values);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->map()->fWidth, 56);  // 50 and 6 of padding
  EXPECT_EQ(cache->map()->fHeight, 64);
  EXPECT_EQ(cache->map()->fXResolution, 75);
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexCachePadX)), 6);
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexCachePadY)), 4);
  // Every other pixel of the ramp, near enough.
  for (int x = 0; x < 50; ++x) EXPECT_NEAR(cache->buf16(x, 10)[0], 1200 * x + 300, 301) << x;
  // Column 49 is the last real one, and the six after it repeat it.
  EXPECT_EQ(cache->buf16(55, 10)[0], cache->buf16(49, 10)[0]);
}

TEST(RetinexCacheTest, NoCacheRatherThanAPartialOne) {
  // A line takes 40 * 2 = 80 bytes, the unit in which the partly committed case below counts.
  const Picture p = Make(kTypeGray16, 40, 45, [](int x, int y, int) { return x * 100 + y; });
  const struct {
    const char* name;
    std::function<void(SourceBoard&, Page&)> setUp;
    std::int16_t result;
  } cases[] = {
      {"no page", [](SourceBoard& b, Page&) { b.values.Set(kIMcacheData, 0); }, 2},
      {"a block beyond the committed end",
       [](SourceBoard& b, Page& page) { b.values.Set(kIMcacheCommitted, page.size() - 1); }, 2},
      {"only the first block committed",
       [](SourceBoard& b, Page&) {
         // The map and 20 of the 45 lines are there, so the failure comes after a good start and
         // the cache begun must not be published.
         b.values.Set(kIMcacheCommitted, TransformMap::kStoredSize + 20 * 80);
       },
       2},
      {"a mapping refused for its size",
       [](SourceBoard&, Page& page) {
         // The page's own map now claims a height of 0 while the pass still has 45 lines. This
         // failure has its own result, 11, apart from the 2 of the cases above.
         TransformMap empty = orv_test::MakeMap(kTypeGray16, kFormat16Bit, 40, 0);
         empty.WriteStoredForm(page.block.data());
       },
       11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(p);
    SourceBoard board(page);
    // Runs before the listener exists, so the listener meets the altered board from the start.
    // Page and board are new for each case because a case may overwrite them.
    c.setUp(board, page);
    TretinexListener listener(&board.map);
    board.values.CoPostMessage(kIMpreviewRequested);
    EXPECT_EQ(CachePass(listener, &board.map, p), c.result);
    EXPECT_EQ(Cache(board.values), nullptr);
    EXPECT_EQ(listener.fView, nullptr);
  }
  // Exactly committed: the cache is made.
  Page page(p);
  SourceBoard board(page);
  TretinexListener listener(&board.map);
  board.values.CoPostMessage(kIMpreviewRequested);
  EXPECT_EQ(CachePass(listener, &board.map, p), 0);
  EXPECT_NE(Cache(board.values), nullptr);
}

TEST(RetinexCacheTest, RefusedMemoryLeavesNoCache) {
  const Picture p = Make(kTypeRGB16, 30, 21, [](int x, int y, int c) { return x * 100 + y + c; });
  // Made outside the sweep, so the refused allocations are those of the board, the listener and
  // the pass.
  Page page(p);
  orv_test::ForEachRefusedAllocation([&] {
    SourceBoard board(page);
    TretinexListener listener(&board.map);
    board.values.CoPostMessage(kIMpreviewRequested);
    const std::int16_t result = CachePass(listener, &board.map, p);
    // Whatever failed, a cache there is whole.
    if (const Tbuffer* cache = Cache(board.values)) {
      EXPECT_EQ(cache->map()->fWidth, 32);
      EXPECT_EQ(cache->map()->fHeight, 24);
      // The far corner is padding in both directions, 30 by 21 having grown to 32 by 24, so it is
      // right only if the copy and both paddings were finished.
      EXPECT_EQ(cache->buf16(31, 23)[2], At(p, 29, 20, 2));
    } else {
      // A missing cache has to be reported; a pass that lost it and still answered 0 would hide
      // the failure.
      EXPECT_NE(result, 0);
    }
    return std::int32_t(result);
  });
}

// These passes choose not to cache, so they answer 0, unlike the failures above that answer 2 or
// 11.
TEST(RetinexCacheTest, WhatIsNotCached) {
  const Picture p = Make(kTypeGray16, 40, 40, [](int x, int, int) { return x * 100; });
  const struct {
    const char* name;
    std::function<void(SourceBoard&, TretinexListener&)> setUp;
  } cases[] = {
      {"no preview asked for and no final",
       [](SourceBoard&, TretinexListener& l) { l.fPreviewRequested = 0; }},
      {"a final with adaptive lighting off",
       [](SourceBoard& b, TretinexListener& l) {
         // Dropping the request leaves the final pass as the one reason to cache, and turning
         // adaptive lighting off takes that away as well.
         l.fPreviewRequested = 0;
         b.values.Set(kIMisPreview, 0);
         b.values.Set(kIMscanMode, 2);
         b.values.Set(kIMretinexEnabled, 0);
       }},
      {"a feeder scan", [](SourceBoard& b, TretinexListener&) { b.values.Set(kIMadfEnabled, 1); }},
      {"an aborted pass",
       [](SourceBoard& b, TretinexListener&) { b.values.Set(kIMabortRequested, 1); }},
      {"no page cached", [](SourceBoard& b, TretinexListener&) { b.values.Set(kIMcacheValid, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page(p);
    SourceBoard board(page);
    TretinexListener listener(&board.map);
    // Set directly and before setUp, so that each case starts from a pass that would be cached and
    // can still clear the flag.
    listener.fPreviewRequested = 1;
    c.setUp(board, listener);
    EXPECT_EQ(CachePass(listener, &board.map, p), 0);
    EXPECT_EQ(Cache(board.values), nullptr);
  }
  // 24 dpi or less: bypassed.
  Picture low = p;
  low.map.fXResolution = low.map.fYResolution = 24;
  Page page(low);
  SourceBoard board(page);
  TretinexListener listener(&board.map);
  listener.fPreviewRequested = 1;
  EXPECT_EQ(CachePass(listener, &board.map, low), 0);
  EXPECT_EQ(Cache(board.values), nullptr);
}

// A spool pass with a cache of `p` on the board.
struct SpoolBoard {
  // The cache is a view of the picture's rows, not a copy, so the picture must outlive the board.
  // The const_cast is there because Tbuffer takes a plain pointer.
  explicit SpoolBoard(const Picture& p)
      : cacheMap(p.map),
        cache(&cacheMap, p.map.fHeight, const_cast<std::uint8_t*>(p.rows.data())),
        values(&map, {{kIMretinexEnabled, 1},
                      {kIMretinexCache, reinterpret_cast<COLLAB_VALUE>(&cache)}}) {
    values.Subscribe({kIMretinexSpoolInvalidate});
  }
  std::int16_t Pass(TretinexSpool& spool, const Picture& p) {
    orv_test::ImageSource source(&map, p.map, p.rows);
    spool.connectInput(&source);
    const orv_test::Pulled out = orv_test::PullAll(&spool, 7);
    spool.connectInput(nullptr);
    // Checked whatever the result: even the pass that answers 2 for want of a cache must hand all
    // its lines through.
    EXPECT_EQ(out.rows, p.rows);
    return static_cast<std::int16_t>(orv_test::FirstFailure(out));
  }
  long Invalidations() const {
    return std::count(values.fHeard.begin(), values.fHeard.end(), kIMretinexSpoolInvalidate);
  }
  // The order of these members counts: cache is built on cacheMap, and values on map and on the
  // address of cache.
  TransformMap cacheMap;
  Tbuffer cache;
  cCollabMap map;
  TableParticipant values;
};

TEST(RetinexSpoolTest, KeepsTheCacheUntilALookSettingChanges) {
  // The cached picture and the pass differ in size, so a width of 16 further down shows that the
  // spool holds the cache and not the pass's lines.
  const Picture small = Make(kTypeRGB16, 16, 8, [](int x, int y, int c) { return x + 40 * y + c; });
  const Picture pass = Make(kTypeRGB16, 30, 20, [](int x, int, int) { return x * 1000; });
  SpoolBoard board(small);
  TretinexSpool spool(&board.map);
  // Forgets what was posted during construction, so that the counts below start at 0.
  board.values.fHeard.clear();
  EXPECT_EQ(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  ASSERT_EQ(board.Pass(spool, pass), 0);
  const auto* image =
      reinterpret_cast<const Tbuffer*>(board.values.CoGetValue(kIMretinexSpoolImage));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->map()->fWidth, 16);
  EXPECT_EQ(CollabInt(board.values.CoGetValue(kIMretinexSpoolComplete)), 1);
  EXPECT_EQ(std::memcmp(image->data(), small.rows.data(), small.rows.size()), 0);
  // The saturation changes: invalid, posted once; again: nothing more.
  board.values.CoPostMessage(kIMsaturation);
  EXPECT_EQ(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  EXPECT_EQ(board.Invalidations(), 1);
  board.values.CoPostMessage(kIMsaturation);
  // Another look setting, one of a run of consecutive messages. With the image already invalid it
  // posts nothing further.
  board.values.CoPostMessage(kIMslideOffsetRed + 3);
  EXPECT_EQ(board.Invalidations(), 1);
  // While a final is prepared, changes leave it.
  ASSERT_EQ(board.Pass(spool, pass), 0);
  board.values.CoPostMessage(kIMprepareFinal);
  board.values.CoPostMessage(kIMreflGammaRed + 8);
  EXPECT_NE(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  // kIMzoomScan ends the hold: once the image type has changed too, the image is gone, with
  // exactly one more invalidation.
  board.values.CoPostMessage(kIMzoomScan);
  board.values.CoPostMessage(kIMimageType);
  EXPECT_EQ(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  EXPECT_EQ(board.Invalidations(), 2);
  // A pass that delivers lines ends the final's preparation.
  board.values.CoPostMessage(kIMprepareFinal);
  // This pass follows the post that starts the hold, so the saturation change after it can
  // invalidate only because the pass ended the hold.
  ASSERT_EQ(board.Pass(spool, pass), 0);
  board.values.CoPostMessage(kIMsaturation);
  EXPECT_EQ(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  EXPECT_EQ(board.Invalidations(), 3);
  // A put of 20239 invalidates as well.
  ASSERT_EQ(board.Pass(spool, pass), 0);
  board.values.CoPutValue(kIMretinexSpoolInvalidate, 1);
  EXPECT_EQ(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  EXPECT_EQ(board.Invalidations(), 3 + 2);  // the put is heard, then the post
}

TEST(RetinexSpoolTest, DisabledOrWithoutACache) {
  const Picture small = Make(kTypeGray16, 16, 8, [](int x, int, int) { return x; });
  const Picture pass = Make(kTypeGray16, 30, 20, [](int x, int, int) { return x * 1000; });
  SpoolBoard board(small);
  TretinexSpool spool(&board.map);
  board.values.Set(kIMretinexEnabled, 0);
  // With adaptive lighting off the missing image is no failure and the pass answers 0; switched on
  // without a cache, the pass below answers 2.
  EXPECT_EQ(board.Pass(spool, pass), 0);
  EXPECT_EQ(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  board.values.Set(kIMretinexEnabled, 1);
  board.values.Set(kIMretinexCache, 0);
  EXPECT_EQ(board.Pass(spool, pass), 2);
  EXPECT_EQ(board.values.CoGetValue(kIMretinexSpoolImage), 0);
  // Filled, then disabled: it keeps what it holds.
  board.values.Set(kIMretinexCache, reinterpret_cast<COLLAB_VALUE>(&board.cache));
  ASSERT_EQ(board.Pass(spool, pass), 0);
  board.values.Set(kIMretinexEnabled, 0);
  EXPECT_EQ(board.Pass(spool, pass), 0);
  EXPECT_NE(board.values.CoGetValue(kIMretinexSpoolImage), 0);
}

// The matrix stage's own output for the spool image, as a pass.
template <class Matrix>
std::vector<std::uint8_t> Matrixed(const Picture& p) {
  cCollabMap map;
  TableParticipant values(&map, {});
  Matrix stage(&map);
  // The listener under test gets the same saturation, which makes the two outputs comparable.
  stage.putSaturation(0);
  return Bands(stage, &map, p).rows;
}

// Listener is expected to do to the spool image, in place, what Matrix does to the lines of a
// pass, so Matrix supplies the expected bytes.
template <class Listener, class Matrix>
void AppliesOnce() {
  Picture spooled =
      Make(kTypeRGB16, 12, 6, [](int x, int y, int c) { return 1000 * x + 20000 * c + 7 * y; });
  const Picture original = spooled;
  TransformMap spoolMap = spooled.map;
  // The image looks straight into spooled.rows, so the listener's changes show up there. The
  // original is put back by copying bytes into the same storage, because the image keeps pointing
  // at it.
  Tbuffer image(&spoolMap, spooled.map.fHeight, spooled.rows.data());
  const Picture pass = Make(kTypeRGB16, 20, 10, [](int x, int, int c) { return 900 * x + 99 * c; });
  const std::vector<std::uint8_t> want = Matrixed<Matrix>(original);
  // A matrix that changed nothing would let every check below pass without the listener doing any
  // work.
  ASSERT_NE(want, original.rows);
  cCollabMap map;
  TableParticipant values(&map, {{kIMretinexEnabled, 1},
                                 {kIMretinexSpoolImage, reinterpret_cast<COLLAB_VALUE>(&image)}});
  Listener listener(&map);
  listener.putSaturation(0);
  // The pass's lines go through; the spool image gets the matrix once.
  EXPECT_EQ(Bands(listener, &map, pass).rows, pass.rows);
  EXPECT_EQ(spooled.rows, want);
  // A second application would alter the rows again, so equal rows mean that the listener
  // remembers this image as done.
  Bands(listener, &map, pass);
  EXPECT_EQ(spooled.rows, want);
  // Invalidated: the next spool image gets it again.
  std::memcpy(spooled.rows.data(), original.rows.data(), original.rows.size());
  values.CoPostMessage(kIMretinexSpoolInvalidate);
  Bands(listener, &map, pass);
  EXPECT_EQ(spooled.rows, want);
  // Adaptive lighting off, or a gray pass: the spool image is not touched.
  for (const bool gray : {false, true}) {
    std::memcpy(spooled.rows.data(), original.rows.data(), original.rows.size());
    // Without this post the image would count as done, and the loop would prove nothing about the
    // two conditions.
    values.CoPostMessage(kIMretinexSpoolInvalidate);
    // The gray pass runs with adaptive lighting on, so each round has a single reason to leave the
    // image alone.
    values.Set(kIMretinexEnabled, gray ? 1 : 0);
    const Picture p = gray ? Make(kTypeGray16, 20, 10, [](int x, int, int) { return x; }) : pass;
    EXPECT_EQ(Bands(listener, &map, p).rows, p.rows);
    EXPECT_EQ(spooled.rows, original.rows) << gray;
  }
}

TEST(RetinexMatrixListenerTest, TheSpoolImageGetsTheMatrixOnce) {
  AppliesOnce<TmpRetinexListener, TmatrPrint>();
  AppliesOnce<TmtRetinexListener, TmatrSlide>();
  AppliesOnce<TmnRetinexListener, TmatrixSW>();
}

TEST(RetinexTest, TablesAndStrength) {
  const std::uint16_t* log = Tretinex::_m_loga16();
  const std::uint16_t* antilog = Tretinex::_m_antiloga16();
  // Zero has no logarithm, so it shares the entry of 1. At the top 65535 lies just under 16
  // doublings, 16 * 4096 = 65536, and stays within 16 bits.
  EXPECT_EQ(log[0], 0);
  EXPECT_EQ(log[1], 0);
  EXPECT_EQ(log[2], 4096);  // a doubling is 4096 log units
  EXPECT_EQ(log[65535], 65535);
  EXPECT_EQ(antilog[0], 1);
  EXPECT_EQ(antilog[65535], 65535);
  EXPECT_EQ(antilog[4096], 2);
  // The round trip may be off by half a percent and one: by 2 at 256, by 6 at 1000.
  for (int v = 256; v < 65536; v += 97) EXPECT_NEAR(antilog[log[v]], v, v / 200 + 1) << v;
  cCollabMap map;
  Tretinex stage(&map);
  TableParticipant watcher(&map, {});
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMretinexMask)), 25);
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMretinexEnabled)), 0);
  // Percentages are limited to 0 to 100 on the way in: 150 reads back as 100 and -5 as 0.
  const struct { int put, get; } puts[] = {{150, 100}, {-5, 0}, {37, 37}, {100, 100}, {0, 0}};
  for (const auto& p : puts) {
    watcher.CoPutValue(kIMretinexMask, p.put);
    EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMretinexMask)), p.get) << p.put;
  }
  // The last put left 0, so the 25 read next comes from the reset.
  watcher.CoPostMessage(kIMresetRetinex);
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMretinexMask)), 25);
}

TEST(RetinexTest, TheMaskBrightensDarkRegionsOnly) {
  cCollabMap map;
  Tretinex stage(&map);
  // A uniform image at the white level (log 63695) or above: no mask.
  for (int v : {48000, 52000, 65535}) {
    // One channel carries the value and the others stay at 100, so a mask of 0 shows that the
    // brightest channel decides. 48000 is where the log reaches the white level: 4096 *
    // log2(48000) is a little over 63695.
    const Picture flat =
        Make(kTypeRGB16, 24, 16, [&](int, int, int c) { return c == 1 ? v : 100; });
    ASSERT_EQ(stage.computeMask(flat.rows.data(), flat.map), 0);
    EXPECT_EQ(*std::max_element(stage.fMask.v.begin(), stage.fMask.v.end()), 0) << v;
  }
  // Below the white level a uniform image gets a uniform mask: the
  // product stays at the white level 63695, the mask is its distance from
  // the image's log (a dark page is brightened evenly).
  for (int v : {3277, 20000, 47000}) {
    const Picture flat =
        Make(kTypeRGB16, 24, 16, [&](int, int, int c) { return c == 2 ? v : 100; });
    ASSERT_EQ(stage.computeMask(flat.rows.data(), flat.map), 0);
    // For 3277 this is about 15860 log units, just under four doublings, which is what it takes to
    // get from 3277 to 48000.
    const int expected = 63695 - Tretinex::_m_loga16()[v];
    ASSERT_GT(expected, 0) << v;
    for (std::uint16_t m : stage.fMask.v) ASSERT_EQ(m, expected) << v;
  }
  // Dark and bright halves: the dark half gets the larger mask.
  const Picture halves =
      Make(kTypeGray16, 32, 16, [](int x, int, int) { return x < 16 ? 3277 : 39321; });
  ASSERT_EQ(stage.computeMask(halves.rows.data(), halves.map), 0);
  // The columns compared lie well inside their halves, away from the edge at 16. The margin of
  // 4096 asks for more than one extra doubling in the dark half.
  EXPECT_GT(stage.fMask.at(4, 8), stage.fMask.at(28, 8) + 4096);
  // One pass over a pair of pixels, written out.
  Tretinex::Plane log, product, next;
  ASSERT_TRUE(log.Resize(2, 1) && product.Resize(2, 1) && next.Resize(2, 1));
  log.at(0, 0) = 1000;
  log.at(1, 0) = 20000;
  // Everything starts at the white level. Pixel 0 then takes its right neighbour's product plus
  // the difference of their logs and averages that with what next already holds.
  product.at(0, 0) = product.at(1, 0) = next.at(0, 0) = next.at(1, 0) = 63695;
  Tretinex::calculateRetinexPass(log, product, next, 1, 0);
  // The difference 1000 - 20000 = -19000 is limited to -8192, a factor of four. That gives 55503,
  // averaged with 63695 to 59599.
  EXPECT_EQ(next.at(0, 0), (63695 - 8192 + 63695 + 1) >> 1);  // the ratio is limited
  EXPECT_EQ(next.at(1, 0), 63695);                            // no neighbour to the right
  // And the other way, from a lower product.
  log.at(0, 0) = 20000;
  log.at(1, 0) = 1000;
  product.at(1, 0) = 30000;
  // next must hold the previous values before the call, because the pass averages into it and
  // leaves pixels without a neighbour as they are.
  next = product;
  Tretinex::calculateRetinexPass(log, product, next, 1, 0);
  // Now the difference is +19000 and is limited to 8192: 8192 + 30000 = 38192, averaged with 63695
  // to 50944.
  EXPECT_EQ(next.at(0, 0), (8192 + 30000 + 63695 + 1) >> 1);
  EXPECT_EQ(next.at(1, 0), 30000);
}

// Two passes of the stage: a preview that computes the mask from the
// spool image, then one that applies it.
TEST(RetinexTest, APreviewMakesTheMaskTheNextPassAppliesIt) {
  const Picture halves =
      Make(kTypeRGB16, 40, 24, [](int x, int, int c) { return (x < 20 ? 3277 : 39321) + 50 * c; });
  TransformMap spoolMap = halves.map;
  // The spool image gets its own copy of the rows, so it shares no storage with the lines fed to
  // the passes.
  Picture spooled = halves;
  Tbuffer image(&spoolMap, halves.map.fHeight, spooled.rows.data());
  const struct {
    const char* name;
    int strength;
    // Applied between the two passes, so every case computes its mask under the same settings and
    // differs in the second pass alone.
    std::function<void(TableParticipant&)> setUp;
    bool applied;
  } cases[] = {
      {"strength 50", 50, [](TableParticipant&) {}, true},
      {"strength 0", 0, [](TableParticipant&) {}, false},
      {"a feeder scan", 50, [](TableParticipant& t) { t.Set(kIMadfEnabled, 1); }, false},
      {"above 9600 dpi", 50, [](TableParticipant& t) { t.Set(kIMfinalResolution, 9601); }, false},
      {"an analysis pass with a preview", 50,
       [](TableParticipant& t) {
         t.Set(kIMscanMode, 16);
         t.Set(kIMhasPreview, 1);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cCollabMap map;
    TableParticipant values(&map, {{kIMisPreview, 1},
                                   {kIMscanMode, 1},
                                   {kIMcacheValid, 1},
                                   {kIMfinalResolution, 300},
                                   {kIMpercentScale, 100 << 16},
                                   {kIMxExtentPixel, 2550},
                                   {kIMyExtentPixel, 3510},
                                   {kIMretinexCachePadX, 4},
                                   {kIMretinexCachePadY, 2},
                                   {kIMretinexSpoolImage, reinterpret_cast<COLLAB_VALUE>(&image)}});
    Tretinex stage(&map);
    values.CoPutValue(kIMretinexEnabled, 1);
    values.CoPutValue(kIMretinexMask, c.strength);
    // Subscribed after the puts above, so that a kIMretinexMask heard later is the stage's own
    // news of the finished mask.
    values.Subscribe({kIMretinexMask});
    {
      orv_test::ImageSource source(&map, halves.map, halves.rows);
      stage.connectInput(&source);
      // The pass that computes the mask leaves its own lines unchanged.
      EXPECT_EQ(orv_test::PullAll(&stage, 5).rows, halves.rows);  // no mask yet
      stage.connectInput(nullptr);
    }
    // The mask is valid in every case, so a case that does not apply it does so by choice and not
    // for lack of one.
    EXPECT_EQ(stage.fMaskValid, 1);
    EXPECT_GE(std::count(values.fHeard.begin(), values.fHeard.end(), kIMretinexMask), 1);
    c.setUp(values);
    const orv_test::Pulled out = Bands(stage, &map, halves);
    ASSERT_EQ(orv_test::FirstFailure(out), 0);
    if (!c.applied) {
      EXPECT_EQ(out.rows, halves.rows);
      continue;
    }
    const std::uint16_t* log = Tretinex::_m_loga16();
    const std::uint16_t* antilog = Tretinex::_m_antiloga16();
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 40; ++x) {
        // 0.5 is the strength of 50, and the other 0.5 rounds. Half of a log mask is the square
        // root of its gain: 15860 becomes 7930, nearly two doublings instead of four. An applied
        // case of another strength would need another factor.
        const int m = static_cast<int>(stage.fScaled.at(x, y) * 0.5 + 0.5);
        for (int ch = 0; ch < 3; ++ch) {
          // Adding logs multiplies the samples. All three channels get the same m, which keeps
          // their proportions until the sum meets the limit of 65535, the table's last index.
          ASSERT_EQ(out.Row16(y)[x * 3 + ch],
                    antilog[std::min(m + log[At(halves, x, y, ch)], 65535)]);
        }
      }
    }
    // The loop above would also accept a mask of zeros. This pixel in the dark half, 3277, has to
    // gain at least 30 percent.
    EXPECT_GT(out.Row16(12)[3 * 5], At(halves, 5, 12, 0) * 13 / 10);
    // The cache's padding, right and bottom, is cut off the mask.
    ASSERT_EQ(stage.fBase.width, 36);
    ASSERT_EQ(stage.fBase.height, 22);
    for (int x = 0; x < 36; ++x) EXPECT_EQ(stage.fBase.at(x, 21), stage.fMask.at(x, 21)) << x;
  }
}

TEST(RetinexTest, SettingsArePerPhoto) {
  cCollabMap map;
  TableParticipant photo(&map, {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
  photo.Subscribe({kIMretinexEnabled, kIMretinexMask});
  Tretinex stage(&map);
  stage.CoPutValue(kIMretinexEnabled, 1);
  stage.CoPutValue(kIMretinexMask, 70);
  // Stores enabled and 70 percent under photo 1, the current photo on the board.
  photo.CoPostMessage(kIMsavePhotoState);
  stage.CoPutValue(kIMretinexMask, 10);
  // Mode and strength are both changed after the save, so the restore shows which of them it
  // brings back.
  stage.fMode = Tretinex::kZoomed;
  photo.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fEnabled, 1);
  EXPECT_EQ(stage.fStrength, 0.7);
  EXPECT_EQ(stage.fMode, Tretinex::kZoomed);  // the same photo: the mode stays
  // Cleared so that the list compared at the end holds the second restore's messages and no
  // earlier ones.
  photo.fHeard.clear();
  // Nothing was saved for photo 3, so its restore gives the defaults: off, 25 percent and the
  // normal mode. Both settings are announced, enabled first.
  photo.Set(kIMcurrentPhoto, 3);
  photo.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(stage.fEnabled, 0);
  EXPECT_EQ(stage.fStrength, 0.25);
  EXPECT_EQ(stage.fMode, Tretinex::kNormal);
  EXPECT_EQ(photo.fHeard, (std::vector<COLLAB_MSG>{kIMretinexEnabled, kIMretinexMask}));
}

}  // namespace

namespace {

// Every allocation of the spool's, the mask's and its application's passes
// refused in turn: each pass succeeds or answers 2; no crash.
TEST(RetinexTest, RefusedMemoryFailsOrCarriesOn) {
  const Picture small =
      Make(kTypeRGB16, 24, 16, [](int x, int, int c) { return (x < 12 ? 3277 : 39321) + 50 * c; });
  const Picture pass = Make(kTypeRGB16, 30, 20, [](int x, int, int c) { return 900 * x + c; });
  orv_test::ForEachRefusedAllocation([&] {
    // Built inside the sweep along with the board and the stages, so that each run starts with an
    // empty spool and no mask.
    TransformMap cacheMap = small.map;
    Tbuffer cache(&cacheMap, small.map.fHeight, const_cast<std::uint8_t*>(small.rows.data()));
    cCollabMap map;
    TableParticipant values(&map, {{kIMisPreview, 1},
                                   {kIMscanMode, 1},
                                   {kIMcacheValid, 1},
                                   {kIMretinexEnabled, 1},
                                   {kIMfinalResolution, 300},
                                   {kIMpercentScale, 100 << 16},
                                   {kIMxExtentPixel, 2550},
                                   {kIMyExtentPixel, 3510},
                                   {kIMretinexCache, reinterpret_cast<COLLAB_VALUE>(&cache)}});
    TretinexSpool spool(&map);
    Tretinex stage(&map);
    stage.CoPutValue(kIMretinexEnabled, 1);
    std::int32_t result = 0;
    // Two rounds, because the second works with the spool image and mask the first left behind.
    // The loop stops at the first failure, which a later success would otherwise overwrite.
    for (int round = 0; round < 2 && result == 0; ++round) {
      orv_test::ImageSource source(&map, pass.map, pass.rows);
      spool.connectInput(&source);
      // Lines run from the source through the spool to the stage, so the spool sees the pass
      // before the stage does.
      stage.connectInput(&spool);
      result = orv_test::FirstFailure(orv_test::PullAll(&stage, 6));
      // Both links are undone while the source is still alive, since it ends with the round while
      // the spool and the stage go on to the next.
      stage.connectInput(nullptr);
      spool.connectInput(nullptr);
    }
    return result;
  });
}

}  // namespace
