// The print and page setup dialogs and the page layout sheet, through a
// private scheduler with two raster queues (root, else skipped): the
// fields filled from the session, what Print and OK write back, Cancel and
// refused fields keeping the settings, and a picture of each panel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSPrintPanel.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/PwgDevice.h"

namespace orv::appkit::test {
namespace {

// Handed to the scheduler run by the first test and looked up in SetUp, where its absence means
// that there is no private scheduler.
const char kFolderVariable[] = "ORV_APPKIT_PRINT_TEST_FOLDER";

TEST(PrintPanelSchedulerTest, RunsUnderAPrivateScheduler) {
  // The tests of the fixture below run again under a scheduler with a queue of 300 dpi and one of
  // 600, known below as orvraster1 and orvraster2. The 6 is the number of those tests and has to
  // change when one is added or removed.
  orv_test::ExpectPassedUnderScheduler("appkit-print-cupsd",
                                       {"--raster-queue", "300", "--raster-queue", "600"},
                                       "PrintPanelUnderSchedulerTest.*", kFolderVariable, 6);
}

// The cast is unchecked, here and in the two helpers below: the name must belong to a view of that
// class in the panel.
std::shared_ptr<NSTextField> Field(NSWindow& panel, const char* name) {
  return std::static_pointer_cast<NSTextField>(panel.FindView(name));
}
std::shared_ptr<NSPopUpButton> PopUp(NSWindow& panel, const char* name) {
  return std::static_pointer_cast<NSPopUpButton>(panel.FindView(name));
}
// The button's action has run when this returns, so a test can look at the panel or the result
// right away.
void Press(NSWindow& panel, const char* name) {
  std::static_pointer_cast<NSButton>(panel.FindView(name))->PerformClick();
}
// The pop-up item whose title names `name` (a queue's description holds
// its name, or is it).
int ItemNaming(NSPopUpButton& popUp, const std::string& name) {
  // The first match wins and -1 means none, so a name must not be part of another queue's title.
  for (int i = 0; i < popUp.NumberOfItems(); ++i) {
    if (popUp.ItemTitleAtIndex(i).find(name) != std::string::npos) return i;
  }
  return -1;
}

class PrintPanelUnderSchedulerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test's body from running, so the bodies may use PRINTER without
    // testing it for null.
    if (std::getenv(kFolderVariable) == nullptr || std::getenv("PRINTER") == nullptr) {
      GTEST_SKIP() << "runs under the scheduler that PrintPanelSchedulerTest starts";
    }
    // Each assertion leaves SetUp when it fails, and the members not yet created stay null for
    // TearDown.
    ASSERT_EQ(PMCreateSession(&fSession), kPMNoError);
    ASSERT_EQ(PMCreatePrintSettings(&fSettings), kPMNoError);
    ASSERT_EQ(PMCreatePageFormat(&fFormat), kPMNoError);
    // What the scan application asks before its dialog: a queue, 3
    // copies, the one page.
    PMPrintSettingsSetPrinterName(fSettings, "orvraster2");
    PMSetCopies(fSettings, 3, false);
    PMSetPageRange(fSettings, 1, 1);
  }
  // Runs after a skip or a failed SetUp as well, hence the null checks.
  void TearDown() override {
    if (fFormat != nullptr) PMRelease(fFormat);
    if (fSettings != nullptr) PMRelease(fSettings);
    if (fSession != nullptr) PMRelease(fSession);
  }
  // A snapshot of what the dialog may change; the defaulted comparison covers all four values, so
  // one EXPECT_EQ shows that nothing else moved.
  struct Settings {
    std::string printer;
    UInt32 copies = 0, first = 0, last = 0;
    bool operator==(const Settings&) const = default;
  };
  // Reads the settings themselves and not the panel's fields, so it shows what was really written
  // back.
  Settings Read() const {
    Settings s;
    PMPrintSettingsGetPrinterName(fSettings, &s.printer);
    PMGetCopies(fSettings, &s.copies);
    PMGetPageRange(fSettings, &s.first, &s.last);
    return s;
  }

  PMPrintSession fSession = nullptr;
  PMPrintSettings fSettings = nullptr;
  PMPageFormat fFormat = nullptr;
};

