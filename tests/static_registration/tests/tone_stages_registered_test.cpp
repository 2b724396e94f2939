// Every program with the scan engine gets the tone stages: their library
// registers them at static initialisation and is linked whole.

#include "scanner/pipeline/model/StageRegistry.h"

#include <gtest/gtest.h>

TEST(StaticRegistration, EveryToneStageIsRegisteredWhereTheEngineIsLinked) {
  for (const char* name :
       {"TlinearizePrint", "TnegScanLinearize", "TmatrPrint", "TmatrSlide", "TmatrixSW",
        "TselDarkProcessing", "TapplyStandardGamma", "Tclip", "Tnegative", "TnegRender",
        "TexposureSettings", "TpaperInterImage", "ThistoTran", "Tthreshold", "Tphoto"}) {
    EXPECT_NE(orv::model::StageRegistry::Instance().Find(name), nullptr) << name;
  }
}
