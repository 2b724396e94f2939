// The operations with steps of their own, on the image-model double: the
// order of what they put and post, their refusals and their answers.

#include "scanner/engine/tests/KivraFixture.h"
#include "scanner/pipeline/TransformMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orv_test {
namespace {

using Log = std::vector<std::string>;

// Builds the text ModelDouble::CoPublisherPutValue logs, so expectations compare as plain strings:
// Put(20496, 1) is "put 20496 1". A pointer value shows up as its address in decimal.
std::string Put(COLLAB_MSG id, COLLAB_VALUE value) {
  return "put " + std::to_string(id) + " " + std::to_string(value);
}
// Matches what CoReceiveMessage logs. A message that directly follows a put of the same id is
// folded into the put, so a Post entry for 20128 or 20568 means it was heard apart from such a
// put.
std::string Post(COLLAB_MSG id) { return "post " + std::to_string(id); }

// Whether `wanted` occur in `log` in this order (others may stand between).
bool InOrder(const Log& log, const Log& wanted) {
  auto at = log.begin();
  for (const std::string& entry : wanted) {
    // The search resumes just past the last match, so an entry wanted twice needs two separate
    // occurrences, as with Post(20162) in CopyScanFollowsItsArgument. An empty `wanted` gives
    // true.
    at = std::find(at, log.end(), entry);
    if (at == log.end()) return false;
    ++at;
  }
  return true;
}

// Compares the whole entry, value included: the absence of Put(20156, 4) says nothing about puts
// of other values to 20156.
bool Has(const Log& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

class KivraOperationsTest : public KivraTest {
 protected:
  void SetUp() override {
    KivraTest::SetUp();
    SetUpModel();
  }

  // Kept apart from SetUp because EndOfPreviewPass builds a new engine for each case and needs the
  // same preparation on it.
  void SetUpModel() {
    // For the engine made by KivraTest::SetUp this is a second start; for one rebuilt inside a
    // test it is the only one.
    fEngine->Startup();
    // The ids the operations write, so that the double takes the puts.
    for (COLLAB_MSG id :
         {20001, 20008, 20033, 20058, 20096, 20097, 20098, 20099, 20100, 20120, 20121, 20127,
          20128, 20129, 20133, 20136, 20141, 20144, 20145, 20147, 20156, 20157, 20163, 20164,
          20165, 20171, 20177, 20178, 20181, 20182, 20187, 20199, 20200, 20202, 20205, 20207,
          20228, 20262, 20276, 20280, 20300, 20302, 20303, 20313, 20336, 20337, 20338, 20340,
          20341, 20342, 20347, 20444, 20471, 20472, 20473, 20474, 20475, 20481, 20484, 20485,
          20496, 20513, 20515, 20542, 20550, 20551, 20568, 20569, 20570, 20574, 20576, 20585,
          20599, 20605, 20608, 20634, 20648, 20650}) {
      // Writes 0 only where the double reads 0, so a value that start-up has already put there
      // survives.
      if (fModel->Value(id) == 0) fModel->Set(id, 0);
    }
    // List an id here before a test looks for its Post entry, above all before a check that the
    // entry is absent, which could otherwise pass without proving anything. 20128 and 20568 are
    // also in the list above, so their puts come back as messages too.
    fModel->Subscribe({20054, 20055, 20068, 20128, 20138, 20159, 20162, 20172, 20174,
                       20188, 20234, 20261, 20304, 20305, 20306, 20307, 20308, 20309,
                       20310, 20311, 20463, 20464, 20467, 20511, 20512, 20540, 20543,
                       20567, 20568, 20580, 20602, 20603, 20615, 20656, 20677});
    std::int32_t cookie = 0;
    // Connected after Startup, and both records are cleared last, so a test sees only what its own
    // calls cause.
    fEngine->ConnectEvents(&fSink, &cookie);
    fSink.calls.clear();
    fModel->log.clear();
  }

  void Drawn(const TrectBase& rect) {
    // The board value is an address, so the rectangle is copied into a member that outlives the
    // call. The address of the argument would dangle after a call such as Drawn(Trect(0, 0, 117,
    // 85)), which passes a temporary.
    fDrawn = rect;
    fModel->Set(kIMdrawRect, CollabAddress(&fDrawn));
  }

  RecordingKivraEvents fSink;
  TrectBase fDrawn;
};

TEST_F(KivraOperationsTest, SetDefaultsPutsInItsOrder) {
  fEngine->SetDefaults();
  const Log expected = {Put(20181, 1), Put(20550, 1), Put(20551, 1), Put(20141, 1),
                        Put(20496, 1), Put(20182, 1), Put(20262, 0), Put(20347, 0),
                        Put(20207, 1), Put(20144, 0), Put(20001, 1), Put(20128, 0),
                        Put(20127, 0), Put(20121, 0), Put(20129, 1), Put(20473, DoubleToFix(100.0)),
                        Post(20162)};
  // Compares the whole log, so one extra, missing or moved entry fails. The single post comes
  // after all sixteen puts.
  EXPECT_EQ(fModel->log, expected);
}

TEST_F(KivraOperationsTest, PreviewOrderWithAndWithoutTheLock) {
  const TrectBase drawn = Trect(0, 0, 117, 85);
  Drawn(drawn);
  fModel->Set(kIMautoTypeEnabled, 1);
  EXPECT_EQ(fEngine->Preview(), S_OK);
  EXPECT_TRUE(
      InOrder(fModel->log, {Post(20580), Post(20567), Put(20496, 1), Put(20120, 1), Post(20162),
                            Put(20576, 0), Post(20261), Post(20463), Post(20138)}))
      << ::testing::PrintToString(fModel->log);
  EXPECT_EQ(fSink.calls.front(), "ImageCallback 7 0 0 0");

  // Locked: the automatic steps go off, the scan area stays, no resets.
  TrectBase area = Trect(10, 20, 300, 400);
  fModel->Set(kIMscanAreaRect, CollabAddress(&area));
  fEngine->LockScannerSelectionRect();
  fModel->log.clear();
  fEngine->Preview();
  EXPECT_TRUE(
      InOrder(fModel->log, {Post(20580), Put(20001, 0), Put(20129, 0), Post(20128), Post(20463)}));
  EXPECT_FALSE(Has(fModel->log, Post(20261)));
  // fPuts is not emptied along with log, so this count spans both previews and the lock: the
  // locked preview may not add a second put of the scan area.
  EXPECT_EQ(std::count_if(fModel->fPuts.begin(), fModel->fPuts.end(),
                          [](const auto& put) { return put.first == kIMscanAreaRect; }),
            1);

  // Busy or no scanner: nothing but the error again.
  fModel->Set(kIMisBusy, 1);
  fModel->log.clear();
  fEngine->Preview();
  EXPECT_FALSE(Has(fModel->log, Post(20463)));
}

TEST_F(KivraOperationsTest, PreviewKeepingSettingsSkipsTheResets) {
  fEngine->Preview();  // a preview exists
  // Without this clear, the posts of the first preview would stay in the log and the absence
  // checks below would look at the wrong preview. The three posts checked are ones a plain preview
  // makes in PreviewOrderWithAndWithoutTheLock.
  fModel->log.clear();
  EXPECT_EQ(fEngine->put_DemoireEnabled(1), S_OK);  // re-previews keeping the settings
  EXPECT_TRUE(InOrder(fModel->log, {Put(20347, 1), Post(20580), Put(20120, 0), Post(20463)}));
  EXPECT_FALSE(Has(fModel->log, Post(20261)));
  EXPECT_FALSE(Has(fModel->log, Post(20138)));
  EXPECT_FALSE(Has(fModel->log, Post(20162)));
}

TEST_F(KivraOperationsTest, ResetControlsWaitsForThePassAndResets) {
  fModel->Set(kIMisBusy, 1);
  // The answer is S_OK even though nothing was put or posted, so a caller cannot tell from it that
  // the reset did not run.
  EXPECT_EQ(fEngine->ResetControls(), S_OK);
  EXPECT_TRUE(fModel->log.empty());
  fModel->Set(kIMisBusy, 0);
  fModel->Set(kIMdefaultBWScanChannel, 3);
  fModel->Set(kIMdefaultFinalContoneRes, 150);
  fModel->Set(kIMimageType, 3);
  fEngine->put_KodachromeDefault(1);
  // Drops the entries of put_KodachromeDefault, so the order below belongs to ResetControls alone.
  // The default resolution of 150 set on the board comes back as Put(20100, 150).
  fModel->log.clear();
  fEngine->ResetControls();
  EXPECT_TRUE(InOrder(
      fModel->log,
      {Put(20147, 1), Put(20145, 0), Post(20261), Post(20068), Post(20054), Post(20543),
       Put(20551, 3), Put(20496, 1), Put(20182, 1), Put(20484, 0), Put(20100, 150), Put(20262, 0),
       Put(20347, 0), Put(20120, 1), Put(20648, 0), Put(20650, 2), Put(20228, 0), Post(20234)}))
      << ::testing::PrintToString(fModel->log);
}

TEST_F(KivraOperationsTest, SaveToFileRefusalsAndOrder) {
  // Busy: 1; through the URL too (not success).
  fModel->Set(kIMisBusy, 1);
  EXPECT_EQ(fEngine->SaveToFile(0, L"scan.tif"), S_FALSE);
  // `this` is just a non-null pointer and no URL, so this call belongs under the busy state, where
  // the save is refused.
  EXPECT_EQ(fEngine->SaveToFileWithCFURLRef(0, this), S_FALSE);
  fModel->Set(kIMisBusy, 0);
  // An empty path is an invalid argument, while a null URL reference on the next line is answered
  // with S_OK.
  EXPECT_EQ(fEngine->SaveToFile(0, L""), E_INVALIDARG);
  EXPECT_EQ(fEngine->SaveToFileWithCFURLRef(0, nullptr), S_OK);

  // Idle ticks post nothing while the save runs.
  int idlesDuringSave = -1;
  // The hook fires while SaveToFile is still on the stack, so Idle is called from inside the save.
  // Growth of fHeard across that call is the number of messages the tick caused.
  fModel->onAccess = [&](COLLAB_MSG id) {
    if (id != kIMsaveToFile) return;
    const auto before = fModel->fHeard.size();
    fEngine->Idle();
    idlesDuringSave = static_cast<int>(fModel->fHeard.size() - before);
  };
  fModel->log.clear();
  EXPECT_EQ(fEngine->SaveToFile(8, L"scan.png"), S_OK);
  EXPECT_EQ(idlesDuringSave, 0);
  EXPECT_TRUE(InOrder(fModel->log, {Put(20187, 8), Post(20467), Post(20188)}));
  // The hook holds references to locals of this test, and the double lives on until TearDown.
  // Clearing it also keeps the later Idle from being counted.
  fModel->onAccess = nullptr;
  fModel->log.clear();
  fEngine->Idle();
  EXPECT_EQ(fModel->log, Log{Post(20540)});
}

// A feeder pre-scan that ends in an error stops before the final pass.
TEST_F(KivraOperationsTest, FeederPrescanErrorEndsTheSave) {
  fEngine->put_BestQualityAPFEnabled(1);
  fModel->Set(kIMadfEnabled, 1);
  fModel->onAccess = [&](COLLAB_MSG id) {
    // Raises error 5 in the middle of the save, once the pre-scan reaches kIMfinishPass.
    // Post(20463) then shows that the pre-scan started, and the missing Post(20188), last in the
    // successful save above, shows that the final pass did not.
    if (id == kIMfinishPass) fModel->CoPutValue(kIMerrorCode, 5);
  };
  EXPECT_EQ(fEngine->SaveToFile(0, L"scan.tif"), S_FALSE);
  EXPECT_TRUE(Has(fModel->log, Post(20463)));
  EXPECT_FALSE(Has(fModel->log, Post(20188)));
}

TEST_F(KivraOperationsTest, PrintGoesToThePageOrTheFeeder) {
  int job = 0;
  // The job travels as its address in the board value, so the same decimal number must appear in
  // the put to 20199 for the page and to 20200 for the feeder.
  const COLLAB_VALUE record = reinterpret_cast<COLLAB_VALUE>(&job);
  fEngine->Print(&job);
  EXPECT_TRUE(InOrder(fModel->log, {Post(20467), Put(20199, record)}));
  fModel->Set(kIMadfEnabled, 1);
  fModel->Set(kIMadfReady, 1);
  fModel->log.clear();
  fEngine->Print(&job);
  EXPECT_TRUE(InOrder(fModel->log, {Post(20467), Put(20200, record)}));
}

TEST_F(KivraOperationsTest, ZoomThenUnzoom) {
  EXPECT_EQ(fEngine->Zoom(), S_OK);
  EXPECT_EQ(fModel->log, (Log{Post(20512), Post(20464)}));
  // The zoom pass's end raises one UI event and nothing else.
  fSink.calls.clear();
  fModel->CoPostMessage(kIMpassIdle);
  EXPECT_EQ(fSink.calls, Log{"UpdateUIControls"});

  Drawn(Trect(0, 0, 117, 85));
  // The test sets the zoomed state by hand, since the double runs no real zoom pass.
  fModel->Set(kIMzoomed, 1);
  fModel->log.clear();
  EXPECT_EQ(fEngine->UnZoom(), S_OK);
  EXPECT_TRUE(InOrder(fModel->log, {Put(20513, 0), Post(20567), Post(20568), Post(20615)}))
      << ::testing::PrintToString(fModel->log);
  // Idle ticks post again after it.
  fModel->log.clear();
  fEngine->Idle();
  EXPECT_EQ(fModel->log, Log{Post(20540)});

  // No scanner: the error is put again and nothing zooms.
  fModel->CoPutValue(kIMerrorCode, 3);
  fModel->log.clear();
  fSink.calls.clear();
  fEngine->Zoom();
  EXPECT_FALSE(Has(fModel->log, Post(20464)));
  EXPECT_EQ(fSink.Count("ErrorHandler"), 1);
}

TEST_F(KivraOperationsTest, QuarterTurns) {
  struct {
    std::int32_t argument;
    COLLAB_VALUE current;  // degrees on the board
    COLLAB_MSG posted;     // 0: nothing
  } const cases[] = {
      {-1, 90, 20306}, {5, 0, 20307}, {2, 0, 20308}, {3, 0, 20309}, {1, 90, 0}, {4, 90, 20306},
  };
  fModel->Set(kIMautoExposureEnabled, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    fModel->Set(kIMrotateTo90, c.current);
    fModel->log.clear();
    EXPECT_EQ(fEngine->put_RotateTo90(c.argument), S_OK);
    if (c.posted == 0) {
      EXPECT_TRUE(fModel->log.empty());
    } else {
      // With automatic exposure on, 20133 goes to 0 before the turn is posted and back to 1 after
      // it. When there is no turn, even this pair is left out.
      EXPECT_TRUE(InOrder(fModel->log, {Put(20133, 0), Post(c.posted), Put(20133, 1)}))
          << ::testing::PrintToString(fModel->log);
    }
  }
  fModel->Set(kIMrotateTo90, 270);
  std::int32_t quarter = 0;
  fEngine->get_RotateTo90(&quarter);
  // The board holds degrees and the interface counts quarters: 270 / 90 = 3.
  EXPECT_EQ(quarter, 3);
}

TEST_F(KivraOperationsTest, ImageTypesBothWays) {
  struct {
    std::int32_t interface;
    COLLAB_VALUE type;
    COLLAB_VALUE subType;  // -1: unchanged
    std::int32_t back;
  } const cases[] = {
      {0, 3, -1, 0}, {1, 4, 3, 1},  {2, 4, 2, 2},  {3, 4, 1, 3},
      {4, 4, 3, 1},  {5, 2, -1, 5}, {6, 0, -1, 6}, {7, 1, -1, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interface);
    // 9 is no subtype in the table, so finding it afterwards proves that the put left the palette
    // type alone.
    fModel->Set(kIMpaletteType, 9);
    EXPECT_EQ(fEngine->put_ImageType(c.interface), S_OK);
    EXPECT_EQ(fModel->Value(kIMimageType), c.type);
    EXPECT_EQ(fModel->Value(kIMpaletteType), c.subType < 0 ? 9 : c.subType);
    std::int32_t back = -1;
    fEngine->get_ImageType(&back);
    EXPECT_EQ(back, c.back);
  }
  fModel->Set(kIMimageType, 1);
  // 8 is beyond the table and leaves the stored type at 1; in the other direction, a board type of
  // 9 reads as 0.
  fEngine->put_ImageType(8);
  EXPECT_EQ(fModel->Value(kIMimageType), 1);
  fModel->Set(kIMimageType, 9);
  std::int32_t other = -1;
  fEngine->get_ImageType(&other);
  EXPECT_EQ(other, 0);
}

TEST_F(KivraOperationsTest, LengthsInPixelsPassAsInches) {
  fModel->Set(kIMoutputUnits, UNITS_PIXELS);
  fModel->Set(kIMfinalResolution, 300);
  EXPECT_EQ(fEngine->put_SelectionWidth(600.0), S_OK);
  // 600 pixels at 300 per inch are 2.0 inches. The units in 20481 are switched to 1 around the
  // length and then put back to 4, so the order matters; the getter turns 2.0 inches back into
  // 600.
  EXPECT_TRUE(InOrder(fModel->log, {Put(20481, 1), Put(20471, DoubleToFix(2.0)), Put(20481, 4)}));
  double width = 0;
  EXPECT_EQ(fEngine->get_SelectionWidth(&width), S_OK);
  EXPECT_DOUBLE_EQ(width, 600.0);
  fModel->Set(kIMoutputUnits, UNITS_INCHES);
  fEngine->put_OutputHeight(1.5);
  EXPECT_EQ(fModel->Value(kIMoutputHeight), DoubleToFix(1.5));
}

TEST_F(KivraOperationsTest, PagesAtTheEndsAndWhileZoomed) {
  fModel->Set(kIMtotalPagesADFMultiPagePreview, 3);
  fModel->Set(kIMcurrentPageADFMultiPagePreview, 3);
  fModel->log.clear();
  fEngine->NextPageADFMultiPagePreview();
  // Page 3 of 3 is the last, so no put of 4 may follow; going back from it puts 2.
  EXPECT_FALSE(Has(fModel->log, Put(20156, 4)));
  fEngine->PreviousPageADFMultiPagePreview();
  EXPECT_TRUE(Has(fModel->log, Put(20156, 2)));
  std::int32_t page = 0;
  fEngine->get_CurrentPageADFMultiPagePreview(&page);
  EXPECT_EQ(page, 2);

  // Zoomed: the first turn only unzooms, and the page stays until a pass
  // ends.
  fEngine->Zoom();
  fModel->Set(kIMzoomed, 1);
  fModel->log.clear();
  fEngine->NextPageADFMultiPagePreview();
  EXPECT_TRUE(Has(fModel->log, Post(20615)));
  EXPECT_FALSE(Has(fModel->log, Put(20156, 3)));
  // No kIMpassIdle has been posted since the first turn, so the page is still held and this turn
  // may not put 3 either.
  fEngine->NextPageADFMultiPagePreview();
  EXPECT_FALSE(Has(fModel->log, Put(20156, 3)));
}

TEST_F(KivraOperationsTest, ClearSelectionWithTwoPhotosDeletesTheCurrentOne) {
  fModel->Set(kIMmultiPhotoEnabled, 1);
  fModel->Set(kIMnumberOfPhotos, 2);
  fModel->Set(kIMcurrentPhoto, 2);
  EXPECT_EQ(fEngine->ClearSelection(), S_OK);
  // Compared in full: deleting photo 2 puts its number to 20164 and does none of the clearing that
  // the single-photo case below goes through.
  EXPECT_EQ(fModel->log, (Log{Post(20172), Put(20164, 2)}));
  fModel->Set(kIMnumberOfPhotos, 1);
  fModel->log.clear();
  fEngine->ClearSelection();
  EXPECT_TRUE(InOrder(fModel->log, {Put(20484, 0), Post(20174), Put(20576, 0), Post(20138)}));
}

TEST_F(KivraOperationsTest, TwainImageInfoBranches) {
  EXPECT_EQ(fEngine->get_TwainImageInfo(nullptr), E_POINTER);
  fModel->Set(kIMfinalResolution, 300);
  fModel->Set(kIMadfAvailable, 1);
  fModel->Set(kIMimageType, 3);

  // Automatic crop: no size yet.
  fModel->Set(kIMautoCropEnabled, 1);
  KV_TWAIN_IMAGE_INFO info;
  EXPECT_EQ(fEngine->get_TwainImageInfo(&info), S_OK);
  EXPECT_EQ(info.resolution, 300);
  EXPECT_EQ(info.width, 0);
  // Board type 3 is reported as interface type 0, the same pairing as in ImageTypesBothWays.
  EXPECT_EQ(info.imageType, 0);
  EXPECT_EQ(info.scale, 1.0);
  EXPECT_EQ(info.adfAvailable, 1);

  // Sheet feeder before a preview: the bed's extents.
  fModel->Set(kIMautoCropEnabled, 0);
  fModel->Set(kIMadfEnabled, 1);
  fModel->Set(kIMxExtentPixel, 2550);
  fModel->Set(kIMyExtentPixel, 3300);
  fEngine->get_TwainImageInfo(&info);
  EXPECT_EQ(info.width, 2550);
  EXPECT_EQ(info.height, 3300);

  // Otherwise the destination's map; with an error: 1.
  fEngine->Preview();
  TransformMap map;
  map.fWidth = 600;
  map.fHeight = 800;
  map.fXScale = 150;
  fModel->Set(kIMdestinationMap, CollabAddress(&map));
  fModel->Set(kIMadfReady, 1);
  fEngine->get_TwainImageInfo(&info);
  EXPECT_EQ(info.width, 600);
  EXPECT_EQ(info.height, 800);
  // The map's scale is in percent: 150 / 100 = 1.5.
  EXPECT_DOUBLE_EQ(info.scale, 1.5);
  EXPECT_EQ(info.adfReady, 1);
  // The query flag must be back at 0 once the information has been given.
  EXPECT_EQ(fModel->CoGetValue(kIMtwainInfoQuery), 0);
  fModel->CoPutValue(kIMerrorCode, 4);
  EXPECT_EQ(fEngine->get_TwainImageInfo(&info), S_FALSE);
}

TEST_F(KivraOperationsTest, CopyScanFollowsItsArgument) {
  std::int8_t flag = -1;
  fEngine->put_CopyScanEnabled(1);
  EXPECT_EQ(fModel->CoGetValue(kIMcopyScanEnabled), 1);
  EXPECT_TRUE(Has(fModel->log, Put(20001, 0)));
  // Set directly on the double, so the 7 in Put(20033, 7) shows that switching copy scan off reads
  // the current exposure and puts it again.
  fModel->Set(kIMcrudeExposure, 7);
  fModel->log.clear();
  fEngine->put_CopyScanEnabled(0);
  EXPECT_EQ(fModel->CoGetValue(kIMcopyScanEnabled), 0);
  EXPECT_EQ(fEngine->get_CopyScanEnabled(&flag), S_OK);
  EXPECT_EQ(flag, 0);
  EXPECT_TRUE(InOrder(fModel->log, {Post(20162), Put(20121, 1), Put(20129, 1), Post(20162),
                                    Put(20033, 7), Post(20128)}));
}

// The end of a preview pass: the feeder's next page goes on by itself; a
// flatbed page is page 1; an error of 2 or more starts the preview state
// again.
TEST_F(KivraOperationsTest, EndOfPreviewPass) {
  struct {
    const char* name;
    COLLAB_VALUE feeder;  // enabled and ready
    COLLAB_VALUE errorDuringPut;
    Log wanted;
    Log absent;
  } const cases[] = {
      {"feeder", 1, 0, {Put(20156, 2), Post(20511), Post(20463), Put(20576, 0)}, {Post(20162)}},
      {"feeder error", 1, 4, {Put(20156, 2), Post(20567), Post(20162)}, {Post(20463)}},
      {"flatbed", 0, 0, {Put(20156, 1)}, {Post(20463), Post(20162)}},
      {"flatbed error", 0, 2, {Put(20156, 1), Post(20567), Post(20162)}, {Post(20463)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Destroying a double sets Last() to null, so the old engine goes before the new double
    // registers itself. fModel dangles from here until it is fetched again, which has to happen
    // before SetUpModel uses it.
    fEngine.reset();
    fEngine = std::make_unique<CKivra>();
    ASSERT_EQ(fEngine->FinalConstruct(), S_OK);
    fModel = ModelDouble::Last();
    SetUpModel();
    fModel->Set(kIMscanMode, 1);
    fModel->Set(kIMadfEnabled, c.feeder);
    fModel->Set(kIMadfReady, c.feeder);
    fModel->CoPutValue(kIMerrorCode, 0);
    fEngine->ClearError();
    fModel->onAccess = [&](COLLAB_MSG id) {
      // The error appears while the page number is being put, midway through the handling of the
      // pass end, so it can only be noticed by a check made after that put.
      if (id == kIMcurrentPageADFMultiPagePreview && c.errorDuringPut != 0) {
        fModel->CoPutValue(kIMerrorCode, c.errorDuringPut);
      }
    };
    fModel->CoPostMessage(kIMpassBegin);
    // Cleared between the begin and the end of the pass, so only the work done at the end is
    // compared.
    fModel->log.clear();
    fModel->CoPostMessage(kIMpassIdle);
    fModel->onAccess = nullptr;
    for (const std::string& entry : c.absent) EXPECT_FALSE(Has(fModel->log, entry)) << entry;
    EXPECT_TRUE(InOrder(fModel->log, c.wanted)) << ::testing::PrintToString(fModel->log);
    // A second pass end after the first changes no page.
    fModel->log.clear();
    fModel->CoPostMessage(kIMpassIdle);
    EXPECT_FALSE(Has(fModel->log, Put(20156, 1)));
  }
}

}  // namespace
}  // namespace orv_test
