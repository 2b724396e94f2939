// Toolbars on both backends: items from the delegate (made once, kept),
// their views at their sizes with labels, tool tips and menu forms; the
// window's frame grown by the bar (the content's size kept) and the bar's
// height as the content rectangle less the content; validation through the
// items' target; customisation through the palette sheet (on Qt its
// switches clicked through QTest); the configuration autosaved under the
// identifier and read back by the next toolbar of that identifier.
#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/appkit/NSGraphics.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

// A button with artwork of its own: grey 200 with a black 4 x 4 square at
// its bottom left corner (y up), grey 90 while pressed; it hears its
// presses, releases and the pointer leaving it in window coordinates.
class FaceButton final : public NSButton {
 public:
  FaceButton() : NSButton(NSMakeRect(0, 0, 30, 20)) {}
  bool DrawsItsOwnFace() const override { return true; }
  void DrawRect(const NSRect&) override {
    const double g = pressed ? 90 / 255.0 : 200 / 255.0;
    NSColor{g, g, g, 1}.Set();
    NSRectFill(Bounds());
    NSColor::BlackColor().Set();
    NSRectFill(NSMakeRect(0, 0, 4, 4));
  }
  void MouseDown(const NSEvent& e) override { Heard("down", e, true); }
  void MouseUp(const NSEvent& e) override { Heard("up", e, false); }
  void MouseExited(const NSEvent& e) override { Heard("exit", e, false); }

  bool pressed = false;
  std::vector<std::string> heard;
  NSPoint downAt{};

 private:
  void Heard(const char* what, const NSEvent& e, bool press) {
    heard.push_back(what);
    if (press) downAt = e.LocationInWindow();
    pressed = press;
    SetNeedsDisplay();
  }
};

// The delegate and the items' target: three items with segmented views and
// one plain item; View enabled from one photo, Navigate from two.
class Controller final : public Responder, public NSToolbarDelegate {
 public:
  Controller() {
    DeclareAction("onTBView:", [this](NSObject* sender) {
      heard.push_back("view " +
                      std::to_string(static_cast<NSSegmentedControl*>(sender)->SelectedSegment()));
    });
    DeclareAction("Scan:", [this](NSObject* sender) {
      heard.push_back(std::string("scan ") + (dynamic_cast<NSToolbarItem*>(sender) ? "item" : "?"));
    });
  }
  std::shared_ptr<NSToolbarItem> ItemForItemIdentifier(NSToolbar&, const std::string& id,
                                                       bool) override {
    ++made[id];
    if (auto it = kept.find(id); it != kept.end()) return it->second;
    auto item = std::make_shared<NSToolbarItem>(id);
    const struct {
      const char* id;
      double width, height, segment;
      int segments;
    } shapes[] = {{"View", 90, 28, 38, 2}, {"Navigate", 60, 26, 25, 2}, {"Adjust", 45, 26, 35, 1}};
    for (const auto& shape : shapes) {
      if (id != shape.id) continue;
      auto control =
          std::make_shared<NSSegmentedControl>(NSMakeRect(0, 0, shape.width, shape.height));
      control->SetSegmentCount(shape.segments);
      for (int i = 0; i < shape.segments; ++i) control->SetWidth(shape.segment, i);
      control->SetTarget(std::static_pointer_cast<Responder>(shared_from_this()));
      control->SetAction("onTBView:");
      item->SetView(control);
      item->SetMinSize(control->Frame().size);
      item->SetMaxSize(control->Frame().size);
    }
    if (id == "NewScan") {
      if (face) {
        item->SetView(face);
        item->SetMinSize(face->Frame().size);
        item->SetMaxSize(face->Frame().size);
      }
      item->SetAction("Scan:");
      item->SetMenuFormRepresentation(std::make_shared<NSMenuItem>("New Scan"));
    } else if (!kept.count(id) && id != "View" && id != "Navigate" && id != "Adjust") {
      return nullptr;
    }
    item->SetLabel(id + " Label");
    item->SetPaletteLabel(id + " Palette");
    item->SetToolTip(id + " Tip");
    item->SetTarget(std::static_pointer_cast<Responder>(shared_from_this()));
    kept[id] = item;
    return item;
  }
  std::vector<std::string> DefaultItemIdentifiers(NSToolbar&) override {
    return {"NewScan",  NSToolbarSpaceItemIdentifier, "View",
            "Navigate", NSToolbarSpaceItemIdentifier, "Adjust"};
  }
  std::vector<std::string> AllowedItemIdentifiers(NSToolbar&) override {
    return {"NewScan",
            "View",
            "Navigate",
            "Adjust",
            NSToolbarSeparatorItemIdentifier,
            NSToolbarFlexibleSpaceItemIdentifier,
            NSToolbarSpaceItemIdentifier,
            NSToolbarCustomizeToolbarItemIdentifier};
  }
  bool ValidateToolbarItem(NSToolbarItem& item) override {
    if (item.ItemIdentifier() == "View") return photos >= 1;
    if (item.ItemIdentifier() == "Navigate") return photos >= 2;
    return true;
  }

