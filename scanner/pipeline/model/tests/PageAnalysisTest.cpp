// The page analysis: what it hands the image-finding engine, how it turns
// the regions found into rectangles, what it publishes and sends to the
// selection map, and its per-page records.

#include "scanner/pipeline/model/TpageAnalysis.h"
#include "tests/support/scan/ScriptedVardeen.h"
#include "tests/support/scan/StageHarness.h"
#include "tests/support/scan/TableParticipant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using orv::finding::InterframeGap;
using orv::finding::RegionTypedef;
using orv_test::ScriptedVardeen;
using orv_test::VardeenScript;
using orv_test::VardeenScriptData;

// Arguments run left, top, right, bottom, while Same and the Trect values below run top, left,
// bottom, right. Region(30, 20, 130, 170) is therefore checked as 20, 30, 170, 130.
RegionTypedef Region(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                     double skew = 0.0, std::int32_t type = 3) {
  RegionTypedef r;
  r.left = left;
  r.top = top;
  r.right = right;
  r.bottom = bottom;
  r.skew = skew;
  r.uiImageType = type;
  return r;
}

// The engine's and the scanner's values the stage reads, the stage, and a
// preview through it.
struct AnalysisBoard {
  // The starting values allow selection, cropping and straightening for a single photo off the
  // feeder, with no error pending. A test changes what it needs after construction and before
  // Preview, since the pass picks up its settings from here.
  explicit AnalysisBoard(const VardeenScriptData& data = {})
      : script(data),
        engine(&board, {{kIMautoSelectEnabled, 1},
                        {kIMautoCropEnabled, 1},
                        {kIMautoStraightenEnabled, 1},
                        {kIMautoDeskewEnabled, 0},
                        {kIMxpaScanEnabled, 0},
                        {kIMxpaReady, 0},
                        {kIMlidColor, 200},
                        {kIMadfAvailable, 0},
                        {kIMadfPhotoMode, 0},
                        {kIMadfType, 1},
                        {kIMmultiPhotoEnabled, 0},
                        {kIMautoTypeEnabled, 0},
                        {kIMerrorCode, 0},
                        {kIMskipAnalysis, 0},
                        {kIMhasPreview, 0},
                        {kIMcurrentPageADFMultiPagePreview, 1},
                        {kIMcurrentPhoto, 1},
                        {kIMhwModelString, 0},
                        {kIMrcfData, 0},
                        {kIMrcfDataSize, 0},
                        {kIMselectionRect, 0},
                        {kIMaddAnalysisRect, 0},
                        {kIMaddAnalysisSkew, 0},
                        {kIMaddAnalysisType, 0}}),
        stage(&board) {
    // Heard counts entries of fHeard, so an id that a test wants to count belongs in this list.
    engine.Subscribe({kIMaddPhoto, kIMphotosAdded, kIMdeleteAllPhotos, kIManalysisDone});
  }

