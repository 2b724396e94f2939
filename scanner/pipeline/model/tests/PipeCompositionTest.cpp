// The control pipes by media, image type, model state and switches, and
// what switching media does to the media's own stages.

#include "scanner/pipeline/model/TimageSpool.h"
#include "scanner/pipeline/model/tests/ModelFixture.h"
#include "scanner/pipeline/stages/Timtyp.h"
#include "scanner/pipeline/stages/Tmirror.h"
#include "scanner/pipeline/stages/TpalDiffusion.h"
#include "scanner/pipeline/stages/Trotate90.h"
#include "scanner/pipeline/stages/TsmallAngleRotate.h"
#include "tests/support/scan/PipeCompositionRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orv_test::ModelBoard;

// Names a stage for the pipe walks by trying its dynamic type in turn. A pass-through double gives
// its own name, while the other types get a fixed string. A null stage or a type outside this
// chain reads as "?", so a walk still completes and shows the gap.
std::string StageName(Transform* stage) {
  if (auto* p = dynamic_cast<orv_test::PassThroughStage*>(stage)) return p->Name();
  if (dynamic_cast<orv_test::PassThroughPhoto*>(stage) != nullptr) return "Tphoto";
  if (dynamic_cast<Timtyp*>(stage) != nullptr) return "Timtyp";
  if (dynamic_cast<Tmirror*>(stage) != nullptr) return "Tmirror";
  if (dynamic_cast<Trotate90*>(stage) != nullptr) return "Trotate90";
  if (dynamic_cast<TsmallAngleRotate*>(stage) != nullptr) return "TsmallAngleRotate";
  if (dynamic_cast<TpalDiffusion*>(stage) != nullptr) return "TpalDiffusion";
  if (dynamic_cast<TimageSpool*>(stage) != nullptr) return "TimageSpool";
  return "?";
}

TEST(PipeComposition, MediaTypeStateAndSwitchesGiveTheirStageOrder) {
  orv_test::RunCompositionRows<ModelBoard>(orv_test::PassThroughStages::kEveryName, &StageName);
}

std::string Walk(Transform* head, Transform* last) {
  return orv_test::Walk(head, last, &StageName);
}

// Counts every making of a stage of this name in the shared record. The count adds up over
// rebuilds, so a check on one rebuild compares with a count taken just before it.
int Made(const std::string& name) {
  const auto& made = orv_test::PassThroughRecord().made;
  return static_cast<int>(std::count(made.begin(), made.end(), name));
}

// Rebuilds the pipe on the same head and board throughout, since what is under test is what the
// model keeps or drops from its last pipe.
TEST(PipeComposition, SwitchingMediaRemakesTheMediaStages) {
  ModelBoard b;
  b.engine.Startup();
  orv_test::PassThroughStage head(&b.board, "head");
  b.engine.CoPutValue(kIMimageType, 3);
  b.engine.Set(kIMxpaScanEnabled, 1);
  b.model->buildControlsPipe(&head);
  Tphoto* slidePhoto = b.model->photo();
  EXPECT_EQ(slidePhoto->getType(), 1);
  EXPECT_EQ(Made("TmatrSlide"), 1);

  b.engine.Set(kIMxpaScanEnabled, 0);
  // Taken before the rebuild, so the check below asks for exactly one more matrix, whatever number
  // was made earlier.
  const int reflectiveMatrices = Made("TmatrPrint");
  Transform* last = b.model->buildControlsPipe(&head);
  EXPECT_EQ(b.model->photo()->getType(), 0);
  EXPECT_EQ(Made("TmatrPrint"), reflectiveMatrices + 1);
  EXPECT_EQ(Walk(&head, last).find("TmatrSlide"), std::string::npos);

  // The two negative methods share their photo stage.
  b.engine.Set(kIMxpaScanEnabled, 1);
  b.engine.Set(kIMphotoNegativeEnabled, 1);
  // With second = 0 the first build makes a photo stage of type 2. Turning the switch to 1 then
  // keeps that stage, so no Tphoto is made and the type stays 2, yet TnegRender joins the pipe.
  // With second = 1 the type is 3, and the switch back to 0 keeps it while TnegRender goes.
  for (const std::int32_t second : {0, 1}) {
    b.engine.Set(kIMuseNextGenPipeline, second);
    b.model->buildControlsPipe(&head);
    const std::int32_t type = b.model->photo()->getType();
    EXPECT_EQ(type, second != 0 ? 3 : 2);
    const int photos = Made("Tphoto");
    b.engine.Set(kIMuseNextGenPipeline, 1 - second);
    last = b.model->buildControlsPipe(&head);
    EXPECT_EQ(Made("Tphoto"), photos) << second;
    EXPECT_EQ(b.model->photo()->getType(), type) << second;
    EXPECT_EQ(Walk(&head, last).find("TnegRender") != std::string::npos, second == 0) << second;
    // The reflective build drops the negative photo stage. Without it the next pass would find
    // type 2 still accepted and keep it, and the expected 3 would not come.
    b.engine.Set(kIMxpaScanEnabled, 0);
    b.model->buildControlsPipe(&head);  // a reflective pipe in between
    b.engine.Set(kIMxpaScanEnabled, 1);
  }
}

