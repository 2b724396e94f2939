// Modal session steps on both backends: the main run loop served once in the
// modal mode (default-mode timers silent, no step within a step), other
// windows' redisplays after the step; on Qt, input to another window
// dropped and never performed, the panel's own performed, and the other
// windows' paints held until after the step.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>
#include <algorithm>
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "platform/foundation/NSRunLoop.h"

namespace orv::appkit::test {
namespace {

std::shared_ptr<NSTimer> Timer(std::function<void()> body, const std::string& mode) {
  auto t = NSTimer::TimerWithTimeInterval(
      0, [body](NSTimer&) { body(); }, PlistValue(), false);
  NSRunLoop::MainRunLoop()->AddTimer(*t, mode);
  return t;
}

class Counting final : public NSView {
 public:
  using NSView::NSView;
  int draws = 0;
  void DrawRect(const NSRect&) override { ++draws; }
};

class Presses final : public Responder {
 public:
  int count = 0;
  Presses() {
    DeclareAction("press:", [this](NSObject*) { ++count; });
  }
};

// A window whose content view counts its drawing, with a button.
struct Window {
  std::shared_ptr<NSWindow> window;
  std::shared_ptr<Counting> view;
  std::shared_ptr<NSButton> button;
  std::shared_ptr<Presses> presses = std::make_shared<Presses>();

  Window(const char* name, bool panel, double x) {
    const NSRect frame = NSMakeRect(x, 100, 200, 120);
    window = panel ? std::make_shared<NSPanel>(frame) : std::make_shared<NSWindow>(frame);
    window->SetName(name);
    view = std::make_shared<Counting>(NSMakeRect(0, 0, 200, 120));
    view->SetName(std::string(name) + " view");
    window->SetContentView(view);
    button = std::make_shared<NSButton>(NSMakeRect(20, 20, 100, 30));
    button->SetTitle("Press");
    button->SetTarget(presses);
    button->SetAction("press:");
    view->AddSubview(button);
    NSApp.Register(window);
  }
};

class SessionStepTest : public ::testing::TestWithParam<Kind> {};

TEST_P(SessionStepTest, TheLoopRunsOnceInTheModalModeAndStepsDoNotNest) {
  BackendScope backend(GetParam());
  Window panel("thermometer", true, 0);
  panel.window->OrderFront();
  int defaultFired = 0, performed = 0;
  std::string modeSeen;
  const long before = ModalSessionSteps();
  auto silent = Timer([&] { ++defaultFired; }, NSDefaultRunLoopMode);
  auto modal = Timer(
      [&] {
        modeSeen = NSApp.CurrentMode();
        RunModalSessionStep(*panel.window);  // within the step: nothing
      },
      NSModalPanelRunLoopMode);
  PerformOnMainThread([&] { ++performed; });
  RunModalSessionStep(*panel.window);
  EXPECT_EQ(modeSeen, NSModalPanelRunLoopMode);
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(defaultFired, 0);
  EXPECT_EQ(ModalSessionSteps(), before + 1);
  EXPECT_FALSE(NSApp.InModalSessionStep());
  EXPECT_EQ(NSApp.CurrentMode(), "kCFRunLoopDefaultMode");
  // After the step the default mode is served again.
  if (RecordingBackend* r = backend.Recording()) {
    r->RunUntil(0.1);
  } else {
    SpinUntil([&] { return defaultFired == 1; });
  }
  EXPECT_EQ(defaultFired, 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionStepTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

TEST(SessionStepRecordingTest, OtherWindowsAreRedrawnAfterTheStep) {
  BackendScope backend(Kind::kRecording);
  RecordingBackend* r = backend.Recording();
  Window main("main", false, 300);
  Window panel("thermometer", true, 0);
  main.window->MakeKeyAndOrderFront();
  panel.window->OrderFront();
  auto during = Timer(
      [&] {
        main.view->SetNeedsDisplay();
        panel.view->SetNeedsDisplay();
      },
      NSModalPanelRunLoopMode);
  r->ClearJournal();
  RunModalSessionStep(*panel.window);
  main.view->SetNeedsDisplay();  // after the step: at once
  EXPECT_EQ(r->Journal(),
            (std::vector<std::string>{"session step thermometer", "redisplay thermometer view",
                                      "end session step thermometer", "redisplay main view",
                                      "redisplay main view"}));
}

// A click as the window system delivers it, queued for the next turn of
// Qt's loop.
void PostClick(NSView& button) {
  QWidget* w = WidgetOf(button);
  ASSERT_NE(w, nullptr);
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QCoreApplication::postEvent(
        w, new QMouseEvent(type, at, w->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier));
  }
}

// The panel a window of its own, or a sheet on the main window (as the
// thermometer is).
class SessionStepQtTest : public ::testing::TestWithParam<bool> {};

TEST_P(SessionStepQtTest, OnQtOnlyThePanelLivesDuringAStep) {
  BackendScope backend(Kind::kQt);
  Window main("main", false, 300);
  Window panel("thermometer", true, 0);
  main.window->MakeKeyAndOrderFront();
  if (GetParam()) {
    NSApp.BeginSheet(panel.window, main.window);
  } else {
    panel.window->OrderFront();
  }
  SpinUntil([&] { return main.view->draws > 0 && panel.view->draws > 0; });

  PostClick(*main.button);
  PostClick(*panel.button);
  main.view->SetNeedsDisplay();
  panel.view->SetNeedsDisplay();
  const int mainDraws = main.view->draws, panelDraws = panel.view->draws;
  RunModalSessionStep(*panel.window);
  EXPECT_EQ(panel.presses->count, 1);
  EXPECT_EQ(main.presses->count, 0);
  EXPECT_GT(panel.view->draws, panelDraws);
  EXPECT_EQ(main.view->draws, mainDraws);

  // The held paint comes after the step; the dropped click never does.
  SpinUntil([&] { return main.view->draws > mainDraws; });
  EXPECT_EQ(main.presses->count, 0);
  // Out of the step the main window takes its clicks again.
  PostClick(*main.button);
  SpinUntil([&] { return main.presses->count == 1; });
  if (GetParam()) NSApp.EndSheet(panel.window);
  for (auto* w : {main.window.get(), panel.window.get()}) w->OrderOut();
}

INSTANTIATE_TEST_SUITE_P(Panels, SessionStepQtTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Sheet" : "Window"; });

}  // namespace
}  // namespace orv::appkit::test