  // The pointer is borrowed, not owned. The line art and switched-off cases read it with fInits
  // still 0, so the scripted engine has to exist before the stage sets it up.
  ScriptedVardeen* Vardeen() { return VardeenScript::Last(); }
  // A preview of `width` x `height` pixels at `dpi`, ended as the model
  // ends one (pass idle after the last line).
  orv_test::Pulled Preview(std::int32_t width, std::int32_t height, std::int32_t dpi,
                           IMAGE_TYPE type = 9, bool idle = true) {
    // Type 24 gets a map of kFormatAny and other types get kFormat16Bit, so a caller picks line
    // art through the type alone.
    const TransformMap map =
        orv_test::MakeMap(type, type == 24 ? kFormatAny : kFormat16Bit, width, height, dpi);
    // The cast comes before the multiplication, so the buffer size is worked out in size_t and not
    // in 32 bits.
    std::vector<std::uint8_t> rows(std::size_t(map.fBytesPerRow) * height);
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats: index 36
    // gives 252 and index 37 wraps to 3. Shifted or swapped bytes then show up in the comparison
    // below.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint8_t>(i * 7);
    source = std::make_unique<orv_test::ImageSource>(&board, map, rows);
    stage.connectInput(source.get());
    // Both messages go out before the first line is pulled, because the stage prepares itself for
    // the pass from them.
    engine.CoPostMessage(kIMpreviewStart);
    engine.CoPostMessage(kIMpassBegin);
    orv_test::Pulled pulled = orv_test::PullAll(&stage, 16);
    // The stage only looks at the lines it passes on, so this check holds for every preview,
    // whether it was analysed or not.
    EXPECT_EQ(pulled.rows, rows) << "the lines changed";
    // The idle message is what sets off the analysis of a finished pass. With idle false a test
    // can inspect or alter things between the last line and that analysis.
    if (idle) engine.CoPostMessage(kIMpassIdle);
    return pulled;
  }
  Trect Read(COLLAB_MSG id) {
    Trect r;
    // The rectangle arrives through the pointer and the return value is dropped, so a read that
    // writes nothing leaves a default Trect.
    engine.CoGetValue(id, static_cast<TrectBase*>(&r));
    return r;
  }
  // The skew travels as a fixed-point integer inside the message value. The angles used here, 1.5
  // and -2.0, survive the conversion exactly, which is why the tests can compare without a
  // tolerance.
  double Skew() { return FixToDouble(CollabInt(engine.CoGetValue(kIManalysisSkew))); }
  int Heard(COLLAB_MSG id) const {
    return static_cast<int>(std::count(engine.fHeard.begin(), engine.fHeard.end(), id));
  }

  // Members are built in this order, and the engine and the stage both take the board's address,
  // so the board has to come first. Destruction runs the other way, which keeps the board alive
  // until they are gone.
  cCollabMap board;
  VardeenScript script;
  orv_test::TableParticipant engine;
  TpageAnalysis stage;
  // The stage is given only the raw pointer, so this member keeps the source alive while lines are
  // pulled. A second Preview replaces it and must reconnect the stage before pulling again.
  std::unique_ptr<orv_test::ImageSource> source;
};

bool Same(const Trect& r, std::int32_t top, std::int32_t left, std::int32_t bottom,
          std::int32_t right) {
  return r.top == top && r.left == left && r.bottom == bottom && r.right == right;
}

struct Case {
  const char* name;
  VardeenScriptData script;
  std::function<void(AnalysisBoard&)> run;
};

