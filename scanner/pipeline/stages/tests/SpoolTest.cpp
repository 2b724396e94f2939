// The spools: a recorded pass replayed without touching upstream, cut
// replays, resets; the preview cache's views, slots, flush levels, pixels
// and refused slots.
#include <gtest/gtest.h>

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/stages/TcacheSpool.h"
#include "scanner/pipeline/stages/Tspool.h"
#include "tests/support/scan/RecordingStage.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <algorithm>
#include <vector>

namespace {

using orv_test::MakeMap;

// Checks the two spool stages by counting what a recording stage between source and spool logs.
// Each rig wires source, recorder and spool on one board, where a table participant switches
// spooling on and posts the view and flush messages. A pass pulled through the spool runs up the
// chain and is recorded; a later pass must give the same rows while the log stays free of upstream
// calls. Sample values encode column, row and channel, so a misplaced line or pixel shows up as a
// wrong number.
std::uint16_t Coded(int x, int y, int c) { return static_cast<std::uint16_t>(100 * y + x + 7 * c); }

int Count(const orv_test::CallLog& log, const std::string& call) {
  return static_cast<int>(std::count(log.begin(), log.end(), call));
}

// source -> recorder -> spool, the recorder logging what reaches upstream.
template <class Spool>
struct SpoolRig {
  explicit SpoolRig(IMAGE_TYPE type = kTypeRGB16, std::int32_t height = 12)
      : engine(&board),
        map(MakeMap(type, kFormat16Bit, 4, height)),
        source(&board, map, orv_test::Rows16(map, Coded)),
        recorder(&board, "up", &log),
        spool(&board),
        chain{&source, &recorder, &spool} {}
  // Members are built in this order and destroyed in reverse. The board has to come first because
  // the participants and stages take its address, the log before the recorder that writes to it,
  // and the chain last because it links stages that must already exist.
  cCollabMap board;
  orv_test::TableParticipant engine;
  orv_test::CallLog log;
  TransformMap map;
  orv_test::ImageSource source;
  orv_test::RecordingStage recorder;
  Spool spool;
  orv_test::Chain chain;
};

TEST(TspoolTest, ASecondPassReplaysWithoutTouchingUpstream) {
  SpoolRig<Tspool> rig;
  rig.engine.CoPutValue(kIMspoolEnabled, 1);
  EXPECT_EQ(rig.engine.CoGetValue(kIMspoolEnabled), 1);
  EXPECT_EQ(rig.spool.delegateToHW(nullptr), 3);
  const orv_test::Pulled first = orv_test::PullAll(&rig.spool, 5);
  ASSERT_EQ(first.result, 0);
  ASSERT_EQ(first.lines, 12);
  rig.log.clear();
  // The 12 recorded lines were made in bands of 5, 5 and 2. Replaying in bands of 1, of 7 (7 then
  // 5) and of 20 (more than the whole image) shows that the replay does not depend on the band
  // size of the recording.
  for (std::int32_t band : {1, 7, 20}) {
    const orv_test::Pulled again = orv_test::PullAll(&rig.spool, band);
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.rows, first.rows) << band;
    EXPECT_EQ(again.map.fWidth, 4);
    EXPECT_EQ(again.map.fHeight, 12);
  }
  EXPECT_EQ(Count(rig.log, "up.preInit"), 0);
  // The log entry carries more than the call's name, so Count's exact match would miss it; rfind
  // from position 0 tests for the prefix.
  EXPECT_EQ(std::count_if(rig.log.begin(), rig.log.end(),
                          [](const std::string& s) { return s.rfind("up.preGetImage", 0) == 0; }),
            0);
  Tpixel pixel;
  pixel.x = 2;
  pixel.y = 3;
  EXPECT_EQ(rig.spool.getPixel(pixel), 1);
  // Coded(2, 3, 1) is 300 + 2 + 7 = 309. The columns of this map run from 0 to 3, so x = 4 below
  // is the first one outside and gets 0.
  EXPECT_EQ(pixel.value.green, Coded(2, 3, 1));
  pixel.x = 4;
  EXPECT_EQ(rig.spool.getPixel(pixel), 0);

  // A reset records anew.
  rig.engine.CoPostMessage(kIMdropCachedPreview);
  orv_test::PullAll(&rig.spool, 5);
  // The log was last cleared before the replays, which added no preInit, so this single call
  // belongs to the pass after the reset.
  EXPECT_EQ(Count(rig.log, "up.preInit"), 1);

  rig.engine.CoPutValue(kIMspoolEnabled, 0);
  EXPECT_EQ(rig.spool.delegateToHW(nullptr), 2);
  rig.log.clear();
  EXPECT_EQ(orv_test::PullAll(&rig.spool, 5).rows, first.rows);
  EXPECT_EQ(Count(rig.log, "up.preInit"), 1) << "off: every pass reaches upstream";
}

