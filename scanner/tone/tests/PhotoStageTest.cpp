// The photo stages: the factory's kinds, the negatives' grey blend and
// border ring, the inverted exposure ids and the end of a pass.

#include "scanner/pipeline/Tbuffer.h"
#include "scanner/tone/TphotStages.h"
#include "scanner/tone/tests/ToneHarness.h"
#include "tests/support/scan/RefusedAllocation.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// Each row gives the kind asked for, the type the stage reports and its exact class. For 0 to 3
// kind and type agree; 7 and -1 lie outside that range, and both come back as a print stage of
// type 0, so a caller never has to handle an unknown kind by itself.
TEST(PhotoStages, TheFactoryMakesEachKindAndAPrintStageForAnyOther) {
  struct Row {
    std::int32_t kind, type;
    const std::type_info& made;
  };
  const Row rows[] = {{0, 0, typeid(TphotPrt)}, {1, 1, typeid(TphotTransparency)},
                      {2, 2, typeid(TphotNeg)}, {3, 3, typeid(TphotNeg2)},
                      {7, 0, typeid(TphotPrt)}, {-1, 0, typeid(TphotPrt)}};
  for (const Row& row : rows) {
    // The board is declared before the stage, so it is destroyed after it; the stage was given its
    // address. The other tests keep the same order.
    cCollabMap board;
    std::unique_ptr<Tphoto> stage(Tphoto::createTransform(row.kind, &board));
    ASSERT_NE(stage, nullptr) << row.kind;
    EXPECT_EQ(stage->getType(), row.type) << row.kind;
    // Applied to the object, typeid answers the class it was created as, not the static Tphoto.
    // Equality is exact, so a class derived from the expected one would fail here.
    EXPECT_TRUE(typeid(*stage) == row.made) << row.kind;
  }
}

// A band of `width` x `height` pixels of one colour.
struct Band {
  // The buffer is built on the address of the map, and members are initialised in the order they
  // are declared, so `map` must stay declared ahead of `buffer`.
  Band(std::int32_t width, std::int32_t height, orv_tone_test::Pixel colour)
      : map(orv_tone_test::RGBMap(width, height)), buffer(&map) {
    // A non-fatal check is needed because GoogleTest's ASSERT macros return from the function,
    // which a constructor does not allow.
    EXPECT_TRUE(buffer.resize(height));
    auto* p = reinterpret_cast<std::uint16_t*>(buffer.data());
    // A pixel is three 16-bit samples, six bytes, and pixel i starts at sample 3 * i. The lines
    // are filled as one run of width * height pixels.
    for (std::int32_t i = 0; i < width * height; ++i) std::memcpy(p + 3 * i, colour.data(), 6);
  }
  // The index runs on across the lines: in a band 4 pixels wide, At(5) is the second pixel of the
  // second line.
  orv_tone_test::Pixel At(std::int32_t i) const {
    const auto* p = reinterpret_cast<const std::uint16_t*>(buffer.data()) + 3 * i;
    return {p[0], p[1], p[2]};
  }
  TransformMap map;
  Tbuffer buffer;
};

TEST(PhotoStages, ABlackAndWhiteNegativeTurnsGrey) {
  for (std::int32_t kind : {Tphoto::kNegative, Tphoto::kNegativeSecondMethod}) {
    cCollabMap board;
    std::unique_ptr<Tphoto> stage(Tphoto::createTransform(kind, &board));
    Band band(2, 1, {100, 200, 300});
    // No input is connected, so the test hands the stage the band's map itself. The stage then
    // sees the same width and samples per pixel as the buffer it is given.
    stage->fInputMap = band.map;
    if (kind == Tphoto::kNegative) {
      // static_cast checks nothing at run time, so both branches depend on the factory pairing
      // each negative kind with its own class.
      static_cast<TphotNeg&>(*stage).blendChannels(1, &band.buffer);
    } else {
      static_cast<TphotNeg2&>(*stage).blendChannels(1, &band.buffer);
    }
    // 200 is the mean of 100, 200 and 300, and also the green sample as it stands. Red and blue
    // have to move to reach it from either side.
    EXPECT_EQ(band.At(0), (orv_tone_test::Pixel{200, 200, 200})) << kind;
    EXPECT_EQ(band.At(1), (orv_tone_test::Pixel{200, 200, 200})) << kind;
  }
}

// The analysis rectangle holds 36 pixels and the inner one 4, which leaves a ring of 32. The inner
// pixels are counted in the histogram and the ring goes to the brightest samples alone.
TEST(PhotoStages, TheBorderRingFeedsOnlyTheBrightestSamples) {
  cCollabMap board;
  TphotNeg stage(&board);
  Band band(8, 8, {60000, 60000, 60000});
  stage.fInputMap = band.map;
  stage.fAnalysisRect = {1, 1, 6, 6};  // bounds included: 6 x 6 pixels
  stage.fInnerRect = {3, 3, 4, 4};     // 2 x 2
  stage.fExposePending = 1;
  std::int32_t lines = 8;
  ASSERT_EQ(stage.postGetImage(&lines, &band.buffer), 0);
  TautoColorNegative& analysis = static_cast<TautoColorNegative&>(*stage.analysis());
  // Only the 2 x 2 inner pixels are counted. A count of 36 would mean that the ring had entered
  // the histogram too.
  EXPECT_EQ(analysis.fHistogram[0]->doCount(), 4);
  ASSERT_NE(analysis.fBrightest, nullptr);
  // The ring offers 36 - 4 = 32 samples, and the collector keeps no more than its capacity, so the
  // smaller of the two is expected.
  EXPECT_EQ(analysis.fBrightest->count(), std::min(32, analysis.fBrightest->capacity()));
  // Nothing pending: nothing measured.
  stage.fExposePending = 0;
  // Putting the row back to 0 lays the second band over the same rectangles as the first. Without
  // it an unchanged count could simply mean that the rows lay below them.
  stage.fRow = 0;
  ASSERT_EQ(stage.postGetImage(&lines, &band.buffer), 0);
  // Had the second band been measured as well, its four inner pixels would have raised the count
  // to 8.
  EXPECT_EQ(analysis.fHistogram[0]->doCount(), 4);
}

TEST(PhotoStages, InvertedExposureIdsAreTheNegatedOpposites) {
  cCollabMap board;
  // The table holds 1 for the inversion from the start, yet the first reads below come back
  // straight. The stage takes the value up when the id is posted, not when it is constructed.
  orv_test::TableParticipant engine(&board, {{kIMinvertColors, 1}});
  engine.Subscribe({kIMhighlight, kIMshadow, kIMmidtoneGamma});
  TphotPrt stage(&board);
  TautoAnalysis& a = *stage.analysis();
  a.highlight(10);
  a.shadow(-20);
  a.midtone(30);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMhighlight)), 10);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMshadow)), -20);
  engine.fHeard.clear();
  engine.CoPostMessage(kIMinvertColors);
  // The list opens with the engine's own post, since the engine hears the ids of its table as well
  // as those it subscribed to. The three exposure ids follow because the values they answer have
  // changed.
  EXPECT_EQ(engine.fHeard,
            (std::vector<COLLAB_MSG>{kIMinvertColors, kIMhighlight, kIMmidtoneGamma, kIMshadow}));
  // Highlight now answers the negated shadow, -(-20) = 20, and shadow the negated highlight, -10.
  // The analysis still holds 10, -20 and 30; only the reading through the ids is turned over.
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMhighlight)), 20);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMshadow)), -10);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMmidtoneGamma)), -30);
  engine.CoPutValue(kIMhighlight, 40);
  engine.CoPutValue(kIMshadow, 50);
  engine.CoPutValue(kIMmidtoneGamma, -5);
  // Writes cross over in the same way: 40 put to the highlight id is stored as shadow -40, 50 put
  // to the shadow id as highlight -50, and midtone only changes its sign.
  EXPECT_EQ(a.shadow(), -40);
  EXPECT_EQ(a.highlight(), -50);
  EXPECT_EQ(a.midtone(), 5);
}

