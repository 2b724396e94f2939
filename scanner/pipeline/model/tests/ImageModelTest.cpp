// The image model's passes (previews on idle ticks, their ends and
// aborts), the settings it serves and the per-photo state.

#include "scanner/pipeline/model/tests/ModelFixture.h"
#include "scanner/pipeline/stages/TgeomMap.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using orv_test::ModelBoard;
using orv_test::ScannerDouble;
using orv_test::ScannerMaker;

// Integer division gives 16666, so this is 16667 microseconds. The extra microsecond matters once
// times are counted in whole ticks: six of these make 100002 microseconds, just over 6 ticks,
// where six of 16666 would come out as 5.
constexpr std::int64_t kTick = 1000000 / 60 + 1;  // a little over one tick

// Starts the model and asks for a preview; the scanner made.
ScannerDouble* StartPreview(ModelBoard& b) {
  b.engine.Startup();
  b.engine.Preview();
  // The scanner double already exists once Startup returns. Cases that must arm it first
  // (fEndAfter, fFailAt) therefore can't use this helper: they call Startup, arm the double, and
  // then call Preview.
  return ScannerMaker::Last();
}

TEST(ImageModel, APreviewIsPulledOneTimeSliceAnIdleTick) {
  orv_test::SelectionMapSettings tall;
  tall.previewHeight = 300;
  ModelBoard b({}, tall);
  ScannerDouble* scanner = StartPreview(b);
  ASSERT_NE(scanner, nullptr);
  // The clock is hooked up after the start, so the slices below are measured from a known point.
  // Each unit of work then costs 100002 microseconds of pretend time, which makes the number of
  // units in a slice exact whatever the speed of the machine.
  b.engine.fClock = &b.clock;
  b.engine.fMicrosPerUnit = 6 * kTick;
  b.engine.Idle();  // sets the pass up
  // State 4 is a preview being scanned, as against 2 for a re-render, 3 for an analysis pass and 0
  // for no pass. The first tick only reaches this state; lines start to flow with the next one.
  ASSERT_EQ(b.model->state(), 4);
  EXPECT_EQ(b.Read(kIMscanMode), 1);
  // Units are started while no more than 24 ticks went by: at 0, 6, 12,
  // 18 and 24 ticks.
  const int before = b.Heard(kIMpercentDone);
  b.engine.Idle();
  // Five units start in the slice and each reports progress once. Together they bring 100 lines,
  // so a unit is 20 lines, and the 300-line preview is tall enough to outlast this slice and the
  // next.
  EXPECT_EQ(b.Heard(kIMpercentDone), before + 5);
  EXPECT_EQ(b.model->linesDone(), 100);
  // A nested kIMidle (from inside the tick) is not taken.
  b.engine.fIdleOnProgress = true;
  // The engine now sends kIMidle back into the model while progress is being reported. Had the
  // model acted on it, a second slice would run inside the first and the count would rise by more
  // than 5.
  b.engine.Idle();
  EXPECT_EQ(b.Heard(kIMpercentDone), before + 10);
  b.engine.fIdleOnProgress = false;

  b.RunIdle();
  EXPECT_EQ(b.model->state(), 0);
  // The scanner must have handed over exactly the height it was told to scan: a pass that stopped
  // short or asked beyond the end would break the equality.
  EXPECT_EQ(scanner->fDelivered, scanner->fControl.height);
  EXPECT_EQ(b.Heard(kIMpassBegin), 1);
  EXPECT_EQ(b.Heard(kIMpassAborted), 0);
  EXPECT_EQ(b.Read(kIMhasPreview), 1);
  EXPECT_EQ(b.Read(kIMerrorCode), 0);
}

// One row: what the test does on a started model, and what it checks.
struct Case {
  const char* name;
  std::function<void(ModelBoard&)> run;
};

