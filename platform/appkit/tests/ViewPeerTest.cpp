// On Qt a view's widget lives no longer than the view shows it: a window's
// content view replaced after its widgets were made, or a subview removed,
// takes its widgets away with it, so that nothing paints or sends an action
// for a view that is gone (run under AddressSanitizer, the build's asan
// tree, a widget left behind paints freed memory), and a view shown again
// gets widgets of its own in its new place.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

class Counting final : public NSView {
 public:
  explicit Counting(int* draws) : NSView(NSMakeRect(0, 0, 200, 120)), fDraws(draws) {}
  void DrawRect(const NSRect&) override { ++*fDraws; }

 private:
  int* fDraws;
};

// A window shown, its content a drawing view with a drawing subview, both
// painted once.
struct Shown {
  std::shared_ptr<NSWindow> window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 200, 120));
  int contentDraws = 0, subDraws = 0;
  std::shared_ptr<NSView> content = std::make_shared<Counting>(&contentDraws);
  std::shared_ptr<NSView> sub = std::make_shared<Counting>(&subDraws);

  Shown() {
    sub->SetFrame(NSMakeRect(10, 10, 80, 60));
    content->AddSubview(sub);
    window->SetContentView(content);
    NSApp.Register(window);
    window->MakeKeyAndOrderFront();
    SpinUntil([this] { return contentDraws > 0 && subDraws > 0; });
  }
  ~Shown() { window->OrderOut(); }
  // Paints the window again, whole, and waits for the new content's paint.
  void Repaint(const int& draws) {
    const int before = draws;
    WidgetOf(*window)->update();
    window->ContentView()->SetNeedsDisplay();
    SpinUntil([&] { return draws > before; });
    (void)GrabPixels(*window);
  }
};

TEST(ViewPeerTest, ARemovedSubviewTakesItsWidgetAway) {
  BackendScope backend(Kind::kQt);
  Shown shown;
  QPointer<QWidget> old = WidgetOf(*shown.sub);
  shown.sub->RemoveFromSuperview();
  shown.sub.reset();
  EXPECT_TRUE(!old || !old->isVisible());
  shown.Repaint(shown.contentDraws);
}

// A text field being edited when its view goes: no action reaches it.
TEST(ViewPeerTest, ARemovedFieldSendsNoAction) {
  BackendScope backend(Kind::kQt);
  Shown shown;
  auto field = std::make_shared<NSTextField>(NSMakeRect(10, 80, 120, 22));
  field->SetEditable(true);
  shown.content->AddSubview(field);
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(*field));
  ASSERT_NE(edit, nullptr);
  edit->setFocus(Qt::OtherFocusReason);
  edit->setText("typed");
  field->RemoveFromSuperview();
  field.reset();  // hiding the widget now loses its focus
  shown.Repaint(shown.contentDraws);
}

// A content view replaced and put into the new one is shown in its new
// place, its subviews with it, and nothing of it paints once it is gone.
TEST(ViewPeerTest, AReplacedContentViewShownElsewhereGetsWidgetsThere) {
  BackendScope backend(Kind::kQt);
  Shown shown;
  int newDraws = 0;
  auto replacement = std::make_shared<Counting>(&newDraws);
  shown.window->SetContentView(replacement);
  const int contentDraws = shown.contentDraws, subDraws = shown.subDraws;
  shown.content->SetFrame(NSMakeRect(0, 0, 150, 100));
  replacement->AddSubview(shown.content);
  QWidget* moved = WidgetOf(*shown.content);
  QWidget* movedSub = WidgetOf(*shown.sub);
  ASSERT_TRUE(moved && movedSub);
  EXPECT_EQ(moved->parentWidget(), WidgetOf(*replacement));
  EXPECT_EQ(movedSub->parentWidget(), moved);
  SpinUntil([&] { return shown.contentDraws > contentDraws && shown.subDraws > subDraws; });
  EXPECT_TRUE(movedSub->isVisible());
  // Let go of there, its widgets go with it.
  shown.content->RemoveFromSuperview();
  shown.content.reset();
  shown.sub.reset();
  shown.Repaint(newDraws);
}

}  // namespace
}  // namespace orv::appkit::test