TEST(PageAnalysis, EdgeCases) {
  VardeenScriptData one;
  // The two regions differ in place, skew and type, so a result shows which one it came from. A
  // crop rectangle of 20, 30, 170, 130 is the first region alone; a union of both would be 10, 30,
  // 170, 240.
  one.regions = {Region(30, 20, 130, 170, 1.5, 2), Region(200, 10, 240, 60, -2.0, 3)};
  VardeenScriptData edge75;
  // All four sides sit exactly 1 pixel in: 1 and 1 at the left and top, 250 - 249 and 300 - 299 at
  // the right and bottom.
  edge75.regions = {Region(1, 1, 249, 299)};  // 250 x 300 at 75 dpi: within the 1-pixel margin
  VardeenScriptData inside75;
  // Only the left side moves, from 1 to 2, so one side beyond the margin is enough to keep the
  // region as found.
  inside75.regions = {Region(2, 1, 249, 299)};
  VardeenScriptData edge150;
  edge150.regions = {Region(3, 3, 297, 397)};  // 300 x 400 at 150 dpi: the margin is 3
  const std::vector<Case> cases = {
      {"line art passes through untouched and the engine is not prepared", one,
       [](AnalysisBoard& b) {
         b.Preview(64, 40, 300, 24);
         EXPECT_EQ(b.Vardeen()->fInits, 0);
         EXPECT_EQ(b.Vardeen()->fAnalyses, 0);
         EXPECT_TRUE(b.stage.passThrough());
       }},
      {"every switch off: pass-through and no analysis", one,
       [](AnalysisBoard& b) {
         // The board starts these three switches at 1 and kIMautoDeskewEnabled at 0, so clearing
         // them leaves none of the four on.
         b.engine.CoPutValue(kIMautoCropEnabled, 0);
         b.engine.CoPutValue(kIMautoStraightenEnabled, 0);
         b.engine.Set(kIMautoSelectEnabled, 0);
         b.engine.CoPostMessage(kIMautoSelectEnabled);
         b.Preview(100, 100, 300);
         EXPECT_TRUE(b.stage.passThrough());
         EXPECT_EQ(b.Vardeen()->fInits, 0);
         EXPECT_EQ(b.Vardeen()->fAnalyses, 0);
       }},
      {"the engine is set up from the input and fed every line", one,
       [](AnalysisBoard& b) {
         b.Preview(100, 90, 300);
         ScriptedVardeen* v = b.Vardeen();
         EXPECT_EQ(v->fInits, 1);
         EXPECT_EQ(v->fLines, 90);
         // Parameters 2 and 3 carry the input's width and height, and 5 its resolution, all in the
         // preview's own pixels rather than in 1/300 inch.
         EXPECT_EQ(v->fParameters[2], 100);
         EXPECT_EQ(v->fParameters[3], 90);
         EXPECT_EQ(v->fParameters[4], 24);
         EXPECT_EQ(v->fParameters[5], 300);
         // This is the board's kIMlidColor value handed on.
         EXPECT_EQ(v->fParameters[66], 200);
         EXPECT_EQ(v->fParameters[22], 1);
         EXPECT_EQ(v->fAnalyses, 1);
         EXPECT_EQ(b.Heard(kIManalysisDone), 1);
       }},
      {"at 300 dpi the regions are not scaled; single photo: the first region's skew", one,
       [](AnalysisBoard& b) {
         b.Preview(300, 200, 300);
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 20, 30, 170, 130));
         EXPECT_TRUE(Same(b.Read(kIManalysisPageRect), 0, 0, 200, 300));
         EXPECT_DOUBLE_EQ(b.Skew(), 1.5);
         EXPECT_EQ(b.Heard(kIMaddPhoto), 0);
       }},
      {"at 150 dpi the rectangles double", one,
       [](AnalysisBoard& b) {
         b.Preview(300, 200, 150);
         // The factor is 300 / 150 = 2, so 20, 30, 170, 130 becomes 40, 60, 340, 260, and the page
         // of 200 lines by 300 pixels becomes 400 by 600.
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 40, 60, 340, 260));
         EXPECT_TRUE(Same(b.Read(kIManalysisPageRect), 0, 0, 400, 600));
       }},
      {"within the margin at 75 dpi (1 pixel) the region is the whole page", edge75,
       [](AnalysisBoard& b) {
         b.Preview(250, 300, 75);
         // With a factor of 300 / 75 = 4 the page is 1200 high and 1000 wide. Scaling the region
         // alone would have given 4, 4, 1196, 996.
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 0, 0, 1200, 1000));
       }},
      {"2 pixels in at 75 dpi is outside the margin", inside75,
       [](AnalysisBoard& b) {
         b.Preview(250, 300, 75);
         // The sides still within the margin are not snapped either: top 1 gives 4, left 2 gives
         // 8, bottom 299 gives 1196 and right 249 gives 996.
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 4, 8, 1196, 996));
       }},
      {"within the margin at 150 dpi (3 pixels) the region is the whole page", edge150,
       [](AnalysisBoard& b) {
         b.Preview(300, 400, 150);
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 0, 0, 800, 600));
       }},
      {"multi-photo: skew 0 and every photo sent to the selection map", one,
       [](AnalysisBoard& b) {
         b.engine.Set(kIMmultiPhotoEnabled, 1);
         b.engine.Set(kIMautoTypeEnabled, 1);
         b.Preview(300, 200, 300);
         // With several photos no single angle fits the page, so the published skew is 0 and each
         // photo's own angle goes out with its rectangle.
         EXPECT_DOUBLE_EQ(b.Skew(), 0.0);
         EXPECT_EQ(b.Heard(kIMdeleteAllPhotos), 1);
         EXPECT_EQ(b.Heard(kIMaddPhoto), 2);
         EXPECT_EQ(b.Heard(kIMphotosAdded), 1);
         std::vector<std::int32_t> skews;
         std::vector<std::int32_t> types;
         // fPuts keeps the order of the puts, so the lists built here also check that photos are
         // sent in the order the engine found them.
         for (const auto& [id, value] : b.engine.fPuts) {
           if (id == kIMaddAnalysisSkew) skews.push_back(CollabInt(value));
           if (id == kIMaddAnalysisType) types.push_back(CollabInt(value));
           if (id == kIMselectionRect) {
             EXPECT_EQ(value, 1);
           }
         }
         EXPECT_EQ(skews, (std::vector<std::int32_t>{DoubleToFix(1.5), DoubleToFix(-2.0)}));
         EXPECT_EQ(types, (std::vector<std::int32_t>{2, 3}));
       }},
      {"sending switched off: nothing sent, the rectangles still published", one,
       [](AnalysisBoard& b) {
         b.engine.Set(kIMmultiPhotoEnabled, 1);
         // The multi-photo case above sends without setting this value, so it is the only thing
         // that holds the photos back here.
         b.engine.CoPutValue(kIMsendAnalysisRects, 0);
         b.Preview(300, 200, 300);
         EXPECT_EQ(b.Heard(kIMaddPhoto), 0);
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 20, 30, 170, 130));
         EXPECT_TRUE(Same(b.Read(kIManalysisPageRect), 0, 0, 200, 300));
       }},
      {"reading the crop rectangle mid-pass analyses the lines so far, once", one,
       [](AnalysisBoard& b) {
         const TransformMap map = orv_test::MakeMap(9, kFormat16Bit, 300, 200, 300);
         // The pass is driven by hand because Preview would pull every line. The lines may be all
         // zero, as the regions come from the script and not from the pixels.
         b.source = std::make_unique<orv_test::ImageSource>(
             &b.board, map, std::vector<std::uint8_t>(std::size_t(map.fBytesPerRow) * 200));
         b.stage.connectInput(b.source.get());
         b.engine.CoPostMessage(kIMpreviewStart);
         b.engine.CoPostMessage(kIMpassBegin);
         ASSERT_EQ(b.stage.init(), 0);
         TransformMap out = *b.stage.getOutputMap();
         Tbuffer lines(&out);
         ASSERT_TRUE(lines.resize(10));
         // The count is passed by address and can be changed by the call, so it is set again
         // before the second pull.
         std::int32_t count = 10;
         ASSERT_EQ(b.stage.getImage(&count, &lines), 0);
         // This read itself starts the analysis, after 10 of the 200 lines.
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 20, 30, 170, 130));
         EXPECT_EQ(b.Vardeen()->fAnalyses, 1);
         EXPECT_EQ(b.Vardeen()->fLines, 10);
         count = 10;
         ASSERT_EQ(b.stage.getImage(&count, &lines), 0);  // the pass goes on
         b.stage.term();
         b.engine.CoPostMessage(kIMpassIdle);
         // The idle message finds the analysis already done and does not run it again, so the
         // result from the first 10 lines stands.
         EXPECT_EQ(b.Vardeen()->fAnalyses, 1);
       }},
      {"no region: crop rectangle and skew 0, no region read",
       {},
       [](AnalysisBoard& b) {
         b.Preview(300, 200, 300);
         // Finding nothing gives an empty rectangle, not the whole page that a region within the
         // margin gives.
         EXPECT_TRUE(Same(b.Read(kIManalysisCropRect), 0, 0, 0, 0));
         EXPECT_DOUBLE_EQ(b.Skew(), 0.0);
         EXPECT_TRUE(b.Vardeen()->fRegionsRead.empty());
       }},
      {"an error at the pass end suppresses the analysis", one,
       [](AnalysisBoard& b) {
         // The error has to be set before Preview, which posts the idle message itself.
         b.engine.Set(kIMerrorCode, 9);
         b.Preview(300, 200, 300);
         EXPECT_EQ(b.Vardeen()->fAnalyses, 0);
       }},
      {"the model names default to \"Unknown\"", one,
       [](AnalysisBoard& b) {
         b.Preview(300, 200, 300);
         EXPECT_EQ(b.Vardeen()->fTexts[68], "Unknown");
         EXPECT_EQ(b.Vardeen()->fTexts[69], "Unknown");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh board for each case keeps switches, counters and recorded messages from leaking into
    // the next one.
    AnalysisBoard b(c.script);
    c.run(b);
  }
}