TEST_F(PrintPanelUnderSchedulerTest, PrintFillsFromTheSessionAndWritesTheChoiceBack) {
  BackendScope scope(Kind::kRecording);
  std::vector<std::string> shown;
  // The recording backend shows nothing: this handler plays the person at the panel and must be
  // set before the dialog is opened.
  scope.Recording()->OnModal("PrintPanel", [&shown](NSWindow& panel) {
    auto destinations = PopUp(panel, "destination");
    // Taken before anything is changed, so these are the values the dialog filled in.
    shown = {destinations->TitleOfSelectedItem(), Field(panel, "copies")->StringValue(),
             Field(panel, "from")->StringValue(), Field(panel, "to")->StringValue()};
    // At least two, since the scheduler may offer more than the two raster queues.
    EXPECT_GE(destinations->NumberOfItems(), 2);
    destinations->SelectItemAtIndex(ItemNaming(*destinations, "orvraster1"));
    Field(panel, "copies")->SetStringValue("2");
    Press(panel, "print");
  });
  // Starts as the opposite of the expected answer, so the dialog has to write it; the other tests
  // do the same.
  Boolean accepted = false;
  ASSERT_EQ(PMSessionPrintDialog(fSession, fSettings, fFormat, &accepted), kPMNoError);
  // Four entries also prove that the handler ran, and make the indexing below valid.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NE(shown[0].find("orvraster2"), std::string::npos) << shown[0];
  EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()),
            (std::vector<std::string>{"3", "1", "1"}));
  EXPECT_TRUE(accepted);
  // The queue and the copies are the new ones; the page range was left alone and stays 1 to 1.
  EXPECT_EQ(Read(), (Settings{"orvraster1", 2, 1, 1}));
  // The settings' queue is now the session's current one.
  PMPrinter printer = nullptr;
  ASSERT_EQ(PMSessionGetCurrentPrinter(fSession, &printer), kPMNoError);
  UInt32 count = 0;
  PMPrinterGetPrinterResolutionCount(printer, &count);
  PMResolution first{};
  // The index counts from 1, not from 0.
  PMPrinterGetIndexedPrinterResolution(printer, 1, &first);
  EXPECT_EQ(first.hRes, 300);  // orvraster1's, not orvraster2's 600
}