// Each row runs on a ModelBoard of its own, so no case sees settings, errors or counts left by
// another and rows can be added in any order.
TEST(ImageModel, EdgeCases) {
  const std::vector<Case> cases = {
      {"a refresh before any preview does nothing",
       [](ModelBoard& b) {
         b.engine.Startup();
         b.engine.CoPostMessage(kIMrefreshPreview);
         b.engine.Idle();
         EXPECT_EQ(b.model->state(), 0);
         EXPECT_EQ(b.Heard(kIMpassBegin), 0);
       }},
      {"a refresh without a preview geometry runs no pass and sets no error",
       [](ModelBoard& b) {
         b.engine.Startup();
         // The request is posted directly instead of through engine.Preview(), so the model knows
         // that a preview was asked for but has no geometry to render it with.
         b.engine.CoPostMessage(kIMpreviewRequested);
         b.engine.CoPostMessage(kIMrefreshPreview);
         b.engine.Idle();
         EXPECT_EQ(b.model->state(), 0);
         EXPECT_EQ(b.Heard(kIMpassBegin), 0);
         EXPECT_EQ(b.Read(kIMerrorCode), 0);
       }},
      {"a refresh after a preview re-renders it",
       [](ModelBoard& b) {
         StartPreview(b);
         b.RunIdle();
         b.engine.CoPostMessage(kIMrefreshPreview);
         b.engine.Idle();
         // State 2 with scan mode 4 tells a re-render from a scanned preview, which shows state 4
         // with scan mode 1. The pass count of 2 further down is the preview plus this re-render.
         EXPECT_EQ(b.model->state(), 2);
         EXPECT_EQ(b.Read(kIMscanMode), 4);
         b.RunIdle();
         EXPECT_EQ(b.Heard(kIMpassBegin), 2);
       }},
      {"a short source ends the preview early at the lines received",
       [](ModelBoard& b) {
         b.engine.Startup();
         ScannerMaker::Last()->fEndAfter = 40;
         b.engine.Preview();
         b.RunIdle();
         EXPECT_EQ(b.Heard(kIMpreviewEndedEarly), 1);
         // The height must drop below 117, and three places must agree on the shortened value: the
         // board, the model's own member and the height requested from the geometry.
         EXPECT_LT(b.model->previewHeight(), 117);
         EXPECT_EQ(b.Read(kIMpreviewHeight), b.model->previewHeight());
         EXPECT_EQ(b.model->geometry()->fRequestedHeight, b.model->previewHeight());
         EXPECT_EQ(b.Heard(kIMpassAborted), 0);
       }},
      {"cancel ends the preview: Idle answers 1 and the window is erased",
       [](ModelBoard& b) {
         StartPreview(b);
         // The model is ticked directly here, not through the engine, because the answer of Idle
         // is part of what is checked. This first tick sets the pass up, so the cancel meets a
         // running preview.
         b.model->Idle();
         ASSERT_EQ(b.model->state(), 4);
         b.engine.Set(kIMcancel, 1);
         EXPECT_EQ(b.model->Idle(), 1);
         EXPECT_EQ(b.model->state(), 0);
         EXPECT_EQ(b.model->linesDone(), 0);
         EXPECT_EQ(b.Heard(kIMpassAborted), 1);
         EXPECT_EQ(b.Heard(kIMwindowErase), 2);  // the preview start's and the abort's
       }},
      {"a source error mid-preview is put, ends the pass and aborts",
       [](ModelBoard& b) {
         b.engine.Startup();
         ScannerMaker::Last()->fFailAt = 30;
         ScannerMaker::Last()->fError = 9;
         b.engine.Preview();
         b.engine.Idle();
         EXPECT_EQ(b.model->Idle(), 9);
         EXPECT_EQ(b.Read(kIMerrorCode), 9);
         EXPECT_EQ(b.model->state(), 0);
         EXPECT_EQ(b.Heard(kIMpassAborted), 1);
       }},
      {"no scanner: error 3 and no pass",
       [](ModelBoard& b) {
         b.scanner.SetPresent(false);
         b.engine.Startup();
         b.engine.Preview();
         b.engine.Idle();
         EXPECT_EQ(b.Read(kIMerrorCode), 3);
         EXPECT_EQ(b.model->state(), 0);
         EXPECT_EQ(b.Heard(kIMpassBegin), 0);
       }},
      {"a time slice of 0 stores 1 and is posted",
       [](ModelBoard& b) {
         // The engine hears each put, and the post.
         b.engine.CoPutValue(kIMtimeSlice, 7);
         EXPECT_EQ(b.Read(kIMtimeSlice), 7);
         EXPECT_EQ(b.Heard(kIMtimeSlice), 1);
         b.engine.CoPutValue(kIMtimeSlice, 0);
         EXPECT_EQ(b.Read(kIMtimeSlice), 1);
         // The 7 was heard once, as the put. The 0 is heard twice, as the put and as the post that
         // tells of the corrected value, which makes 3.
         EXPECT_EQ(b.Heard(kIMtimeSlice), 3);
       }},
      {"default resolutions stay within 12 to 999999",
       [](ModelBoard& b) {
         const COLLAB_MSG ids[] = {kIMdefaultFinalContoneRes, kIMdefaultFinalBinaryRes,
                                   kIMdefaultFinalXPAResolution, kIMdefaultProfileResolution};
         for (COLLAB_MSG id : ids) {
           b.engine.CoPutValue(id, 11);
           EXPECT_EQ(b.Read(id), 12) << id;
           b.engine.CoPutValue(id, 1000000);
           EXPECT_EQ(b.Read(id), 999999) << id;
           b.engine.CoPutValue(id, 12);
           EXPECT_EQ(b.Read(id), 12) << id;
         }
       }},
      {"a final resolution is checked against the scale and the selection",
       [](ModelBoard& b) {
         // At 50 per cent the limits double, since it is the scaled resolution that must stay
         // within 12 to 999999: 999999 / 0.5 = 1999998 and 12 / 0.5 = 24. A negative request is
         // not raised to the lower limit but replaced by 200.
         b.engine.Set(kIMpercentScale, DoubleToFix(50.0));
         EXPECT_EQ(b.model->checkFinalResolution(2500000), 1999998);
         EXPECT_EQ(b.model->checkFinalResolution(23), 24);
         EXPECT_EQ(b.model->checkFinalResolution(24), 24);
         EXPECT_EQ(b.model->checkFinalResolution(-5), 200);
         b.engine.Set(kIMpercentScale, DoubleToFix(100.0));
         // 8.5 x 11.7 inches at 200 dpi: 1700 x 2340 pixels.
         EXPECT_EQ(b.model->checkFinalResolution(1), 12);
         b.engine.CoPutValue(kIMfinalResolution, 777);
         EXPECT_EQ(b.Read(kIMfinalResolution), 777);
         // A put of 777 switches automatic resolution off, and a put of 200 switches it on again.
         // The flag follows the value, so there is no separate step to restore it.
         EXPECT_EQ(b.Read(kIMautoResolutionEnabled), 0);
         b.engine.CoPutValue(kIMfinalResolution, 200);
         EXPECT_EQ(b.Read(kIMautoResolutionEnabled), 1);
       }},
      {"the page's per-photo state: defaults when never saved, deletion in range only",
       [](ModelBoard& b) {
         StartPreview(b);
         b.RunIdle();
         b.engine.Set(kIMcurrentPageADFMultiPagePreview, 1);
         // Photos count from 1 on the board and from 0 in pages(), so photo 1 of page 1 is
         // pages()[0][0].
         b.engine.Set(kIMcurrentPhoto, 1);
         b.engine.CoPutValue(kIMfinalResolution, 450);
         b.engine.CoPostMessage(kIMsavePhotoState);
         ASSERT_EQ(b.model->pageCount(), 1u);
         EXPECT_EQ(b.model->pages()[0][0].finalResolution, 450);
         // Nothing was saved for photo 2, so restoring it must put the defaults, including 200 in
         // place of the 450 still on the board.
         b.engine.Set(kIMcurrentPhoto, 2);
         b.engine.CoPostMessage(kIMrestorePhotoState);
         EXPECT_EQ(b.Read(kIMpreviewWidth), 85);
         EXPECT_EQ(b.Read(kIMpreviewHeight), 110);
         EXPECT_EQ(FixToDouble(b.Read(kIMbedWidth)), 8.5);
         EXPECT_EQ(FixToDouble(b.Read(kIMbedHeight)), 11.0);
         EXPECT_EQ(b.Read(kIMfinalResolution), 200);
         // 0 lies below the first photo and 2 above the last one saved. Both deletions must leave
         // the one record alone, and restoring photo 1 afterwards shows that its 450 is intact.
         for (std::int32_t photo : {0, 2}) {
           b.engine.Set(kIMcurrentPhoto, photo);
           b.engine.CoPostMessage(kIMdeletePhotoState);
           EXPECT_EQ(b.model->pages()[0].size(), 1u) << photo;
         }
         b.engine.Set(kIMcurrentPhoto, 1);
         b.engine.CoPostMessage(kIMrestorePhotoState);
         EXPECT_EQ(b.Read(kIMfinalResolution), 450);
         b.engine.CoPostMessage(kIMdeletePhotoState);
         EXPECT_TRUE(b.model->pages()[0].empty());
       }},
      {"the device's 100 per cent is averaged in and ends the thermometer",
       [](ModelBoard& b) {
         b.engine.CoPutValue(kIMprogressTotal, 10);
         b.engine.CoPutValue(kIMprogressLines, 4);
         b.engine.CoPutValue(kIMthermometerStatus, 2);
         b.engine.CoPutValue(kIMdevicePercent, 100);
         // 4 of 10 lines is 40 per cent, and averaged with the device's 100 that gives 70.
         EXPECT_EQ(b.Read(kIMpercentDone), 70);
         EXPECT_EQ(b.Read(kIMthermometerStatus), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelBoard b;
    c.run(b);
  }
}

// After a complete preview, an analysis pass asked again once the last
// pass ended: a cancelled analysis pass keeps the preview (no window erase)
// and holds back no next analysis, whose start clears its code; any other
// error left on the board still holds it back, and stays.
TEST(ImageModel, ACancelledAnalysisHoldsBackNoNextOneAnErrorDoes) {
  struct Row {
    const char* name;
    bool cancelAnalysis;  // else the error is put after the preview
    std::int32_t error;
    int state;  // after the next tick
    std::int32_t errorAfter;
  };
  const Row rows[] = {
      {"a cancelled analysis pass", true, 0, 3, 0},
      {"a scanner fault", false, 9, 0, 9},
      {"no scanner", false, 3, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ModelBoard b;
    StartPreview(b);
    b.RunIdle();
    ASSERT_EQ(b.model->state(), 0);
    // Taken after the preview, whose start erases the window too, so that a later difference can
    // come only from the analysis pass.
    const int erased = b.Heard(kIMwindowErase);
    if (row.cancelAnalysis) {
      b.engine.CoPostMessage(kIMautoExpose);
      b.engine.Idle();
      ASSERT_EQ(b.model->state(), 3);
      b.engine.Set(kIMcancel, 1);
      EXPECT_EQ(b.model->Idle(), 1);
      EXPECT_EQ(b.Read(kIMerrorCode), 1);
      EXPECT_EQ(b.Heard(kIMwindowErase), erased);
      // The cancel flag is lowered, or it would end the next pass as well. Error code 1 is left on
      // the board on purpose: clearing it is the job of the next analysis start.
      b.engine.Set(kIMcancel, 0);
    } else {
      b.engine.CoPutValue(kIMerrorCode, row.error);
    }
    b.engine.CoPostMessage(kIMautoExpose);
    b.engine.Idle();
    EXPECT_EQ(b.model->state(), row.state);
    EXPECT_EQ(b.Read(kIMerrorCode), row.errorAfter);
  }
}

TEST(ImageModel, ANarrowSelectionRaisesTheResolutionToThreePixels) {
  orv_test::SelectionMapSettings narrow;
  narrow.bedWidth = 0.01;  // 2 pixels at 200 dpi
  ModelBoard b({}, narrow);
  // Three pixels across 0.01 inch need 3 / 0.01 = 300 dpi, so the 200 asked for is raised to 300.
  EXPECT_EQ(b.model->checkFinalResolution(200), 300);
}

}  // namespace

namespace {

TEST(ImageModel, PublishesItsIdsInOrder) {
  const std::vector<COLLAB_MSG> order = {
      20082, 20108, 20155, 20180, 20122, 20126, 20123, 20132, 20133, 20135, 20136, 20138, 20139,
      20140, 20141, 20143, 20144, 20145, 20147, 20148, 20149, 20150, 20087, 20088, 20089, 20118,
      20119, 20091, 20090, 20100, 20103, 20109, 20085, 20086, 20110, 20097, 20096, 20098, 20099,
      20121, 20127, 20128, 20129, 20163, 20125, 20124, 20151, 20152, 20153};
  cCollabMap board;
  orv_test::TableParticipant listener(&board);
  // The listener must be subscribed before the model is made, because the model publishes its ids
  // while it is being constructed.
  for (COLLAB_MSG id : order) listener.Subscribe({id});
  orv::model::cImageModel model(&board);
  // Only as many notices as the table holds are compared, so what is heard after them does not
  // matter. The minimum keeps the range valid when fewer were heard, and the comparison then fails
  // on the length.
  const std::vector<COLLAB_MSG> heard(
      listener.fHeard.begin(),
      listener.fHeard.begin() + std::min(listener.fHeard.size(), order.size()));
  EXPECT_EQ(heard, order);
}

}  // namespace
