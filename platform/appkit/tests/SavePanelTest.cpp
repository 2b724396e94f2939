// The save panel on both backends' model: the accessory below the fields,
// the required or allowed types given to the name, the delegate refusing or
// renaming the name or refusing the path,
// modal and sheet runs, and the next panel's answer (a path or Cancel)
// given ahead of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "tests/support/scan/FakeClock.h"

namespace orv::appkit::test {
namespace {

// Delegate that scripts one outcome per typed name: "bad" is refused, "short" becomes "longer",
// other names pass unchanged, and the path "/d/locked.jpg" is refused. Both hooks note their
// argument before deciding, so refused names and paths are in the lists too.
class Renamer final : public NSSavePanelDelegate {
 public:
  std::vector<std::string> asked;
  std::optional<std::string> PanelUserEnteredFilename(NSSavePanel&, const std::string& name,
                                                      bool) override {
    // This is the name as typed, with no type added yet: the row "scan" with type "tif" is noted
    // as "scan", while PanelIsValidFilename gets "/d/scan.tif".
    asked.push_back(name);
    if (name == "bad") return std::nullopt;
    // The type is added to whatever is returned here, so "short" with "jpg" is saved as
    // "/d/longer.jpg".
    return name == "short" ? std::string("longer") : name;
  }
  std::vector<std::string> checked;
  bool PanelIsValidFilename(NSSavePanel&, const std::string& path) override {
    // The path arrives with its directory and type in place, which is why the refusal below names
    // "/d/locked.jpg" though only "locked" was typed.
    checked.push_back(path);
    return path != "/d/locked.jpg";
  }
};

// Stands in for typing. The cast is unchecked, so the panel must have a view named "name" that
// really is an NSTextField; a missing view would be a null dereference.
void Enter(NSSavePanel& panel, const std::string& name) {
  std::static_pointer_cast<NSTextField>(panel.FindView("name"))->SetStringValue(name);
}

TEST(SavePanelTest, TheAccessorySitsBelowTheFieldsAndAboveTheButtons) {
  BackendScope scope(Kind::kRecording);
  auto panel = NSSavePanel::SavePanel();
  auto accessory = std::make_shared<NSView>(NSMakeRect(0, 0, 300, 60));
  panel->SetMessage("Save the scan");
  panel->SetDirectory("/tmp/scans");
  panel->SetAccessoryView(accessory);
  EXPECT_EQ(panel->AccessoryView(), accessory);
  // The fields keep what was set before the accessory came.
  EXPECT_EQ(std::static_pointer_cast<NSTextField>(panel->FindView("message"))->StringValue(),
            "Save the scan");
  EXPECT_EQ(panel->Directory(), "/tmp/scans");
  const NSRect box = panel->FindView("accessory")->Frame();
  const NSRect folder = panel->FindView("directory")->Frame();
  const NSRect save = panel->FindView("save")->Frame();
  EXPECT_EQ(box.size.height, 60);
  EXPECT_LE(box.origin.y + box.size.height, folder.origin.y);  // y up: below the fields
  EXPECT_GE(box.origin.y, save.origin.y + save.size.height);   // above the buttons
  // Frame and content view must have the same height after the accessory has been added; a panel
  // that grew only one of them would fail here.
  EXPECT_EQ(panel->Frame().size.height, panel->ContentView()->Frame().size.height);
  // A lower bound only, from the accessory's 60 points, the folder field and one button, since the
  // message and name fields and the gaps may add more.
  EXPECT_GE(panel->Frame().size.height, 60 + folder.size.height + save.size.height);
}

TEST(SavePanelTest, SaveGivesTheRequiredTypeAndAsksTheDelegate) {
  BackendScope scope(Kind::kRecording);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  window->SetName("W");
  NSApp.Register(window);
  // Shared by all the rows, so its two lists build up over the whole table and are compared after
  // the loop.
  Renamer renamer;
  const struct {
    const char* entered;
    // The typed extension must equal a listed type as a whole, so "scan.tiff" with "tif" becomes
    // "scan.tiff.tif". Case is ignored and the typed spelling kept, as "pano.JPG" shows. With
    // several types the first is the one added: "pano.png" becomes "pano.png.jpg". A single empty
    // type adds nothing.
    std::vector<std::string> types;  // one: the required type
    bool saved;
    const char* path;
  } rows[] = {
      {"scan", {"tif"}, true, "/d/scan.tif"},
      {"scan.tif", {"tif"}, true, "/d/scan.tif"},
      {"scan.tiff", {"tif"}, true, "/d/scan.tiff.tif"},
      {"scan", {""}, true, "/d/scan"},
      {"short", {"jpg"}, true, "/d/longer.jpg"},
      {"bad", {"tif"}, false, ""},
      {"", {"tif"}, false, ""},
      {"pano", {"jpg", "jpeg"}, true, "/d/pano.jpg"},
      {"pano.jpeg", {"jpg", "jpeg"}, true, "/d/pano.jpeg"},
      {"pano.JPG", {"jpg", "jpeg"}, true, "/d/pano.JPG"},
      {"pano.png", {"jpg", "jpeg"}, true, "/d/pano.png.jpg"},
      {"locked", {"jpg", "jpeg"}, false, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entered);
    auto panel = NSSavePanel::SavePanel();
    panel->SetDelegate(&renamer);
    // A one-element list goes through the required type even when its string is empty; longer
    // lists go through the allowed types.
    if (row.types.size() == 1) {
      panel->SetRequiredFileType(row.types[0]);
    } else {
      panel->SetAllowedFileTypes(row.types);
    }
    // Fresh for each row, so comparing it with a one-element list also proves that the handler ran
    // exactly once.
    std::vector<int> ended;
    panel->BeginSheetForDirectory("/d", "", window,
                                  [&ended](NSSavePanel&, int code) { ended.push_back(code); });
    EXPECT_EQ(NSApp.AttachedSheet(*window), panel);
    Enter(*panel, row.entered);
    std::static_pointer_cast<NSButton>(panel->FindView("save"))->PerformClick();
    if (row.saved) {
      EXPECT_EQ(ended, std::vector<int>{NSOKButton});
      EXPECT_EQ(panel->Filename(), row.path);
      EXPECT_EQ(NSApp.AttachedSheet(*window), nullptr);
    } else {
      EXPECT_TRUE(ended.empty());  // still open
      // A refused save leaves the sheet attached, so the row cancels it before the next row begins
      // a sheet on the same window. The handler then sees the Cancel code alone, with no trace of
      // the failed save.
      std::static_pointer_cast<NSButton>(panel->FindView("cancel"))->PerformClick();
      EXPECT_EQ(ended, std::vector<int>{NSCancelButton});
      EXPECT_EQ(panel->Filename(), "");
    }
  }
  // An empty name never reaches the delegate.
  EXPECT_EQ(renamer.asked,
            (std::vector<std::string>{"scan", "scan.tif", "scan.tiff", "scan", "short", "bad",
                                      "pano", "pano.jpeg", "pano.JPG", "pano.png", "locked"}));
  // The whole path is checked last, for each name the delegate took.
  EXPECT_EQ(renamer.checked.back(), "/d/locked.jpg");
  // Twelve rows less "bad", refused by name, and the empty name, which is not asked about.
  // "locked" counts, as its path is noted before it is refused.
  EXPECT_EQ(renamer.checked.size(), 10u);
}

TEST(SavePanelTest, TheNextPanelsAnswerIsGivenFromTheLoop) {
  BackendScope scope(Kind::kRecording);
  orv_test::FakeClock clock;
  // RunModalForDirectory returns only when its run has ended, so on this backend the handler must
  // turn the loop from inside it; that is where the answer given ahead is delivered. It serves all
  // three modal rows.
  scope.Recording()->OnModal("SavePanel", [&scope](NSWindow&) { scope.Recording()->RunUntil(1); });
  const struct {
    // A path replaces both the "/home" and the "untitled" passed to the run and still gets the
    // required type unless it has it; nullopt is Cancel, which leaves Filename() empty.
    std::optional<std::string> answer;
    int code;
    const char* path;
  } rows[] = {
      {std::string("/tmp/out/scan"), NSOKButton, "/tmp/out/scan.tif"},
      {std::string("/scan.tif"), NSOKButton, "/scan.tif"},
      {std::nullopt, NSCancelButton, ""},
  };
  for (const auto& row : rows) {
    auto panel = NSSavePanel::SavePanel();
    panel->SetRequiredFileType("tif");
    AnswerNextSavePanel(row.answer);
    EXPECT_EQ(panel->RunModalForDirectory("/home", "untitled"), row.code);
    EXPECT_EQ(panel->Filename(), row.path);
  }
  // Given once: the next sheet waits for its button.
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  NSApp.Register(window);
  std::vector<int> ended;
  // This panel has no required type, so "/x/a" comes back without an extension.
  AnswerNextSavePanel(std::string("/x/a"));
  auto first = NSSavePanel::SavePanel();
  first->BeginSheetForDirectory("/home", "", window,
                                [&ended](NSSavePanel&, int code) { ended.push_back(code); });
  EXPECT_TRUE(ended.empty());  // not before the loop runs
  scope.Recording()->RunUntil(1);
  EXPECT_EQ(ended, std::vector<int>{NSOKButton});
  EXPECT_EQ(first->Filename(), "/x/a");
  auto second = NSSavePanel::SavePanel();
  second->BeginSheetForDirectory("/home", "b", window,
                                 [&ended](NSSavePanel&, int code) { ended.push_back(code); });
  scope.Recording()->RunUntil(1);
  // Still the first sheet's entry alone: the answer was used up, and turning the loop does not end
  // the second sheet.
  EXPECT_EQ(ended.size(), 1u);
  EXPECT_EQ(NSApp.AttachedSheet(*window), second);
  // Ends the open sheet while `ended`, which its handler holds by reference, is still in scope.
  second->Cancel();
}

// On Qt the panel is a window of its own with the accessory inside it,
// shown as a sheet and answered from Qt's loop.
TEST(SavePanelTest, OnQtTheSheetIsShownAndAnsweredFromTheLoop) {
  BackendScope scope(Kind::kQt);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 500, 400));
  NSApp.Register(window);
  window->MakeKeyAndOrderFront();
  auto panel = NSSavePanel::SavePanel();
  panel->SetRequiredFileType("tif");
  panel->SetAccessoryView(std::make_shared<NSView>(NSMakeRect(0, 0, 300, 40)));
  std::vector<int> ended;
  AnswerNextSavePanel(std::string("/tmp/q/scan"));
  panel->BeginSheetForDirectory("/home", "", window,
                                [&ended](NSSavePanel&, int code) { ended.push_back(code); });
  // Grabbed before the loop is spun, because the waiting answer ends the sheet as soon as the loop
  // delivers it. The height check expects one pixel per point.
  const Pixels shown = GrabPixels(*panel);
  EXPECT_EQ(shown.height, int(panel->Frame().size.height));
  ASSERT_TRUE(SpinUntil([&ended] { return !ended.empty(); }));
  EXPECT_EQ(ended, std::vector<int>{NSOKButton});
  EXPECT_EQ(panel->Filename(), "/tmp/q/scan.tif");
  EXPECT_EQ(NSApp.AttachedSheet(*window), nullptr);
}

}  // namespace
}  // namespace orv::appkit::test