TEST_F(PrintPanelUnderSchedulerTest, CancelAndRefusedFieldsKeepTheSettings) {
  BackendScope scope(Kind::kRecording);
  // Each row must end with exactly these settings, so every refusal starts from the same place as
  // the first.
  const Settings before = Read();
  // Each row spoils one thing and keeps the others valid, so the refusal can only come from that.
  struct Row {
    const char* what;
    const char* copies;
    const char* from;
    const char* to;
  } rows[] = {{"no copies", "0", "1", "1"},
              {"copies empty", "", "1", "1"},
              {"copies not a number", "2x", "1", "1"},
              {"page 0", "1", "0", "1"},
              {"a range that ends first", "1", "2", "1"},
              {"a negative page", "1", "-1", "1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Drops the beeps of the row before, so that the count below is this row's own.
    scope.Recording()->ClearJournal();
    bool stayed = false;
    scope.Recording()->OnModal("PrintPanel", [&](NSWindow& panel) {
      // The other queue is chosen as well: if a refused Print wrote back even part of the panel,
      // the queue would differ from before.
      PopUp(panel, "destination")
          ->SelectItemAtIndex(ItemNaming(*PopUp(panel, "destination"), "orvraster1"));
      Field(panel, "copies")->SetStringValue(row.copies);
      Field(panel, "from")->SetStringValue(row.from);
      Field(panel, "to")->SetStringValue(row.to);
      Press(panel, "print");
      // A refused Print leaves the panel open. The Cancel after it is needed to end the dialog.
      stayed = panel.IsVisible();
      Press(panel, "cancel");
    });
    Boolean accepted = true;
    ASSERT_EQ(PMSessionPrintDialog(fSession, fSettings, fFormat, &accepted), kPMNoError);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(accepted);
    // One beep, for the refused Print; Cancel makes none.
    EXPECT_EQ(std::count(scope.Recording()->Journal().begin(), scope.Recording()->Journal().end(),
                         "beep"),
              1);
    EXPECT_EQ(Read(), before);
  }
  // Cancel alone, after changing everything.
  scope.Recording()->OnModal("PrintPanel", [](NSWindow& panel) {
    PopUp(panel, "destination")
        ->SelectItemAtIndex(ItemNaming(*PopUp(panel, "destination"), "orvraster1"));
    Field(panel, "copies")->SetStringValue("7");
    Press(panel, "cancel");
  });
  Boolean accepted = true;
  ASSERT_EQ(PMSessionPrintDialog(fSession, fSettings, fFormat, &accepted), kPMNoError);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(Read(), before);
}

TEST_F(PrintPanelUnderSchedulerTest, NoQueueNamedChoosesTheDefaultAndAnOpenRangeStaysOpen) {
  BackendScope scope(Kind::kRecording);
  // Replaces what SetUp asked for: no queue named, one copy, all pages.
  ASSERT_EQ(PMSessionDefaultPrintSettings(fSession, fSettings), kPMNoError);
  std::string selected, to;
  scope.Recording()->OnModal("PrintPanel", [&](NSWindow& panel) {
    selected = PopUp(panel, "destination")->TitleOfSelectedItem();
    to = Field(panel, "to")->StringValue();
    Press(panel, "print");
  });
  Boolean accepted = false;
  ASSERT_EQ(PMSessionPrintDialog(fSession, fSettings, fFormat, &accepted), kPMNoError);
  EXPECT_NE(selected.find(std::getenv("PRINTER")), std::string::npos) << selected;
  // An open end is shown as an empty field rather than as the large number behind it, and Print
  // turns the empty field back into kPMPrintAllPages.
  EXPECT_EQ(to, "");
  // The default queue was only preselected; after Print the settings name it.
  EXPECT_EQ(Read(), (Settings{std::getenv("PRINTER"), 1, 1, kPMPrintAllPages}));
}

TEST_F(PrintPanelUnderSchedulerTest, PageSetupOffersTheQueuesMediaAndSetsTheChosen) {
  BackendScope scope(Kind::kRecording);
  PMPrintSettingsSetPrinterName(fSettings, "orvraster1");
  // Validating makes the named queue the session's current one, and the media list that follows is
  // that queue's. It must come after the name is set.
  ASSERT_EQ(PMSessionValidatePrintSettings(fSession, fSettings, nullptr), kPMNoError);
  std::vector<PMMediaListing> listed;
  ASSERT_EQ(PMSessionGetMediaList(fSession, &listed), kPMNoError);
  ASSERT_EQ(listed.size(), 1u);
  std::vector<std::string> items;
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    // Set again for each pass, so that OK does not start from what Cancel left, nor the other way
    // round.
    PMPageFormatSetMedia(fFormat, "iso_a4_210x297mm");  // not the queue's
    scope.Recording()->OnModal("PageSetupPanel", [&](NSWindow& panel) {
      auto media = PopUp(panel, "media");
      // The list outlives the handler, so the first pass's titles have to go before the second's
      // are added.
      items.clear();
      for (int i = 0; i < media->NumberOfItems(); ++i) items.push_back(media->ItemTitleAtIndex(i));
      // The format's medium is not among the queue's, so the first item is selected, and OK alone
      // is enough to change the medium.
      EXPECT_EQ(media->IndexOfSelectedItem(), 0);
      Press(panel, ok ? "ok" : "cancel");
    });
    Boolean accepted = !ok;
    ASSERT_EQ(PMSessionPageSetupDialog(fSession, fFormat, &accepted), kPMNoError);
    EXPECT_EQ(accepted, ok);
    EXPECT_EQ(items, std::vector<std::string>{listed[0].title});  // for people, not the PWG name
    std::string media;
    PMPageFormatGetMedia(fFormat, &media);
    EXPECT_EQ(media, ok ? "na_letter_8.5x11in" : "iso_a4_210x297mm");
    // The paper's size is known only for a medium the queue has: after Cancel the format still
    // holds A4 and gives kPMOutOfScope.
    PMRect paper{};
    EXPECT_EQ(PMGetAdjustedPaperRect(fFormat, &paper), ok ? kPMNoError : kPMOutOfScope);
  }
}

