// A program that links the enhancement stages' library gets every stage:
// the library registers them at static initialisation and is linked whole.

#include "scanner/pipeline/model/StageRegistry.h"

#include <gtest/gtest.h>

TEST(StaticRegistration, EveryEnhancementStageIsRegisteredWhereItsLibraryIsLinked) {
  for (const char* name :
       {"TbiselSmooth5", "TsharpMap", "TsharpListener", "Tdescreen", "TsharpMeasure", "Tautosharp",
        "Tretinex", "TretinexSpool", "TretinexListener", "TmpRetinexListener", "TmtRetinexListener",
        "TmnRetinexListener", "TdeEcho"}) {
    EXPECT_NE(orv::model::StageRegistry::Instance().Find(name), nullptr) << name;
  }
}