  std::map<std::string, std::shared_ptr<NSToolbarItem>> kept;
  std::map<std::string, int> made;
  std::vector<std::string> heard;
  int photos = 0;
  std::shared_ptr<FaceButton> face;  // New Scan's view, if any
};

const std::vector<std::string> kDefaults = {"NewScan",  NSToolbarSpaceItemIdentifier, "View",
                                            "Navigate", NSToolbarSpaceItemIdentifier, "Adjust"};

struct Scene {
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<Controller> controller = std::make_shared<Controller>();
  std::shared_ptr<NSToolbar> toolbar;
};

// A toolbar made as the main window makes its own.
Scene MakeScene(bool autosaves, int photos = 0, std::shared_ptr<FaceButton> face = nullptr) {
  Scene s;
  s.window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 500, 300));
  s.window->SetTitle("Scanwise");
  s.controller->photos = photos;
  s.controller->face = std::move(face);
  s.toolbar = std::make_shared<NSToolbar>(s.window->Title());
  s.toolbar->SetDelegate(s.controller);
  s.toolbar->SetAllowsUserCustomization(true);
  s.toolbar->SetAutosavesConfiguration(autosaves);
  s.window->SetToolbar(s.toolbar);
  s.window->MakeKeyAndOrderFront();
  return s;
}

QToolBar* BarOf(NSWindow& window) {
  QWidget* w = WidgetOf(window);
  return w ? w->findChild<QToolBar*>("toolbar") : nullptr;
}

class ToolbarTest : public ::testing::TestWithParam<Kind> {};

