// The image model with the real enhancement and tone stages linked in:
// every enhancement class stands where its pass-through double stood, the
// source pipes' stages are the real ones, and the automatic chain's
// sharpening stage reads the model's measurement stage.

#include "scanner/enhance/Tautosharp.h"
#include "scanner/enhance/TdeEcho.h"
#include "scanner/enhance/Tdescreen.h"
#include "scanner/enhance/Tdustnscratch.h"
#include "scanner/enhance/TretinexListener.h"
#include "scanner/enhance/TsharpMap.h"
#include "scanner/enhance/TsharpMeasure.h"
#include "scanner/enhance/TtransparencyLinearize.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/pipeline/model/TimageModel.h"
#include "scanner/pipeline/model/cImageModel.h"
#include "tests/support/scan/ModelBoard.h"
#include "tests/support/scan/PipeCompositionRows.h"
#include "tests/support/scan/TableParticipant.h"
#include "tests/support/scan/TraceLines.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Board = orv_test::ModelBoardOf<orv::model::cImageModel>;

const char* const kEnhanceStages[] = {"TbiselSmooth5",      "TtransparencyLinearize",
                                      "TsharpMap",          "TsharpMeasure",
                                      "Tautosharp",         "TsharpListener",
                                      "Tretinex",           "TretinexSpool",
                                      "TretinexListener",   "TmpRetinexListener",
                                      "TmtRetinexListener", "TmnRetinexListener",
                                      "Tdescreen",          "TdeEcho",
                                      "Tdustnscratch"};

std::string Named(Transform* stage) { return orv_test::CompositionName(stage, kEnhanceStages); }

TEST(EnhanceComposition, TheRealStagesStandWhereTheirDoublesStood) {
  orv_test::TraceLines trace;
  orv_test::RunCompositionRows<Board>(orv_test::PassThroughStages::kOnlyMissing, &Named);
  for (const std::string& line : trace.Lines()) {
    for (const char* name : kEnhanceStages) {
      EXPECT_EQ(line.find(std::string("no stage ") + name + ","), std::string::npos) << line;
    }
  }
  for (const char* name : kEnhanceStages) {
    EXPECT_NE(orv::model::StageRegistry::Instance().Find(name), nullptr) << name;
  }
}

// The model's stages of the source pipes and the automatic chain.
class Model : public orv::model::cImageModel {
 public:
  explicit Model(cCollabMap* board) : TimageModel(board), cImageModel(board) {}
  Transform* deEcho() const { return m_deEcho.get(); }
  Transform* descreen() const { return m_descreen.get(); }
  Transform* retinexListener() const { return m_retinexListener.get(); }
  Transform* linearizeSlide() const { return m_linearizeSlide.get(); }
  Transform* dustScratch() const { return m_dustScratch.get(); }
};

TEST(EnhanceComposition, TheModelMakesTheRealSourceAndSharpeningStages) {
  orv_test::ModelBoardOf<Model> b({}, {}, orv_test::PassThroughStages::kOnlyMissing);
  EXPECT_NE(dynamic_cast<TdeEcho*>(b.model->deEcho()), nullptr);
  EXPECT_NE(dynamic_cast<Tdescreen*>(b.model->descreen()), nullptr);
  EXPECT_NE(dynamic_cast<TretinexListener*>(b.model->retinexListener()), nullptr);
  EXPECT_NE(dynamic_cast<TtransparencyLinearize*>(b.model->linearizeSlide()), nullptr);
  EXPECT_NE(dynamic_cast<Tdustnscratch*>(b.model->dustScratch()), nullptr);
  // Both sharpening stages are on the board; the automatic one, made
  // after the map stage, answers the shared ids and publishes 20225.
  orv_test::TableParticipant watcher(&b.board, {});
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMautoSharpenPresent)), 1);
  watcher.CoPutValue(kIMsharpenLevel, 3);
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMsharpenLevel)), 3);
}

}  // namespace
