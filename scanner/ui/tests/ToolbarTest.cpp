// The main window's toolbar on the recording backend with the recording
// engine: its four items, their validation, the New Scan menu (its items'
// pictures at 16 x 16), the stepping through the photos and the configuration kept across a
// restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NibTextFit.h"
#include "platform/foundation/NSRunLoop.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/TBMenuButtonView.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/scan/FakeClock.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

class ToolbarTest : public orv_test::ControllerFixture {
 protected:
  // The pictures the build draws into the bundle (the nib loaded again by
  // the first Relaunch, with them).
  ToolbarTest() : ControllerFixture("orv-toolbar") {
    Controller::SetResourcesFolder(ORV_SCANWISE_ARTWORK);
    launched = true;
  }
  ~ToolbarTest() override { Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES); }
  NSToolbar& Bar() const { return *controller->MainWindow()->Toolbar(); }
  std::shared_ptr<NSToolbarItem> Item(const std::string& id) const {
    return controller->ItemForItemIdentifier(Bar(), id, true);
  }
  template <class T>
  std::shared_ptr<T> ViewOf(const std::string& id) const {
    return std::dynamic_pointer_cast<T>(Item(id)->View());
  }
  static std::vector<std::string> Titles(const NSMenu& menu) {
    std::vector<std::string> titles;
    for (const auto& item : menu.Items()) titles.push_back(item->Title());
    return titles;
  }
};

std::string SizeText(NSSize s) {
  return std::to_string(int(s.width)) + "x" + std::to_string(int(s.height));
}

