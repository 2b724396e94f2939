#pragma once
// The application: one per process (NSApp), made on first use with the
// backend chosen before it (orv::appkit::UseBackend; NSApplicationMain
// chooses by ORV_APPKIT_BACKEND: "recording", otherwise Qt). Main thread
// only, but PerformOnMainThread may be called from any thread.
//
// The one main loop is the backend's: the Qt backend serves the main
// thread's Core Foundation run loop from Qt's wait (platform/cf's wait
// descriptor and next timer date) in the current mode: the default mode,
// NSModalPanelRunLoopMode while a modal run lasts, so that default-mode
// timers stay silent in a modal panel. The recording backend runs the loop
// only when asked (RecordingBackend::RunUntil).

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"

// The mode of modal runs; one of the main loop's common modes.
extern const std::string NSModalPanelRunLoopMode;

// Posted on the default centre once, as the run begins, before the
// delegate hears applicationDidFinishLaunching: (the application installs
// its Apple-event handlers then).
extern const std::string NSAppleEventManagerWillProcessFirstEventNotification;

// Answers of modal runs.
enum : int { NSModalResponseStop = -1000, NSModalResponseAbort = -1001 };

class NSApplicationDelegate {
 public:
  virtual ~NSApplicationDelegate() = default;
  virtual void ApplicationDidFinishLaunching() {}
  virtual bool ApplicationShouldTerminateAfterLastWindowClosed() { return false; }
  virtual void ApplicationWillTerminate() {}
};

class NSApplication : public NSObject {
 public:
  static NSApplication& Shared();
  std::string ClassName() const override { return "NSApplication"; }

  void SetDelegate(const std::shared_ptr<NSApplicationDelegate>& delegate) { fDelegate = delegate; }
  std::shared_ptr<NSApplicationDelegate> Delegate() const { return fDelegate; }
  // Null takes the main menu away (windows made after it get no menu bar).
  void SetMainMenu(const std::shared_ptr<NSMenu>& menu);
  const std::shared_ptr<NSMenu>& MainMenu() const { return fMainMenu; }

  // Finishes launching (the delegate hears applicationDidFinishLaunching:,
  // once) and runs until Terminate.
  void Run();
  bool IsRunning() const { return fRunning; }
  // Tells the delegate, then stops the run (or, not running, marks the
  // application terminated).
  void Terminate();
  bool IsTerminated() const { return fTerminated; }

  // Runs `window` modally until StopModal; answers the code.
  int RunModalForWindow(const std::shared_ptr<NSWindow>& window);
  void StopModal() { StopModalWithCode(NSModalResponseStop); }
  void StopModalWithCode(int code);
  bool InModalRun() const { return !fModal.empty(); }
  // The run-loop mode now: NSModalPanelRunLoopMode during a modal run or a
  // modal session step.
  std::string CurrentMode() const;

  // One step of a modal session on `panel` (orv::appkit::RunModalSessionStep).
  void RunModalSessionStep(NSWindow& panel);
  bool InModalSessionStep() const { return fInStep; }
  long ModalSessionSteps() const { return fSteps; }

  // A sheet: shown over `parent` until EndSheet (on Qt modal to `parent`
  // alone).
  void BeginSheet(const std::shared_ptr<NSWindow>& sheet, const std::shared_ptr<NSWindow>& parent);
  void EndSheet(const std::shared_ptr<NSWindow>& sheet);
  std::shared_ptr<NSWindow> AttachedSheet(const NSWindow& parent) const;

  void Beep();
  void OpenURL(const std::string& url);
  // The windows made so far that still exist.
  std::vector<std::shared_ptr<NSWindow>> Windows() const;
  std::shared_ptr<NSWindow> KeyWindow() const { return fKey.lock(); }

  // Called by windows.
  void Register(const std::shared_ptr<NSWindow>& window);
  void SetKeyWindow(const std::shared_ptr<NSWindow>& window) { fKey = window; }
  void WindowClosed(NSWindow& window);

