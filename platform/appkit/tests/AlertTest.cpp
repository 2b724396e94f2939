// Alert sheets on both backends' model: begun on a window, ended by a
// button's code (a button the sheet lacks ends nothing), the did-end
// callback told the code; the next sheet's answer given ahead of it; the
// application-modal alert ended by its buttons or by an answer given ahead.
#include <gtest/gtest.h>

#include <optional>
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

// The application-modal alert, three buttons: each answer given ahead
// presses its button from the loop once the run is up (sheets' codes by
// position, the alert's own as they are), a body pressing a button itself.
TEST(AlertTest, AModalAlertAnswersItsButtonsCode) {
  const struct {
    const char* name;
    std::optional<int> answer;  // given ahead
    const char* press;
    int code;
  } rows[] = {
      {"default answered", NSAlertDefaultReturn, nullptr, NSAlertFirstButtonReturn},
      {"alternate answered", NSAlertAlternateReturn, nullptr, NSAlertSecondButtonReturn},
      {"other answered", NSAlertOtherReturn, nullptr, NSAlertThirdButtonReturn},
      {"second by its own code", NSAlertSecondButtonReturn, nullptr, NSAlertSecondButtonReturn},
      {"second pressed", std::nullopt, "alternate", NSAlertSecondButtonReturn},
  };
  for (Kind kind : {Kind::kRecording, Kind::kQt}) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(KindName(kind)) + " " + row.name);
      BackendScope scope(kind);
      orv_test::FakeClock clock;
      NSAlert alert;
      alert.SetAlertStyle(NSWarningAlertStyle);
      alert.SetMessageText("Save failed");
      alert.SetInformativeText("pano.jpg could not be saved in /photos.");
      for (const char* title : {"OK", "Retry", "Details"}) alert.AddButtonWithTitle(title);
      EXPECT_EQ(alert.Buttons()[1]->Title(), "Retry");
      if (row.answer) AnswerNextSheet(*row.answer);
      if (RecordingBackend* r = scope.Recording()) {
        // The body runs in RunModal below, after this block: it keeps its
        // own copy of the backend's pointer.
        r->OnModal("Alert", [&, r](NSWindow& panel) {
          EXPECT_EQ(std::static_pointer_cast<NSTextField>(panel.FindView("title"))->StringValue(),
                    "Save failed");
          EXPECT_EQ(std::static_pointer_cast<NSTextField>(panel.FindView("message"))->StringValue(),
                    "pano.jpg could not be saved in /photos.");
          if (row.press)
            std::static_pointer_cast<NSButton>(panel.FindView(row.press))->PerformClick();
          r->RunUntil(1);
        });
      } else if (row.press) {
        PerformOnMainThread([&] {
          std::static_pointer_cast<NSButton>(alert.Window()->FindView(row.press))->PerformClick();
        });
      }
      EXPECT_EQ(alert.RunModal(), row.code);
      EXPECT_FALSE(alert.Window()->IsVisible());
      EXPECT_EQ(NSApp.CurrentMode(), "kCFRunLoopDefaultMode");
    }
  }
}

TEST(AlertTest, AModalAlertWithoutButtonsHasOK) {
  BackendScope scope(Kind::kRecording);
  NSAlert alert;
  alert.SetMessageText("Done");
  scope.Recording()->OnModal("Alert", [](NSWindow& panel) {
    auto ok = std::static_pointer_cast<NSButton>(panel.FindView("default"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->Title(), "OK");
    ok->PerformClick();
  });
  EXPECT_EQ(alert.RunModal(), NSAlertFirstButtonReturn);
  EXPECT_EQ(alert.AlertStyle(), NSWarningAlertStyle);
  EXPECT_EQ(
      scope.Recording()->Journal(),
      (std::vector<std::string>{"show Alert", "modal Alert", "end modal Alert", "hide Alert"}));
}

}  // namespace
}  // namespace orv::appkit::test