// A pass is analysed when its line count has reached the input height, that height is not 0 and
// the scan mode is not the preview's. In the other rows the requests have to survive for a later
// pass.
TEST(PhotoStages, OnlyACompletePassAnalysesAndPosts) {
  struct Row {
    const char* name;
    std::int32_t scanMode, linesDone;
    bool analysed;
  };
  const Row rows[] = {{"complete", 16, 4, true},
                      {"incomplete", 16, 3, false},
                      {"a preview pass", 1, 4, false},
                      {"nothing done", 16, 0, false}};
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMscanMode, row.scanMode}});
    engine.Subscribe({kIMhighlight, kIMshadow, kIMmidtoneGamma, kIMmidtoneHueX, kIMmidtoneHueY});
    TphotPrt stage(&board);
    // For the row with nothing done the height is 0 as well, so lines and height agree at 0. The
    // row thus shows that equality alone does not make a pass complete.
    stage.fInputMap.fHeight = row.linesDone == 0 ? 0 : 4;
    stage.fLinesDone = row.linesDone;
    stage.fExposePending = 1;
    stage.fColorPending = 1;
    engine.fHeard.clear();
    // An incomplete pass is no error: the call still answers 0 and sets the line count back to 0,
    // so the next pass counts from the start.
    EXPECT_EQ(stage.postTerm(), 0) << row.name;
    EXPECT_EQ(stage.fLinesDone, 0) << row.name;
    EXPECT_EQ(stage.fExposePending, row.analysed ? 0 : 1) << row.name;
    EXPECT_EQ(stage.fColorPending, row.analysed ? 0 : 1) << row.name;
    const std::vector<COLLAB_MSG> posts{kIMhighlight, kIMshadow, kIMmidtoneGamma, kIMmidtoneHueX,
                                        kIMmidtoneHueY};
    // The order is part of the check: the three exposure ids come first, then the two hue ids. A
    // pass that is not analysed posts none of them.
    EXPECT_EQ(engine.fHeard, row.analysed ? posts : std::vector<COLLAB_MSG>{}) << row.name;
  }
}

// The post only tells the stage to look; the value read from the board decides. A request that
// reads 0 clears its flag, which the second half shows by swapping the two values and posting
// again.
TEST(PhotoStages, RequestsSetThePendingFlags) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMdoAutoExposure, 1}, {kIMdoAutoColor, 0}});
  TphotTransparency stage(&board);
  engine.CoPostMessage(kIMdoAutoExposure);
  engine.CoPostMessage(kIMdoAutoColor);
  EXPECT_EQ(stage.fExposePending, 1);
  EXPECT_EQ(stage.fColorPending, 0);
  engine.Set(kIMdoAutoExposure, 0);
  engine.Set(kIMdoAutoColor, 1);
  engine.CoPostMessage(kIMdoAutoExposure);
  engine.CoPostMessage(kIMdoAutoColor);
  EXPECT_EQ(stage.fExposePending, 0);
  EXPECT_EQ(stage.fColorPending, 1);
}

TEST(PhotoStages, APreviewPassLeavesSlideAndNegativeLinesAndMeasuresNothing) {
  struct Row {
    std::int32_t kind;
    bool mapped;  // the print stage still maps a preview's lines
  };
  const Row rows[] = {{Tphoto::kReflective, true},
                      {Tphoto::kSlide, false},
                      {Tphoto::kNegative, false},
                      {Tphoto::kNegativeSecondMethod, false}};
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMscanMode, 1}});
    std::unique_ptr<Tphoto> made(Tphoto::createTransform(row.kind, &board));
    auto& stage = static_cast<TphotCommon&>(*made);
    Band band(4, 2, {1000, 2000, 3000});
    stage.fInputMap = band.map;
    ASSERT_EQ(stage.preInit(), 0) << row.kind;
    // With every curve at zero a mapped pixel becomes 0, 0, 0 whatever it was before, so mapped
    // lines cannot be taken for untouched ones.
    for (Ttonemap* curve : {stage.fRed, stage.fGreen, stage.fBlue}) curve->zero();
    // The order is top, left, bottom, right. The rectangle covers the band's 2 lines and 4
    // columns, and the analysis rectangle is made equal to it, so there is no border ring.
    stage.fInnerRect = {0, 0, 2, 4};
    stage.fAnalysisRect = stage.fInnerRect;
    // With a request pending and the rectangle over the whole band, the scan mode is the only
    // thing left that can hold the measuring back.
    stage.fExposePending = 1;
    std::int32_t lines = 2;
    ASSERT_EQ(stage.postGetImage(&lines, &band.buffer), 0) << row.kind;
    const orv_tone_test::Pixel want =
        row.mapped ? orv_tone_test::Pixel{0, 0, 0} : orv_tone_test::Pixel{1000, 2000, 3000};
    // Pixel 5 lies in the second line, so the check also covers lines after the first.
    EXPECT_EQ(band.At(5), want) << row.kind;
    EXPECT_EQ(stage.analysis()->fHistogram[0]->doCount(), 0) << row.kind;
    // The lines are counted even when they are neither mapped nor measured.
    EXPECT_EQ(stage.fLinesDone, 2) << row.kind;
  }
}

// The nth allocation is refused for n = 1, 2, 3 and so on, until the stage is created without
// meeting the refusal. Each refusal must end in one of three ways: no stage, a stage whose preInit
// answers 2, or a stage that runs a whole pass without the lost part.
TEST(PhotoStages, RefusedMemoryMakesNoStageFailsItsPassOrIsDoneWithout) {
  for (std::int32_t kind : {0, 1, 2, 3}) {
    bool reached = false;
    // The bound keeps the search finite. If a stage needed 64 allocations or more, `reached` would
    // stay false and the check after the loop would fail.
    for (int nth = 1; nth < 64 && !reached; ++nth) {
      cCollabMap board;
      // The refusal is set up after the board, so the board's own allocations are not counted and
      // the numbering starts with those of the stage.
      orv_test::RefusedAllocation refuse(nth);
      std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
      if (!refuse.Refused()) {
        reached = true;  // every allocation of the stage passed
        ASSERT_NE(made, nullptr) << kind;
        EXPECT_EQ(made->preInit(), 0) << kind;
        continue;
      }
      // A null stage is an accepted outcome, and nothing more can be asked of it.
      if (made == nullptr) continue;
      auto& stage = static_cast<TphotCommon&>(*made);
      Band band(4, 2, {1000, 2000, 3000});
      stage.fInputMap = band.map;
      // `ready` speaks for what the analysis itself cannot do without. The first negative method
      // also needs each of its curves, so these are looked at one by one.
      bool complete = stage.analysis()->ready();
      if (kind == Tphoto::kNegative) {
        const auto& negative = static_cast<TautoColorNegative&>(*stage.analysis());
        for (const auto& curve : negative.fCurve) complete = complete && curve != nullptr;
      }
      if (!complete) {
        // The loss is reported from preInit, before any line is handed over, so a stage with
        // missing parts fails its pass at the start.
        EXPECT_EQ(stage.preInit(), 2) << "kind " << kind << ", allocation " << nth;
        continue;
      }
      // A part the analysis can do without: a whole pass still runs.
      ASSERT_EQ(stage.preInit(), 0) << "kind " << kind << ", allocation " << nth;
      ASSERT_EQ(stage.postInit(), 0);
      stage.fExposePending = stage.fColorPending = 1;
      std::int32_t lines = 2;
      EXPECT_EQ(stage.postGetImage(&lines, &band.buffer), 0);
      EXPECT_EQ(stage.postTerm(), 0);
      // The cleared flag shows that the pass went through to its analysis and did not merely
      // answer 0 on the way.
      EXPECT_EQ(stage.fExposePending, 0) << "kind " << kind << ", allocation " << nth;
    }
    EXPECT_TRUE(reached) << kind;
  }
}

