/*
 * Keeps the application's state (launch, windows, sheets, modal runs) and passes whatever must be
 * shown to the one backend of the process. NSApplicationMain checks for a display, makes the
 * application, loads the main nib and enters Run. Other threads hand work over through a locked
 * queue that a run-loop source drains on the main thread, in the default and the modal mode alike.
 * Modal runs form a stack whose top decides what a stop ends, and CurrentMode is derived from that
 * stack and the session step flag, so both are updated before the backend hears of a mode change.
 */
#include "platform/appkit/NSApplication.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSTextLayout.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFBundle.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFRunLoop.h"
#include "platform/cf/CFString.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"

const std::string NSModalPanelRunLoopMode = "NSModalPanelRunLoopMode";
const std::string NSAppleEventManagerWillProcessFirstEventNotification =
    "NSAppleEventManagerWillProcessFirstEventNotification";

namespace orv::appkit {

namespace {

std::unique_ptr<Backend>& TheBackend() {
  // Held through a pointer that is not deleted, so the backend is not torn down among the static
  // destructors at exit.
  static std::unique_ptr<Backend>* backend = new std::unique_ptr<Backend>;
  return *backend;
}

}  // namespace

Backend& CurrentBackend() {
  if (!TheBackend()) {
    const char* which = std::getenv("ORV_APPKIT_BACKEND");
    // Any other value, or none, selects Qt. The variable is read only while no backend is set.
    if (which != nullptr && std::string(which) == "recording") {
      TheBackend() = std::make_unique<RecordingBackend>();
    } else {
      TheBackend() = MakeQtBackend();
    }
  }
  return *TheBackend();
}

// Destroys the backend in use before. Passing null makes the next CurrentBackend call choose
// afresh.
void UseBackend(std::unique_ptr<Backend> backend) { TheBackend() = std::move(backend); }

bool HasBackend() { return TheBackend() != nullptr; }

// --- work for the main thread ---

namespace {

// The lock guards only the work list; source is set once, before the queue is visible to any
// thread, and is then only read.
struct MainQueue {
  std::mutex lock;
  std::deque<std::function<void()>> work;
  CFRunLoopSourceRef source = nullptr;
};

MainQueue& Queue() {
  // Initialization of a local static runs once even when several threads arrive together, so any
  // thread may be the first to queue work.
  static MainQueue* queue = [] {
    auto* q = new MainQueue;
    CFRunLoopSourceContext context{};
    context.info = q;
    context.perform = [](void* info) {
      auto* queue = static_cast<MainQueue*>(info);
      // Drains until empty because signals merge: three items queued before the loop wakes may
      // bring a single perform call. Work queued by a running item is picked up in the same pass.
      for (;;) {
        std::function<void()> work;
        {
          std::lock_guard<std::mutex> guard(queue->lock);
          if (queue->work.empty()) return;
          work = std::move(queue->work.front());
          queue->work.pop_front();
        }
        // Runs with the lock released, so the work may itself call PerformOnMainThread without
        // deadlocking. It has already left the queue, so a nested drain cannot run it twice.
        work();
      }
    };
    q->source = CFRunLoopSourceCreate(nullptr, 0, &context);
    CFRunLoopRef main = CFRunLoopGetMain();
    orv::cf::CFHolder<CFStringRef> modal(
        CFStringCreateWithCString(nullptr, NSModalPanelRunLoopMode.c_str(), kCFStringEncodingUTF8));
    // With the modal mode among the common modes, the source added next also fires during a modal
    // run; otherwise queued work would wait until that run ended.
    CFRunLoopAddCommonMode(main, modal.get());
    CFRunLoopAddSource(main, q->source, kCFRunLoopCommonModes);
    return q;
  }();
  return *queue;
}

}  // namespace

// Callable from any thread. Work starts in the order queued, and even on the main thread it runs
// later from the run loop, not inside this call.
void PerformOnMainThread(std::function<void()> work) {
  MainQueue& q = Queue();
  {
    std::lock_guard<std::mutex> guard(q.lock);
    q.work.push_back(std::move(work));
  }
  // The item is in the queue before the signal, so the perform call finds it. Signalling only
  // marks the source; a sleeping loop needs the wake-up as well.
  CFRunLoopSourceSignal(q.source);
  CFRunLoopWakeUp(CFRunLoopGetMain());
}

void PerformOnMainThreadAndWait(std::function<void()> work) {
  // Waiting here on the main thread would block the very thread that has to drain the queue.
  if (NSThread::IsMainThread()) {
    work();
    return;
  }
  struct Done {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr failure;
  };
  // Shared by the waiter and the queued work, so the mutex and condition outlive whichever side
  // finishes first.
  auto done = std::make_shared<Done>();
  PerformOnMainThread([done, work = std::move(work)] {
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      // Caught so that it does not escape through the run loop's callback; it is rethrown below in
      // the thread that asked for the work.
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> guard(done->lock);
    done->failure = failure;
    done->done = true;
    done->changed.notify_all();
  });
  std::unique_lock<std::mutex> guard(done->lock);
  // The predicate covers work that finished before the wait began as well as spurious wake-ups.
  done->changed.wait(guard, [&] { return done->done; });
  if (done->failure) std::rethrow_exception(done->failure);
}

void RunModalSessionStep(NSWindow& panel) { NSApp.RunModalSessionStep(panel); }

long ModalSessionSteps() { return NSApp.ModalSessionSteps(); }

Pixels GrabPixels(NSView& view) { return CurrentBackend().Grab(view); }
double StringWidth(const std::string& text, NSView& field) {
  return CurrentBackend().StringWidth(text, field);
}
std::vector<std::string> LaidOutLines(const std::string& text, double width, NSView& fontOf) {
  return CurrentBackend().LayOutLines(text, width, fontOf);
}
bool DragInView(NSView& view, NSPoint from, NSPoint to) {
  return CurrentBackend().Drag(view, from, to);
}

bool PressInView(NSView& view, NSPoint at) { return CurrentBackend().Press(view, at, true); }

bool ReleaseInView(NSView& view, NSPoint at) { return CurrentBackend().Press(view, at, false); }
Pixels GrabPixels(NSWindow& window) { return CurrentBackend().Grab(window); }
Pixels GrabScreenRegion(NSWindow& window) { return CurrentBackend().GrabScreenRegion(window); }
bool HasScreenToGrab() { return CurrentBackend().HasScreenToGrab(); }

}  // namespace orv::appkit