TEST(TspoolTest, AShortRecordingReplaysNoMoreThanItHolds) {
  SpoolRig<Tspool> rig;
  rig.engine.CoPutValue(kIMspoolEnabled, 1);
  // The third argument ends the pass once 7 lines are reached. Bands are pulled whole, so the
  // spool holds 5 + 5 = 10 of the 12 lines.
  const orv_test::Pulled first = orv_test::PullAll(&rig.spool, 5, 7);
  EXPECT_EQ(first.lines, 10) << "two bands, then the pass ends";
  const orv_test::Pulled replay = orv_test::PullAll(&rig.spool, 20);
  EXPECT_EQ(replay.lines, 10);
  // This form of std::equal reads as many elements from first.rows as replay.rows holds, so the
  // first pass must be at least as long as the replay.
  EXPECT_TRUE(std::equal(replay.rows.begin(), replay.rows.end(), first.rows.begin()));
}

// The base rig is complete before this constructor body runs, so the spool is already on the board
// when spooling is switched on. The subscriptions let the tests read from fHeard which messages
// the spool sends.
struct CacheRig : SpoolRig<TcacheSpool> {
  CacheRig() {
    engine.Subscribe({kIMpassAborted, kIMzoom, kIMunzoom});
    engine.CoPutValue(kIMspoolEnabled, 1);
  }
};

TEST(TcacheSpoolTest, WithoutAViewItPassesThroughAndRecordsNothing) {
  CacheRig rig;
  // Spooling is on, but no preview or zoom message has chosen a view, so the pass has no slot to
  // go into.
  const orv_test::Pulled out = orv_test::PullAll(&rig.spool, 5);
  EXPECT_EQ(out.lines, 12);
  EXPECT_FALSE(rig.spool.hasFull());
  EXPECT_EQ(rig.engine.CoGetValue(kIMfullPreviewCached), 0);
}

TEST(TcacheSpoolTest, ViewsAreRecordedOnceAndReplayed) {
  CacheRig rig;
  rig.engine.CoPostMessage(kIMpreviewScan);
  EXPECT_EQ(rig.spool.view(), 1);
  const orv_test::Pulled first = orv_test::PullAll(&rig.spool, 5);
  ASSERT_EQ(first.lines, 12);
  EXPECT_TRUE(rig.spool.hasFull());
  // The slot state combines view and progress, as these tests show: 0 and 1 are the full view
  // recording and complete, 2 and 3 the zoomed view recording and complete.
  EXPECT_EQ(rig.spool.slotState(), 1);
  EXPECT_EQ(rig.engine.CoGetValue(kIMcurrentViewCached), 1);
  rig.log.clear();
  for (std::int32_t band : {1, 7, 20}) {
    const orv_test::Pulled replay = orv_test::PullAll(&rig.spool, band);
    EXPECT_EQ(replay.rows, first.rows) << band;
  }
  EXPECT_EQ(Count(rig.log, "up.preInit"), 0);

  // The zoomed view: recorded from upstream, then both replay by the switch.
  rig.engine.CoPostMessage(kIMzoomScan);
  EXPECT_EQ(rig.spool.view(), 2);
  orv_test::PullAll(&rig.spool, 5);
  EXPECT_TRUE(rig.spool.hasZoomed());
  EXPECT_EQ(Count(rig.log, "up.preInit"), 1);
  rig.engine.fHeard.clear();
  // The value put tells which view is being left, not which one is wanted: 0 moves from view 2 to
  // view 1 and sends the unzoom message, 1 moves back and sends the zoom message.
  rig.engine.CoPutValue(kIMfullPreviewShown, 0);  // leaving the zoomed view
  EXPECT_EQ(rig.spool.view(), 1);
  EXPECT_EQ(rig.engine.fHeard, std::vector<COLLAB_MSG>{kIMunzoom});
  rig.engine.fHeard.clear();
  rig.engine.CoPutValue(kIMfullPreviewShown, 1);  // leaving the full view
  EXPECT_EQ(rig.spool.view(), 2);
  EXPECT_EQ(rig.spool.slotState(), 3);
  EXPECT_EQ(rig.engine.fHeard, std::vector<COLLAB_MSG>{kIMzoom});

  // Flush levels: the zoomed slot alone, then both.
  rig.engine.CoPostMessage(kIMdropZoomedPreview);
  EXPECT_FALSE(rig.spool.hasZoomed());
  EXPECT_TRUE(rig.spool.hasFull());
  rig.engine.CoPostMessage(kIMcachePageChanged);
  EXPECT_FALSE(rig.spool.hasFull());
}