TEST(PageAnalysis, TheEngineGetsTheStagesOwnCopiesOfTheTexts) {
  AnalysisBoard b;
  const std::wstring model = L"Scanner 9000";
  b.engine.Set(kIMhwModelString, reinterpret_cast<COLLAB_VALUE>(model.c_str()));
  // The size passed below is 16, the characters alone, so the stage has to terminate its own copy
  // without writing into this buffer.
  std::string profile = "frame=35mm;gap=8";  // no terminator counted
  b.engine.Set(kIMrcfData, reinterpret_cast<COLLAB_VALUE>(profile.data()));
  b.engine.Set(kIMrcfDataSize, static_cast<COLLAB_VALUE>(profile.size()));
  // The pass is left open: the engine has its parameters but has not analysed yet, which is the
  // moment to change the caller's buffer.
  b.Preview(300, 200, 300, 9, false);
  const std::intptr_t kept = b.Vardeen()->fParameters[77];
  // The profile's text is left whole; the engine's copy has every byte.
  EXPECT_EQ(profile, "frame=35mm;gap=8");
  EXPECT_NE(kept, reinterpret_cast<std::intptr_t>(profile.data()));
  // Assigning the same length overwrites the characters in place, so an engine still pointing at
  // this buffer would read sixteen x's at the analysis.
  profile.assign(profile.size(), 'x');  // the profile's buffer changes after the set-up
  b.engine.CoPostMessage(kIMpassIdle);
  EXPECT_EQ(b.Vardeen()->fTexts[77], "frame=35mm;gap=8");
  // The model name goes in as a wide string and reaches the engine as narrow text.
  EXPECT_EQ(b.Vardeen()->fTexts[68], "Scanner 9000");
}