// The stage below the photo stage: it serves a palette and records what
// it is handed.
class PaletteRecorder : public TransformSW {
 public:
  using TransformSW::TransformSW;
  // The caller gets the address of the recorder's own table, not a copy, so the pointer is good
  // only as long as the recorder lives.
  std::int16_t getAnimTable(Tpalette** palette) override {
    *palette = &fTable;
    return 0;
  }
  // A null table is a legal argument and is recorded as false. Tables are copied into `fLast`,
  // which keeps the latest one even after a null has followed it.
  std::int16_t putAnimTable(Tpalette* palette) override {
    fHanded.push_back(palette != nullptr);
    if (palette != nullptr) fLast = *palette;
    return 0;
  }
  Tpalette fTable;
  Tpalette fLast;
  std::vector<bool> fHanded;  // a table, or none
};

TEST(PhotoStages, PaletteAnimationHandsTheTableAfterEachWrite) {
  // Padding or a new field in the palette would change its size and stop the build here.
  static_assert(sizeof(Tpalette) == 1538);
  using Handed = std::vector<bool>;
  for (bool possible : {true, false}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMpaletteAnimation, possible ? 1 : 0}});
    TphotPrt stage(&board);
    PaletteRecorder below(&board);
    // The recorder takes the stage as its input: the lines would flow from the stage to the
    // recorder, and the palette tables are asked of the recorder and handed back to it.
    below.connectInput(&stage);
    below.fTable.count = 2;
    below.fTable.red[1] = below.fTable.green[1] = below.fTable.blue[1] = 30000;
    ASSERT_EQ(stage.preInit(), 0);
    // No hold is in force yet, so this write changes the exposure without handing a table on, even
    // where animation is possible.
    engine.CoPutValue(kIMhighlight, 5);
    EXPECT_TRUE(below.fHanded.empty()) << possible;
    engine.CoPostMessage(kIMholdRefresh);
    EXPECT_EQ(stage.fAnimating, possible ? 1 : 0);
    // The kept copy: the table below taken back through the stage's curves.
    const Tpalette kept = stage.fPalette;
    if (possible) {
      EXPECT_EQ(kept.count, 2);
      EXPECT_EQ(kept.red[1], stage.fRed->inverse(30000));
    }
    engine.CoPutValue(kIMhighlight, 20);
    engine.CoPutValue(kIMmidtoneHueX, DoubleToFix(0.25));
    // One table for each of the two writes made during the hold. Where animation is not possible
    // the writes hand over nothing.
    EXPECT_EQ(below.fHanded, possible ? Handed({true, true}) : Handed()) << possible;
    if (possible) {
      EXPECT_EQ(below.fLast.count, 2);
      // The rebuilt curves map the kept copy.
      EXPECT_NE(kept.red[1], 30000);
      // After two writes the table still equals the current curve applied to the copy kept at the
      // hold. Mapping the table handed over last instead would apply the curves twice.
      EXPECT_EQ(below.fLast.red[1], (*stage.fRed)[kept.red[1]]);
      EXPECT_EQ(below.fLast.green[1], (*stage.fGreen)[kept.green[1]]);
    }
    engine.CoPostMessage(kIMreleaseRefresh);
    EXPECT_EQ(stage.fAnimating, 0);
    engine.CoPutValue(kIMhighlight, 30);
    // The release and the write after it add a single entry, a null table. The null ends the
    // animation, and later writes hand over nothing more.
    EXPECT_EQ(below.fHanded, possible ? Handed({true, true, false}) : Handed()) << possible;
    // The recorder is taken off the stage while both still exist; leaving the scope destroys the
    // recorder first.
    below.connectInput(nullptr);
  }
}

