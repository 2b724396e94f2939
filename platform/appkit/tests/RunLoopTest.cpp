// The one main loop on both backends: modal runs serve their own mode (the
// default mode's timers silent, the modal mode's and PerformOnMainThread
// served) and answer the code they were stopped with; frames saved and
// restored; and, on Qt, timers made in Qt's event handlers fire, a modal
// run begun from work the loop is serving is served itself, and the loop
// is run no more often than its timers and changes ask.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <atomic>
#include <stdexcept>
#include <thread>
#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/QtBridge.h"
#include "platform/appkit/tests/AppKitTestSupport.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFString.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/scan/FakeClock.h"

namespace orv::appkit::test {
namespace {

std::shared_ptr<NSTimer> Timer(double seconds, std::function<void()> body, const std::string& mode,
                               bool repeats = false) {
  auto t = NSTimer::TimerWithTimeInterval(
      seconds, [body](NSTimer&) { body(); }, PlistValue(), repeats);
  NSRunLoop::MainRunLoop()->AddTimer(*t, mode);
  return t;
}

class RunLoopTest : public ::testing::TestWithParam<Kind> {};

TEST_P(RunLoopTest, ModalRunServesItsModeAndAnswersItsCode) {
  BackendScope backend(GetParam());
  orv_test::FakeClock clock;
  auto panel = std::make_shared<NSPanel>(NSMakeRect(0, 0, 200, 100));
  panel->SetName("panel");
  int defaultFired = 0, modalFired = 0, performed = 0;
  auto silent = Timer(
      0, [&] { ++defaultFired; }, NSDefaultRunLoopMode);
  PerformOnMainThread([&] { ++performed; });
  auto modal = Timer(
      0.5,
      [&] {
        ++modalFired;
        NSApp.StopModalWithCode(7);
      },
      NSModalPanelRunLoopMode);
  if (RecordingBackend* r = backend.Recording()) {
    r->OnModal("panel", [r](NSWindow&) { r->RunUntil(1.0); });
  }
  EXPECT_EQ(NSApp.RunModalForWindow(panel), 7);
  EXPECT_EQ(modalFired, 1);
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(defaultFired, 0);
  EXPECT_FALSE(panel->IsVisible());
  if (RecordingBackend* r = backend.Recording()) {
    EXPECT_EQ(r->Journal(), (std::vector<std::string>{"show panel", "modal panel",
                                                      "end modal panel", "hide panel"}));
    r->RunUntil(0.1);
  } else {
    SpinUntil([&] { return defaultFired == 1; });
  }
  // Out of the modal run the default mode's timer is served again.
  EXPECT_EQ(defaultFired, 1);
  silent->Invalidate();
}

TEST_P(RunLoopTest, ModalRunLeftOpenFailsNamingThePanel) {
  BackendScope backend(GetParam());
  if (!backend.Recording()) GTEST_SKIP() << "the recording backend's rule";
  auto panel = std::make_shared<NSPanel>();
  panel->SetName("mResolutionTooHigh");
  backend.Recording()->OnModal("mResolutionTooHigh", [](NSWindow&) {});
  try {
    NSApp.RunModalForWindow(panel);
    ADD_FAILURE() << "no failure";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "modal run left open: mResolutionTooHigh");
  }
  // Nothing of the failed run is left behind: the next test's loop runs
  // in the default mode, and a later modal run ends with its own code.
  EXPECT_EQ(NSApp.CurrentMode(), "kCFRunLoopDefaultMode");
  EXPECT_FALSE(panel->IsVisible());
  backend.Recording()->OnModal("mResolutionTooHigh", [](NSWindow&) { NSApp.StopModalWithCode(3); });
  EXPECT_EQ(NSApp.RunModalForWindow(panel), 3);
  EXPECT_EQ(NSApp.CurrentMode(), "kCFRunLoopDefaultMode");
}

TEST_P(RunLoopTest, FrameRestoredOrCentred) {
  BackendScope backend(GetParam());
  auto window = std::make_shared<NSWindow>(NSMakeRect(5, 5, 400, 300));
  EXPECT_FALSE(window->SetFrameUsingName("TestFrame"));
  window->Center();
  const NSRect screen = ScreenFrame();
  EXPECT_EQ(window->Frame().origin.x, (screen.size.width - 400) / 2);
  window->SetFrame(NSMakeRect(30, 40, 500, 350));
  window->SaveFrameUsingName("TestFrame");
  auto again = std::make_shared<NSWindow>(NSMakeRect(0, 0, 10, 10));
  ASSERT_TRUE(again->SetFrameUsingName("TestFrame"));
  EXPECT_TRUE(NSEqualRects(again->Frame(), NSMakeRect(30, 40, 500, 350)));
}

INSTANTIATE_TEST_SUITE_P(Backends, RunLoopTest, ::testing::Values(Kind::kRecording, Kind::kQt),
                         [](const auto& info) { return KindName(info.param); });

// The waiting form: another thread's call returns only once the work has
// run on the main thread (what it threw thrown again there); on the main
// thread the work runs at once, the loop not turned.
TEST(MainThreadTest, PerformOnMainThreadAndWaitReturnsAfterTheWork) {
  BackendScope backend(Kind::kRecording);
  std::atomic<int> done{0};
  std::atomic<bool> returned{false}, returnedBeforeWork{false}, rethrown{false};
  int seenByCaller = -1;
  std::thread caller([&] {
    PerformOnMainThreadAndWait([&] {
      returnedBeforeWork = returned.load();
      done = 1;
    });
    seenByCaller = done.load();
    try {
      PerformOnMainThreadAndWait([] { throw std::runtime_error("no panel"); });
    } catch (const std::runtime_error& e) {
      rethrown = std::string(e.what()) == "no panel";
    }
    returned = true;
  });
  orv::cf::CFHolder<CFStringRef> mode(
      CFStringCreateWithCString(nullptr, "kCFRunLoopDefaultMode", kCFStringEncodingUTF8));
  while (!returned) CFRunLoopRunInMode(mode.get(), 10, true);
  caller.join();
  EXPECT_FALSE(returnedBeforeWork);
  EXPECT_EQ(seenByCaller, 1);
  EXPECT_TRUE(rethrown);
  bool ranAtOnce = false;
  PerformOnMainThreadAndWait([&] { ranAtOnce = true; });
  EXPECT_TRUE(ranAtOnce);
}

TEST(QtLoopTest, TimerMadeInAQtEventHandlerFires) {
  BackendScope backend(Kind::kQt);
  bool fired = false;
  std::shared_ptr<NSTimer> timer;
  QTimer::singleShot(0, [&] {
    timer = NSTimer::ScheduledTimerWithTimeInterval(0.01, [&](NSTimer&) { fired = true; });
  });
  SpinUntil([&] { return fired; });
  EXPECT_TRUE(fired);
}

// A button whose action is the case's body, clicked from work the loop
// serves (as a script's step is), never from Qt's own input.
class ClickTarget final : public Responder {
 public:
  explicit ClickTarget(std::function<void()> body) {
    DeclareAction("act:", [body = std::move(body)](NSObject*) { body(); });
  }
};

// What a modal run begun from served work must still be served: the
// answers given ahead (save panel, alert), a modal-mode timer, work
// performed on the main thread and a modal run nested in it; each piece of
// work run once.
TEST(QtLoopTest, ModalRunBegunFromServedWorkIsServed) {
  BackendScope backend(Kind::kQt);
  auto window = std::make_shared<NSWindow>(NSMakeRect(0, 0, 400, 300));
  window->SetName("main");
  NSApp.Register(window);
  window->MakeKeyAndOrderFront();
  int performed = 0;
  const auto stopAfter = [](int code) {
    return [code](NSWindow&, int) { NSApp.StopModalWithCode(code); };
  };
  const auto panelNamed = [](const char* name) {
    auto panel = std::make_shared<NSPanel>(NSMakeRect(0, 0, 200, 100));
    panel->SetName(name);
    return panel;
  };
  const struct {
    const char* name;
    std::function<int()> action;
    int code;
    int performed;  // main-thread work run
  } rows[] = {
      {"modal save panel answered ahead",
       [] {
         auto panel = NSSavePanel::SavePanel();
         panel->SetRequiredFileType("tif");
         AnswerNextSavePanel(std::string("/tmp/served/scan"));
         const int code = panel->RunModalForDirectory("/home", "untitled");
         return code == NSOKButton && panel->Filename() == "/tmp/served/scan.tif" ? 1 : -code;
       },
       1, 0},
      {"modal save panel cancelled ahead",
       [] {
         auto panel = NSSavePanel::SavePanel();
         AnswerNextSavePanel(std::nullopt);
         return panel->RunModalForDirectory("/home", "untitled");
       },
       NSCancelButton, 0},
      {"save panel sheet session",
       [&window, stopAfter] {
         auto panel = NSSavePanel::SavePanel();
         AnswerNextSavePanel(std::string("/tmp/served/sheet"));
         panel->BeginSheetForDirectory("/home", "", window, [stopAfter](NSSavePanel& p, int code) {
           stopAfter(code + 10)(p, code);
         });
         return NSApp.RunModalForWindow(panel);
       },
       NSOKButton + 10, 0},
      {"alert sheet session answered ahead",
       [&window, stopAfter] {
         AnswerNextSheet(NSAlertAlternateReturn);
         auto alert = NSBeginAlertSheet("Err", "OK", "Retry", "", window, stopAfter(42), "");
         return NSApp.RunModalForWindow(alert);
       },
       42, 0},
      {"modal-mode timer",
       [panelNamed] {
         auto stop = Timer(
             0, [] { NSApp.StopModalWithCode(5); }, NSModalPanelRunLoopMode);
         return NSApp.RunModalForWindow(panelNamed("timed"));
       },
       5, 0},
      {"main-thread work",
       [&performed, panelNamed] {
         PerformOnMainThread([&performed] {
           ++performed;
           NSApp.StopModalWithCode(6);
         });
         return NSApp.RunModalForWindow(panelNamed("performed"));
       },
       6, 1},
      {"modal run nested in served modal work",
       [&performed, panelNamed] {
         int inner = 0;
         PerformOnMainThread([&] {
           ++performed;
           PerformOnMainThread([&performed] {
             ++performed;
             NSApp.StopModalWithCode(8);
           });
           inner = NSApp.RunModalForWindow(panelNamed("inner"));
           NSApp.StopModalWithCode(inner + 1);
         });
         return NSApp.RunModalForWindow(panelNamed("outer"));
       },
       9, 2},
      {"session step",
       [&performed, panelNamed] {
         auto panel = panelNamed("thermometer");
         panel->OrderFront();
         PerformOnMainThread([&performed] { ++performed; });
         const int before = performed;
         RunModalSessionStep(*panel);
         panel->OrderOut();
         return performed - before;
       },
       1, 1},
  };
  // The click as the loop's change (a timer due now) and as the bridge's
  // own timer coming due.
  for (const double delay : {0.0, 0.02}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (delay > 0 ? ", timer come due" : ", timer due now"));
      performed = 0;
      std::optional<int> answered;
      auto target = std::make_shared<ClickTarget>([&] { answered = r.action(); });
      auto button = std::make_shared<NSButton>(NSMakeRect(10, 10, 80, 28));
      button->SetTarget(target);
      button->SetAction("act:");
      window->ContentView()->AddSubview(button);
      int clicks = 0;
      auto click = NSTimer::ScheduledTimerWithTimeInterval(delay, [&](NSTimer&) {
        ++clicks;
        button->PerformClick();
      });
      // A case whose modal run is never served fails by ctest's time limit.
      SpinUntil([&] { return answered.has_value(); });
      EXPECT_EQ(*answered, r.code);
      EXPECT_EQ(clicks, 1);
      EXPECT_EQ(performed, r.performed);
      EXPECT_FALSE(NSApp.InModalRun());
      EXPECT_EQ(NSApp.AttachedSheet(*window), nullptr);
      button->RemoveFromSuperview();
    }
  }
  window->OrderOut();
}