// The engine keeps its parameters from run to run: a profile without a
// configuration text hands it null, never the text of an earlier run.
TEST(PageAnalysis, AProfileWithoutATextHandsTheEngineNone) {
  AnalysisBoard b;
  std::string profile = "frame=35mm;gap=8";
  b.engine.Set(kIMrcfData, reinterpret_cast<COLLAB_VALUE>(profile.data()));
  b.engine.Set(kIMrcfDataSize, static_cast<COLLAB_VALUE>(profile.size()));
  b.Preview(300, 200, 300, 9, false);
  // Without a text in the first run, the zero expected after the second would prove nothing.
  ASSERT_NE(b.Vardeen()->fParameters[77], 0);
  b.engine.Set(kIMrcfData, 0);
  b.engine.Set(kIMrcfDataSize, 0);
  b.Preview(300, 200, 300, 9, false);
  EXPECT_EQ(b.Vardeen()->fParameters[77], 0);
}

// The engine's gaps count in prescan pixels, the saved photos in 1/300
// inch: a photo finds its gap at every preview resolution.
TEST(PageAnalysis, APhotoFindsTheGapAroundItsMiddleAtEveryPreviewResolution) {
  struct Row {
    std::int32_t dpi;
    RegionTypedef photo;  // in prescan pixels
    InterframeGap gap;    // in prescan pixels
  };
  // Scaled to 1/300 inch the rows nearly agree. At 100 dpi the photo spans 102 to 300 with its
  // middle at 201, and the gap spans 150 to 252. Left unscaled, that gap would end at 84 and miss
  // the middle.
  for (const Row& row : {Row{300, Region(100, 0, 300, 150), InterframeGap{150, 250, 11, 22, 33}},
                         Row{100, Region(34, 0, 100, 50), InterframeGap{50, 84, 11, 22, 33}},
                         Row{150, Region(50, 0, 150, 75), InterframeGap{75, 125, 11, 22, 33}}}) {
    SCOPED_TRACE(row.dpi);
    VardeenScriptData film;
    film.regions = {row.photo};
    film.withGaps = true;
    film.gaps[0] = row.gap;
    AnalysisBoard b(film);
    // Integer division gives pages of 400 by 150, 133 by 50 and 200 by 75 pixels, the same piece
    // of film at each resolution.
    b.Preview(400 * row.dpi / 300, 150 * row.dpi / 300, row.dpi);
    // The gap colour is looked up from the saved page record, so the photo state has to be saved
    // before the question is asked.
    b.engine.CoPostMessage(kIMsavePhotoState);
    const auto* reply = CollabRecord<std::uint16_t>(b.engine.CoGetValue(kIMinterframeGapColor));
    ASSERT_NE(reply, nullptr);
    // The reply is read as four 16-bit values: a leading 0, then the gap's three colours.
    EXPECT_EQ(std::vector<std::uint16_t>(reply, reply + 4),
              (std::vector<std::uint16_t>{0, 11, 22, 33}));
  }
}