// Photo 1 is saved with an exposure request alone and photo 2 with a colour request alone, so each
// restore shows by its flags which record it read.
TEST(PhotoStages, EachPhotoKeepsItsRequests) {
  for (std::int32_t kind : {1, 2, 3, 0}) {
    cCollabMap board;
    orv_test::TableParticipant engine(
        &board, {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
    std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
    auto& stage = static_cast<TphotCommon&>(*made);
    stage.fExposePending = 1;
    engine.CoPostMessage(kIMsavePhotoState);
    engine.Set(kIMcurrentPhoto, 2);
    // The live flags are changed before the second save. The restore of photo 1 must therefore
    // bring its exposure request back from the record, not find it still standing.
    stage.fExposePending = 0;
    stage.fColorPending = 1;
    engine.CoPostMessage(kIMsavePhotoState);
    engine.Set(kIMcurrentPhoto, 1);
    engine.CoPostMessage(kIMrestorePhotoState);
    EXPECT_EQ(stage.fExposePending, 1) << kind;
    EXPECT_EQ(stage.fColorPending, 0) << kind;
    // Deleting photo 1 moves photo 2's record into its place.
    engine.CoPostMessage(kIMdeletePhotoState);
    engine.CoPostMessage(kIMrestorePhotoState);
    EXPECT_EQ(stage.fExposePending, 0) << kind;
    EXPECT_EQ(stage.fColorPending, 1) << kind;
    // An unsaved photo: no request.
    engine.Set(kIMcurrentPhoto, 3);
    // Photo 3 has no record, and the restore clears both flags. Leaving them alone would carry the
    // previous photo's colour request over to this one.
    engine.CoPostMessage(kIMrestorePhotoState);
    EXPECT_EQ(stage.fExposePending, 0) << kind;
    EXPECT_EQ(stage.fColorPending, 0) << kind;
  }
}

TEST(PhotoStages, RestorePostsOfPrintsAndNegatives) {
  const std::vector<COLLAB_MSG> heardOf{kIMhighlight,    kIMpalHighlight, kIMshadow,
                                        kIMpalShadow,    kIMmidtoneGamma, kIMpalMidtone,
                                        kIMcrudeExposure};
  for (std::int32_t kind : {0, 2}) {
    cCollabMap board;
    orv_test::TableParticipant engine(
        &board, {{kIMcurrentPageADFMultiPagePreview, 1}, {kIMcurrentPhoto, 1}});
    engine.Subscribe({kIMhighlight, kIMpalHighlight, kIMshadow, kIMpalShadow, kIMmidtoneGamma,
                      kIMpalMidtone, kIMcrudeExposure});
    std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
    auto& stage = static_cast<TphotCommon&>(*made);
    // Top, left, bottom, right again: right is 4 and bottom 3, the values the last two checks look
    // for where the negative keeps its rectangles.
    stage.fAnalysisRect = stage.fInnerRect = {1, 2, 3, 4};
    stage.fExposePending = stage.fColorPending = stage.fInvert = 1;
    engine.fHeard.clear();
    engine.CoPostMessage(kIMrestorePhotoState);
    // The print's restore of an unsaved photo: seven posts, every flag and
    // both rectangles cleared; the negative's posts nothing.
    const bool print = kind == 0;
    // (The analysis posts its own controls after its restore as well.)
    const bool run = std::search(engine.fHeard.begin(), engine.fHeard.end(), heardOf.begin(),
                                 heardOf.end()) != engine.fHeard.end();
    EXPECT_EQ(run, print) << kind;
    EXPECT_EQ(std::count(engine.fHeard.begin(), engine.fHeard.end(), kIMcrudeExposure),
              print ? 1 : 0)
        << kind;
    // Both kinds lose their pending requests. Only the print also gives up its inversion flag and
    // its rectangles.
    EXPECT_EQ(stage.fExposePending + stage.fColorPending, 0) << kind;
    EXPECT_EQ(stage.fInvert, print ? 0 : 1) << kind;
    EXPECT_EQ(stage.fAnalysisRect.right, print ? 0 : 4) << kind;
    EXPECT_EQ(stage.fInnerRect.bottom, print ? 0 : 3) << kind;
  }
}

TEST(PhotoStages, ForgettingThePhotosReturnsToTheDefaults) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  engine.Subscribe({kIMresetPhotoControls, kIMresetGamma, kIMhighlight, kIMshadow, kIMmidtoneGamma,
                    kIMmidtoneHueX, kIMmidtoneHueY});
  TphotNeg stage(&board);
  // A midtone other than 0 is set first, so that the return to the default can be seen at the end.
  stage.analysis()->midtone(40);
  engine.fHeard.clear();
  engine.CoPostMessage(kIMresetPageInfo);
  // The stage hears each post before the engine does.
  EXPECT_EQ(engine.fHeard,
            (std::vector<COLLAB_MSG>{kIMmidtoneHueX, kIMmidtoneHueY, kIMresetPhotoControls,
                                     kIMhighlight, kIMmidtoneGamma, kIMshadow, kIMresetGamma}));
  EXPECT_EQ(stage.analysis()->midtone(), 0);
}

// The palette ids have no values of their own. What is written under kIMpalShadow lands in the
// analysis's shadow and reads back the same under kIMshadow.
TEST(PhotoStages, ThePrintAnswersItsPaletteIdsAsTheExposureIds) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  TphotPrt stage(&board);
  engine.CoPutValue(kIMpalHighlight, 11);
  engine.CoPutValue(kIMpalShadow, -12);
  engine.CoPutValue(kIMpalMidtone, 13);
  EXPECT_EQ(stage.analysis()->highlight(), 11);
  EXPECT_EQ(stage.analysis()->shadow(), -12);
  EXPECT_EQ(stage.analysis()->midtone(), 13);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMpalShadow)), -12);
  EXPECT_EQ(CollabInt(engine.CoGetValue(kIMshadow)), -12);
}

TEST(PhotoStages, TheNegativeStagePublishesTheAnalysisTargets) {
  cCollabMap board;
  orv_test::TableParticipant engine(&board);
  TphotNeg stage(&board);
  auto& analysis = static_cast<TautoColorNegative&>(*stage.analysis());
  const COLLAB_MSG ids[] = {kIMnegExposureTarget, kIMnegRedTarget, kIMnegGreenTarget,
                            kIMnegBlueTarget};
  // The values are signed powers of two, which a binary fixed-point number holds exactly, so the
  // doubles can be compared for equality. All four differ, so two targets that changed places
  // would be noticed.
  const double values[] = {0.25, -0.125, 0.5, -0.0625};
  for (int i = 0; i < 4; ++i) engine.CoPutValue(ids[i], DoubleToFix(values[i]));
  EXPECT_EQ(analysis.expTarg(), 0.25);
  EXPECT_EQ(analysis.redTarg(), -0.125);
  EXPECT_EQ(analysis.grnTarg(), 0.5);
  EXPECT_EQ(analysis.bluTarg(), -0.0625);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CollabInt(engine.CoGetValue(ids[i])), DoubleToFix(values[i])) << ids[i];
  }
}

}  // namespace

namespace {

// The print stage's own request rules beside the slide stage's, which
// keeps the shared ones.
TEST(PhotoStages, ThePrintsOwnRequestRules) {
  for (std::int32_t kind : {Tphoto::kReflective, Tphoto::kSlide}) {
    SCOPED_TRACE(kind);
    const bool print = kind == Tphoto::kReflective;
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMautoExposureEnabled, 1}, {kIMdoAutoColor, 0}});
    std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
    auto& stage = static_cast<TphotCommon&>(*made);
    // 20133 reading 0 drops a pending exposure request; reading 1 keeps it.
    stage.fExposePending = 1;
    engine.CoPostMessage(kIMautoExposureEnabled);
    EXPECT_EQ(stage.fExposePending, 1);
    engine.Set(kIMautoExposureEnabled, 0);
    engine.CoPostMessage(kIMautoExposureEnabled);
    // The slide has no such rule, so its request stays although the board now reads 0.
    EXPECT_EQ(stage.fExposePending, print ? 0 : 1);
    // 20066 reading 0 leaves a pending colour request of the print.
    stage.fColorPending = 1;
    engine.CoPostMessage(kIMdoAutoColor);
    // The same reading of 0 clears the slide's colour request, as the shared rule has it, while
    // the print keeps its own.
    EXPECT_EQ(stage.fColorPending, print ? 1 : 0);
    // 20067: the print's default colour, the slide's automatic one.
    TautoAnalysis& a = *stage.analysis();
    // The automatic hue is marked valid and filled with values other than 0. The print's answer of
    // 0 below is then a choice of the default, not the lack of an automatic colour.
    a.fAutoHueValid = 1;
    for (ThueAuto& h : a.fAutoHue) h = ThueAuto{0.25, -0.5};
    engine.CoPostMessage(kIMresetColor);
    const std::int32_t selector = print ? 1 : 0;
    EXPECT_DOUBLE_EQ(a.hue(selector).x, print ? 0.0 : 0.25);
    EXPECT_DOUBLE_EQ(a.hue(selector).y, print ? 0.0 : -0.5);
  }
}