 private:
  NSApplication();
  struct Modal {
    std::shared_ptr<NSWindow> window;
    bool stopped = false;
    int code = 0;
  };

  std::shared_ptr<NSApplicationDelegate> fDelegate;
  std::shared_ptr<NSMenu> fMainMenu;
  std::vector<std::weak_ptr<NSWindow>> fWindows;
  std::vector<std::pair<std::weak_ptr<NSWindow>, std::weak_ptr<NSWindow>>> fSheets;
  std::weak_ptr<NSWindow> fKey;
  std::deque<Modal> fModal;
  bool fLaunched = false;
  bool fRunning = false;
  bool fTerminated = false;
  bool fInStep = false;
  long fSteps = 0;
};

#define NSApp (NSApplication::Shared())

// Loads the main bundle's main nib (Info.plist NSMainNibFile), wakes its
// objects, makes its delegate the application's, and runs. Answers the
// process's exit status (1 when the nib cannot be loaded).
int NSApplicationMain(int argc, const char** argv);

namespace orv::appkit {

// Runs `work` on the main thread, from its run loop in the common modes
// (NSModalPanelRunLoopMode among them), in the order posted. Any thread.
void PerformOnMainThread(std::function<void()> work);
// performSelectorOnMainThread:withObject:waitUntilDone:YES: `work` run as
// PerformOnMainThread runs it, the caller waiting until it has returned
// (what it throws is thrown again in the caller); on the main thread it
// runs at once. Any thread.
void PerformOnMainThreadAndWait(std::function<void()> work);

// One step of a modal session on `panel`, for a long computation that keeps
// the main thread (a final scan's stages): the user interface gets one turn
// in which only the panel lives. The backend's pending events are processed
// once: the panel's input and paints pass, input to any other window is
// dropped (never performed), other windows' paints are deferred to after
// the step. The main run loop runs once in NSModalPanelRunLoopMode, so
// default-mode timers and sources (the application's idle, status and
// marching-ants timers, its Apple-event server) stay silent while the
// modal mode's and PerformOnMainThread's work run. A step asked for within
// a step does nothing. Main thread only.
void RunModalSessionStep(NSWindow& panel);
// How many steps have run in this process.
long ModalSessionSteps();

// The window's or view's pixels as shown, RGBA rows top to bottom (Qt
// backend; empty elsewhere).
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};
Pixels GrabPixels(NSView& view);
Pixels GrabPixels(NSWindow& window);
// What the screen shows where the window is: the screen's picture as its
// display server holds it (on X the root window's contents, so other
// windows over it are in it too), cut to the window's region, its on-screen
// part only. Empty for a window not shown, and on the recording backend.
// Paints the window still owes are not made first: DisplayIfNeeded.
Pixels GrabScreenRegion(NSWindow& window);
// Whether the windows are shown by a display server whose picture
// GrabScreenRegion reads (not on Qt's offscreen or minimal platforms, nor on
// the recording backend).
bool HasScreenToGrab();
// The width of `text` in the font of `field` (the recording backend: seven
// points a character).
double StringWidth(const std::string& text, NSView& field);
// A drag in the view from one point to another (its coordinates) through
// the backend's own pointer events (Qt's), the view's window shown; false
// where the backend has none (recording: tests call the view's members).
bool DragInView(NSView& view, NSPoint from, NSPoint to);
// A press, or a release, of the pointer at a point of the view in the same
// way (a press held while the loop runs, for a button's hold); false where
// the backend has no pointer.
bool PressInView(NSView& view, NSPoint at);
bool ReleaseInView(NSView& view, NSPoint at);
// Writes the window's or view's pixels as a PNG; false without pixels.
bool GrabToPNG(NSWindow& window, const std::string& path);
bool GrabToPNG(NSView& view, const std::string& path);
// Writes grabbed pixels as a PNG; false without pixels or when it cannot be
// written (the Qt backend's encoder).
bool WritePNG(const Pixels& pixels, const std::string& path);

}  // namespace orv::appkit