TEST(PipeComposition, AutomaticResolutionFollowsTheImageType) {
  ModelBoard b;
  // The rows alternate between 300 and 200, so a value left over from the row before fails the
  // next one.
  const std::vector<std::pair<std::int32_t, std::int32_t>> rows = {
      {0, 300}, {3, 200}, {1, 300}, {2, 200}};
  for (const auto& [type, resolution] : rows) {
    b.engine.CoPutValue(kIMimageType, type);
    EXPECT_EQ(b.Read(kIMfinalResolution), resolution) << type;
    EXPECT_EQ(b.Read(kIMautoResolutionEnabled), 1) << type;
  }
  // A resolution of the user's own turns it off until it is put on again.
  b.engine.CoPutValue(kIMfinalResolution, 450);
  EXPECT_EQ(b.Read(kIMautoResolutionEnabled), 0);
  // Type 0 would bring 300 if the automatic were still on; the 450 must stand.
  b.engine.CoPutValue(kIMimageType, 0);
  EXPECT_EQ(b.Read(kIMfinalResolution), 450);
  // Switching it on works the resolution out at once for the present type 0, with no new image
  // type needed.
  b.engine.CoPutValue(kIMautoResolutionEnabled, 1);
  EXPECT_EQ(b.Read(kIMfinalResolution), 300);
}

TEST(PipeComposition, ClipAlarmsOnBeforeAFinalPassComeBack) {
  ModelBoard b;
  // One alarm is on and the other off, so a restore that simply turned both on would fail the
  // shadow check after postSaveToFile.
  b.engine.Set(kIMhighlightClipAlarm, 1);
  b.engine.Set(kIMshadowClipAlarm, 0);
  b.model->preSaveToFile(0);
  EXPECT_EQ(b.engine.Value(kIMhighlightClipAlarm), 0);
  EXPECT_EQ(b.Read(kIMisPreview), 0);
  b.model->postSaveToFile(0);
  EXPECT_EQ(b.engine.Value(kIMhighlightClipAlarm), 1);
  EXPECT_EQ(b.engine.Value(kIMshadowClipAlarm), 0);
  EXPECT_EQ(b.Read(kIMisPreview), 1);
}

TEST(PipeComposition, RefreshesAreHeldAndTheReleaseAsksForOne) {
  ModelBoard b;
  b.engine.Subscribe({kIMrefreshPreview});
  const auto refreshes = [&b] { return b.Heard(kIMrefreshPreview); };
  int before = refreshes();
  b.engine.CoPostMessage(kIMsharpenLevel);
  EXPECT_EQ(refreshes(), before + 1);
  b.engine.CoPostMessage(kIMholdRefresh);
  // Counted afresh after the hold, so only what the sharpening change itself causes is measured.
  // That change adds nothing here, and the release then adds exactly one.
  before = refreshes();
  b.engine.CoPostMessage(kIMsharpenLevel);
  EXPECT_EQ(refreshes(), before);
  b.engine.CoPostMessage(kIMreleaseRefresh);
  EXPECT_EQ(refreshes(), before + 1);
}

}  // namespace