// The print's resets and inversion post its palette ids before the
// exposure ids, in the order the image model's listeners read them; the
// resets drop a faded-colour request; an analysis that set the exposure
// posts the palette ids first as well.
TEST(PhotoStages, ThePrintsResetsPostItsPaletteIdsFirst) {
  const std::vector<COLLAB_MSG> reset{kIMpalHighlight, kIMpalMidtone,   kIMpalShadow,
                                      kIMhighlight,    kIMmidtoneGamma, kIMshadow};
  for (COLLAB_MSG id : {kIMresetExposure, kIMresetGamma, kIMinvertColors}) {
    SCOPED_TRACE(id);
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMinvertColors, 1}});
    engine.Subscribe(
        {kIMpalHighlight, kIMpalMidtone, kIMpalShadow, kIMhighlight, kIMmidtoneGamma, kIMshadow});
    TphotPrt stage(&board);
    stage.fFadedPending = 1;
    engine.fHeard.clear();
    engine.CoPostMessage(id);
    // (The analysis's own reset may post its controls before.)
    ASSERT_GE(engine.fHeard.size(), reset.size());
    EXPECT_TRUE(std::equal(reset.begin(), reset.end(), engine.fHeard.end() - 6));
    // Both resets drop the request for the faded colour; the inversion leaves it standing.
    EXPECT_EQ(stage.fFadedPending, id == kIMinvertColors ? 1 : 0);
  }
  // The end of a pass posts highlight, shadow, midtone within each group, whereas the resets above
  // post highlight, midtone, shadow. In both cases the palette group comes first.
  cCollabMap board;
  orv_test::TableParticipant engine(&board, {{kIMscanMode, 16}});
  engine.Subscribe(
      {kIMpalHighlight, kIMpalShadow, kIMpalMidtone, kIMhighlight, kIMshadow, kIMmidtoneGamma});
  TphotPrt stage(&board);
  stage.fInputMap.fHeight = 4;
  stage.fLinesDone = 4;
  stage.fExposePending = 1;
  engine.fHeard.clear();
  stage.postTerm();
  EXPECT_EQ(engine.fHeard, (std::vector<COLLAB_MSG>{kIMpalHighlight, kIMpalShadow, kIMpalMidtone,
                                                    kIMhighlight, kIMshadow, kIMmidtoneGamma}));
}

}  // namespace

// The board values the faded-colour rules read.
struct FadedBoard {
  // The rows fill these fields by position, and fields left out stay 0: {1} switches only the
  // faded colour on, and {0, 1, 1, 1, 1} sets everything else. Changing the order would change the
  // meaning of every row without an error.
  std::int32_t faded = 0, exposeLocked = 0, colorLocked = 0, prefExpose = 0, prefColor = 0;
};

// The caller owns the engine returned here; the tests take it into a unique_ptr. The table holds
// scan mode 16, so that a complete pass is analysed, and the subscription to kIMdoFadedColor lets
// `fHeard` show that post.
orv_test::TableParticipant* FadedEngine(cCollabMap* board, const FadedBoard& b) {
  auto* engine = new orv_test::TableParticipant(board, {{kIMautoFadedColorEnabled, b.faded},
                                                        {kIMautoExposeLocked, b.exposeLocked},
                                                        {kIMautoColorLocked, b.colorLocked},
                                                        {kIMprefAutoExposure, b.prefExpose},
                                                        {kIMprefAutoColor, b.prefColor},
                                                        {kIMscanMode, 16}});
  engine->Subscribe({kIMdoFadedColor});
  return engine;
}

TEST(PhotoStages, TheFadedColourSwitchOfSlidesAndPrints) {
  struct Row {
    const char* name;
    FadedBoard board;
    COLLAB_MSG posted;
    std::uint8_t restored, geometry;
    // After: the analysis's correction, faded, expose and colour requests,
    // colour restored, and whether 20146 was posted.
    std::uint8_t correction, faded, expose, color, restoredAfter;
    bool doFaded;
  };
  // Switching off asks for the preferred automatics only if the photo's colour was restored
  // before, and leaves out a locked one: with the exposure locked, only the colour is requested.
  // The value 256 counts as on and sets the faded request, but its low byte is 0, so the
  // correction stays off and kIMdoFadedColor is not posted.
  const Row rows[] = {
      // The stage hears its own 20146 too: the photo's colour is restored.
      {"on", {1}, kIMautoFadedColorEnabled, 0, 0, 1, 1, 0, 0, 1, true},
      {"on by a selection", {1}, kIMselection, 0, 0, 1, 1, 0, 0, 1, true},
      {"a selection while on after a geometry change",
       {1},
       kIMselection,
       0,
       1,
       0,
       0,
       0,
       0,
       0,
       false},
      {"a selection with both automatics locked",
       {0, 1, 1, 1, 1},
       kIMselection,
       1,
       0,
       0,
       0,
       0,
       0,
       1,
       false},
      {"on with a low byte of 0", {256}, kIMautoFadedColorEnabled, 0, 0, 0, 1, 0, 0, 0, false},
      {"off brings the preferred automatics back",
       {0, 0, 0, 1, 1},
       kIMautoFadedColorEnabled,
       1,
       0,
       0,
       0,
       1,
       1,
       0,
       false},
      {"off with the exposure locked",
       {0, 1, 0, 1, 1},
       kIMautoFadedColorEnabled,
       1,
       0,
       0,
       0,
       0,
       1,
       0,
       false},
      {"off with the colour locked", {0, 0, 1, 1, 1}, kIMselection, 1, 0, 0, 0, 1, 0, 0, false},
      {"off before any restoring",
       {0, 0, 0, 1, 1},
       kIMautoFadedColorEnabled,
       0,
       0,
       0,
       0,
       0,
       0,
       0,
       false},
  };
  for (std::int32_t kind : {Tphoto::kReflective, Tphoto::kSlide}) {
    for (const Row& row : rows) {
      cCollabMap board;
      // The engine starts with all switches at 0 and gets the row's values only after the stage
      // exists, so what the checks find comes from the posted id and not from the construction.
      std::unique_ptr<orv_test::TableParticipant> engine(FadedEngine(&board, {}));
      std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
      auto& stage = static_cast<TphotCommon&>(*made);
      // The first element spells out std::pair so that the type of the list can be deduced; the
      // braced ones after it are converted to that type.
      for (auto [id, value] : {std::pair{kIMautoFadedColorEnabled, row.board.faded},
                               {kIMautoExposeLocked, row.board.exposeLocked},
                               {kIMautoColorLocked, row.board.colorLocked},
                               {kIMprefAutoExposure, row.board.prefExpose},
                               {kIMprefAutoColor, row.board.prefColor}}) {
        engine->Set(id, value);
      }
      stage.fColorRestored = row.restored;
      stage.fGeometryChanged = row.geometry;
      engine->fHeard.clear();
      engine->CoPostMessage(row.posted);
      EXPECT_EQ(stage.highCorrection(), row.correction) << kind << ": " << row.name;
      EXPECT_EQ(stage.fFadedPending, row.faded) << kind << ": " << row.name;
      EXPECT_EQ(stage.fExposePending, row.expose) << kind << ": " << row.name;
      EXPECT_EQ(stage.fColorPending, row.color) << kind << ": " << row.name;
      const bool doFaded =
          std::count(engine->fHeard.begin(), engine->fHeard.end(), kIMdoFadedColor) != 0;
      EXPECT_EQ(doFaded, row.doFaded) << kind << ": " << row.name;
      EXPECT_EQ(stage.fColorRestored, row.restoredAfter) << kind << ": " << row.name;
    }
  }
}

