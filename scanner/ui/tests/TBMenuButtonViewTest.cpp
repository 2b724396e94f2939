// The toolbar's new-scan button on the recording backend with a fake
// clock: a click sends the toolbar item's action; a press held until the
// delay has passed pops up its menu, every item enabled, at the button's
// corner in the window 4 points lower; leaving the button or letting go
// first cancels the menu; a disabled button does nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/RecordingBackend.h"
#include "scanner/ui/TBMenuButtonView.h"
#include "tests/support/scan/FakeClock.h"

namespace {

// Counts the actions it hears.
class Counter final : public orv::appkit::Responder {
 public:
  explicit Counter(std::string selector) {
    DeclareAction(selector, [this](NSObject*) { ++heard; });
  }
  int heard = 0;
};

struct Gesture {
  const char* name;
  bool enabled;
  bool release;  // let go before the delay
  bool exit;     // leave the button before the delay
  bool menuShown;
  int toolbarActions;
};

class TBMenuButtonViewTest : public ::testing::Test {
 protected:
  TBMenuButtonViewTest() {
    auto backend = std::make_unique<orv::appkit::RecordingBackend>();
    recording = backend.get();
    orv::appkit::UseBackend(std::move(backend));
    auto group = std::make_shared<NSView>(NSMakeRect(10, 20, 100, 40));
    window->ContentView()->AddSubview(group);
    button = std::make_shared<TBMenuButtonView>(NSMakeRect(5, 6, 14, 14));
    group->AddSubview(button);
    window->OrderFront();
    menu = std::make_shared<NSMenu>("New Scan");
    for (const char* title : {"Photos", "Documents"}) {
      auto item = std::make_shared<NSMenuItem>(title, "profile:", "");
      item->SetTarget(profiles);
      item->SetEnabled(false);
      menu->AddItem(item);
    }
    // An item without a target keeps the state it is given.
    auto free = std::make_shared<NSMenuItem>("Slides", "profile:", "");
    free->SetEnabled(false);
    menu->AddItem(free);
    button->SetMenu(menu);
    item->SetTarget(newScan);
    item->SetAction("NewScan:");
    button->SetControllerToolbarItem(item);
  }
  bool Journalled(const std::string& line) const {
    const auto& j = recording->Journal();
    return std::find(j.begin(), j.end(), line) != j.end();
  }

  orv_test::FakeClock clock;
  orv::appkit::RecordingBackend* recording = nullptr;
  std::shared_ptr<NSWindow> window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 300, 200));
  std::shared_ptr<TBMenuButtonView> button;
  std::shared_ptr<NSMenu> menu;
  std::shared_ptr<NSToolbarItem> item = std::make_shared<NSToolbarItem>("NewScan");
  std::shared_ptr<Counter> newScan = std::make_shared<Counter>("NewScan:");
  std::shared_ptr<Counter> profiles = std::make_shared<Counter>("profile:");
};

TEST_F(TBMenuButtonViewTest, AClickSendsTheItemsActionAHeldPressShowsTheMenu) {
  const Gesture rows[] = {
      {"held", true, false, false, true, 0},
      {"clicked", true, true, false, false, 1},
      {"pressed then left", true, false, true, false, 0},
      {"disabled", false, false, false, false, 0},
  };
  for (const Gesture& r : rows) {
    SCOPED_TRACE(r.name);
    recording->ClearJournal();
    newScan->heard = profiles->heard = 0;
    for (const auto& i : menu->Items()) i->SetEnabled(false);
    button->SetEnabled(r.enabled);
    if (r.menuShown) orv::appkit::AnswerNextContextMenu(std::string("Documents"));
    button->MouseDown(NSEvent(NSLeftMouseDown, {20, 30}));
    EXPECT_EQ(button->Highlighted(), r.enabled);
    if (r.release) button->MouseUp(NSEvent(NSLeftMouseUp, {20, 30}));
    if (r.exit) button->MouseExited(NSEvent(NSMouseExited, {40, 30}));
    // The hold delay passes.
    recording->RunUntil(1.0);
    EXPECT_EQ(Journalled("context menu New Scan at 15 22"), r.menuShown);
    EXPECT_EQ(Journalled("chose Documents"), r.menuShown);
    EXPECT_EQ(profiles->heard, r.menuShown ? 1 : 0);
    EXPECT_EQ(menu->ItemWithTitle("Slides")->IsEnabled(), r.menuShown);
    EXPECT_EQ(newScan->heard, r.toolbarActions);
    EXPECT_FALSE(button->Highlighted());
    EXPECT_FALSE(button->MenuPending());
  }
}

}  // namespace
