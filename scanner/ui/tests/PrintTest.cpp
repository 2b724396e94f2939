// Printing the scan: the size on paper and the scale that fits it, the
// printing path's width limit, the scale-to-fit sheet, the engine printing
// at the scaled percentage and once per photo, and a print with no
// scheduler to ask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/PrintFit.h"
#include "scanner/ui/tests/ControllerScope.h"

namespace {

TEST(PrintFitTest, TheSelectionOnPaperAndTheScaleThatFitsIt) {
  const PrintSize page{7.5, 10};
  const struct {
    const char* name;
    double width, height;
    UNITS units;
    std::int32_t resolution;
    double percent;
    PrintSize paper;
    bool larger;
    double factor;  // what fits it (when larger)
  } rows[] = {
      {"10 x 8 inches at 100 %", 10, 8, UNITS_INCHES, 300, 100, {10, 8}, true, 10 / 7.5},
      {"in centimetres", 25.4, 20.32, UNITS_CENTIMETERS, 300, 100, {10, 8}, true, 10 / 7.5},
      {"in points", 720, 576, UNITS_POINTS, 300, 100, {10, 8}, true, 10 / 7.5},
      {"in pixels at 300 dpi", 3000, 2400, UNITS_PIXELS, 300, 100, {10, 8}, true, 10 / 7.5},
      {"taller than the page", 5, 12, UNITS_INCHES, 300, 100, {5, 12}, true, 1.2},
      {"at 50 %", 10, 8, UNITS_INCHES, 300, 50, {5, 4}, false, 1},
      {"the page itself", 7.5, 10, UNITS_INCHES, 300, 100, {7.5, 10}, false, 1},
      // Truncated to hundredths of an inch after the scale.
      {"a hundredth more, truncated", 7.509, 10.009, UNITS_INCHES, 300, 100, {7.5, 10}, false, 1},
      {"a hundredth more", 7.51, 10, UNITS_INCHES, 300, 100, {7.51, 10}, true, 7.51 / 7.5},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const PrintSize paper = SelectionOnPaper(r.width, r.height, r.units, r.resolution, r.percent);
    EXPECT_NEAR(paper.width, r.paper.width, 1e-9);
    EXPECT_NEAR(paper.height, r.paper.height, 1e-9);
    EXPECT_EQ(LargerThanPage(paper, page), r.larger);
    if (r.larger) {
      EXPECT_NEAR(ScaleToFitFactor(paper, page), r.factor, 1e-9);
    }
  }
  // Yes to the sheet: the engine prints at 100 / 1.333… = 75 %.
  EXPECT_NEAR(100 / ScaleToFitFactor({10, 8}, page), 75.0, 1e-9);
}

TEST(PrintFitTest, RowsOfMoreThan16384BytesAreTooWide) {
  const struct {
    const char* name;
    std::int32_t type;
    bool deep;
    double bytes;
    double width, factor;
    std::int32_t resolution;
    bool tooWide;
  } rows[] = {
      {"colour at 600 dpi, 7 inches", 0, false, 4, 7, 1, 600, true},
      {"grey at the same size", 5, false, 1, 7, 1, 600, false},
      {"black and white", 6, false, 0.125, 7, 1, 600, false},
      {"colour scaled down to fit", 0, false, 4, 7, 7 / 6.0, 600, false},
      {"colour at exactly 16384 bytes", 0, false, 4, 6.826666666666667, 1, 600, false},
      {"colour a byte more", 0, false, 4, 6.8275, 1, 600, true},
      {"deep colour", 0, true, 8, 3.4, 1, 600, false},
      {"deep colour past the limit", 0, true, 8, 3.5, 1, 600, true},
      {"deep grey", 5, true, 2, 7, 1, 600, false},
      {"deep grey past the limit", 5, true, 2, 14, 1, 600, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(PrintBytesPerPixel(r.type, r.deep), r.bytes);
    EXPECT_EQ(TooWideToPrint(r.width, r.factor, r.bytes, r.resolution), r.tooWide);
  }
}

class PrintTest : public orv_test::ControllerFixture {
 protected:
  PrintTest() : ControllerFixture("orv-print") {}
};

// The scale-to-fit sheet: its texts, and the tag of the button pressed.
TEST_F(PrintTest, TheScaleToFitSheetAnswersTheButtonsTag) {
  Relaunch({});
  const struct {
    const char* button;
    std::int32_t tag;
  } rows[] = {
      {"mScaleToFitAnswerYes", 1}, {"mScaleToFitAnswerNo", 2}, {"mScaleToFitAnswerCancel", 3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.button);
    std::string title, info, yes;
    recording->OnModal("mScaleToFitSheet", [&](NSWindow& sheet) {
      title =
          std::dynamic_pointer_cast<NSTextField>(sheet.ContentView()->FindView("mScaleToFitTitle"))
              ->StringValue();
      info =
          std::dynamic_pointer_cast<NSTextField>(sheet.ContentView()->FindView("mScaleToFitInfo"))
              ->StringValue();
      yes = ButtonOf(sheet, "mScaleToFitAnswerYes")->Title();
      ButtonOf(sheet, r.button)->PerformClick();
    });
    EXPECT_EQ(controller->ScaleToFitDialog(), r.tag);
    // By key: a test has no main bundle.
    EXPECT_EQ(title, "ScaleToFit");
    EXPECT_EQ(info, "LargerThanPaper");
    EXPECT_EQ(yes, "Yes");
  }
}

// The engine prints at the percentage over the factor, then gets its own
// back: Yes to a 10 x 8 selection on a 7.5 x 10 page prints at 75 %, No at
// 100 %.
TEST_F(PrintTest, TheEnginePrintsAtThePercentOverTheFactor) {
  const struct {
    const char* name;
    double factor;
    const char* printedAt;
  } rows[] = {{"scaled to fit", 10 / 7.5, "put_PercentScale 75"},
              {"as it is", 1.0, "put_PercentScale 100"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Relaunch({{"PercentScale", 100}});
    controller->PrintScaledBy(r.factor);
    const std::vector<std::string> calls = Engine()->Calls("put_PercentScale");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], r.printedAt);
    EXPECT_EQ(calls[1], "put_PercentScale 100");
    EXPECT_EQ(Engine()->Calls("Print"), std::vector<std::string>{"Print job"});
  }
}

// Each found photo is printed with the same request, the photo that was
// current selected again at the end; without photos the whole page once.
TEST_F(PrintTest, EachPhotoIsPrintedAndTheCurrentOneReselected) {
  Relaunch({{"NumberOfPhotos", 3}, {"CurrentPhoto", 0}});
  controller->DoPrint();
  EXPECT_EQ(Engine()->Calls("Print"), (std::vector<std::string>(3, "Print job")));
  EXPECT_EQ(Engine()->Calls("put_CurrentPhoto"),
            (std::vector<std::string>{"put_CurrentPhoto 0", "put_CurrentPhoto 1",
                                      "put_CurrentPhoto 2", "put_CurrentPhoto 0"}));
  Relaunch({{"NumberOfPhotos", 0}});
  controller->DoPrint();
  EXPECT_EQ(Engine()->Calls("Print"), std::vector<std::string>{"Print job"});
  EXPECT_EQ(Engine()->Calls("put_AnalysisMode"), std::vector<std::string>{"put_AnalysisMode 3"});
  EXPECT_EQ(Engine()->Calls("put_CurrentPhoto"), std::vector<std::string>{});
}

// No scheduler to ask for the page: nothing printed, the application kept.
TEST_F(PrintTest, WithoutASchedulerNothingIsPrinted) {
  env.Set("CUPS_SERVER", folder.PathOf("no-scheduler.sock"));
  Relaunch({{"PercentScale", 100}});
  controller->m_bFlatbedScan = true;
  // The advice sheets, where a topic applies, continue.
  recording->OnModal("KindloPanel", [](NSWindow& panel) {
    for (const char* name : {"mContinueButton", "mOKButton"}) ButtonOf(panel, name)->PerformClick();
  });
  controller->ScanToPrinter();
  EXPECT_TRUE(controller->m_bDontQuit);
  EXPECT_EQ(Engine()->Calls("Print"), std::vector<std::string>{});
  EXPECT_EQ(Engine()->Calls("put_PercentScale"), std::vector<std::string>{});
}

}  // namespace