TEST(PhotoStages, TheFadedColourRunMarksThePhotoRestored) {
  struct Row {
    std::uint8_t restored, faded, geometry;
    std::uint8_t restoredAfter, geometryAfter;
  };
  // A pending faded request marks the photo restored, and a photo already restored stays so. The
  // geometry change is dropped only if the photo was not restored before, even when no faded
  // request was pending, as the first row shows.
  const Row rows[] = {{0, 0, 1, 0, 0}, {0, 1, 1, 1, 0}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, 1}};
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {});
    TphotTransparency stage(&board);
    stage.fColorRestored = row.restored;
    stage.fFadedPending = row.faded;
    stage.fGeometryChanged = row.geometry;
    engine.CoPostMessage(kIMdoFadedColor);
    // The flags are 8-bit values, which a stream would print as characters, hence the conversion
    // to int.
    EXPECT_EQ(stage.fColorRestored, row.restoredAfter) << int(row.restored) << int(row.faded);
    EXPECT_EQ(stage.fGeometryChanged, row.geometryAfter) << int(row.restored) << int(row.faded);
  }
}

// The last analysis type, or this when none ran.
constexpr auto kNoRun = static_cast<ANALYSIS_TYPE>(9);

struct PassRow {
  const char* name;
  std::uint8_t expose, color, faded, geometry, none;
  ANALYSIS_TYPE ran;
  std::vector<COLLAB_MSG> posts;
};

// One complete pass of `stage` with the row's requests.
void CompletePass(TphotCommon& stage, orv_test::TableParticipant& engine, const PassRow& row) {
  stage.fInputMap.fHeight = 4;
  // Lines equal to the height make the pass complete; together with the engine's scan mode of 16
  // this lets postTerm go on to the analysis.
  stage.fLinesDone = 4;
  stage.fExposePending = row.expose;
  stage.fColorPending = row.color;
  stage.fFadedPending = row.faded;
  stage.fGeometryChanged = row.geometry;
  stage.fNoAnalysis = row.none;
  stage.fColorRestored = 0;
  // The marker is written before the pass. If it is still there afterwards, no analysis has set a
  // type of its own.
  stage.analysis()->fAnalysisType = kNoRun;
  engine.fHeard.clear();
  EXPECT_EQ(stage.postTerm(), 0) << row.name;
  EXPECT_EQ(stage.analysis()->fAnalysisType, row.ran) << row.name;
  EXPECT_EQ(engine.fHeard, row.posts) << row.name;
  // The flags are joined by a bitwise or, so a single one left standing makes the result differ
  // from 0. A complete pass uses up every request, even when no analysis ran.
  EXPECT_EQ(stage.fExposePending | stage.fColorPending | stage.fFadedPending, 0) << row.name;
  EXPECT_EQ(stage.fGeometryChanged | stage.fNoAnalysis, 0) << row.name;
  EXPECT_EQ(stage.fColorRestored, row.faded) << row.name;
}

constexpr COLLAB_MSG kH = kIMhighlight, kS = kIMshadow, kM = kIMmidtoneGamma, kX = kIMmidtoneHueX,
                     kY = kIMmidtoneHueY;

TEST(PhotoStages, TheEndOfASlidePassWithTheFadedColour) {
  // The posts follow the requests, not the analysis: exposure with no analysis runs nothing and
  // still posts its three ids. After a geometry change the faded request alone no longer runs an
  // analysis. With colour and faded both requested the hue pair is posted twice, once for each.
  const PassRow rows[] = {
      {"faded", 0, 0, 1, 0, 0, kAnalyzeAll, {kX, kY}},
      {"faded after a geometry change", 0, 0, 1, 1, 0, kNoRun, {kX, kY}},
      {"faded and exposure after a geometry change",
       1,
       0,
       1,
       1,
       0,
       kAnalyzeExposure,
       {kH, kS, kM, kX, kY}},
      {"faded, geometry changed, no analysis", 0, 0, 1, 1, 1, kAnalyzeAll, {kX, kY}},
      {"exposure, no analysis", 1, 0, 0, 0, 1, kNoRun, {kH, kS, kM}},
      {"colour after a geometry change", 0, 1, 0, 1, 0, kAnalyzeColor, {kX, kY}},
      {"both and faded", 1, 1, 1, 1, 0, kAnalyzeAll, {kH, kS, kM, kX, kY, kX, kY}},
  };
  for (const PassRow& row : rows) {
    cCollabMap board;
    std::unique_ptr<orv_test::TableParticipant> engine(FadedEngine(&board, {}));
    engine->Subscribe({kH, kS, kM, kX, kY});
    TphotTransparency stage(&board);
    CompletePass(stage, *engine, row);
  }
}

TEST(PhotoStages, TheEndOfANegativePass) {
  constexpr COLLAB_MSG kHX = kIMhighlightHueX, kHY = kIMhighlightHueY, kSX = kIMshadowHueX,
                       kSY = kIMshadowHueY;
  struct Row {
    std::int32_t kind;
    PassRow pass;
  };
  // The colour of kind 2 posts the midtone hue alone, while kind 3 posts highlight, midtone and
  // shadow hues; for the faded colour kind 3 also posts only the midtone pair. Faded runs the
  // colour analysis here, where the slide runs all of it. A geometry change holds back the
  // analysis but not the posts.
  const Row rows[] = {
      {2, {"faded", 0, 0, 1, 0, 0, kAnalyzeColor, {kX, kY}}},
      {2, {"both after a geometry change", 1, 1, 0, 1, 0, kNoRun, {kH, kS, kM, kX, kY}}},
      {2, {"exposure, no analysis", 1, 0, 0, 0, 1, kNoRun, {kH, kS, kM}}},
      {2, {"both", 1, 1, 0, 0, 0, kAnalyzeAll, {kH, kS, kM, kX, kY}}},
      {3, {"colour", 0, 1, 0, 0, 0, kAnalyzeColor, {kHX, kHY, kX, kY, kSX, kSY}}},
      {3, {"both", 1, 1, 0, 0, 0, kAnalyzeAll, {kH, kS, kM, kHX, kHY, kX, kY, kSX, kSY}}},
      {3, {"both, no analysis", 1, 1, 0, 0, 1, kNoRun, {kH, kS, kM, kHX, kHY, kX, kY, kSX, kSY}}},
      {3, {"exposure after a geometry change", 1, 0, 0, 1, 0, kNoRun, {kH, kS, kM}}},
      {3, {"faded", 0, 0, 1, 0, 0, kAnalyzeColor, {kX, kY}}},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    std::unique_ptr<orv_test::TableParticipant> engine(FadedEngine(&board, {}));
    // All nine ids are heard for both kinds, so a highlight or shadow hue posted by kind 2 would
    // break the comparison.
    engine->Subscribe({kH, kS, kM, kX, kY, kHX, kHY, kSX, kSY});
    std::unique_ptr<Tphoto> made(Tphoto::createTransform(row.kind, &board));
    SCOPED_TRACE(row.kind);
    CompletePass(static_cast<TphotCommon&>(*made), *engine, row.pass);
  }
}

