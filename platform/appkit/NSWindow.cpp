/*
 * Keeps a window's frame, content view and toolbar in step and passes state changes to the backend
 * through Changed(). Geometry goes through SetFrame: toolbar changes, centring, zooming and
 * restoring a saved frame end there, and it sizes the content view from ContentFrame() and lays
 * out the toolbar. The content view and the toolbar's view hold a raw pointer back to the window,
 * set and cleared here. Showing a window registers it with NSApp, so it must be owned by a
 * std::shared_ptr. A drawer is a panel placed against its parent's right edge.
 */
#include "platform/appkit/NSWindow.h"

#include <algorithm>
#include <cstdio>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"

NSWindow::NSWindow(NSRect frame) : fFrame(frame), fContent(std::make_shared<NSView>()) {
  fContent->fFrame = NSMakeRect(0, 0, frame.size.width, frame.size.height);
  fContent->fWindow = this;
  fContent->SetAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
}

NSWindow::~NSWindow() {
  // Others may still hold the content view or the toolbar after the window is gone, so their raw
  // pointers to it are cleared here.
  if (fContent) fContent->fWindow = nullptr;
  if (fToolbar) {
    fToolbar->View()->fWindow = nullptr;
    fToolbar->Detach();
  }
}

NSRect NSWindow::ContentRectForFrameRect(const NSRect& frame, unsigned) { return frame; }

// In window coordinates, with the toolbar taken off the top: a 400 × 300 frame with a toolbar 40
// high leaves 400 × 260. A toolbar taller than the frame gives height 0, not a negative one.
NSRect NSWindow::ContentFrame() const {
  const double bar = fToolbar ? fToolbar->Height() : 0;
  return NSMakeRect(0, 0, fFrame.size.width, std::max(fFrame.size.height - bar, 0.0));
}

void NSWindow::SetToolbar(const std::shared_ptr<NSToolbar>& toolbar) {
  if (toolbar == fToolbar) return;
  if (fToolbar) {
    // The old height is read before the toolbar goes, and fToolbar is null before
    // ToolbarHeightChanged, which takes the current height from it. The frame thus shrinks by the
    // full old height before a new toolbar adds its own.
    const double before = fToolbar->Height();
    fToolbar->View()->fWindow = nullptr;
    fToolbar->View()->DropPeers();
    fToolbar->Detach();
    fToolbar = nullptr;
    ToolbarHeightChanged(before);
  }
  if (!toolbar) return;
  fToolbar = toolbar;
  toolbar->View()->fWindow = this;
  toolbar->Attach(this);
  ToolbarHeightChanged(0);
}

// With y 100 and height 300, a toolbar going from 0 to 40 gives y 60 and height 340: the top stays
// at 400 and the content keeps its 300.
void NSWindow::ToolbarHeightChanged(double before) {
  const double now = fToolbar ? fToolbar->Height() : 0;
  NSRect f = fFrame;
  // The top edge stays; the window grows or shrinks below it.
  f.origin.y -= now - before;
  f.size.height += now - before;
  SetFrame(f);
}

void NSWindow::Changed() {
  if (orv::appkit::HasBackend()) orv::appkit::CurrentBackend().WindowChanged(*this);
}

void NSWindow::SetTitle(const std::string& title) {
  fTitle = title;
  Changed();
}

void NSWindow::SetFrame(const NSRect& frame, bool) {
  // Stored first, because ContentFrame() computes from fFrame.
  fFrame = frame;
  fContent->SetFrame(ContentFrame());
  if (fToolbar) fToolbar->Layout();
  Changed();
}

void NSWindow::SetContentView(const std::shared_ptr<NSView>& view) {
  // Setting the same view again skips this, so it keeps its peers.
  if (fContent && fContent != view) {
    fContent->fWindow = nullptr;
    fContent->DropPeers();
  }
  fContent = view;
  fContent->fWindow = this;
  fContent->fFrame = ContentFrame();
  Changed();
}

void NSWindow::SetBackgroundColor(const NSColor& colour) {
  fBackground = colour;
  Changed();
}

bool NSWindow::IsKeyWindow() const { return NSApp.KeyWindow().get() == this; }

void NSWindow::MakeKeyAndOrderFront() {
  fVisible = true;
  // shared_from_this throws std::bad_weak_ptr when no std::shared_ptr owns the window, so this
  // can't be called from a constructor.
  auto self = std::static_pointer_cast<NSWindow>(shared_from_this());
  NSApp.Register(self);
  NSApp.SetKeyWindow(self);
  Changed();
}

void NSWindow::OrderFront() {
  fVisible = true;
  NSApp.Register(std::static_pointer_cast<NSWindow>(shared_from_this()));
  Changed();
}

