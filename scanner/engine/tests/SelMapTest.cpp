// The selection map on a real board, made through the engine's hook, with
// a participant standing for the image model and the scanner (extents,
// resolution, image type, preview state).

#include "scanner/engine/SelMapHook.h"
#include "scanner/engine/TselMap.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace orv_test {
namespace {

class SelMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fAllowed = Trect(0, 0, 600, 600);
    fModel = std::make_unique<TableParticipant>(
        &fBoard, std::initializer_list<std::pair<const COLLAB_MSG, COLLAB_VALUE>>{
                     {kIMxExtent, DoubleToFix(8.5)},
                     {kIMyExtent, DoubleToFix(11.7)},
                     {kIMfinalResolution, 300},
                     {kIMimageType, 3},
                     {kIMhasPreview, 0},
                     {kIMallowedRect, CollabAddress(&fAllowed)},
                     {kIMcurrentPageADFMultiPagePreview, 1},
                     {kIMhwOpticalResolution, 1200},
                     {kIMsmallAngleRotation, 0},
                     {kIMrotateTo90, 0},
                     {kIMscanRect, 0},
                     {kIMisBusy, 0}});
    std::unique_ptr<cCollaborator> made = orv::engine::MakeSelMap(&fBoard);
    fMap.reset(dynamic_cast<TselMap*>(made.get()));
    if (fMap != nullptr) made.release();
    ASSERT_NE(fMap, nullptr);
  }
  void TearDown() override {
    fMap.reset();
    fModel.reset();
  }

  COLLAB_VALUE Get(COLLAB_MSG id) { return fModel->CoGetValue(id); }
  double GetFix(COLLAB_MSG id) { return FixToDouble(CollabInt(Get(id))); }
  void PutFix(COLLAB_MSG id, double value) { fModel->CoPutValue(id, DoubleToFix(value)); }
  void Select(const TrectBase& view) { fModel->CoPutValue(kIMselection, view); }

  cCollabMap fBoard;
  TrectBase fAllowed;
  std::unique_ptr<TableParticipant> fModel;
  std::unique_ptr<TselMap> fMap;
};

// Without the engine's registration the hook makes no map.
TEST_F(SelMapTest, TheEngineRegistersTheMapWithTheHook) {
  EXPECT_NE(dynamic_cast<TselMap*>(fMap.get()), nullptr);
}