TEST(PhotoStages, GeometryChangesOfPositivesAlwaysOfNegativesOnlyAfterAPreview) {
  struct Row {
    COLLAB_MSG id;
    std::int32_t hasPreview, rotation;  // rotation in 16.16
    std::uint8_t positive, negative;
  };
  // Negatives need a preview for any change to count, and for the rotation ids also an angle other
  // than 0; 65536 is 1.0 in 16.16. Positives take the same ids without either condition.
  // kIMsmallAngleStep marks neither, even with a preview and an angle.
  const Row rows[] = {
      {kIMzoomScan, 0, 0, 1, 0},
      {kIMzoomScan, 1, 0, 1, 1},
      {kIMmirror, 1, 0, 1, 1},
      {kIMunzoom, 1, 0, 1, 1},
      {kIMdemoireEnabled, 1, 0, 1, 1},
      {kIMrotateClockwise, 1, 0, 1, 0},
      {kIMrotateClockwise, 1, 65536, 1, 1},
      {kIMsmallAngleRotation, 1, 0, 1, 0},
      {kIMsmallAngleRotation, 0, 65536, 1, 0},
      {kIMresetOrientation, 1, 65536, 1, 1},
      {kIMsmallAngleStep, 1, 65536, 0, 0},
  };
  for (const Row& row : rows) {
    for (std::int32_t kind : {0, 1, 2, 3}) {
      cCollabMap board;
      orv_test::TableParticipant engine(
          &board, {{kIMhasPreview, row.hasPreview}, {kIMsmallAngleRotation, row.rotation}});
      std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
      auto& stage = static_cast<TphotCommon&>(*made);
      engine.CoPostMessage(row.id);
      EXPECT_EQ(stage.fGeometryChanged, kind < 2 ? row.positive : row.negative)
          << row.id << " kind " << kind << " preview " << row.hasPreview;
    }
  }
}

TEST(PhotoStages, TheNegativesFadedColourRules) {
  struct Row {
    const char* name;
    FadedBoard board;
    COLLAB_MSG posted;
    std::uint8_t expose, restored;  // before
    std::uint8_t exposeAfter, color, faded, restoredAfter;
  };
  // Switching on keeps the board's value itself, so 3 stays 3, and requests the exposure even when
  // it is locked. Switching off copies the exposure preference, which can also clear a request,
  // and asks for colour unless it is locked; unlike the slide's rule this needs no restored photo.
  // A selection while off with both locked changes nothing.
  const Row rows[] = {
      {"on", {3, 1, 1, 1, 0}, kIMautoFadedColorEnabled, 0, 1, 1, 0, 3, 0},
      {"off", {0, 0, 0, 1, 0}, kIMautoFadedColorEnabled, 0, 1, 1, 1, 0, 1},
      {"off, exposure locked", {0, 1, 0, 1, 0}, kIMautoFadedColorEnabled, 0, 0, 0, 1, 0, 0},
      {"off, colour locked", {0, 0, 1, 0, 0}, kIMautoFadedColorEnabled, 1, 0, 0, 0, 0, 0},
      {"a selection, off and both locked", {0, 1, 1, 0, 0}, kIMselection, 1, 1, 1, 0, 0, 1},
      {"a selection, on and both locked", {1, 1, 1, 1, 0}, kIMselection, 0, 1, 1, 0, 1, 0},
      {"the run done, nothing restored", {}, kIMdoFadedColor, 0, 0, 0, 0, 1, 0},
      {"the run done, restored", {}, kIMdoFadedColor, 0, 1, 0, 0, 0, 1},
  };
  for (std::int32_t kind : {Tphoto::kNegative, Tphoto::kNegativeSecondMethod}) {
    for (const Row& row : rows) {
      cCollabMap board;
      // Here the engine holds the row's values before the stage is constructed; the flags under
      // test are still set by hand before the post.
      std::unique_ptr<orv_test::TableParticipant> engine(FadedEngine(&board, row.board));
      std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
      auto& stage = static_cast<TphotCommon&>(*made);
      stage.fExposePending = row.expose;
      stage.fColorRestored = row.restored;
      engine->CoPostMessage(row.posted);
      EXPECT_EQ(stage.fExposePending, row.exposeAfter) << kind << ": " << row.name;
      EXPECT_EQ(stage.fColorPending, row.color) << kind << ": " << row.name;
      EXPECT_EQ(stage.fFadedPending, row.faded) << kind << ": " << row.name;
      EXPECT_EQ(stage.fColorRestored, row.restoredAfter) << kind << ": " << row.name;
      // The negatives leave the analysis's correction to `highCorrection`.
      EXPECT_EQ(stage.highCorrection(), 0) << kind << ": " << row.name;
    }
  }
}

TEST(PhotoStages, SwitchingTheCorrectionOnRequestsTheFadedRun) {
  for (std::int32_t kind : {0, 1, 2, 3}) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {});
    engine.Subscribe({kH, kS, kM});
    std::unique_ptr<Tphoto> made(Tphoto::createTransform(kind, &board));
    auto& stage = static_cast<TphotCommon&>(*made);
    stage.highCorrection(1);
    EXPECT_EQ(stage.highCorrection(), 1) << kind;
    if (kind < 2) {
      EXPECT_EQ(stage.fFadedPending, 1) << kind;
      // The automatic exposure reset drops the faded request.
      engine.CoPostMessage(kIMresetExposure);
      EXPECT_EQ(stage.fFadedPending, 0) << kind;
      continue;
    }
    auto& negative = static_cast<TphotNegative<TautoColorNegative>&>(stage);
    // The negatives note the switch in a flag of their own, apart from the pending request that
    // the prints and slides set.
    EXPECT_EQ(negative.fFadedRequested, 1) << kind;
    stage.fFadedPending = 1;
    engine.fHeard.clear();
    engine.CoPostMessage(kIMresetGamma);
    EXPECT_EQ(negative.fFadedRequested, 0) << kind;
    // The gamma reset takes back the negative's own flag but not a request already pending, where
    // a print or slide loses its pending one to the exposure reset.
    EXPECT_EQ(stage.fFadedPending, 1) << kind;
    EXPECT_EQ(engine.fHeard, (std::vector<COLLAB_MSG>{kH, kM, kS})) << kind;
  }
}

TEST(PhotoStages, TheNegativesCopyTheRedChannel) {
  cCollabMap board;
  TphotNeg2 stage(&board);
  Band band(2, 2, {100, 200, 300});
  stage.fInputMap = band.map;
  stage.copyRedChannel(2, &band.buffer);
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(band.At(i), (orv_tone_test::Pixel{100, 100, 100}));
  // Lines of one channel stay.
  Band gray(2, 1, {100, 200, 300});
  stage.fInputMap = gray.map;
  // Only the stage's copy of the map is changed. The buffer still holds three samples per pixel,
  // so At can show that none of them was touched.
  stage.fInputMap.fSamplesPerPixel = 1;
  stage.copyRedChannel(1, &gray.buffer);
  EXPECT_EQ(gray.At(0), (orv_tone_test::Pixel{100, 200, 300}));
}

TEST(PhotoStages, TheNegativesCurveIsRebuiltBeforeItIsRead) {
  cCollabMap board;
  TphotNeg stage(&board);
  ASSERT_EQ(stage.preInit(), 0);
  // No master curve yet: no entries.
  EXPECT_EQ(stage.getCurve(), nullptr);
  stage.fMaster = new Ttonemap(65536, kGammaFormulaPlain);
  // The entries are copied out, because the curve object stays the same while its contents are
  // rebuilt; a kept pointer would compare the new entries with themselves.
  const auto entries = [](const Ttonemap& t) {
    return std::vector<std::uint16_t>(t.entries(), t.entries() + t.size());
  };
  const std::vector<std::uint16_t> before = entries(*stage.fRed);
  stage.analysis()->midtone(60);
  // The midtone write comes after preInit, so the curves built there are out of date. By the time
  // the master's entries have been handed out, the stage's red curve has changed and agrees with
  // the analysis's own.
  EXPECT_EQ(stage.getCurve(), stage.fMaster->entries());
  const auto& negative = static_cast<TautoColorNegative&>(*stage.analysis());
  EXPECT_NE(entries(*stage.fRed), before);
  EXPECT_EQ(entries(*stage.fRed), entries(negative.rTonemap()));
}