TEST_F(ToolbarTest, TheFourItemsTheirControlsAndTheirLists) {
  Relaunch({});
  ASSERT_TRUE(controller->MainWindow()->Toolbar());
  NSToolbar& bar = Bar();
  EXPECT_EQ(bar.Identifier(), "Scanwise");
  EXPECT_TRUE(bar.AllowsUserCustomization());
  EXPECT_TRUE(bar.AutosavesConfiguration());
  const std::vector<std::string> defaults = {"NewScan",  NSToolbarSpaceItemIdentifier, "View",
                                             "Navigate", NSToolbarSpaceItemIdentifier, "Adjust"};
  EXPECT_EQ(controller->DefaultItemIdentifiers(bar), defaults);
  EXPECT_EQ(bar.ItemIdentifiers(), defaults);
  EXPECT_EQ(controller->AllowedItemIdentifiers(bar),
            (std::vector<std::string>{
                "NewScan", "View", "Navigate", "Adjust", NSToolbarSeparatorItemIdentifier,
                NSToolbarFlexibleSpaceItemIdentifier, NSToolbarSpaceItemIdentifier,
                NSToolbarCustomizeToolbarItemIdentifier}));
  const struct Row {
    const char* id;
    const char* size;
    std::vector<double> widths;
    NSSegmentSwitchTracking tracking;
    const char* label;
    const char* tip;
    const char* action;
    std::vector<std::string> form;
  } rows[] = {
      {"View",
       "90x28",
       {38, 38},
       NSSegmentSwitchTrackingSelectOne,
       "View",
       "View close-up of current selection",
       "onTBView:",
       {"View current selection", "View full scan"}},
      {"Navigate",
       "60x26",
       {25, 25},
       NSSegmentSwitchTrackingMomentary,
       "Navigate",
       "Go to next selection",
       "onTBNavigate:",
       {"Previous selection", "Next selection"}},
      {"Adjust",
       "45x26",
       {35},
       NSSegmentSwitchTrackingMomentary,
       "Adjust",
       "Adjust Tooltip",
       "AdjustButton:",
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    auto item = Item(r.id);
    ASSERT_TRUE(item);
    EXPECT_EQ(Item(r.id), item);  // kept
    auto control = ViewOf<NSSegmentedControl>(r.id);
    ASSERT_TRUE(control);
    EXPECT_EQ(SizeText(control->Frame().size), r.size);
    EXPECT_EQ(SizeText(item->MinSize()), r.size);
    EXPECT_EQ(SizeText(item->MaxSize()), r.size);
    ASSERT_EQ(control->SegmentCount(), int(r.widths.size()));
    for (int s = 0; s < control->SegmentCount(); ++s) {
      EXPECT_EQ(control->WidthForSegment(s), r.widths[s]) << s;
      EXPECT_TRUE(control->ImageForSegment(s)) << s;
      EXPECT_EQ(control->LabelForSegment(s), "") << s;
    }
    EXPECT_EQ(control->TrackingMode(), r.tracking);
    EXPECT_EQ(control->Action(), r.action);
    EXPECT_EQ(item->Label(), r.label);
    EXPECT_EQ(item->PaletteLabel(), r.label);
    EXPECT_EQ(item->ToolTip(), r.tip);
    ASSERT_TRUE(item->MenuFormRepresentation());
    EXPECT_EQ(item->MenuFormRepresentation()->Title(), r.label);
    if (r.form.empty()) {
      EXPECT_EQ(item->MenuFormRepresentation()->Action(), r.action);
    } else {
      ASSERT_TRUE(item->MenuFormRepresentation()->Submenu());
      EXPECT_EQ(Titles(*item->MenuFormRepresentation()->Submenu()), r.form);
    }
  }
  auto scan = Item("NewScan");
  ASSERT_TRUE(scan);
  EXPECT_EQ(Item("NewScan"), scan);
  EXPECT_EQ(controller->NewScanItem(), scan);
  auto button = ViewOf<TBMenuButtonView>("NewScan");
  ASSERT_TRUE(button);
  auto image = NSImage::ImageWithContentsOfFile(std::string(ORV_SCANWISE_ARTWORK) + "/MenuBtn.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(SizeText(button->Frame().size), SizeText(image->Size()));
  EXPECT_EQ(SizeText(scan->MinSize()), SizeText(image->Size()));
  EXPECT_EQ(SizeText(scan->MaxSize()), SizeText(image->Size()));
  EXPECT_EQ(button->Menu(), controller->scanProfilesMenu());
  EXPECT_EQ(button->ControllerToolbarItem(), scan);
  EXPECT_EQ(scan->Label(), "New Scan");
  EXPECT_EQ(scan->PaletteLabel(), "New Scan");
  EXPECT_EQ(scan->ToolTip(), "New Scan Tooltip");
  EXPECT_EQ(scan->Action(), "Scan:");
  EXPECT_EQ(scan->MenuFormRepresentation()->Submenu(), controller->scanProfilesMenu());
  EXPECT_FALSE(Item("Rotate"));
  // The menu button's click sends the item's action: a preview.
  Engine()->journal.clear();
  ASSERT_TRUE(scan->PerformAction());
  EXPECT_EQ(Engine()->Calls("Preview").size(), 1u);
}

TEST_F(ToolbarTest, ViewNeedsAPhotoAndNavigateTwo) {
  Relaunch({});
  for (int photos : {0, 1, 2, 3}) {
    SCOPED_TRACE(photos);
    Engine()->values["NumberOfPhotos"] = photos;
    EXPECT_EQ(controller->ValidateToolbarItem(*Item("View")), photos >= 1);
    EXPECT_EQ(controller->ValidateToolbarItem(*Item("Navigate")), photos >= 2);
    EXPECT_TRUE(controller->ValidateToolbarItem(*Item("Adjust")));
    EXPECT_TRUE(controller->ValidateToolbarItem(*Item("NewScan")));
  }
  // The selection refresh: no photo turns both off and takes their menu
  // forms away; one photo (no preview image yet) turns Navigate off and
  // leaves View.
  for (int photos : {0, 1}) {
    SCOPED_TRACE(photos);
    Item("View")->SetEnabled(true);
    Item("Navigate")->SetEnabled(true);
    Engine()->values["NumberOfPhotos"] = photos;
    Engine()->values["MultiPhotoEnabled"] = 1;
    controller->UpdateAcceptButton(NSNotification{});
    EXPECT_EQ(Item("View")->IsEnabled(), photos == 1);
    if (photos == 0) {
      EXPECT_FALSE(Item("View")->MenuFormRepresentation());
    }
    EXPECT_FALSE(Item("Navigate")->IsEnabled());
    EXPECT_FALSE(Item("Navigate")->MenuFormRepresentation());
  }
}

TEST_F(ToolbarTest, TheNewScanMenuHasTheDevicesSources) {
  const struct Row {
    bool adapter, negatives;
    std::vector<std::string> items;
  } rows[] = {
      {true,
       true,
       {"New Scan Pictures Item", "New Scan Documents Item", "New Scan Slides Item",
        "New Scan Negatives Item"}},
      {true, false, {"New Scan Pictures Item", "New Scan Documents Item", "New Scan Slides Item"}},
      {false, true, {"New Scan Pictures Item", "New Scan Documents Item"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.adapter) + std::to_string(r.negatives));
    Relaunch({{"XPAReady", r.adapter}, {"PhotoNegativeCapable", r.negatives}});
    const std::shared_ptr<NSMenu>& menu = controller->scanProfilesMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), r.items);
    int tag = 1;
    for (const auto& item : menu->Items()) EXPECT_EQ(item->Tag(), tag++);
    auto button = ViewOf<TBMenuButtonView>("NewScan");
    // Each source marks its own item in both menus and puts its picture on
    // the button.
    for (std::int32_t source = 0; source < std::int32_t(r.items.size()); ++source) {
      SCOPED_TRACE(source);
      ASSERT_TRUE(controller->Perform(menu->Items()[source]->Action(), nullptr));
      EXPECT_EQ(controller->m_currentSource, source);
      for (std::int32_t i = 0; i < std::int32_t(r.items.size()); ++i) {
        EXPECT_EQ(menu->Items()[i]->State(), i == source ? NSOnState : NSOffState) << i;
        EXPECT_EQ(controller->MenuItemWithTag(kTagScanPhotos + i)->State(),
                  i == source ? NSOnState : NSOffState)
            << i;
      }
      EXPECT_EQ(button->MenuSelection(), source);
      const char* pictures[] = {"photos", "documents", "slides", "negatives"};
      auto expected = NSImage::ImageWithContentsOfFile(std::string(ORV_SCANWISE_ARTWORK) + "/" +
                                                       pictures[source] + ".png");
      ASSERT_TRUE(button->OverlayImage() && expected);
      EXPECT_EQ(button->OverlayImage()->PNGRepresentation(), expected->PNGRepresentation());
      // The item shows the same picture at 16 x 16.
      const std::shared_ptr<NSImage>& small = menu->Items()[source]->Image();
      ASSERT_TRUE(small);
      EXPECT_EQ(small->Size().width, 16);
      EXPECT_EQ(small->Size().height, 16);
      expected->SetSize({16, 16});
      EXPECT_EQ(small->PNGRepresentation(), expected->PNGRepresentation());
    }
  }
}

