// Every program with the scan engine gets the enhancement stages: their
// library registers them at static initialisation and is linked whole.

#include "scanner/pipeline/model/StageRegistry.h"

#include <gtest/gtest.h>

TEST(StaticRegistration, EveryEnhancementStageIsRegisteredWhereTheEngineIsLinked) {
  for (const char* name : {"TbiselSmooth5", "TsharpMap", "TsharpListener"}) {
    EXPECT_NE(orv::model::StageRegistry::Instance().Find(name), nullptr) << name;
  }
}
