// The image model with the real enhancement and tone stages linked in:
// every enhancement class stands where its pass-through double stood, the
// source pipes' stages are the real ones, and the automatic chain's
// sharpening stage reads the model's measurement stage.

#include "scanner/device/Tsource.h"
#include "scanner/enhance/Tautosharp.h"
#include "scanner/enhance/TdeEcho.h"
#include "scanner/enhance/Tdescreen.h"
#include "scanner/enhance/Tdustnscratch.h"
#include "scanner/enhance/ThwDustnScratchnSmooth.h"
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
#include <utility>

namespace {

using Board = orv_test::ModelBoardOf<orv::model::cImageModel>;

const char* const kEnhanceStages[] = {"TbiselSmooth5",      "TtransparencyLinearize",
                                      "TsharpMap",          "TsharpMeasure",
                                      "Tautosharp",         "TsharpListener",
                                      "Tretinex",           "TretinexSpool",
                                      "TretinexListener",   "TmpRetinexListener",
                                      "TmtRetinexListener", "TmnRetinexListener",
                                      "Tdescreen",          "TdeEcho",
                                      "Tdustnscratch",      "ThwDustnScratchnSmooth"};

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
  Transform* irDustScratch() const { return m_irDustScratch.get(); }
  // The source pipes over a plain source stage: the names from the stage
  // after the source down.
  std::string SourcePipe(bool final) {
    if (m_source == nullptr) m_source = std::make_unique<Tsource>(m_board);
    Transform* last = final ? buildFinalSourcePipe() : buildPreviewSourcePipe();
    return orv_test::Walk(m_source.get(), last, &Named);
  }
};

TEST(EnhanceComposition, TheModelMakesTheRealSourceAndSharpeningStages) {
  orv_test::ModelBoardOf<Model> b({}, {}, orv_test::PassThroughStages::kOnlyMissing);
  EXPECT_NE(dynamic_cast<TdeEcho*>(b.model->deEcho()), nullptr);
  EXPECT_NE(dynamic_cast<Tdescreen*>(b.model->descreen()), nullptr);
  EXPECT_NE(dynamic_cast<TretinexListener*>(b.model->retinexListener()), nullptr);
  EXPECT_NE(dynamic_cast<TtransparencyLinearize*>(b.model->linearizeSlide()), nullptr);
  EXPECT_NE(dynamic_cast<Tdustnscratch*>(b.model->dustScratch()), nullptr);
  EXPECT_NE(dynamic_cast<ThwDustnScratchnSmooth*>(b.model->irDustScratch()), nullptr);
  // Both sharpening stages are on the board; the automatic one, made
  // after the map stage, answers the shared ids and publishes 20225.
  orv_test::TableParticipant watcher(&b.board, {});
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMautoSharpenPresent)), 1);
  watcher.CoPutValue(kIMsharpenLevel, 3);
  EXPECT_EQ(CollabInt(watcher.CoGetValue(kIMsharpenLevel)), 3);
}

bool Has(const std::string& pipe, const std::string& name) {
  return (" " + pipe + " ").find(" " + name + " ") != std::string::npos;
}

// The film stages of the source pipes: the linearisation by adapter and
// negative switch, and the final's dust stage by the enhanced defaults
// (20663), infrared removal off (20649), dust removal (20648), the
// scanner's infrared (20344), the adapter (20340) and Kodachrome (20147).
TEST(EnhanceComposition, SourcePipesTakeTheFilmStagesTheBoardChooses) {
  struct Row {
    const char* name;
    std::int32_t enhanced, infraredOff, dust, capable, xpa, negative, kodachrome;
    const char* linearize;
    const char* dustStage;  // in the final, after TconvFor2400
  };
  const Row rows[] = {
      {"slide, infrared", 1, 0, 1, 1, 1, 0, 0, "TtransparencyLinearize", "ThwDustnScratchnSmooth"},
      {"negative, infrared", 1, 0, 1, 1, 1, 1, 0, "TnegScanLinearize", "ThwDustnScratchnSmooth"},
      {"slide, infrared removal off", 1, 1, 1, 1, 1, 0, 0, "TtransparencyLinearize",
       "Tdustnscratch"},
      {"slide, dust removal off", 1, 0, 0, 1, 1, 0, 0, "TtransparencyLinearize", "Tdustnscratch"},
      {"slide, no infrared scanner", 1, 0, 1, 0, 1, 0, 0, "TtransparencyLinearize",
       "Tdustnscratch"},
      {"Kodachrome", 1, 0, 1, 1, 1, 0, 1, "TtransparencyLinearize", "Tdustnscratch"},
      {"reflective", 1, 0, 1, 1, 0, 0, 0, "TlinearizePrint", "Tdustnscratch"},
      {"without the enhanced defaults", 0, 0, 1, 1, 1, 0, 0, "TtransparencyLinearize",
       "TdeEcho Tdustnscratch"},
  };
  for (const Row& row : rows) {
    orv_test::ModelBoardOf<Model> b({}, {}, orv_test::PassThroughStages::kOnlyMissing);
    b.engine.Set(kIMxpaReady, 1);
    // Put as well: where a stage holds a value, it takes the put.
    for (const auto& [id, value] :
         {std::pair{kIMuseNextGenPipeline, row.enhanced},
          std::pair{kIMhwDustAndScratchCapable, row.capable}, std::pair{kIMxpaScanEnabled, row.xpa},
          std::pair{kIMphotoNegativeEnabled, row.negative},
          std::pair{kIMkodachromeEnabled, row.kodachrome},
          std::pair{kIMhwDustAndScratchEnabled, row.infraredOff},
          std::pair{kIMdustAndScratchEnabled, row.dust}}) {
      b.engine.Set(id, value);
      b.engine.CoPutValue(id, value);
    }
    const std::string preview = b.model->SourcePipe(false);
    const std::string final = b.model->SourcePipe(true);
    EXPECT_TRUE(Has(preview, row.linearize)) << row.name << ": " << preview;
    EXPECT_FALSE(Has(preview, "Tdustnscratch") || Has(preview, "ThwDustnScratchnSmooth"))
        << row.name << ": " << preview;
    EXPECT_TRUE(Has(final, row.linearize)) << row.name << ": " << final;
    EXPECT_NE(final.find(std::string("TconvFor2400 ") + row.dustStage + " "), std::string::npos)
        << row.name << ": " << final;
  }
}

}  // namespace