TEST_P(ToolbarTest, TheDelegatesItemsShowAboveTheContentAtTheirSizes) {
  BackendScope backend(GetParam());
  Scene s = MakeScene(false, 1);
  NSToolbar& tb = *s.toolbar;
  EXPECT_EQ(tb.Identifier(), "Scanwise");
  EXPECT_EQ(tb.ItemIdentifiers(), kDefaults);
  const double height = tb.Height();
  EXPECT_GT(height, 28);
  // The frame grew downward by the bar; the content kept its size.
  EXPECT_TRUE(NSEqualRects(s.window->Frame(), NSMakeRect(100, 100 - height, 500, 300 + height)));
  EXPECT_EQ(s.window->ContentView()->Frame().size.height, 300);
  EXPECT_EQ(NSWindow::ContentRectForFrameRect(s.window->Frame()).size.height -
                s.window->ContentView()->Frame().size.height,
            height);
  // Each item made once, the same object asked again.
  for (const char* id : {"NewScan", "View", "Navigate", "Adjust"})
    EXPECT_EQ(s.controller->made[id], 1);
  std::shared_ptr<NSToolbarItem> view = tb.Items()[2];
  EXPECT_EQ(s.controller->ItemForItemIdentifier(tb, "View", true), view);
  EXPECT_EQ(view->Label(), "View Label");
  EXPECT_EQ(view->PaletteLabel(), "View Palette");
  EXPECT_EQ(view->View()->ToolTip(), "View Tip");
  ASSERT_TRUE(tb.Items()[0]->MenuFormRepresentation());
  EXPECT_EQ(tb.Items()[0]->MenuFormRepresentation()->Title(), "New Scan");
  // Item views in the bar at their maximum sizes.
  const struct {
    std::size_t index;
    double width, height;
  } sizes[] = {{2, 90, 28}, {3, 60, 26}, {5, 45, 26}};
  for (const auto& row : sizes) {
    const NSRect f = tb.Items()[row.index]->View()->Frame();
    EXPECT_EQ(f.size.width, row.width);
    EXPECT_EQ(f.size.height, row.height);
    EXPECT_EQ(tb.Items()[row.index]->View()->Superview(), tb.View());
  }
  // Left to right, none overlapping.
  EXPECT_LT(tb.Items()[2]->View()->Frame().origin.x + 90, tb.Items()[3]->View()->Frame().origin.x);
  if (GetParam() == Kind::kQt) {
    QToolBar* bar = BarOf(*s.window);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), int(height));
    QWidget* control = WidgetOf(*tb.Items()[2]->View());
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(bar->isAncestorOf(control));
    EXPECT_EQ(control->size(), QSize(90, 28));
    EXPECT_EQ(control->toolTip(), "View Tip");
    // The content below the bar, at its size.
    auto* main = static_cast<QMainWindow*>(WidgetOf(*s.window));
    EXPECT_EQ(main->centralWidget()->size(), QSize(500, 300));
    EXPECT_GE(main->centralWidget()->y(), bar->y() + bar->height());
    const Pixels shown = GrabPixels(*s.window);
    EXPECT_EQ(shown.height, 300 + int(height));
    // A segment clicked in the bar.
    QTest::mouseClick(control->findChildren<QAbstractButton*>()[1], Qt::LeftButton);
  } else {
    static_cast<NSSegmentedControl&>(*tb.Items()[2]->View()).ClickSegment(1);
  }
  EXPECT_EQ(s.controller->heard, std::vector<std::string>{"view 1"});
  // An item without a view: its button sends the action with the item.
  EXPECT_TRUE(tb.Items()[0]->PerformAction());
  EXPECT_EQ(s.controller->heard.back(), "scan item");
  // Hidden: the frame shrinks back, the content unchanged.
  tb.SetVisible(false);
  EXPECT_EQ(tb.Height(), 0);
  EXPECT_TRUE(NSEqualRects(s.window->Frame(), NSMakeRect(100, 100, 500, 300)));
  EXPECT_EQ(s.window->ContentView()->Frame().size.height, 300);
  if (QToolBar* bar = BarOf(*s.window)) {
    EXPECT_FALSE(bar->isVisible());
  }
  tb.SetVisible(true);
  EXPECT_EQ(s.window->Frame().size.height, 300 + height);
}

TEST_P(ToolbarTest, ItemsAreValidatedByTheirTarget) {
  BackendScope backend(GetParam());
  Scene s = MakeScene(false);
  const auto enabled = [&](std::size_t index) {
    const bool item = s.toolbar->Items()[index]->IsEnabled();
    const bool control = static_cast<NSControl&>(*s.toolbar->Items()[index]->View()).IsEnabled();
    EXPECT_EQ(item, control);
    if (GetParam() == Kind::kQt) {
      EXPECT_EQ(WidgetOf(*s.toolbar->Items()[index]->View())
                    ->findChildren<QAbstractButton*>()[0]
                    ->isEnabled(),
                item);
    }
    return item;
  };
  const struct {
    int photos;
    bool view, navigate;
  } rows[] = {{0, false, false}, {1, true, false}, {2, true, true}, {0, false, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.photos);
    s.controller->photos = row.photos;
    s.toolbar->ValidateVisibleItems();
    EXPECT_EQ(enabled(2), row.view);
    EXPECT_EQ(enabled(3), row.navigate);
    EXPECT_TRUE(enabled(5));
  }
  // A disabled item's control sends nothing.
  static_cast<NSSegmentedControl&>(*s.toolbar->Items()[2]->View()).ClickSegment(0);
  EXPECT_TRUE(s.controller->heard.empty());
}