TEST(PageAnalysis, GapColoursComeFromEveryPreviewUntilThePageInfoIsReset) {
  VardeenScriptData film;
  film.regions = {Region(100, 0, 300, 150)};
  film.withGaps = true;
  film.gaps[0] = InterframeGap{150, 250, 11, 22, 33};
  film.gaps[1] = InterframeGap{40, 40, 1, 2, 3};  // no gap
  AnalysisBoard b(film);
  EXPECT_EQ(b.engine.CoGetValue(kIMinterframeGapColor), 0);
  b.Preview(400, 150, 300);
  // The second scripted gap starts and ends at 40 and is dropped, so only one of the two counts.
  EXPECT_EQ(b.stage.gapCount(), 1u);
  EXPECT_EQ(b.engine.CoGetValue(kIMinterframeGapColor), 0);  // no page record yet
  b.engine.CoPostMessage(kIMsavePhotoState);
  const auto* reply = CollabRecord<std::uint16_t>(b.engine.CoGetValue(kIMinterframeGapColor));
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(std::vector<std::uint16_t>(reply, reply + 4),
            (std::vector<std::uint16_t>{0, 11, 22, 33}));
  // A second preview adds its gaps to those of the first.
  b.Preview(400, 150, 300);
  // The same gap is found again and added without merging, giving 1 + 1 = 2.
  EXPECT_EQ(b.stage.gapCount(), 2u);
  b.engine.CoPostMessage(kIMresetPageInfo);
  EXPECT_EQ(b.stage.gapCount(), 0u);
  EXPECT_TRUE(b.stage.pages().empty());
  EXPECT_EQ(b.engine.CoGetValue(kIMinterframeGapColor), 0);
}