using orv::appkit::CurrentBackend;

NSApplication::NSApplication() {
  // Settles the backend, so a different one has to be given to UseBackend before the first call of
  // Shared.
  CurrentBackend();
  // The queue of PerformOnMainThread, and with it the modal mode among the
  // common modes, exists from the start.
  orv::appkit::PerformOnMainThread([] {});
}

NSApplication& NSApplication::Shared() {
  static NSApplication* app = new NSApplication;
  return *app;
}

void NSApplication::SetMainMenu(const std::shared_ptr<NSMenu>& menu) {
  fMainMenu = menu;
  if (menu) CurrentBackend().MenuChanged(*menu);
}

void NSApplication::Run() {
  // The launch steps happen once; a later Run goes straight to the loop.
  if (!fLaunched) {
    fLaunched = true;
    // The first event is about to be processed: its handlers go in now.
    NSNotificationCenter::DefaultCenter().PostNotificationName(
        NSAppleEventManagerWillProcessFirstEventNotification, nullptr);
    if (fDelegate) fDelegate->ApplicationDidFinishLaunching();
  }
  // The delegate may have terminated during launch. Terminate stops the backend only while
  // fRunning is set, so the loop must not be entered in that case.
  if (fTerminated) return;
  fRunning = true;
  CurrentBackend().Run();
  fRunning = false;
}

void NSApplication::Terminate() {
  if (fTerminated) return;
  // Set before the delegate is told, so a Terminate called from its handler returns at once.
  fTerminated = true;
  if (fDelegate) fDelegate->ApplicationWillTerminate();
  // Every nested modal run is marked, not just the innermost, so that all of them unwind. Their
  // codes stay as they were.
  for (Modal& m : fModal) m.stopped = true;
  if (fRunning) CurrentBackend().Stop();
}

// Runs the window modally and returns the code of the stop. The record is pushed before the mode
// change is announced, because CurrentMode looks at the stack.
int NSApplication::RunModalForWindow(const std::shared_ptr<NSWindow>& window) {
  fModal.push_back(Modal{window});
  const std::size_t depth = fModal.size();
  // The run ends here however the backend leaves it (a recording body
  // that throws included): its record goes, the panel hides and the mode
  // is the one outside it again.
  struct Ending {
    NSApplication& app;
    NSWindow& panel;
    ~Ending() {
      // Popped first, so that the backend reads the outer mode when told of the change: still
      // modal inside another run, otherwise the default.
      app.fModal.pop_back();
      panel.OrderOut();
      CurrentBackend().ModeChanged();
    }
  } ending{*this, *window};
  CurrentBackend().ModeChanged();
  window->MakeKeyAndOrderFront();
  // Runs nested within this one leave its record where it is (a deque).
  CurrentBackend().RunModal(*window, fModal.back().stopped);
  // The code is read before the destructor of ending pops the record. Depth is this run's own
  // place: for a run nested in one other it is 2, so the record is at index 1.
  return fModal[depth - 1].code;
}

// Ends only the innermost run: with two nested, code 1001 goes to the inner one and the outer goes
// on. Without a run it does nothing.
void NSApplication::StopModalWithCode(int code) {
  if (fModal.empty()) return;
  fModal.back().stopped = true;
  fModal.back().code = code;
  CurrentBackend().ModalStopped();
}

std::string NSApplication::CurrentMode() const {
  return fModal.empty() && !fInStep ? std::string("kCFRunLoopDefaultMode")
                                    : NSModalPanelRunLoopMode;
}

