// Alert sheets on both backends' model: begun on a window, ended by a
// button's code (a button the sheet lacks ends nothing), the did-end
// callback told the code; the next sheet's answer given ahead of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "tests/support/scan/FakeClock.h"

namespace orv::appkit::test {
namespace {

TEST(AlertTest, ASheetEndsWithItsButtonsCode) {
  BackendScope scope(Kind::kRecording);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  window->SetName("W");
  NSApp.Register(window);
  std::vector<int> ended;
  auto sheet = NSBeginAlertSheet(
      "Error", "OK", "", "", window, [&ended](NSWindow&, int code) { ended.push_back(code); },
      "The scanner is not there.");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(NSApp.AttachedSheet(*window), sheet);
  EXPECT_EQ(std::static_pointer_cast<NSTextField>(sheet->FindView("message"))->StringValue(),
            "The scanner is not there.");
  EXPECT_EQ(sheet->FindView("alternate"), nullptr);
  EXPECT_FALSE(AnswerSheet(*window, NSAlertAlternateReturn));
  EXPECT_TRUE(ended.empty());
  // The button itself ends it.
  std::static_pointer_cast<NSButton>(sheet->FindView("default"))->PerformClick();
  EXPECT_EQ(ended, std::vector<int>{NSAlertDefaultReturn});
  EXPECT_EQ(NSApp.AttachedSheet(*window), nullptr);
  EXPECT_FALSE(AnswerSheet(*window, NSAlertDefaultReturn));
  const std::vector<std::string> journal = {"sheet Alert on W", "end sheet Alert"};
  std::vector<std::string> sheets;
  for (const std::string& line : scope.Recording()->Journal()) {
    if (line.find("sheet") != std::string::npos) sheets.push_back(line);
  }
  EXPECT_EQ(sheets, journal);
}

TEST(AlertTest, TheNextSheetsAnswerEndsItFromTheLoop) {
  BackendScope scope(Kind::kRecording);
  orv_test::FakeClock clock;  // the loop's second passes at once
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  NSApp.Register(window);
  std::vector<int> ended;
  AnswerNextSheet(NSAlertAlternateReturn);
  NSBeginAlertSheet(
      "Save", "Replace", "Cancel", "", window,
      [&ended](NSWindow&, int code) { ended.push_back(code); }, "Replace it?");
  EXPECT_TRUE(ended.empty());  // not before the loop runs
  scope.Recording()->RunUntil(1);
  EXPECT_EQ(ended, std::vector<int>{NSAlertAlternateReturn});
  // Given once: the next sheet waits for its button.
  NSBeginAlertSheet(
      "Save", "Replace", "Cancel", "", window,
      [&ended](NSWindow&, int code) { ended.push_back(code); }, "Replace it?");
  scope.Recording()->RunUntil(1);
  EXPECT_EQ(ended.size(), 1u);
  EXPECT_TRUE(AnswerSheet(*window, NSAlertDefaultReturn));
  EXPECT_EQ(ended, (std::vector<int>{NSAlertAlternateReturn, NSAlertDefaultReturn}));
}

}  // namespace
}  // namespace orv::appkit::test