TEST(TcacheSpoolTest, ViewMessagesAbortARunningPassOnce) {
  CacheRig rig;
  rig.engine.CoPostMessage(kIMpreviewScan);
  rig.engine.CoPostMessage(kIMzoomScan);
  EXPECT_EQ(rig.spool.view(), 1) << "a second view message before a pass is ignored";
  // Starting the pass uses up the pending view request, which is why the zoom message further down
  // is accepted during the next pass although the one above was ignored.
  ASSERT_EQ(rig.spool.init(), 0);
  EXPECT_EQ(rig.spool.slotState(), 0);
  rig.engine.CoPostMessage(kIMdropZoomedPreview);
  EXPECT_EQ(rig.spool.flushLevel(), 2) << "armed while recording";
  // No line has been pulled yet, so hasFull tells that the slot is held, not that its recording is
  // finished.
  EXPECT_TRUE(rig.spool.hasFull()) << "but nothing freed";
  Tpixel pixel;
  EXPECT_EQ(rig.spool.getPixel(pixel), 0) << "no pixels while recording";
  rig.spool.term();

  rig.engine.fHeard.clear();
  ASSERT_EQ(rig.spool.init(), 0);
  // The first message changes the view and aborts the running pass; the second finds that change
  // still pending and is dropped, so the view stays 2 and one abort is heard.
  rig.engine.CoPostMessage(kIMzoomScan);
  rig.engine.CoPostMessage(kIMpreviewScan);
  EXPECT_EQ(rig.spool.view(), 2);
  EXPECT_EQ(std::count(rig.engine.fHeard.begin(), rig.engine.fHeard.end(), kIMpassAborted), 1);
  rig.spool.term();
}

TEST(TcacheSpoolTest, ACutRecordingIsMadeAgainFromUpstream) {
  CacheRig rig;
  rig.engine.CoPostMessage(kIMpreviewScan);
  orv_test::PullAll(&rig.spool, 5);
  // A zoomed recording cut short while the full one is complete.
  rig.engine.CoPostMessage(kIMzoomScan);
  ASSERT_EQ(rig.spool.view(), 2);
  // Starting and ending the pass without pulling a line leaves a zoomed slot with nothing complete
  // in it. It must not be replayed, even though the full view's slot is finished.
  ASSERT_EQ(rig.spool.init(), 0);
  rig.spool.term();
  EXPECT_EQ(rig.spool.slotState(), 2) << "cut short: still recording";
  rig.log.clear();
  const orv_test::Pulled again = orv_test::PullAll(&rig.spool, 5);
  EXPECT_EQ(again.lines, 12);
  EXPECT_EQ(Count(rig.log, "up.preInit"), 1) << "recorded anew, its upstream initialised";
  EXPECT_EQ(rig.spool.slotState(), 3);
}

TEST(TcacheSpoolTest, PixelsOnlyFromSixteenBitRecordingsAndRefusedSlots) {
  {
    CacheRig rig;
    rig.engine.CoPostMessage(kIMpreviewScan);
    orv_test::PullAll(&rig.spool, 5);
    Tpixel pixel;
    pixel.x = 1;
    pixel.y = 2;
    EXPECT_EQ(rig.spool.getPixel(pixel), 1);
    // Coded(1, 2, 2) is 200 + 1 + 14 = 215.
    EXPECT_EQ(pixel.value.blue, Coded(1, 2, 2));
  }
  {
    cCollabMap board;
    orv_test::TableParticipant engine(&board);
    const TransformMap map = MakeMap(kTypeGray8, kFormatAny, 4, 5);
    orv_test::ImageSource source(&board, map, std::vector<std::uint8_t>(20, 3));
    TcacheSpool spool(&board);
    orv_test::Chain chain{&source, &spool};
    engine.CoPutValue(kIMspoolEnabled, 1);
    engine.CoPostMessage(kIMpreviewScan);
    orv_test::PullAll(&spool, 5);
    Tpixel pixel;
    EXPECT_EQ(spool.getPixel(pixel), 0) << "8-bit map";
  }
  {
    CacheRig rig;
    rig.engine.CoPostMessage(kIMpreviewScan);
    // The refusal is set up after the rig and the view message, so that it strikes the slot's
    // allocation in init and not the setup. The spool then reports 11 and switches spooling off,
    // which the read below confirms.
    orv_test::RefusedAllocation refuse(1);
    EXPECT_EQ(rig.spool.init(), 11);
    rig.spool.term();
    EXPECT_EQ(rig.engine.CoGetValue(kIMspoolEnabled), 0);
  }
}

}  // namespace
