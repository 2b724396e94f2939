#pragma once
// What shows the AppKit objects: one backend per process, chosen before the
// application exists. The objects call it on every change; it keeps its
// widgets as the objects' peers.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/foundation/PlistValue.h"

namespace orv::appkit {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::string Name() const = 0;

  virtual void ViewChanged(NSView& view) = 0;
  virtual void WindowChanged(NSWindow& window) = 0;
  virtual void MenuChanged(NSMenu& menu) = 0;
  virtual void Redisplay(NSView& view, const NSRect* rect) = 0;
  // The redisplays asked of the window's views so far, drawn now.
  virtual void DisplayIfNeeded(NSWindow&) {}
  virtual bool IsOnScreen(NSWindow& window) { return window.IsVisible(); }
  virtual void Beep() = 0;
  virtual void OpenURL(const std::string& url) = 0;
  // Shows the folder holding `path` in the file manager (NSWorkspace.h).
  virtual bool Reveal(const std::string& path) = 0;
  virtual void SheetBegun(NSWindow& sheet, NSWindow& parent) = 0;
  virtual void SheetEnded(NSWindow& sheet) = 0;

  // Runs the application's loop until Stop.
  virtual void Run() = 0;
  virtual void Stop() = 0;
  // Runs a modal loop for `window` until `stopped` becomes true.
  virtual void RunModal(NSWindow& window, const bool& stopped) = 0;
  // The modal run's stop has been asked (wake the loop).
  virtual void ModalStopped() = 0;
  // The run-loop mode changed (a modal run or a session step began or
  // ended).
  virtual void ModeChanged() = 0;
  // A modal session step on `panel` (NSApplication.h), in the modal mode:
  // pending events processed once under the step's filter and the main run
  // loop run once in the current mode, then the deferred paints asked for.
  virtual void SessionStep(NSWindow& panel) = 0;

  // A press at `from`, moves to `to` and the release there, in the view's
  // coordinates, as the user's pointer makes them (false: not shown).
  virtual bool Drag(NSView&, NSPoint, NSPoint) { return false; }
  // A press (down) or a release of the pointer at `at`, the same way.
  virtual bool Press(NSView&, NSPoint, bool) { return false; }
  // Shows `menu` as a context menu at `at` (window coordinates) of the
  // view's window until an item is chosen (answered) or it is dismissed
  // (null); AnswerMenu chooses for the menu up now (false when none).
  virtual NSMenuItem* PopUpMenu(NSMenu& menu, NSPoint at, NSView& view) = 0;
  virtual bool AnswerMenu(const std::optional<std::string>& title) = 0;
  // The width of `text` in the font of `field` (points).
  virtual double StringWidth(const std::string& text, NSView& field) = 0;
  // The desktop's clipboard: its data by MIME type (Scrap.h).
  virtual void SetClipboard(const std::map<std::string, NSData>& data) = 0;
  virtual std::map<std::string, NSData> ClipboardData() const = 0;
  // The lines `text` is laid out in within `width` points in the font of
  // `view` (NSTextLayout.h).
  virtual std::vector<std::string> LayOutLines(const std::string& text, double width,
                                               NSView& view) = 0;
  // The cursor to show changed.
  virtual void CursorChanged(const NSCursor& cursor) = 0;

  // The main screen's frame and its visible part, y up (NSScreen.h).
  virtual NSRect Screen() const { return NSMakeRect(0, 0, 1280, 1024); }
  virtual NSRect VisibleScreen() const { return Screen(); }
  virtual Pixels Grab(NSView&) { return {}; }
  virtual Pixels Grab(NSWindow&) { return {}; }
  // The screen's pixels as its server shows them, cut to the window's
  // region (GrabScreenRegion).
  virtual Pixels GrabScreenRegion(NSWindow&) { return {}; }
  // Whether the windows are on a display server whose picture can be grabbed.
  virtual bool HasScreenToGrab() const { return false; }
};

// The backend in use (made on first use: Qt unless ORV_APPKIT_BACKEND is
// "recording").
Backend& CurrentBackend();
// Chooses the backend: before the application exists, or (tests) between
// cases, when no modal run lasts; objects shown by the backend before get
// their peers anew.
void UseBackend(std::unique_ptr<Backend> backend);
bool HasBackend();

// Made by the Qt backend's source (QtBackend.cpp).
std::unique_ptr<Backend> MakeQtBackend();

}  // namespace orv::appkit