void NSApplication::RunModalSessionStep(NSWindow& panel) {
  // A step asked for from within a step is dropped and not counted.
  if (fInStep) return;
  ++fSteps;
  // Restores the flag and announces the mode again even if the backend's step throws.
  struct Step {
    bool& on;
    explicit Step(bool& flag) : on(flag) {
      on = true;
      CurrentBackend().ModeChanged();
    }
    ~Step() {
      on = false;
      CurrentBackend().ModeChanged();
    }
  } step(fInStep);
  CurrentBackend().SessionStep(panel);
}

// Both windows must be non-null. The list holds them weakly, so the caller has to keep the sheet
// alive while it is up.
void NSApplication::BeginSheet(const std::shared_ptr<NSWindow>& sheet,
                               const std::shared_ptr<NSWindow>& parent) {
  fSheets.emplace_back(sheet, parent);
  sheet->OrderFront();
  CurrentBackend().SheetBegun(*sheet, *parent);
}

void NSApplication::EndSheet(const std::shared_ptr<NSWindow>& sheet) {
  for (auto it = fSheets.begin(); it != fSheets.end(); ++it) {
    if (it->first.lock() == sheet) {
      // Removed before the backend is told, so AttachedSheet no longer reports it by then. Ending
      // a sheet that is not listed does nothing.
      fSheets.erase(it);
      CurrentBackend().SheetEnded(*sheet);
      return;
    }
  }
}

std::shared_ptr<NSWindow> NSApplication::AttachedSheet(const NSWindow& parent) const {
  for (const auto& [sheet, p] : fSheets) {
    // Of several sheets on one parent, the one begun first is returned.
    if (p.lock().get() == &parent) return sheet.lock();
  }
  return nullptr;
}

void NSApplication::Beep() { CurrentBackend().Beep(); }

void NSApplication::OpenURL(const std::string& url) { CurrentBackend().OpenURL(url); }

std::vector<std::shared_ptr<NSWindow>> NSApplication::Windows() const {
  std::vector<std::shared_ptr<NSWindow>> all;
  for (const auto& w : fWindows) {
    // Windows already destroyed are skipped; their entries stay in the list.
    if (auto s = w.lock()) all.push_back(s);
  }
  return all;
}

void NSApplication::Register(const std::shared_ptr<NSWindow>& window) {
  for (const auto& w : fWindows) {
    if (w.lock() == window) return;
  }
  fWindows.push_back(window);
}

// Terminates when no visible window other than a panel is left and the delegate agrees. The closed
// window must already be hidden at this point, or it would count as still open.
void NSApplication::WindowClosed(NSWindow&) {
  for (const auto& w : Windows()) {
    if (w->IsVisible() && !w->IsPanel()) return;
  }
  if (fDelegate && fDelegate->ApplicationShouldTerminateAfterLastWindowClosed()) Terminate();
}

namespace {

// A variable set to the empty string counts as not set.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

int NSApplicationMain(int, const char**) {
  // Qt aborts when it finds no platform to show windows on: say so and end
  // before it starts. The recording backend shows nothing and needs none; a
  // backend chosen already has its platform.
  const char* which = std::getenv("ORV_APPKIT_BACKEND");
  const bool recording = which != nullptr && std::string(which) == "recording";
  if (!orv::appkit::HasBackend() && !recording && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") &&
      !Set("QT_QPA_PLATFORM")) {
    std::fprintf(stderr,
                 "no display to show windows on: set DISPLAY, WAYLAND_DISPLAY or "
                 "QT_QPA_PLATFORM\n");
    return 1;
  }
  // The first use of NSApp creates the backend, so the display check has to come before it.
  NSApplication& app = NSApp;
  CFBundleRef bundle = CFBundleGetMainBundle();
  std::string nib = "MainMenu";
  if (bundle != nullptr) {
    CFTypeRef name = CFBundleGetValueForInfoDictionaryKey(
        bundle, orv::cf::CFHolder<CFStringRef>(
                    CFStringCreateWithCString(nullptr, "NSMainNibFile", kCFStringEncodingUTF8))
                    .get());
    char text[256];
    // The default name stays unless the entry is a string that fits in 256 bytes of UTF-8 with its
    // terminator. The value belongs to the bundle and is not released here.
    if (name != nullptr && CFGetTypeID(name) == CFStringGetTypeID() &&
        CFStringGetCString(static_cast<CFStringRef>(name), text, sizeof text,
                           kCFStringEncodingUTF8)) {
      nib = text;
    }
  }
  // Loaded ahead of Run, so the nib's objects exist when the launch notification goes out. A
  // failed load ends the program with status 1.
  orv::appkit::NibResult loaded = orv::appkit::LoadMainBundleNib(nib);
  if (!loaded.error.empty()) {
    std::fprintf(stderr, "%s\n", loaded.error.c_str());
    return 1;
  }
  app.Run();
  return 0;
}
