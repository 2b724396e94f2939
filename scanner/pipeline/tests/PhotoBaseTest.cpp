// The photo stage base: its analysis rectangles and the flags it takes
// from the board.

#include "scanner/pipeline/Geometry.h"
#include "scanner/pipeline/Tphoto.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Adds nothing but a fixed type, so the rectangles and flags checked below are the work of Tphoto
// itself.
class PhotoStage : public Tphoto {
 public:
  using Tphoto::Tphoto;
  std::int32_t getType() override { return kReflective; }
};

void ExpectRect(const TrectBase& got, const TrectBase& want, const char* what, const char* row) {
  EXPECT_EQ(got.top, want.top) << what << ": " << row;
  EXPECT_EQ(got.left, want.left) << what << ": " << row;
  EXPECT_EQ(got.bottom, want.bottom) << what << ": " << row;
  EXPECT_EQ(got.right, want.right) << what << ": " << row;
}

TEST(PhotoBase, AnalysisAndInnerRectangles) {
  struct Row {
    const char* name;
    std::int32_t width, height;
    // Rectangles are initialised as top, left, bottom, right, so an image 800 wide and 400 high is
    // {0, 0, 400, 800}.
    TrectBase region, selection, drawn;
    std::int32_t negative;
    bool previewRequested;
    TrectBase analysis, inner;
  };
  const TrectBase none{};
  const Row rows[] = {
      {"no region on the preview: the whole image, inset by an eighth",
       800,
       400,
       none,
       {0, 0, 200, 400},
       {0, 0, 100, 200},
       0,
       false,
       {0, 0, 400, 800},
       {50, 100, 350, 700}},
      {"an empty drawn preview leaves the whole image",
       800,
       400,
       {10, 20, 30, 40},
       {0, 0, 200, 400},
       none,
       0,
       false,
       {0, 0, 400, 800},
       {50, 100, 350, 700}},
      {"display coordinates scaled into the scan's",
       800,
       400,
       {10, 20, 30, 40},
       {0, 0, 200, 400},
       {0, 0, 100, 200},
       0,
       false,
       {20, 40, 60, 80},
       {25, 45, 55, 75}},
      {"after a preview request the region stays as given",
       800,
       400,
       {10, 20, 30, 40},
       {0, 0, 200, 400},
       {0, 0, 100, 200},
       0,
       true,
       {10, 20, 30, 40},
       {13, 23, 27, 37}},
      {"a negative: inset by an eighth, the inner rectangle its central two thirds",
       800,
       400,
       none,
       none,
       none,
       1,
       false,
       {50, 100, 350, 700},
       {100, 200, 300, 600}},
      {"a negative wider than 16 bits reach",
       80000,
       100,
       none,
       none,
       none,
       1,
       false,
       {13, 10000, 87, 70000},
       {25, 20000, 74, 60020}},
      {"an empty image changes nothing", 0, 400, none, none, none, 0, false, none, none},
  };
  // The third row doubles its region because the selection, 200 by 400, is twice the drawn
  // preview. In the fourth an eighth of 20 is 2.5, which rounds to 3 and gives 13 and 27. In the
  // wide negative the inner width is 0.667 of 60000, that is 40020, so the right edge is 60020 and
  // not 60000.
  for (const Row& row : rows) {
    cCollabMap board;
    // The table holds the addresses of the row's rectangles, so the rows must outlive the engine.
    orv_test::TableParticipant engine(&board, {{kIMwindowTrackingRect, CollabAddress(&row.region)},
                                               {kIMscanRect, CollabAddress(&row.selection)},
                                               {kIMdrawRect, CollabAddress(&row.drawn)},
                                               {kIMcacheResolution, 300},
                                               {kIMphotoNegativeEnabled, row.negative},
                                               {kIMpreviewRequested, 1}});
    PhotoStage stage(&board);
    // The request is posted once the stage exists to take it and before postInit works out the
    // rectangles. The 1 in the table does not count as a request by itself.
    if (row.previewRequested) engine.CoPostMessage(kIMpreviewRequested);
    // No upstream is connected and init is not called, so the input size postInit works from is
    // set by hand.
    stage.fInputMap.fWidth = row.width;
    stage.fInputMap.fHeight = row.height;
    EXPECT_EQ(stage.postInit(), 0) << row.name;
    ExpectRect(stage.fAnalysisRect, row.analysis, "analysis", row.name);
    ExpectRect(stage.fInnerRect, row.inner, "inner", row.name);
  }
}

TEST(PhotoBase, FlagsTakenFromTheBoard) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMskipAnalysis, 1}, {kIMpreviewRequested, 0}});
  PhotoStage stage(&board);
  // The table already says 1, but the flag stays 0 until the message is posted.
  EXPECT_EQ(stage.fNoAnalysis, 0);
  EXPECT_EQ(stage.fPreviewRequested, 0);
  engine.CoPostMessage(kIMskipAnalysis);
  EXPECT_EQ(stage.fNoAnalysis, 1);
  // The stage is expected to follow the new value once the message is posted again.
  engine.Set(kIMskipAnalysis, 0);
  engine.CoPostMessage(kIMskipAnalysis);
  EXPECT_EQ(stage.fNoAnalysis, 0);
  // Any request marks it, whatever the value; it is never cleared.
  engine.CoPostMessage(kIMpreviewRequested);
  EXPECT_EQ(stage.fPreviewRequested, 1);
  engine.CoPostMessage(kIMskipAnalysis);
  EXPECT_EQ(stage.fPreviewRequested, 1);
}

}  // namespace
