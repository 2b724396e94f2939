// The photo stage's analysis on SANE's test backend, through the SANE
// bundles in a private SANE configuration (a process of its own: the
// engine finds its devices once, here in the build root).

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/scan-e2e/EngineScan.h"
#include "tests/scan-e2e/tests/PhotoPosted.h"
#include "tests/support/SaneTestConfig.h"

namespace {

using scan_e2e::EngineScan;
using scan_e2e::Posted;
using scan_e2e::ReadPosted;

// A preview of the whole bed with both automatics on, then the interface's
// automatic buttons (the analysis pass over the preview): what the
// analysis posted.
Posted PreviewAndAnalyse(EngineScan& scan) {
  CKivra* e = scan.engine;
  e->put_AutoExposureEnabled(1);
  e->put_AutoColorEnabled(1);
  scan.Preview();
  e->AutoExpose();
  e->AutoColor();
  scan.WhileBusy();
  return ReadPosted(e);
}

// The backend's "Color pattern" previewed twice in colour with both
// automatics: the second preview's analysis posts what the first did, and
// the first posted an analysis (not the values the engine starts with).
TEST(PhotoEndToEnd, OnSanesColourPatternASecondPreviewPostsTheSameAnalysis) {
  const orv_sane_test::SaneConfig config(
      std::map<std::string, std::string>{{"test-picture", "\"Color pattern\""}});
  EngineScan scan(ORV_BUILD_ROOT);
  ASSERT_NE(scan.Start(), nullptr);
  scan.engine->put_ImageType(scan_e2e::kColour);
  const Posted start = ReadPosted(scan.engine);
  const Posted first = PreviewAndAnalyse(scan);
  EXPECT_EQ(scan.LastError(), 0);
  EXPECT_NE(first, start);
  EXPECT_EQ(PreviewAndAnalyse(scan), first);
}

}  // namespace