int GreyAt(const Pixels& p, QPoint at) {
  return p.rgba[(std::size_t(at.y()) * std::size_t(p.width) + std::size_t(at.x())) * 4];
}

// On Qt an item's view that draws its own face shows that face in the bar
// (not the platform's button) and takes the mouse as the view does.
TEST(ToolbarQtTest, AnItemsViewDrawnByItselfShowsItsFaceAndTakesItsMouse) {
  BackendScope backend(Kind::kQt);
  auto face = std::make_shared<FaceButton>();
  Scene s = MakeScene(false, 0, face);
  ASSERT_EQ(s.toolbar->Items()[0]->View(), face);
  QWidget* w = WidgetOf(*face);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(BarOf(*s.window)->isAncestorOf(w));
  EXPECT_EQ(w->size(), QSize(30, 20));
  EXPECT_EQ(w->toolTip(), "NewScan Tip");
  // The face's top left and bottom left corners in the window's picture.
  const QPoint top = w->mapTo(w->window(), QPoint(0, 0));
  const QPoint bottom = w->mapTo(w->window(), QPoint(0, 19));
  const auto grey = [&](QPoint at) {
    DisplayIfNeeded(*s.window);
    return GreyAt(GrabPixels(*s.window), at);
  };
  EXPECT_EQ(grey(top + QPoint(15, 2)), 200);
  EXPECT_EQ(grey(bottom + QPoint(1, 0)), 0);
  EXPECT_EQ(grey(bottom + QPoint(4, 0)), 200);
  EXPECT_EQ(grey(top + QPoint(1, 0)), 200);
  // A press: the view's own, at its place in the window (above the
  // content, y up), its pressed face shown; then the release.
  QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_EQ(face->heard, std::vector<std::string>{"down"});
  const QPoint pressedAt = w->mapTo(w->window(), QPoint(5, 6));
  EXPECT_EQ(face->downAt.x, pressedAt.x());
  const QWidget* content = WidgetOf(*s.window->ContentView());
  EXPECT_EQ(face->downAt.y,
            300 + content->mapTo(content->window(), QPoint(0, 0)).y() - pressedAt.y());
  EXPECT_EQ(grey(top + QPoint(15, 2)), 90);
  QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 6));
  EXPECT_EQ(face->heard, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(grey(top + QPoint(15, 2)), 200);
  // The pointer leaving it.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
  EXPECT_EQ(face->heard.back(), "exit");
  // A context menu of it shows at its point in the window, which lies in
  // the bar above the content.
  auto menu = std::make_shared<NSMenu>("Sources");
  menu->AddItem(std::make_shared<NSMenuItem>("Photos", "", ""));
  QPoint shownAt(-1, -1);
  PerformOnMainThread([&] {
    if (QWidget* popup = QApplication::activePopupWidget()) shownAt = popup->pos();
    AnswerContextMenu(std::nullopt);
  });
  NSMenu::PopUpContextMenu(menu, NSEvent(NSLeftMouseUp, face->downAt), *face);
  EXPECT_EQ(shownAt, w->mapToGlobal(QPoint(5, 6)));
  // No plain item's button stands in for it.
  EXPECT_TRUE(w->findChildren<QAbstractButton*>().isEmpty());
}

// Clicks the palette's button of that name (on Qt its widget through QTest).
void ClickInPalette(Kind kind, NSWindow& palette, const std::string& name) {
  std::shared_ptr<NSView> button = palette.FindView(name);
  ASSERT_TRUE(button) << name;
  if (kind == Kind::kQt) {
    auto* w = dynamic_cast<QAbstractButton*>(WidgetOf(*button));
    ASSERT_NE(w, nullptr) << name;
    // Near the left edge: a switch takes clicks on its box and label only.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
  } else {
    static_cast<NSButton&>(*button).PerformClick();
  }
}