// Counts the bridge's runs of the loop over a span of fake time, with the
// application's two repeating timers (0.4 s and 0.25 s) in the default
// mode; in `modal`, inside a modal run with a default-mode timer due.
long RunsOver(double seconds, bool modal) {
  orv_test::FakeClock clock;
  auto idle = Timer(
      0.4, [] {}, NSDefaultRunLoopMode, true);
  auto status = Timer(
      0.25, [] {}, NSDefaultRunLoopMode, true);
  std::shared_ptr<NSTimer> due;
  const long before = CurrentBridge()->Runs();
  bool done = false;
  // A loop run without end would never get to the time: stop it.
  QMetaObject::Connection guard =
      QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] {
        if (CurrentBridge()->Runs() - before > 100000) {
          done = true;
          if (NSApp.InModalRun()) NSApp.StopModal();
        }
      });
  if (modal) {
    due = Timer(
        -1, [] {}, NSDefaultRunLoopMode);
    auto panel = std::make_shared<NSPanel>();
    panel->SetName("counting");
    auto end = Timer(
        seconds, [] { NSApp.StopModal(); }, NSModalPanelRunLoopMode);
    NSApp.RunModalForWindow(panel);
  } else {
    auto end = Timer(
        seconds, [&] { done = true; }, NSDefaultRunLoopMode);
    SpinUntil([&] { return done; });
  }
  QObject::disconnect(guard);
  for (auto* t : {idle.get(), status.get()}) t->Invalidate();
  if (due) due->Invalidate();
  return CurrentBridge()->Runs() - before;
}

