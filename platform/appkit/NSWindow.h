#pragma once
// Windows, panels and drawers. A window's frame is in screen coordinates
// (y up from the bottom of the screen, orv::appkit::ScreenFrame()); its
// content view fills it. Main thread only.
//
// Frame autosave: SetFrameAutosaveName keeps the frame under a name in the
// application's preferences ("NSWindow Frame NAME": "x y w h"), written by
// SaveFrameUsingName; SetFrameUsingName restores it (false when none is
// saved). The delegate hears windowShouldZoom:toFrame: and
// windowShouldClose:.

#include <memory>
#include <string>

#include "platform/appkit/NSView.h"

class NSWindow;
class NSToolbar;

class NSWindowDelegate {
 public:
  virtual ~NSWindowDelegate() = default;
  virtual bool WindowShouldZoomToFrame(NSWindow&, const NSRect&) { return true; }
  virtual bool WindowShouldClose(NSWindow&) { return true; }
};

struct NSColor {
  double red = 1, green = 1, blue = 1, alpha = 1;
  static NSColor WhiteColor() { return {1, 1, 1, 1}; }
  static NSColor BlackColor() { return {0, 0, 0, 1}; }
  // Makes it the colour of the drawing that follows (NSGraphics.h).
  void Set() const;
};

class NSWindow : public NSObject {
 public:
  explicit NSWindow(NSRect frame = NSMakeRect(0, 0, 400, 300));
  ~NSWindow() override;
  std::string ClassName() const override { return "NSWindow"; }

  const std::string& Name() const { return fName; }
  void SetName(std::string name) { fName = std::move(name); }
  const std::string& Title() const { return fTitle; }
  void SetTitle(const std::string& title);
  const NSRect& Frame() const { return fFrame; }
  // Moves and sizes the window; its content view takes the new size (its
  // subviews following their masks).
  void SetFrame(const NSRect& frame, bool display = true);
  // The content view fills the frame below the toolbar.
  const std::shared_ptr<NSView>& ContentView() const { return fContent; }
  // contentRectForFrameRect:styleMask: (this layer's windows have no
  // decorations of their own: the frame itself).
  static NSRect ContentRectForFrameRect(const NSRect& frame, unsigned styleMask = 0);
  // The toolbar (NSToolbar.h): put in, the frame grows downward by its
  // height (the content keeps its size); null takes it away.
  void SetToolbar(const std::shared_ptr<NSToolbar>& toolbar);
  const std::shared_ptr<NSToolbar>& Toolbar() const { return fToolbar; }
  void SetContentView(const std::shared_ptr<NSView>& view);
  const NSColor& BackgroundColor() const { return fBackground; }
  void SetBackgroundColor(const NSColor& colour);

  bool IsVisible() const { return fVisible; }
  bool IsKeyWindow() const;
  void MakeKeyAndOrderFront();
  void OrderFront();
  void OrderOut();
  void Center();
  // The user's zoom: asks the delegate, then takes `frame`.
  void Zoom(const NSRect& frame);
  // The user's close: asks the delegate, then orders the window out.
  void PerformClose();
  void MakeFirstResponder(const std::shared_ptr<NSView>& view);
  std::shared_ptr<NSView> FirstResponder() const { return fFirstResponder.lock(); }
  // Whether moves of the pointer reach the view under it.
  void SetAcceptsMouseMovedEvents(bool accepts) { fMouseMoved = accepts; }
  bool AcceptsMouseMovedEvents() const { return fMouseMoved; }

  void SetDelegate(const std::shared_ptr<NSWindowDelegate>& delegate) { fDelegate = delegate; }
  std::shared_ptr<NSWindowDelegate> Delegate() const { return fDelegate.lock(); }

  void SetFrameAutosaveName(const std::string& name) { fAutosave = name; }
  bool SetFrameUsingName(const std::string& name);
  void SaveFrameUsingName(const std::string& name);

  // Panels float over their application's windows.
  virtual bool IsPanel() const { return false; }
  // The view of that name in the window.
  std::shared_ptr<NSView> FindView(const std::string& name) const;

  orv::appkit::Peer* GetPeer() const { return fPeer.get(); }
  void SetPeer(std::unique_ptr<orv::appkit::Peer> peer) { fPeer = std::move(peer); }
  // Tells the backend the window's state changed.
  void Changed();

 private:
  friend class NSToolbar;
  // The toolbar's height changed from `before`: the frame follows.
  void ToolbarHeightChanged(double before);
  NSRect ContentFrame() const;

  std::string fName;
  std::string fTitle;
  NSRect fFrame;
  std::shared_ptr<NSView> fContent;
  std::shared_ptr<NSToolbar> fToolbar;
  NSColor fBackground{0.93, 0.93, 0.93, 1};
  bool fVisible = false;
  std::weak_ptr<NSView> fFirstResponder;
  bool fMouseMoved = false;
  std::weak_ptr<NSWindowDelegate> fDelegate;
  std::string fAutosave;
  std::unique_ptr<orv::appkit::Peer> fPeer;
};

class NSPanel : public NSWindow {
 public:
  using NSWindow::NSWindow;
  std::string ClassName() const override { return "NSPanel"; }
  bool IsPanel() const override { return true; }
};

// Drawer states.
enum : int { NSDrawerClosedState = 0, NSDrawerOpeningState = 1, NSDrawerOpenState = 2 };

// A drawer: a tool window beside its parent window, showing its content
// view while open.
class NSDrawer : public NSObject {
 public:
  explicit NSDrawer(NSSize contentSize = {200, 300});
  std::string ClassName() const override { return "NSDrawer"; }
  void SetParentWindow(const std::shared_ptr<NSWindow>& window) { fParent = window; }
  std::shared_ptr<NSWindow> ParentWindow() const { return fParent.lock(); }
  const std::shared_ptr<NSWindow>& ToolWindow() const { return fTool; }
  std::shared_ptr<NSView> ContentView() const { return fTool->ContentView(); }
  void SetContentView(const std::shared_ptr<NSView>& view) { fTool->SetContentView(view); }
  NSSize ContentSize() const { return fTool->Frame().size; }
  int State() const { return fState; }
  void Open();
  void Close();
  void Toggle() { fState == NSDrawerOpenState ? Close() : Open(); }

 private:
  std::weak_ptr<NSWindow> fParent;
  std::shared_ptr<NSWindow> fTool;
  int fState = NSDrawerClosedState;
};

namespace orv::appkit {

// The screen's visible frame (the backend's screen; 1280 × 1024 without).
NSRect ScreenFrame();

}  // namespace orv::appkit