TEST_F(PrintPanelUnderSchedulerTest, ThePageLayoutSheetEndsWithItsCodeAndThePrintInformation) {
  BackendScope scope(Kind::kRecording);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 500, 400));
  window->MakeKeyAndOrderFront();
  // This has a session, settings and format of its own; the fixture's are not used here.
  auto info = std::make_shared<NSPrintInfo>();
  ASSERT_TRUE(info->IsValid());
  PMPrintSettingsSetPrinterName(info->PrintSettings(), "orvraster1");
  ASSERT_EQ(PMSessionValidatePrintSettings(info->Session(), info->PrintSettings(), nullptr),
            kPMNoError);
  for (const int code : {NSCancelButton, NSOKButton}) {
    SCOPED_TRACE(code);
    PMPageFormatSetMedia(info->PageFormat(), "iso_a4_210x297mm");
    auto layout = NSPageLayout::PageLayout();
    // -1 is neither button's code. It is still there after the call below, which shows that a
    // sheet does not block as the dialogs do.
    int ended = -1;
    std::shared_ptr<NSPrintInfo> given;
    layout->BeginSheetWithPrintInfo(
        info, window, [&](NSPageLayout&, int returnCode, const std::shared_ptr<NSPrintInfo>& i) {
          ended = returnCode;
          given = i;
        });
    // Fetched while layout is still held, as it is let go before the button is pressed.
    std::shared_ptr<NSPrintDialogPanel> panel = layout->Panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(NSApp.AttachedSheet(*window), panel);
    EXPECT_EQ(ended, -1);
    layout.reset();  // the sheet keeps it
    Press(*panel, code == NSOKButton ? "ok" : "cancel");
    // The callback has already run inside the press, with the button's code and, on Cancel too,
    // the same print information.
    EXPECT_EQ(ended, code);
    EXPECT_EQ(given, info);
    EXPECT_EQ(NSApp.AttachedSheet(*window), nullptr);
    std::string media;
    PMPageFormatGetMedia(info->PageFormat(), &media);
    EXPECT_EQ(media, code == NSOKButton ? "na_letter_8.5x11in" : "iso_a4_210x297mm");
  }
  // The shared information is the application's until replaced.
  NSPrintInfo::SetSharedPrintInfo(info);
  EXPECT_EQ(NSPrintInfo::SharedPrintInfo(), info);
  // The shared information outlives the test, so it is put back for whatever runs next.
  NSPrintInfo::SetSharedPrintInfo(nullptr);
}

// Each panel as Qt shows it, filled from the scheduler, written to
// build/screens/appkit_print/ and answered from the main loop.
TEST_F(PrintPanelUnderSchedulerTest, EachPanelsPicture) {
  BackendScope scope(Kind::kQt);
  const std::string folder = ORV_BINARY_DIR "/screens/appkit_print";
  std::filesystem::create_directories(folder);
  for (const char* name : {"print", "page-setup"}) {
    SCOPED_TRACE(name);
    const std::string png = folder + "/" + name + ".png";
    // A picture from an earlier run would satisfy the size check at the end; removing a file that
    // is not there is no error.
    std::filesystem::remove(png);
    bool grabbed = false;
    // Queued before the dialog is opened, because the dialog call returns only once it is
    // answered: the block runs from inside it. The references it holds stay valid, as the dialog
    // ends within the same pass.
    PerformOnMainThread([&] {
      for (const auto& w : NSApp.Windows()) {
        auto* panel = dynamic_cast<NSPrintDialogPanel*>(w.get());
        if (panel == nullptr || !panel->IsVisible()) continue;
        // The picture comes first, since Confirm ends the dialog.
        grabbed = GrabToPNG(*panel, png);
        panel->Confirm();
      }
    });
    Boolean accepted = false;
    if (std::string(name) == "print") {
      ASSERT_EQ(PMSessionPrintDialog(fSession, fSettings, fFormat, &accepted), kPMNoError);
    } else {
      ASSERT_EQ(PMSessionPageSetupDialog(fSession, fFormat, &accepted), kPMNoError);
    }
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(grabbed);
    // An upper guess at an empty picture is not needed: a size above 1000 bytes just shows that
    // something was written.
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
  }
}

}  // namespace
}  // namespace orv::appkit::test