void NSWindow::OrderOut() {
  fVisible = false;
  Changed();
}

// On a 1280 × 1024 screen at the origin, a 400 × 300 window gets x 440 and y about 482.7: two
// thirds of the 724 spare points lie below it, one third above.
void NSWindow::Center() {
  const NSRect screen = orv::appkit::ScreenFrame();
  NSRect f = fFrame;
  f.origin.x = screen.origin.x + (screen.size.width - f.size.width) / 2;
  // As AppKit: a little above the middle.
  f.origin.y = screen.origin.y + (screen.size.height - f.size.height) / 3 * 2;
  SetFrame(f);
}

void NSWindow::Zoom(const NSRect& frame) {
  // The local shared_ptr keeps the weakly held delegate alive during the call. With no delegate
  // the zoom goes ahead.
  std::shared_ptr<NSWindowDelegate> d = Delegate();
  if (d && !d->WindowShouldZoomToFrame(*this, frame)) return;
  SetFrame(frame);
}

// A delegate's refusal leaves the window as it was. Otherwise it is already hidden when NSApp
// hears of the close.
void NSWindow::PerformClose() {
  std::shared_ptr<NSWindowDelegate> d = Delegate();
  if (d && !d->WindowShouldClose(*this)) return;
  OrderOut();
  NSApp.WindowClosed(*this);
}

std::shared_ptr<NSView> NSWindow::FindView(const std::string& name) const {
  return fContent ? fContent->FindView(name) : nullptr;
}

namespace {

using orv::cf::CFHolder;

CFHolder<CFStringRef> FrameKey(const std::string& name) {
  return CFHolder<CFStringRef>(CFStringCreateWithCString(
      nullptr, ("NSWindow Frame " + name).c_str(), kCFStringEncodingUTF8));
}

}  // namespace

// The frame changes only when all checks pass: the saved value is a string, fits the buffer, and
// starts with four numbers, the width and height above zero. The type is tested before the cast
// since a preference can hold any property list type.
bool NSWindow::SetFrameUsingName(const std::string& name) {
  CFHolder<CFPropertyListRef> saved(
      CFPreferencesCopyAppValue(FrameKey(name).get(), kCFPreferencesCurrentApplication));
  if (!saved || CFGetTypeID(saved.get()) != CFStringGetTypeID()) return false;
  char text[128];
  if (!CFStringGetCString(static_cast<CFStringRef>(saved.get()), text, sizeof text,
                          kCFStringEncodingUTF8)) {
    return false;
  }
  double x, y, w, h;
  if (std::sscanf(text, "%lf %lf %lf %lf", &x, &y, &w, &h) != 4 || w <= 0 || h <= 0) return false;
  SetFrame(NSMakeRect(x, y, w, h));
  return true;
}

void NSWindow::SaveFrameUsingName(const std::string& name) {
  char text[128];
  // %g keeps six significant digits, so a y of 482.66667 is saved as 482.667.
  std::snprintf(text, sizeof text, "%g %g %g %g", fFrame.origin.x, fFrame.origin.y,
                fFrame.size.width, fFrame.size.height);
  CFHolder<CFStringRef> value(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
  CFPreferencesSetAppValue(FrameKey(name).get(), value.get(), kCFPreferencesCurrentApplication);
  CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
}

// --- drawers ---

NSDrawer::NSDrawer(NSSize contentSize)
    : fTool(std::make_shared<NSPanel>(NSMakeRect(0, 0, contentSize.width, contentSize.height))) {}

void NSDrawer::Open() {
  std::shared_ptr<NSWindow> parent = fParent.lock();
  // Tops are aligned: beside a parent at (100, 100) sized 400 × 300, a 200 × 250 drawer goes to
  // (500, 150). Without a living parent it opens where its own frame already is.
  if (parent) {
    const NSRect p = parent->Frame();
    const NSSize s = fTool->Frame().size;
    fTool->SetFrame(NSMakeRect(p.origin.x + p.size.width, p.origin.y + p.size.height - s.height,
                               s.width, s.height));
  }
  fState = NSDrawerOpenState;
  fTool->OrderFront();
}

void NSDrawer::Close() {
  fState = NSDrawerClosedState;
  fTool->OrderOut();
}

namespace orv::appkit {

NSRect ScreenFrame() {
  return HasBackend() ? CurrentBackend().VisibleScreen() : NSMakeRect(0, 0, 1280, 1024);
}

}  // namespace orv::appkit

void NSWindow::MakeFirstResponder(const std::shared_ptr<NSView>& view) {
  // Held weakly, so FirstResponder() turns null once the view is destroyed.
  fFirstResponder = view;
  if (view && orv::appkit::HasBackend()) orv::appkit::CurrentBackend().ViewChanged(*view);
}
