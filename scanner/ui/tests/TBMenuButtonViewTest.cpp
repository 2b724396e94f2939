// The toolbar's new-scan button on the recording backend with a fake
// clock: a click sends the toolbar item's action; a press held until the
// delay has passed pops up its menu, every item enabled, at the button's
// corner in the window 4 points lower; leaving the button or letting go
// first cancels the menu; a disabled button does nothing. It draws its
// image of the control size, the pressed one while highlighted, and the
// overlay over it, at half opacity while disabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSImage.h"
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

TEST_F(TBMenuButtonViewTest, TheMenuWaitsForTheWholeHold) {
  orv::appkit::AnswerNextContextMenu(std::nullopt);
  button->MouseDown(NSEvent(NSLeftMouseDown, {20, 30}));
  recording->RunUntil(0.69);
  EXPECT_TRUE(button->MenuPending());
  EXPECT_FALSE(Journalled("context menu New Scan at 15 22"));
  recording->RunUntil(0.02);
  EXPECT_FALSE(button->MenuPending());
  EXPECT_TRUE(Journalled("context menu New Scan at 15 22"));
}

// A plain image of one grey.
std::shared_ptr<NSImage> Plain(int width, int height, std::uint8_t grey) {
  orv::appkit::Pixels p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < width * height; ++i) p.rgba.insert(p.rgba.end(), {grey, grey, grey, 255});
  return std::make_shared<NSImage>(std::move(p));
}

int GreyAt(const orv::appkit::Pixels& p, int x, int y) {
  return p.rgba[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 4];
}

TEST_F(TBMenuButtonViewTest, TheOverlayIsDrawnOverTheImageAtHalfOpacityWhenDisabled) {
  auto drawn = std::make_shared<TBMenuButtonView>(NSMakeRect(0, 0, 30, 20));
  drawn->SetControllerToolbarItem(item);
  drawn->SetImage(Plain(30, 20, 200));
  drawn->SetAlternateImage(Plain(30, 20, 100));
  drawn->SetImageSmall(Plain(24, 16, 150));
  drawn->SetAlternateImageSmall(Plain(24, 16, 50));
  drawn->SetOverlayImage(Plain(10, 10, 0));
  struct Row {
    const char* name;
    bool enabled;
    bool pressed;
    std::int32_t size;
    int face;           // the image's grey beside the overlay
    int overlay;        // the overlay's grey, within one
    int overlayBottom;  // the overlay's last row, top down (exclusive)
  };
  const Row rows[] = {
      {"enabled", true, false, 0, 200, 0, 15},
      {"disabled", false, false, 0, 200, 100, 15},
      {"pressed", true, true, 0, 100, 0, 15},
      {"small", true, false, 1, 150, 0, 17},
      {"small, disabled", false, false, 1, 150, 75, 17},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    drawn->SetControlSize(r.size);
    drawn->SetEnabled(true);
    drawn->MouseUp(NSEvent(NSLeftMouseUp, {0, 0}));
    if (r.pressed) drawn->MouseDown(NSEvent(NSLeftMouseDown, {5, 5}));
    drawn->SetEnabled(r.enabled);
    const orv::appkit::Pixels p = orv::appkit::DrawView(*drawn);
    // Left of the overlay, at x 8.
    EXPECT_EQ(GreyAt(p, 15, 1), r.size == 1 ? 255 : r.face);
    EXPECT_EQ(GreyAt(p, 4, 10), r.face);
    EXPECT_NEAR(GreyAt(p, 8, 10), r.overlay, 1);
    EXPECT_EQ(GreyAt(p, 7, 10), r.face);
    EXPECT_NEAR(GreyAt(p, 8, r.overlayBottom - 1), r.overlay, 1);
    EXPECT_EQ(GreyAt(p, 8, r.overlayBottom), r.face);
    // The item's sizes follow the normal image of the size.
    EXPECT_EQ(item->MinSize().width, r.size == 1 ? 24 : 30);
    EXPECT_EQ(item->MaxSize().height, r.size == 1 ? 16 : 20);
  }
}

TEST_F(TBMenuButtonViewTest, WithoutImagesTheControlSizeStays) {
  auto bare = std::make_shared<TBMenuButtonView>(NSMakeRect(0, 0, 30, 20));
  bare->SetControlSize(1);
  EXPECT_EQ(bare->ControlSize(), 0);
  bare->SetImage(Plain(30, 20, 200));
  bare->SetControlSize(1);
  EXPECT_EQ(bare->ControlSize(), 1);
}

}  // namespace