// Previous and next go round the ends; a zoomed preview unzooms, selects
// and zooms onto the new photo. The navigate item, its menu form and the
// preview's arrows all step.
TEST_F(ToolbarTest, SteppingThroughThePhotos) {
  const struct Row {
    const char* how;
    double photos, current, zoomed;
    std::vector<std::string> journal;
  } rows[] = {
      {"previous",
       3,
       0,
       0,
       {"get_NumberOfPhotos", "get_CurrentPhoto", "get_CanUnZoom", "put_CurrentPhoto 2"}},
      {"next",
       3,
       0,
       0,
       {"get_NumberOfPhotos", "get_CurrentPhoto", "get_CanUnZoom", "put_CurrentPhoto 1"}},
      {"next",
       3,
       2,
       0,
       {"get_NumberOfPhotos", "get_CurrentPhoto", "get_CanUnZoom", "put_CurrentPhoto 0"}},
      {"previous",
       3,
       1,
       0,
       {"get_NumberOfPhotos", "get_CurrentPhoto", "get_CanUnZoom", "put_CurrentPhoto 0"}},
      {"next", 1, 0, 0, {"get_NumberOfPhotos"}},
      {"previous", 0, 0, 0, {"get_NumberOfPhotos"}},
      {"next",
       3,
       0,
       1,
       {"get_NumberOfPhotos", "get_CurrentPhoto", "get_CanUnZoom", "UnZoom", "put_CurrentPhoto 1",
        "put_AllowedRect 0 0 540 470", "put_AllowedRect 0 0 543 473", "put_CancellationMode 0",
        "Zoom"}},
  };
  for (const Row& r : rows) {
    const std::string how = r.how;
    Relaunch({{"NumberOfPhotos", r.photos}, {"CurrentPhoto", r.current}, {"CanUnZoom", r.zoomed}});
    const int segment = how == "next" ? 1 : 0;
    // The navigate item's segment.
    SCOPED_TRACE(how + " of " + std::to_string(int(r.photos)) + " at " +
                 std::to_string(int(r.current)) + (r.zoomed ? " zoomed" : ""));
    auto navigate = ViewOf<NSSegmentedControl>("Navigate");
    navigate->SetEnabled(true);
    navigate->ClickSegment(segment);
    EXPECT_EQ(Engine()->journal, r.journal);
    // Its menu form.
    Engine()->journal.clear();
    const auto& options = Item("Navigate")->MenuFormRepresentation();
    ASSERT_TRUE(options);
    const auto& choice = options->Submenu()->Items()[segment];
    ASSERT_TRUE(controller->Perform(choice->Action(), choice.get()));
    EXPECT_EQ(Engine()->journal, r.journal);
    // The preview's arrow key.
    Engine()->journal.clear();
    NSNotificationCenter::DefaultCenter().PostNotificationName(
        segment ? "LeftRightNotification" : "LeftArrowNotification", nullptr);
    EXPECT_EQ(Engine()->journal, r.journal);
  }
}