TEST_P(ToolbarTest, ThePaletteCustomisesAndTheConfigurationIsKeptAcrossARestart) {
  BackendScope backend(GetParam());
  std::vector<std::string> customised;
  {
    Scene s = MakeScene(true, 2);
    s.toolbar->RunCustomizationPalette();
    ASSERT_TRUE(s.toolbar->CustomizationPaletteIsRunning());
    std::shared_ptr<NSWindow> palette = NSApp.AttachedSheet(*s.window);
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->Name(), "ToolbarPalette");
    // The allowed items' switches show what the bar holds.
    EXPECT_EQ(static_cast<NSButton&>(*palette->FindView("Adjust")).State(), NSOnState);
    EXPECT_EQ(static_cast<NSButton&>(*palette->FindView("Adjust")).Title(), "Adjust Palette");
    ClickInPalette(GetParam(), *palette, "Adjust");                              // out
    ClickInPalette(GetParam(), *palette, NSToolbarFlexibleSpaceItemIdentifier);  // one more
    ClickInPalette(GetParam(), *palette, "Adjust");                              // back, at the end
    ClickInPalette(GetParam(), *palette, "Navigate");                            // out
    customised = {"NewScan",
                  NSToolbarSpaceItemIdentifier,
                  "View",
                  NSToolbarSpaceItemIdentifier,
                  NSToolbarFlexibleSpaceItemIdentifier,
                  "Adjust"};
    EXPECT_EQ(s.toolbar->ItemIdentifiers(), customised);
    EXPECT_EQ(static_cast<NSButton&>(*palette->FindView("Navigate")).State(), NSOffState);
    // The items made again for the bar are the kept ones.
    EXPECT_EQ(s.toolbar->Items()[5], s.controller->kept["Adjust"]);
    ClickInPalette(GetParam(), *palette, "Done");
    EXPECT_FALSE(s.toolbar->CustomizationPaletteIsRunning());
    EXPECT_FALSE(NSApp.AttachedSheet(*s.window));
    EXPECT_FALSE(palette->IsVisible());
    if (RecordingBackend* r = backend.Recording()) {
      const auto& j = r->Journal();
      EXPECT_NE(std::find(j.begin(), j.end(), "sheet ToolbarPalette on Scanwise"), j.end());
      EXPECT_NE(std::find(j.begin(), j.end(), "end sheet ToolbarPalette"), j.end());
    }
    // Neither an item not allowed nor a second View.
    s.toolbar->InsertItemWithItemIdentifier("Rotate", 0);
    s.toolbar->InsertItemWithItemIdentifier("View", 0);
    EXPECT_EQ(s.toolbar->ItemIdentifiers(), customised);
    s.window->SetToolbar(nullptr);
  }
  // The next run: a new window, controller and toolbar of that identifier.
  Scene again = MakeScene(true, 2);
  EXPECT_EQ(again.toolbar->ItemIdentifiers(), customised);
  // Another identifier, or no autosave: the defaults.
  auto other = std::make_shared<NSToolbar>("Other");
  auto controller = std::make_shared<Controller>();
  other->SetDelegate(controller);
  other->SetAutosavesConfiguration(true);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 400, 200));
  window->SetToolbar(other);
  EXPECT_EQ(other->ItemIdentifiers(), kDefaults);
  Scene plain = MakeScene(false, 2);
  EXPECT_EQ(plain.toolbar->ItemIdentifiers(), kDefaults);
  // Use Default Set in the palette restores them, and saves them.
  again.toolbar->RunCustomizationPalette();
  std::shared_ptr<NSWindow> palette = NSApp.AttachedSheet(*again.window);
  ASSERT_TRUE(palette);
  ClickInPalette(GetParam(), *palette, "Use Default Set");
  ClickInPalette(GetParam(), *palette, "Done");
  EXPECT_EQ(again.toolbar->ItemIdentifiers(), kDefaults);
  Scene third = MakeScene(true, 2);
  EXPECT_EQ(third.toolbar->ItemIdentifiers(), kDefaults);
}

INSTANTIATE_TEST_SUITE_P(Backends, ToolbarTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

}  // namespace
}  // namespace orv::appkit::test