TEST(PageAnalysis, PageRecordsFollowThePhotoStateMessages) {
  VardeenScriptData two;
  two.regions = {Region(0, 0, 30, 30), Region(40, 40, 90, 90)};
  AnalysisBoard b(two);
  b.Preview(300, 200, 300);
  b.engine.Set(kIMcurrentPageADFMultiPagePreview, 3);
  b.engine.CoPostMessage(kIMsavePhotoState);
  // Saving page 3 first grows the list to three records. Pages count from 1 and the list from 0,
  // so page 3 lands at index 2 and the skipped pages stay empty.
  ASSERT_EQ(b.stage.pages().size(), 3u);
  EXPECT_TRUE(b.stage.pages()[0].rects.empty());
  EXPECT_EQ(b.stage.pages()[2].rects.size(), 2u);
  // Photos count from 1 too. With two photos saved, 0 and 3 lie just outside the range on either
  // side and must delete nothing.
  for (std::int32_t photo : {0, 3}) {
    b.engine.Set(kIMcurrentPhoto, photo);
    b.engine.CoPostMessage(kIMdeletePhotoState);
    EXPECT_EQ(b.stage.pages()[2].rects.size(), 2u) << photo;
  }
  b.engine.Set(kIMcurrentPhoto, 1);
  b.engine.CoPostMessage(kIMdeletePhotoState);
  ASSERT_EQ(b.stage.pages()[2].rects.size(), 1u);
  // Deleting photo 1 moves the second region to the front, so photo numbers shift after a
  // deletion.
  EXPECT_EQ(b.stage.pages()[2].rects[0].left, 40);
  // Restoring replaces the current rectangles even when the saved page has none, so page 2 empties
  // them.
  b.engine.Set(kIMcurrentPageADFMultiPagePreview, 2);
  b.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_TRUE(b.stage.rects().empty());
  b.engine.Set(kIMcurrentPageADFMultiPagePreview, 3);
  b.engine.CoPostMessage(kIMrestorePhotoState);
  // One rectangle comes back, not two: the deletion changed the saved record of page 3.
  EXPECT_EQ(b.stage.rects().size(), 1u);
}

// Photo trimming on a feeder in photo mode (300-dpi values).
TEST(PageAnalysis, FeederPhotosAreTrimmedAsTheirSizeSays) {
  struct Row {
    const char* name;
    std::int32_t pageHeight;  // input pixels at 300 dpi
    std::int32_t photoMode;
    RegionTypedef region;
    Trect expected;
  };
  // In the photo mode rows the region starts at 0 and the top comes out at 30. The bottom loses 12
  // unless a limit cuts it shorter: 1560 gives 1548, while 5.1 inches is 1530 and 6.1 inches is
  // 1830. The short and tall page rows share one region, so the page height alone decides between
  // 1530 and 1648.
  const std::vector<Row> rows = {
      {"no photo mode: 15 off right and bottom", 2000, 0, Region(100, 100, 900, 1200),
       Trect(100, 100, 1185, 885)},
      {"a 5 inch photo reaching the left edge", 2000, 1, Region(100, 0, 1500, 1560),
       Trect(30, 240, 1548, 1260)},
      {"a wide 5 inch photo: left follows the right side", 2000, 1, Region(100, 0, 1230, 1560),
       Trect(30, 189, 1548, 1230)},
      {"a narrow 5 inch photo: 9 off the left", 2000, 1, Region(300, 0, 1000, 1560),
       Trect(30, 309, 1548, 1000)},
      {"a short page: the bottom is cut to 5.1 inches", 1700, 1, Region(300, 0, 1000, 1660),
       Trect(30, 300, 1530, 1000)},
      {"a tall page keeps its bottom", 2000, 1, Region(300, 0, 1000, 1660),
       Trect(30, 300, 1648, 1000)},
      {"a 6 inch photo: 9 off each side, bottom at 6.1 inches", 2400, 1, Region(300, 0, 1000, 1880),
       Trect(30, 309, 1830, 991)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VardeenScriptData data;
    data.regions = {row.region};
    AnalysisBoard b(data);
    b.engine.Set(kIMadfAvailable, 1);
    b.engine.Set(kIMadfPhotoMode, row.photoMode);
    b.engine.Set(kIMadfType, 0);
    // At 300 dpi the scale factor is 1, so the expected values show the trimming alone. The width
    // stays at 2550 pixels, or 8.5 inches, and only the height varies.
    b.Preview(2550, row.pageHeight, 300);
    const Trect crop = b.Read(kIManalysisCropRect);
    EXPECT_TRUE(
        Same(crop, row.expected.top, row.expected.left, row.expected.bottom, row.expected.right))
        << crop.top << " " << crop.left << " " << crop.bottom << " " << crop.right;
  }
}

}  // namespace
