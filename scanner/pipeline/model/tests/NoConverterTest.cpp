// A save whose converter cannot be had (this executable has no plug-in
// beside it): error 15, the console line, and nothing left behind.

#include "scanner/pipeline/model/tests/SaveBoard.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(NoConverter, ASaveFailsWith15AndTheConsoleLine) {
  orv_test::SaveBoard s;
  testing::internal::CaptureStdout();
  const std::int32_t error = s.Save(0, "out.tif");
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, 15);
  EXPECT_NE(console.find("File Create error -4993\n"), std::string::npos) << console;
  EXPECT_NE(::access(s.targetPath.c_str(), F_OK), 0);
  EXPECT_TRUE(orv_test::Entries(s.privateFolder).empty());
  // The raw types need no converter (once the error is cleared).
  s.b->engine.CoPutValue(kIMerrorCode, 0);
  EXPECT_EQ(s.Save(9, "raw.raw"), 0);
  EXPECT_EQ(::access(s.targetPath.c_str(), F_OK), 0);
}

}  // namespace