TEST_F(ToolbarTest, TheViewSegmentsZoomInAndOut) {
  Relaunch({{"CanUnZoom", 1}});
  auto view = ViewOf<NSSegmentedControl>("View");
  view->SetEnabled(true);
  view->ClickSegment(0);
  EXPECT_EQ(Engine()->journal, (std::vector<std::string>{"get_CanUnZoom", "UnZoom"}));
  Engine()->journal.clear();
  view->ClickSegment(1);
  EXPECT_EQ(view->SelectedSegment(), 1);
  EXPECT_EQ(
      Engine()->journal,
      (std::vector<std::string>{"get_IsBusy", "put_AllowedRect 0 0 540 470",
                                "put_AllowedRect 0 0 543 473", "put_CancellationMode 0", "Zoom"}));
  // Zooming out from the menu selects the full view again.
  Choose(kTagViewFull);
  EXPECT_EQ(view->SelectedSegment(), 0);
  // Zooming in from the menu selects the close-up.
  Choose(kTagViewCurrent);
  EXPECT_EQ(view->SelectedSegment(), 1);
  Choose(kTagViewFull);
  // A preview shows the full view.
  view->SetSelectedSegment(1);
  controller->Scan(nullptr);
  EXPECT_EQ(view->SelectedSegment(), 0);
}

TEST_F(ToolbarTest, TheToolbarsHeightIsWhatTheWindowGrewBy) {
  Relaunch({});
  const NSWindow& window = *controller->MainWindow();
  const double height = controller->ToolbarHeightForWindow(window);
  EXPECT_GT(height, 0);
  EXPECT_EQ(height, Bar().Height());
  Bar().SetVisible(false);
  EXPECT_EQ(controller->ToolbarHeightForWindow(window), 0);
  NSWindow bare(NSRect{{0, 0}, {200, 100}});
  EXPECT_EQ(controller->ToolbarHeightForWindow(bare), 0);
}

// A customised toolbar comes back after a restart with the same private
// preferences.
TEST_F(ToolbarTest, ACustomisedToolbarIsKeptAcrossARestart) {
  Relaunch({});
  Bar().RemoveItemAtIndex(5);  // Adjust
  Bar().InsertItemWithItemIdentifier(NSToolbarFlexibleSpaceItemIdentifier, 1);
  const std::vector<std::string> customised = {
      "NewScan",  NSToolbarFlexibleSpaceItemIdentifier, NSToolbarSpaceItemIdentifier, "View",
      "Navigate", NSToolbarSpaceItemIdentifier};
  ASSERT_EQ(Bar().ItemIdentifiers(), customised);
  controller->ApplicationWillTerminate();
  Relaunch({});
  EXPECT_EQ(Bar().ItemIdentifiers(), customised);
}