TEST_F(SelMapTest, UnitsAndThePixelLimit) {
  struct {
    std::int32_t units;
    double value;   // in those units
    double inches;  // the same length
  } const cases[] = {{1, 2.0, 2.0}, {2, 2.54, 1.0}, {3, 72.0, 1.0}, {4, 300.0, 1.0}, {9, 5.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    fModel->CoPutValue(kIMoutputUnits, c.units);
    EXPECT_NEAR(fMap->unitsToInches(c.value), c.inches, 1e-9);
    if (c.units != 9) {
      EXPECT_NEAR(fMap->inchesToUnits(c.inches), c.value, 1e-9);
    }
  }
  fModel->CoPutValue(kIMoutputUnits, 4);
  // 32767 pixels are the most; 109.23 inches at 300 are more.
  for (const auto& [inches, exceeded] :
       {std::pair{109.0, 0}, {109.22, 0}, {109.2253, 1}, {109.23, 1}}) {
    fMap->inchesToUnits(inches);
    EXPECT_EQ(Get(kIMpixelLimitExceeded), exceeded) << inches;
  }
}

// The window before any preview: the whole bed at 30 pixels per inch.
TEST_F(SelMapTest, LayoutBeforeAPreviewAndTheImageSize) {
  EXPECT_EQ(fMap->drawRect().Width(), 255);
  EXPECT_EQ(fMap->drawRect().Height(), 351);
  EXPECT_DOUBLE_EQ(fMap->xScale(), 10.0);
  EXPECT_EQ(fMap->bedSelection().Width(), 2550);
  EXPECT_EQ(fMap->bedSelection().Height(), 3510);
  // 8.5 x 11.7 inches of colour at 300 pixels per inch: 8,950,500 pixels.
  EXPECT_NEAR(GetFix(kIMimageSizeMB), 26.2, 0.05);
  EXPECT_NEAR(GetFix(kIMimageSizeGB), 0.0262, 0.0001);
  EXPECT_NEAR(GetFix(kIMselectionWidth), 8.5, 1e-4);
  EXPECT_EQ(Get(kIMselectionPixelWidth), 2550);
}

TEST_F(SelMapTest, ScaleClampsAndTheSmallestOutput) {
  struct {
    double percent;
    double stored;
  } const cases[] = {{3000.0, 2400.0}, {1.0, 10.0}, {150.0, 150.0}};
  for (const auto& c : cases) {
    PutFix(kIMpercentScale, c.percent);
    EXPECT_NEAR(GetFix(kIMpercentScale), c.stored, 1e-3) << c.percent;
  }
  PutFix(kIMpercentScale, 100.0);
  // Selections one and two window pixels (10 and 20 bed units) wide: the
  // output is at least 30 units.
  for (const auto& [pixels, scale] : {std::pair{1, 3.0}, {2, 1.5}, {3, 1.0}}) {
    Select(fMap->drawRect());
    PutFix(kIMpercentScale, 100.0);
    Select(Trect(0, 0, 100, pixels));
    EXPECT_EQ(fMap->bedSelection().Width(), 10 * pixels);
    PutFix(kIMpercentScale, 100.0);
    EXPECT_NEAR(fMap->scale(), scale, 1e-9) << pixels;
    EXPECT_NEAR(fMap->outWidth(), 10 * pixels * scale, 1e-9);
  }
}

TEST_F(SelMapTest, ASmallReductionOfTheWidthSurvivesRounding) {
  for (double less : {0.7, 0.3}) {
    SCOPED_TRACE(less);
    const double width = fMap->bedSelection().Width();
    PutFix(kIMselectionWidth, (width - less) / 300.0);
    EXPECT_EQ(fMap->bedSelection().Width(), width - 1);
  }
}

TEST_F(SelMapTest, ALockedWidthKeepsTheOutputAtTheBedEdge) {
  Select(Trect(0, 0, 100, 100));  // 1000 bed units
  fModel->CoPutValue(kIMlockOutputWidth, 1);
  const double output = fMap->outWidth();
  Select(Trect(0, 156, 100, 256));  // dragged just past the bed's right edge (2550)
  EXPECT_EQ(fMap->bedSelection().right, 2550);
  EXPECT_NEAR(fMap->outWidth(), output, 1e-9);
}

TEST_F(SelMapTest, NarrowSelectionGrowsToThreePixels) {
  // At 75 pixels per inch and 10 %, the smallest selection (30 bed units)
  // is 0.75 pixels wide: it grows a unit at a time until 3 pixels (100
  // units), to the right, or to the left at the preview's right edge.
  fModel->Set(kIMfinalResolution, 75);
  struct {
    const char* name;
    TrectBase window;
    std::int32_t left;  // bed units after the growth
    std::int32_t right;
  } const cases[] = {
      {"middle", Trect(0, 100, 100, 101), 1000, 1100},
      {"right edge", Trect(0, 254, 100, 255), 2450, 2550},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select(fMap->drawRect());
    PutFix(kIMpercentScale, 10.0);
    Select(c.window);
    PutFix(kIMselectionWidth, 1.0 / 300.0);
    EXPECT_EQ(fMap->bedSelection().left, c.left);
    EXPECT_EQ(fMap->bedSelection().right, c.right);
  }
}

TEST_F(SelMapTest, ZeroExtentsGiveTheFallbackScanArea) {
  fModel->Set(kIMxExtent, 0);
  fModel->Set(kIMyExtent, 0);
  fModel->CoPostMessage(kIMyExtent);
  EXPECT_EQ(fMap->scanArea().bottom, 3510);
  EXPECT_EQ(fMap->scanArea().right, 2550);
}

TEST_F(SelMapTest, QuarterTurnToTheViewAndBack) {
  fAllowed = Trect(0, 0, 400, 400);
  fModel->CoPostMessage(kIMallowedRect);
  fModel->Set(kIMhasPreview, 1);
  fModel->CoPostMessage(kIMpreviewStart);
  ASSERT_EQ(fMap->drawRect().Height(), 400);
  fModel->Set(kIMrotateTo90, 90);
  fModel->CoPostMessage(kIMrotateTo90);
  const TrectBase view = fMap->rotateToView(Trect(10, 20, 30, 60));
  EXPECT_TRUE(view.EqualRect(Trect(20, 370, 60, 390)));
  EXPECT_TRUE(fMap->rotateFromView(view).EqualRect(Trect(10, 20, 30, 60)));
}

TEST_F(SelMapTest, ZoomWidensTheSelectionAndKeepsToTheOpticalLimit) {
  // A 6 x 6 inch bed previewed in 600 x 600 pixels: 3 bed units a pixel.
  fModel->Set(kIMxExtent, DoubleToFix(6.0));
  fModel->Set(kIMyExtent, DoubleToFix(6.0));
  fModel->CoPostMessage(kIMallowedRect);
  fModel->Set(kIMhasPreview, 1);
  fModel->Subscribe({kIMzoomLimited});
  struct {
    const char* name;
    std::int32_t optical;
    TrectBase bed;     // the selection
    TrectBase scan;    // what the zoom scans
    TrectBase window;  // its layout
    bool limited;
  } const cases[] = {
      {"widened, inside the bed", 1200, Trect(99, 99, 399, 399), Trect(19, 19, 479, 479),
       Trect(0, 0, 600, 600), false},
      {"limited by the optics", 300, Trect(999, 999, 1149, 1149), Trect(919, 919, 1229, 1229),
       Trect(0, 0, 310, 310), true},
      {"at the bed's corner", 1200, Trect(0, 0, 300, 300), Trect(0, 0, 380, 380),
       Trect(0, 0, 600, 600), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fModel->Set(kIMhwOpticalResolution, c.optical);
    fModel->CoPostMessage(kIMpreviewStart);
    // Select in window pixels: the preview shows the bed at its scale.
    TrectBase window = c.bed;
    fMap->bedToWindow(window);
    Select(window);
    fModel->fHeard.clear();
    fModel->CoPostMessage(kIMzoom);
    const TrectBase* scanned = CollabRecord<TrectBase>(fModel->Value(kIMscanRect));
    ASSERT_NE(scanned, nullptr);
    EXPECT_TRUE(scanned->EqualRect(c.scan))
        << scanned->top << "," << scanned->left << "," << scanned->bottom << "," << scanned->right;
    EXPECT_EQ(fMap->drawRect().Width(), c.window.Width());
    EXPECT_EQ(std::count(fModel->fHeard.begin(), fModel->fHeard.end(), kIMzoomLimited),
              c.limited ? 1 : 0);
    EXPECT_EQ(Get(kIMzoomed), 1);
  }
}

TEST_F(SelMapTest, PhotosDeleteAndIndex) {
  for (int photo = 1; photo <= 3; ++photo) {
    Select(Trect(photo * 10, photo * 10, photo * 10 + 20, photo * 10 + 20));
    fModel->CoPutValue(kIMcurrentPhoto, photo);
    fModel->CoPostMessage(kIMsavePhotoState);
  }
  ASSERT_EQ(Get(kIMnumberOfPhotos), 3);
  fModel->CoPutValue(kIMphotoIndex, 2);
  fModel->CoPutValue(kIMphotoIndex, 5);  // ignored
  EXPECT_EQ(Get(kIMphotoIndex), 2);
  const TrectBase* second = CollabRecord<TrectBase>(Get(kIMphotoIndexRect));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->top, 20);

  struct {
    std::int32_t current;
    std::int32_t after;
    COLLAB_VALUE left;
  } const deletes[] = {{3, 2, 2}, {1, 1, 1}};
  for (const auto& d : deletes) {
    fMap->DeletePhoto(1, 0);  // no such photo: nothing
    fModel->CoPutValue(kIMcurrentPhoto, d.current);
    fModel->CoPostMessage(kIMdeleteCurrentPhoto);
    EXPECT_EQ(fMap->currentPhoto(), d.after);
    EXPECT_EQ(Get(kIMnumberOfPhotos), d.left);
  }
}

// Photos found by page analysis are given on the whole bed; once the cache
// is cropped to the first (its content rectangle, the image model's offset
// point moved to its corner), the final rectangle of every other photo,
// with that offset added as the engine adds it, is still its place on the
// bed.
TEST_F(SelMapTest, FoundPhotosKeepTheirPlaceOnTheBedAfterTheCacheIsCropped) {
  const TrectBase found[] = {Trect(135, 105, 585, 855), Trect(810, 990, 1230, 1590),
                             Trect(2000, 300, 2600, 1200)};
  struct Row {
    std::int32_t offset[3];  // the cached page's corner on the bed
  };
  const Row rows[] = {{{0, 0, 0}}, {{105, 135, 0}}, {{40, 700, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "offset " << row.offset[0] << "," << row.offset[1]);
    std::int32_t offset[3] = {0, 0, 0};
    fModel->Set(kIMmultiPhotoEnabled, 1);
    fModel->Set(kIMautoCropEnabled, 1);
    fModel->Set(kIMscanOffset, CollabAddress(offset));
    fModel->CoPostMessage(kIMdeleteAllPhotos);
    for (const TrectBase& photo : found) {
      TrectBase given = photo;
      fModel->CoPutValue(kIMaddAnalysisRect, CollabAddress(&given));
      fModel->CoPostMessage(kIMaddPhoto);
    }
    fModel->CoPostMessage(kIMphotosAdded);
    std::copy(row.offset, row.offset + 3, offset);
    TrectBase crop = found[0];
    fModel->Set(kIManalysisCropRect, CollabAddress(&crop));
    fModel->CoPostMessage(kIManalysisCropRect);
    for (std::int32_t photo = 2; photo <= 3; ++photo) {
      fModel->CoPutValue(kIMcurrentPhoto, photo);
      const TrectBase* final = CollabRecord<TrectBase>(Get(kIMfinalScanRect));
      ASSERT_NE(final, nullptr);
      const TrectBase& want = found[photo - 1];
      // The window's rounding: at most half a window pixel (about six bed
      // units here) on each edge.
      EXPECT_NEAR(final->left + offset[0], want.left, 6) << photo;
      EXPECT_NEAR(final->top + offset[1], want.top, 6) << photo;
      EXPECT_NEAR(final->right + offset[0], want.right, 6) << photo;
      EXPECT_NEAR(final->bottom + offset[1], want.bottom, 6) << photo;
    }
  }
}

// The speed-mode rectangle of a page the cache was cropped to: the content
// rectangle counts from the bed, the window from the cropped page's corner
// (the offset point), so the rectangle moves by minus that point.
TEST_F(SelMapTest, TheSpeedModeRectangleOfACroppedPageCountsFromItsCorner) {
  struct Row {
    std::int32_t offset[3];  // the cached page's corner on the bed
  };
  const Row rows[] = {{{0, 0, 0}}, {{231, 246, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "offset " << row.offset[0] << "," << row.offset[1]);
    std::int32_t offset[3] = {row.offset[0], row.offset[1], 0};
    fModel->Set(kIMscanOffset, CollabAddress(offset));
    fModel->Set(kIMphotoNegativeEnabled, 0);
    TrectBase content = Trect(246, 231, 646, 511);
    fModel->Set(kIManalysisCropRect, CollabAddress(&content));
    fModel->CoPostMessage(kIMspeedModeRect);
    const TrectBase* got = CollabRecord<TrectBase>(Get(kIMspeedModeRect));
    ASSERT_NE(got, nullptr);
    TrectBase want =
        Trect(246 - row.offset[1], 231 - row.offset[0], 646 - row.offset[1], 511 - row.offset[0]);
    fMap->bedToWindow(want);
    EXPECT_TRUE(got->EqualRect(want))
        << got->left << "," << got->top << "," << got->right << "," << got->bottom;
  }
}

TEST_F(SelMapTest, RestoreOfPageZeroResetsAndAnnounces) {
  fModel->Subscribe({kIMphotoStateRestored, kIMwindowSelectionRect});
  PutFix(kIMpercentScale, 250.0);
  fModel->fHeard.clear();
  fMap->RestoreState(0, 1);
  EXPECT_EQ(fModel->fHeard,
            (std::vector<COLLAB_MSG>{kIMphotoStateRestored, kIMwindowSelectionRect}));
  EXPECT_DOUBLE_EQ(fMap->scale(), 1.0);
}

TEST_F(SelMapTest, PreviewRectangleToTheBed) {
  const TrectBase r = Trect(300, 300, 900, 1200);
  EXPECT_TRUE(fMap->previewRectToScanbed(r).EqualRect(r));  // no skew: unchanged
  fModel->Set(kIMsmallAngleRotation, DoubleToFix(3.0));
  const TrectBase turned = fMap->previewRectToScanbed(r);
  EXPECT_FALSE(turned.EqualRect(r));
  // Turned by 3 degrees about the bed's centre: a bounding box a little
  // larger than the rectangle, around the same centre.
  EXPECT_GT(turned.Width(), r.Width());
  EXPECT_GT(turned.Height(), r.Height());
  EXPECT_NEAR((turned.left + turned.right) / 2.0, (r.left + r.right) / 2.0, 60);
}

// After an unzoom the map still says zoomed until the cache spool shows
// the whole preview again (or drops its zoomed page).
TEST_F(SelMapTest, ZoomedStaysUntilTheCacheClearsIt) {
  fModel->Set(kIMhasPreview, 1);
  fModel->CoPostMessage(kIMpreviewStart);
  EXPECT_EQ(Get(kIMzoomed), 0);
  Select(Trect(10, 10, 50, 50));
  fModel->CoPostMessage(kIMzoom);
  fModel->CoPostMessage(kIMunzoom);
  EXPECT_EQ(Get(kIMzoomed), 1);
  fModel->Set(kIMfullPreviewShown, 0);
  fModel->CoPostMessage(kIMfullPreviewShown);
  EXPECT_EQ(Get(kIMzoomed), 1);
  fModel->Set(kIMfullPreviewShown, 1);
  fModel->CoPostMessage(kIMfullPreviewShown);
  EXPECT_EQ(Get(kIMzoomed), 0);
  fModel->CoPostMessage(kIMzoom);
  fModel->Set(kIMzoomPreviewCached, 0);
  fModel->CoPostMessage(kIMzoomPreviewCached);
  EXPECT_EQ(Get(kIMzoomed), 0);
}

// The map publishes its ids in a fixed order, the unzoom request first: a
// listener subscribed to them before hears the publications in that order.
TEST(SelMapCreationTest, PublishesItsIdsInOrder) {
  const std::vector<COLLAB_MSG> order = {kIMunzoom,
                                         kIMoutputUnits,
                                         kIMdrawRect,
                                         kIMselection,
                                         kIMwindowSelectionRect,
                                         kIMbedSelectionRect,
                                         kIMwindowTrackingRect,
                                         kIMscanAreaRect,
                                         kIMselectionRect,
                                         kIMphotoStateRestored,
                                         kIMfinalScanRect,
                                         kIMselectionWidth,
                                         kIMselectionHeight,
                                         kIMimageSizeGB,
                                         kIMimageSizeMB,
                                         kIMimageSizeLimit,
                                         kIMoutputWidth,
                                         kIMoutputHeight,
                                         kIMpercentScale,
                                         kIMlockOutputWidth,
                                         kIMlockOutputHeight,
                                         kIMaspectLock,
                                         kIMselectionAspectLock,
                                         kIMzoomed,
                                         kIMzoomLimited,
                                         kIMpixelLimitExceeded,
                                         kIMselectionPixelWidth,
                                         kIMselectionPixelHeight,
                                         kIMclickSelectPoint,
                                         kIMdeskewOffset,
                                         20489,
                                         kIMdeskewResolution,
                                         kIMdeskewSize,
                                         kIMdeskewMargin,
                                         kIMspeedModeRect,
                                         kIMpercentScaleDefault,
                                         kIMcurrentPhoto,
                                         kIMnumberOfPhotos,
                                         kIMaddPhotoRect,
                                         kIMdeleteCurrentPhoto,
                                         kIMdeletePhotoState,
                                         kIMphotoIndexRect,
                                         kIMaddAnalysisRect,
                                         kIMaddAnalysisSkew,
                                         kIMaddAnalysisType,
                                         kIMphotoIndex};
  cCollabMap board;
  TableParticipant listener(&board);
  for (COLLAB_MSG id : order) listener.Subscribe({id});
  TselMap map(&board);
  const std::vector<COLLAB_MSG> heard(
      listener.fHeard.begin(),
      listener.fHeard.begin() + std::min(listener.fHeard.size(), order.size()));
  EXPECT_EQ(heard, order);
}

}  // namespace
}  // namespace orv_test
