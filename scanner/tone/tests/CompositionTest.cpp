// The image model's control pipes with the real tone stages linked in:
// every class of this library stands where its pass-through double stood.

#include "scanner/pipeline/model/cImageModel.h"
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
    "TexposureSettings",  "TpaperInterImage",    "ThistoTran", "Tthreshold"};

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