// The same window on Qt (offscreen): the New Scan item is the menu
// button's own drawing at its place in the bar, and a press on it through
// Qt's pointer gives the item's action when let go at once, the New Scan
// menu when held (the menu takes the release, as the recording row has it),
// the hold on a fake clock.
class ToolbarQtTest : public ToolbarTest {
 protected:
  ToolbarQtTest() {
    env.Set("QT_QPA_PLATFORM", "offscreen");
    orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
    recording = nullptr;
  }
  orv_test::FakeClock clock;
  // How many of the face's drawn pixels (not white) the bar shows other
  // than drawn, at the button's place; `drawn` counts them. The face is
  // drawn over white, the bar over its own grey: a pixel may differ by what
  // lies below the artwork's soft edges, no more.
  int Misses(TBMenuButtonView& button, int* drawn) const {
    orv::appkit::DisplayIfNeeded(*controller->MainWindow());
    const orv::appkit::Pixels bar = orv::appkit::GrabPixels(*Bar().View());
    const orv::appkit::Pixels face = orv::appkit::DrawView(button);
    const auto at = [](const orv::appkit::Pixels& p, int x, int y) {
      return &p.rgba[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4];
    };
    const int below = 255 - int(*std::min_element(at(bar, 1, 1), at(bar, 1, 1) + 3));
    const int left = int(std::lround(button.Frame().origin.x)),
              top = int(std::lround(button.Frame().origin.y));
    int misses = 0;
    *drawn = 0;
    for (int y = 0; y < face.height; ++y) {
      for (int x = 0; x < face.width; ++x) {
        const unsigned char* f = at(face, x, y);
        if (f[0] == 255 && f[1] == 255 && f[2] == 255) continue;
        ++*drawn;
        const unsigned char* b = at(bar, left + x, top + y);
        for (int c = 0; c < 3; ++c) {
          if (std::abs(int(f[c]) - int(b[c])) > below + 1) {
            ++misses;
            break;
          }
        }
      }
    }
    return misses;
  }
};