TEST(PhotoStages, TheSlidesSurroundMapFollowsTheMidtone) {
  // The code of six times the radiance of code n (the tables live while a
  // slide stage does).
  const auto floor = [](std::int32_t n) {
    const std::uint16_t* toR = Tdensity::m_toRadiance;
    return Tdensity::m_toDensity[std::clamp(static_cast<std::int32_t>(toR[n] * 6.0 + 0.5), 0,
                                            65535)];
  };
  struct Row {
    std::int16_t midtone;
    std::int32_t code, entry;  // -1: the floor of the code
  };
  // Midtone 100 halves a code, 1000 to 500, and -100 doubles it, 1000 to 2000; 40000 doubled would
  // be 80000 and is cut to 65535. Half of 40000 falls below the floor, so there the floor is the
  // entry.
  const Row rows[] = {
      {0, 0, 0},         {0, 1000, 1000},    {0, 40000, 40000},
      {0, 65535, 65535}, {100, 1000, 500},   {100, 40000, -1},
      {100, 65535, -1},  {-100, 1000, 2000}, {-100, 40000, 65535},
  };
  for (const Row& row : rows) {
    cCollabMap board;
    TphotTransparency stage(&board);
    ASSERT_NE(Tdensity::m_toDensity, nullptr);
    Band band(4, 4, {1000, 2000, 3000});
    stage.fInputMap = band.map;
    // The midtone has to be set before postInit, which builds the map from it.
    stage.analysis()->midtone(row.midtone);
    ASSERT_EQ(stage.postInit(), 0);
    ASSERT_NE(stage.fSurroundMap, nullptr);
    const std::int32_t want = row.entry < 0 ? floor(row.code) : row.entry;
    EXPECT_EQ((*stage.fSurroundMap)[row.code], want) << row.midtone << " at " << row.code;
    if (row.entry < 0) {
      // The floor must lie above the plain half, or the row would pass without the floor having
      // had any effect.
      EXPECT_GT(want, row.code / 2) << row.code;
    }
  }
  // The identity raised: every code at midtone 0.
  cCollabMap board;
  TphotTransparency stage(&board);
  Band band(4, 4, {1000, 2000, 3000});
  stage.fInputMap = band.map;
  ASSERT_EQ(stage.postInit(), 0);
  for (std::int32_t n = 0; n < 65536; ++n) {
    // A fatal check, so that a wrong map ends the test at its first bad code instead of reporting
    // up to 65536 of them.
    ASSERT_EQ((*stage.fSurroundMap)[n], std::max<std::int32_t>(n, floor(n))) << n;
  }
}

TEST(PhotoStages, TheSlidesSurroundMapRefusedFailsItsPass) {
  cCollabMap board;
  TphotTransparency stage(&board);
  Band band(4, 4, {1000, 2000, 3000});
  stage.fInputMap = band.map;
  // The refusal is set up only after the stage and the band exist, so the first allocation it
  // meets is one made by postInit. The check that it was refused rules out a failure for another
  // reason.
  orv_test::RefusedAllocation refuse(1);
  EXPECT_EQ(stage.postInit(), 2);
  EXPECT_TRUE(refuse.Refused());
}

// A head that answers pixel probes with one colour.
class ColourProbe : public TransformSW {
 public:
  ColourProbe(cCollabMap* board, orv_tone_test::Pixel colour)
      : TransformSW(board), fColour(colour) {}
  // Stored and working colour start out equal, and 1 reports that a pixel was found. The test
  // reads the stage's result from `value`.
  std::int16_t getPixel(Tpixel& pixel) override {
    pixel.stored = {0, fColour[0], fColour[1], fColour[2]};
    pixel.value = pixel.stored;
    return 1;
  }
  orv_tone_test::Pixel fColour;
};

TEST(PhotoStages, TheSurroundLiftsASlideUnlessAnExposureOrTheFadedColourIsPending) {
  struct Row {
    const char* name;
    std::uint8_t expose, correction;
    bool lifted;
  };
  const Row rows[] = {{"nothing pending", 0, 0, true},
                      {"an automatic exposure pending", 1, 0, false},
                      {"the faded colour on", 0, 1, false}};
  const orv_tone_test::Pixel colour{9000, 12000, 15000};
  for (const Row& row : rows) {
    cCollabMap board;
    orv_test::TableParticipant engine(&board, {{kIMscanMode, 2}});
    TphotTransparency stage(&board);
    Band band(2, 2, colour);
    stage.fInputMap = band.map;
    ASSERT_EQ(stage.preInit(), 0);
    stage.analysis()->midtone(100);  // a map that halves the densities
    ASSERT_EQ(stage.postInit(), 0);
    // The curves halve every code: the lift is told from the curves alone.
    for (Ttonemap* curve : {stage.fRed, stage.fGreen, stage.fBlue}) {
      // A straight line from 0 to 0 up to 65535 to 32767: a sample of 9000 comes out near 4500,
      // leaving room above it for the lift.
      curve->interpolate(0, 0, 65535, 32767, 1);
    }
    stage.fExposePending = row.expose;
    // The field is written directly. Calling highCorrection(1) would also raise the faded request,
    // and the row is meant to test the correction alone.
    stage.analysis()->fHighCorrection = row.correction;
    std::int32_t lines = 2;
    ASSERT_EQ(stage.postGetImage(&lines, &band.buffer), 0) << row.name;
    orv_tone_test::Pixel want{(*stage.fRed)[colour[0]], (*stage.fGreen)[colour[1]],
                              (*stage.fBlue)[colour[2]]};
    const orv_tone_test::Pixel curved = want;
    if (row.lifted) {
      std::int32_t r = 0, g = 0, b = 0;
      // The expected lift is worked out with the stage's own parts: the analysis gives the white
      // point, the surround takes it, and only then is the surround applied to the curved samples
      // through the map.
      static_cast<TautoColorTransparency&>(*stage.analysis()).whitePoint(r, g, b);
      stage.fSurround->whitePoint(r, g, b);
      stage.fSurround->apply(stage.fSurroundMap.get(), &want[0], &want[1], &want[2]);
      // A lift of more than 1000 codes makes the lifted result clearly different from the curves
      // alone, so the two kinds of row cannot pass for each other.
      EXPECT_GT(want[0], curved[0] + 1000) << row.name;
    }
    for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(band.At(i), want) << row.name << " " << i;
    // A probed pixel is lifted as the lines are.
    ColourProbe probe(&board, colour);
    // The probe becomes the stage's input, so getPixel draws the same colour the band was filled
    // with and must arrive at the same result as the lines.
    stage.connectInput(&probe);
    Tpixel pixel;
    EXPECT_NE(stage.getPixel(pixel), 0);
    EXPECT_EQ((orv_tone_test::Pixel{pixel.value.red, pixel.value.green, pixel.value.blue}), want)
        << row.name;
    // The probe is taken off before the end of the loop body destroys it, which happens ahead of
    // the stage.
    stage.connectInput(nullptr);
  }
}