TEST(QtLoopTest, LoopRunsNoMoreThanThirtyTimesASecond) {
  BackendScope backend(Kind::kQt);
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal ? "modal" : "idle");
    const long runs = RunsOver(10, modal);
    EXPECT_GT(runs, 0);
    EXPECT_LE(runs, 30 * 10);
  }
}

// On Qt a sheet is a dialog of its window, modal to that window alone, also
// while a modal run goes on it; once ended it is a window of its own again.
TEST(QtLoopTest, SheetIsModalToItsWindowOnly) {
  BackendScope backend(Kind::kQt);
  auto main = std::make_shared<NSWindow>(NSMakeRect(0, 0, 400, 300));
  auto other = std::make_shared<NSWindow>(NSMakeRect(420, 0, 200, 100));
  auto sheet = std::make_shared<NSPanel>(NSMakeRect(0, 0, 200, 100));
  sheet->SetName("sheet");
  main->OrderFront();
  other->OrderFront();
  NSApp.BeginSheet(sheet, main);
  QWidget* s = WidgetOf(*sheet);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->parentWidget(), WidgetOf(*main));
  EXPECT_EQ(s->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(s->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), s);
  Qt::WindowModality during = Qt::NonModal;
  auto look = Timer(
      0,
      [&] {
        during = s->windowModality();
        NSApp.StopModalWithCode(3);
      },
      NSModalPanelRunLoopMode);
  EXPECT_EQ(NSApp.RunModalForWindow(sheet), 3);
  EXPECT_EQ(during, Qt::WindowModal);
  NSApp.EndSheet(sheet);
  sheet->OrderOut();
  EXPECT_EQ(s->parentWidget(), nullptr);
  EXPECT_EQ(s->windowModality(), Qt::NonModal);
  EXPECT_FALSE(s->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  for (auto* w : {main.get(), other.get()}) w->OrderOut();
}

}  // namespace
}  // namespace orv::appkit::test