TEST_F(ToolbarQtTest, TheNewScanItemIsTheMenuButtonsDrawingAndTakesItsPresses) {
  const struct Row {
    const char* name;
    bool held;
    std::int32_t source;  // after it
  } rows[] = {{"clicked", false, 0}, {"held", true, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Relaunch({});
    auto button = ViewOf<TBMenuButtonView>("NewScan");
    ASSERT_TRUE(button);
    ASSERT_EQ(button->Superview(), Bar().View());
    const NSSize size = button->Frame().size;
    int drawn = 0;
    EXPECT_EQ(Misses(*button, &drawn), 0);
    EXPECT_GT(drawn, int(size.width * size.height) / 4);
    // Pressed: the pressed artwork.
    const NSPoint at{size.width / 2, size.height / 2};
    if (r.held) orv::appkit::AnswerNextContextMenu(std::string("New Scan Documents Item"));
    ASSERT_TRUE(orv::appkit::PressInView(*button, at));
    EXPECT_TRUE(button->Highlighted());
    EXPECT_EQ(Misses(*button, &drawn), 0);
    if (!r.held) {
      ASSERT_TRUE(orv::appkit::ReleaseInView(*button, at));
    }
    // The hold delay passes on the one clock, the loop running.
    NSRunLoop::MainRunLoop()->RunUntilDate(NSDate::DateWithTimeIntervalSinceNow(1.0));
    EXPECT_FALSE(button->Highlighted());
    EXPECT_FALSE(button->MenuPending());
    EXPECT_EQ(controller->m_currentSource, r.source);
    // Both start a preview: the item's action or the source's change.
    EXPECT_EQ(Engine()->Calls("Preview").size(), 1u);
    for (const auto& item : controller->scanProfilesMenu()->Items()) {
      EXPECT_TRUE(item->IsEnabled()) << item->Title();
    }
    EXPECT_EQ(Misses(*button, &drawn), 0);
  }
}

// The "Display" table of the application's bundle, key and English text,
// the longest keys first.
std::vector<std::pair<std::string, std::string>> DisplayTable() {
  std::ifstream in(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/Display.strings");
  std::vector<std::pair<std::string, std::string>> table;
  std::string line;
  while (std::getline(in, line)) {
    // "KEY" = "TEXT";
    const auto q = [&](std::size_t from) { return line.find('"', from); };
    const std::size_t a = q(0), b = a == std::string::npos ? a : q(a + 1);
    const std::size_t c = b == std::string::npos ? b : q(b + 1);
    const std::size_t d = c == std::string::npos ? c : q(c + 1);
    if (d == std::string::npos) continue;
    table.emplace_back(line.substr(a + 1, b - a - 1), line.substr(c + 1, d - c - 1));
  }
  std::stable_sort(table.begin(), table.end(),
                   [](const auto& x, const auto& y) { return x.first.size() > y.first.size(); });
  return table;
}

// A text as the application shows it: a test has no main bundle, so the
// window writes each localised piece as its key; each key standing as
// whole words becomes the bundle's text.
std::string InEnglish(const std::string& text,
                      const std::vector<std::pair<std::string, std::string>>& table) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (i == 0 || text[i - 1] == ' ') {
      for (const auto& [key, english] : table) {
        const std::size_t end = i + key.size();
        if (text.compare(i, key.size(), key) == 0 && (end == text.size() || text[end] == ' ')) {
          out += english;
          i = end;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// The window's texts and titles below `view` as the application shows them.
void ShowInEnglish(NSView& view, const std::vector<std::pair<std::string, std::string>>& table) {
  if (auto* t = dynamic_cast<NSTextField*>(&view); t && !t->IsEditable()) {
    t->SetStringValue(InEnglish(t->StringValue(), table));
  } else if (auto* p = dynamic_cast<NSPopUpButton*>(&view)) {
    for (int i = 0; i < p->NumberOfItems(); ++i) {
      p->ItemAtIndex(i)->SetTitle(InEnglish(p->ItemTitleAtIndex(i), table));
    }
  } else if (auto* b = dynamic_cast<NSButton*>(&view)) {
    b->SetTitle(InEnglish(b->Title(), table));
  }
  for (const auto& sub : view.Subviews()) ShowInEnglish(*sub, table);
}

// The window's texts fit their frames on Qt in DejaVu Sans at the longest
// figures it writes: each unit at the widest a selection gets (the whole
// bed at 400 %, in pixels at 1200 dpi), the image size's widest number with
// each unit word, a four-digit scale, a two-digit count; and every item of
// its pop-ups, the output types as the window titles them.
TEST_F(ToolbarQtTest, TheWindowsTextsFitAtTheLongestFiguresItWrites) {
  const struct Row {
    const char* name;
    double units, width, height, megabytes;
  } rows[] = {
      {"inches", 1, 34, 46.8, 0.99999},
      {"centimetres", 2, 86.36, 118.87, 999.99},
      {"points", 3, 2448, 3369.6, 999990},
      {"pixels", 4, 40800, 56160, 999990000},
      {"no unit word", 9, 40800.55, 56160.55, 999.99},
  };
  const auto table = DisplayTable();
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(InEnglish("Dimension 1.00 x 2.00 Centimeters", table), "Output: 1.00 x 2.00 cm");
  Relaunch({});
  NSWindow& window = *controller->MainWindow();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Engine()->values["OutputUnits"] = r.units;
    Engine()->values["SelectionWidth"] = r.width;
    Engine()->values["SelectionHeight"] = r.height;
    Engine()->values["ImageSize"] = r.megabytes;
    Engine()->values["PercentScale"] = 1000;
    Engine()->values["NumberOfPhotos"] = 99;
    Engine()->values["MultiPhotoEnabled"] = 1;
    controller->UpdateUIControls(NSNotification{});
    controller->UpdateAcceptButton(NSNotification{});
    ShowInEnglish(*window.ContentView(), table);
    for (const orv::appkit::TextMisfit& m :
         orv::appkit::CheckViewTextFits(*window.ContentView(), "the main window")) {
      ADD_FAILURE() << m.Describe();
    }
  }
}

}  // namespace
