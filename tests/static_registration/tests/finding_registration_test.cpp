// The image-finding engine sets its maker at static initialisation and
// nothing refers to it: linked whole, its engine is there.

#include "scanner/finding/Vardeen.h"

#include <gtest/gtest.h>

TEST(FindingRegistration, TheEnginesMakerSurvivesTheLink) {
  const std::unique_ptr<orv::finding::Vardeen> engine = orv::finding::MakeVardeen();
  ASSERT_NE(engine, nullptr) << "the image-finding engine was dropped by the linker";
  engine->SetParameter(66, 231);
  EXPECT_EQ(engine->GetParameter(66), 231);
}
