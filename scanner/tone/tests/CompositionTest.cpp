// The image model's control pipes with the real tone stages linked in:
// every class of this library stands where its pass-through double stood.

#include "scanner/pipeline/model/cImageModel.h"
#include "scanner/tone/TphotStages.h"
#include "tests/support/scan/ModelBoard.h"
#include "tests/support/scan/PipeCompositionRows.h"
#include "tests/support/scan/TraceLines.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using Board = orv_test::ModelBoardOf<orv::model::cImageModel>;

const char* const kToneStages[] = {
    "TlinearizePrint",    "TnegScanLinearize",   "TmatrPrint", "TmatrSlide", "TmatrixSW",
    "TselDarkProcessing", "TapplyStandardGamma", "Tclip",      "Tnegative",  "TnegRender",
    "TexposureSettings",  "TpaperInterImage",    "ThistoTran", "Tthreshold", "Tphoto"};

// The double's name, else the stage's class.
std::string ClassName(Transform* stage) {
  if (auto* p = dynamic_cast<orv_test::PassThroughStage*>(stage)) return p->Name() + "(double)";
  if (dynamic_cast<orv_test::PassThroughPhoto*>(stage) != nullptr) return "Tphoto";
  int status = 0;
  char* text = abi::__cxa_demangle(typeid(*stage).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && text != nullptr ? text : "?";
  std::free(text);
  return name;
}

// The doubles are named as the model's own test names them.
std::string Named(Transform* stage) {
  std::string name = ClassName(stage);
  const auto mark = name.find("(double)");
  if (mark == std::string::npos) return name;
  const std::string plain = name.substr(0, mark);
  // A tone class made as a double would be a fault: leave the mark.
  const bool tone =
      std::find_if(std::begin(kToneStages), std::end(kToneStages),
                   [&](const char* t) { return plain == t; }) != std::end(kToneStages);
  return tone ? name : plain;
}

TEST(ToneComposition, TheRealStagesStandWhereTheirDoublesStood) {
  orv_test::TraceLines trace;
  orv_test::RunCompositionRows<Board>(orv_test::PassThroughStages::kOnlyMissing, &Named);
  for (const std::string& line : trace.Lines()) {
    for (const char* name : kToneStages) {
      EXPECT_EQ(line.find(std::string("no stage ") + name + ","), std::string::npos) << line;
    }
  }
  // The doubles are gone afterwards; the real stages stay registered.
  for (const char* name : kToneStages) {
    EXPECT_NE(orv::model::StageRegistry::Instance().Find(name), nullptr) << name;
  }
}

}  // namespace

namespace {

// A media switch remakes the photo stage, so the new one starts with an
// empty region table: a request saved for the photo comes back on a
// restore while the stage lives, not after a switch to slides and back.
TEST(ToneComposition, AMediaSwitchRemakesThePhotoStageWithAnEmptyRegionTable) {
  Board b({}, {}, orv_test::PassThroughStages::kOnlyMissing);
  b.engine.Startup();
  b.engine.Set(kIMxpaReady, 1);
  b.engine.Set(kIMcurrentPageADFMultiPagePreview, 1);
  b.engine.Set(kIMcurrentPhoto, 1);
  b.engine.CoPutValue(kIMimageType, 3);
  orv_test::PassThroughStage head(&b.board, "head");
  const auto build = [&](bool slide) {
    b.engine.Set(kIMxpaScanEnabled, slide ? 1 : 0);
    b.engine.CoPutValue(kIMxpaScanEnabled, slide ? 1 : 0);
    b.model->buildControlsPipe(&head);
    return dynamic_cast<TphotCommon*>(b.model->photo());
  };
  TphotCommon* print = build(false);
  ASSERT_NE(print, nullptr);
  ASSERT_EQ(print->getType(), Tphoto::kReflective);
  print->fExposePending = 1;
  b.engine.CoPostMessage(kIMsavePhotoState);
  print->fExposePending = 0;
  b.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(print->fExposePending, 1);

  TphotCommon* slide = build(true);
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->getType(), Tphoto::kSlide);
  b.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(slide->fExposePending, 0);

  TphotCommon* again = build(false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getType(), Tphoto::kReflective);
  again->fExposePending = 0;
  b.engine.CoPostMessage(kIMrestorePhotoState);
  EXPECT_EQ(again->fExposePending, 0);
  b.model->setState(0);
}

}  // namespace
