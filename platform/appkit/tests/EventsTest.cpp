// Events: a drag through Qt's pointer reaches the pressed view as a press,
// drags and the release at its window's coordinates (y up); moves reach it
// only while its window accepts them; keys go to the first responder, the
// arrows as their function-key characters, others on to the superview;
// cursors are journalled; a scroll view's visible rectangle follows its
// scrolling within the document.
#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSEvent.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"

namespace orv::appkit::test {
namespace {

// Journals what it hears: "down 15,65".
class Listener final : public NSView {
 public:
  using NSView::NSView;
  void MouseDown(const NSEvent& e) override { Note("down", e); }
  void MouseDragged(const NSEvent& e) override { Note("drag", e); }
  void MouseUp(const NSEvent& e) override { Note("up", e); }
  void MouseMoved(const NSEvent& e) override { Note("move", e); }
  void KeyDown(const NSEvent& e) override {
    if (e.FirstCharacter() == 'x') return NSView::KeyDown(e);
    heard.push_back("key " + std::to_string(unsigned(e.FirstCharacter())));
  }
  std::vector<std::string> heard;

 private:
  void Note(const char* what, const NSEvent& e) {
    heard.push_back(std::string(what) + " " + std::to_string(int(e.LocationInWindow().x)) + "," +
                    std::to_string(int(e.LocationInWindow().y)));
  }
};

class Parent final : public NSView {
 public:
  using NSView::NSView;
  void KeyDown(const NSEvent& e) override {
    heard.push_back("parent key " + std::to_string(unsigned(e.FirstCharacter())));
  }
  std::vector<std::string> heard;
};

TEST(EventsTest, ADragThroughQtReachesThePressedViewInWindowCoordinates) {
  BackendScope scope(Kind::kQt);
  auto window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 200, 200));
  // 20 up from the content's bottom, 50 high: its top is 130 down in Qt.
  auto view = std::make_shared<Listener>(NSMakeRect(10, 20, 100, 50));
  view->SetFlipped(true);
  window->ContentView()->AddSubview(view);
  window->MakeKeyAndOrderFront();
  ASSERT_TRUE(DragInView(*view, NSMakePoint(5, 5), NSMakePoint(25, 15)));
  const std::vector<std::string> expected = {"down 15,65", "drag 20,63", "drag 25,60",
                                             "drag 30,58", "drag 35,55", "up 35,55"};
  EXPECT_EQ(view->heard, expected);
  // Moves without a button only while the window accepts them.
  QWidget* w = WidgetOf(*view);
  ASSERT_NE(w, nullptr);
  view->heard.clear();
  QTest::mouseMove(w, QPoint(40, 10));
  EXPECT_TRUE(view->heard.empty());
  window->SetAcceptsMouseMovedEvents(true);
  QTest::mouseMove(w, QPoint(41, 10));
  EXPECT_EQ(view->heard, std::vector<std::string>{"move 51,60"});
}

TEST(EventsTest, KeysGoToTheFirstResponderAndOnToItsSuperview) {
  BackendScope scope(Kind::kQt);
  auto window = std::make_shared<NSWindow>(NSMakeRect(100, 100, 200, 200));
  auto parent = std::make_shared<Parent>(NSMakeRect(0, 0, 200, 200));
  auto view = std::make_shared<Listener>(NSMakeRect(10, 20, 100, 50));
  window->ContentView()->AddSubview(parent);
  parent->AddSubview(view);
  window->MakeKeyAndOrderFront();
  window->MakeFirstResponder(view);
  // Pressed over the parent, the keys still go to the first responder.
  QWidget* w = WidgetOf(*parent);
  ASSERT_NE(w, nullptr);
  QTest::keyClick(w, Qt::Key_Left);
  QTest::keyClick(w, Qt::Key_Right);
  QTest::keyClick(w, Qt::Key_A);
  QTest::keyClick(w, Qt::Key_X);
  const std::vector<std::string> expected = {"key 63234", "key 63235", "key 97"};
  EXPECT_EQ(view->heard, expected);
  EXPECT_EQ(parent->heard, std::vector<std::string>{"parent key 120"});
}

TEST(EventsTest, CursorsAreJournalledAndCharactersRoundTrip) {
  BackendScope scope(Kind::kRecording);
  NSCursor::CrosshairCursor().Set();
  NSCursor::OpenHandCursor().Set();
  EXPECT_EQ(&NSCursor::CurrentCursor(), &NSCursor::OpenHandCursor());
  const std::vector<std::string> expected = {"cursor crosshair", "cursor open hand"};
  EXPECT_EQ(scope.Recording()->Journal(), expected);
  for (char32_t c : {char32_t('a'), char32_t(0xE9), NSLeftArrowFunctionKey, char32_t(0x1F600)}) {
    EXPECT_EQ(NSEvent(NSKeyDown, {}, NSCharacterString(c)).FirstCharacter(), c) << unsigned(c);
  }
  EXPECT_EQ(NSEvent(NSKeyDown, {}, "").FirstCharacter(), 0u);
  EXPECT_EQ(NSEvent(NSKeyDown, {}, "\xE2\x82").FirstCharacter(), 0u);  // cut short
}

TEST(EventsTest, AScrollViewsVisibleRectStaysWithinItsDocument) {
  BackendScope scope(Kind::kRecording);
  auto holder = std::make_shared<NSScrollView>(NSMakeRect(0, 0, 100, 80));
  NSScrollView& scroll = *holder;
  scroll.SetDocumentView(std::make_shared<NSView>(NSMakeRect(0, 0, 300, 200)));
  const struct {
    NSPoint to;
    NSPoint origin;
  } cases[] = {{{50, 40}, {50, 40}}, {{250, 30}, {200, 30}}, {{-5, 500}, {0, 120}}};
  for (const auto& c : cases) {
    scroll.ScrollToPoint(c.to);
    const NSRect visible = scroll.DocumentVisibleRect();
    EXPECT_EQ(visible.origin.x, c.origin.x);
    EXPECT_EQ(visible.origin.y, c.origin.y);
    EXPECT_EQ(visible.size.width, 100);
  }
}

}  // namespace
}  // namespace orv::appkit::test
