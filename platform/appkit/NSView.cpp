/*
 * Keeps the state of a tree of views and controls and tells the backend when it alters. Setters
 * store the new value first and then call Changed(), which hands the view to the current backend,
 * so the backend reads the finished state. A parent owns its subviews through shared pointers
 * while each child points back weakly; resizing runs down that tree, and key events and the window
 * lookup run up it. User input on a control becomes a named action performed on a weakly held
 * target, and Responder looks that name up in its own table, at once or from a timer on the main
 * run loop.
 */
#include "platform/appkit/NSView.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSFormatter.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

NSView::NSView(NSRect frame) : fFrame(frame) {}

// Without a backend this does nothing, so views can be built and altered before one exists.
void NSView::Changed() {
  if (orv::appkit::HasBackend()) orv::appkit::CurrentBackend().ViewChanged(*this);
}

void NSView::SetFrame(const NSRect& frame) {
  // The old size is kept before the overwrite because ResizeSubviews works from the difference
  // between it and the new frame. A move that leaves the size alone skips the children, whose
  // frames are relative to this view.
  const NSSize old = fFrame.size;
  fFrame = frame;
  if (old.width != frame.size.width || old.height != frame.size.height) ResizeSubviews(old);
  Changed();
}

void NSView::SetFrameSize(const NSSize& size) { SetFrame(NSRect{fFrame.origin, size}); }

namespace {

// One axis: the change shared by the flexible parts among (low margin,
// size, high margin); with none flexible the high margin takes it.
void Share(double delta, bool low, bool size, bool high, double& origin, double& length) {
  // With delta 30 and a flexible low margin and size, each part is 15: the origin moves by 15 and
  // the length grows by 15. A flexible high margin counts as a part but needs no write, since it
  // is whatever space remains.
  const int parts = int(low) + int(size) + int(high);
  if (parts == 0) return;
  const double each = delta / parts;
  if (low) origin += each;
  if (size) length += each;
}

}  // namespace

void NSView::ResizeSubviews(const NSSize& old) {
  const double dw = fFrame.size.width - old.width;
  const double dh = fFrame.size.height - old.height;
  for (const std::shared_ptr<NSView>& v : fSubviews) {
    NSRect f = v->fFrame;
    const unsigned m = v->fMask;
    Share(dw, m & NSViewMinXMargin, m & NSViewWidthSizable, m & NSViewMaxXMargin, f.origin.x,
          f.size.width);
    // The margin at the lower y (the top one in a flipped view) is MinY.
    Share(dh, m & NSViewMinYMargin, m & NSViewHeightSizable, m & NSViewMaxYMargin, f.origin.y,
          f.size.height);
    // Going through SetFrame rather than writing fFrame carries the resize on to the child's own
    // subviews.
    v->SetFrame(f);
  }
}

void NSView::SetToolTip(const std::string& tip) {
  fToolTip = tip;
  Changed();
}

void NSView::SetHidden(bool hidden) {
  fHidden = hidden;
  Changed();
}

// Detaching first keeps a view in one parent at a time; adding it again to the same parent moves
// it to the end of the list. The parent must itself be owned by a shared_ptr, or
// shared_from_this() throws.
void NSView::AddSubview(const std::shared_ptr<NSView>& view) {
  view->RemoveFromSuperview();
  fSubviews.push_back(view);
  view->fSuperview = std::static_pointer_cast<NSView>(shared_from_this());
  view->Changed();
}

void NSView::RemoveFromSuperview() {
  std::shared_ptr<NSView> super = fSuperview.lock();
  if (!super) return;
  auto& v = super->fSubviews;
  v.erase(std::remove_if(v.begin(), v.end(), [this](auto& s) { return s.get() == this; }), v.end());
  fSuperview.reset();
  DropPeers();
}

// Clears the peers of the whole subtree, not just the view removed, so no descendant keeps one
// from its former place.
void NSView::DropPeers() {
  fPeer.reset();
  for (const std::shared_ptr<NSView>& v : fSubviews) v->DropPeers();
}

// Climbs to the nearest view that has a window set; null when the top of the tree is reached
// without one.
NSWindow* NSView::Window() const {
  const NSView* v = this;
  while (v->fWindow == nullptr) {
    std::shared_ptr<NSView> s = v->fSuperview.lock();
    if (!s) return nullptr;
    v = s.get();
  }
  return v->fWindow;
}

// Depth first, the view itself before its subviews, so with duplicate names the first in that
// order wins.
std::shared_ptr<NSView> NSView::FindView(const std::string& name) {
  if (fName == name) return std::static_pointer_cast<NSView>(shared_from_this());
  for (auto& s : fSubviews) {
    if (auto found = s->FindView(name)) return found;
  }
  if (auto* scroll = dynamic_cast<NSScrollView*>(this)) {
    if (scroll->DocumentView()) return scroll->DocumentView()->FindView(name);
  }
  return nullptr;
}

// Passing false does not withdraw an earlier request; it simply does nothing.
void NSView::SetNeedsDisplay(bool needs) {
  if (needs && orv::appkit::HasBackend()) orv::appkit::CurrentBackend().Redisplay(*this, nullptr);
}

void NSView::SetNeedsDisplayInRect(const NSRect& rect) {
  if (orv::appkit::HasBackend()) orv::appkit::CurrentBackend().Redisplay(*this, &rect);
}

// --- controls ---

void NSControl::SetEnabled(bool enabled) {
  if (fEnabled == enabled) return;
  fEnabled = enabled;
  Changed();
}

void NSControl::SetState(std::int32_t state) {
  fState = state;
  Changed();
}

void NSControl::SetTitle(const std::string& title) {
  fTitle = title;
  Changed();
}

void NSControl::SetStringValue(const std::string& value) {
  fString = value;
  char* end = nullptr;
  const double d = std::strtod(value.c_str(), &end);
  // When strtod consumes nothing the number is 0; otherwise the leading number counts, so "12abc"
  // gives 12 while the string stays whole.
  fDouble = end != value.c_str() ? d : 0;
  Changed();
}

void NSControl::SetDoubleValue(double value) {
  fDouble = value;
  char text[64];
  // Whole values below 1e15 print without exponent or decimals: 1234567 becomes "1234567", where
  // %g would give "1.23457e+06". fDouble keeps the value unrounded.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%g", value);
  }
  fString = text;
  Changed();
}

// True only if the control is enabled, has an action, its target is still alive and that target
// declares the action.
bool NSControl::SendAction() {
  if (!fEnabled || fAction.empty()) return false;
  std::shared_ptr<orv::appkit::Responder> target = fTarget.lock();
  return target && target->Perform(fAction, this);
}

void NSControl::PerformClick() { SendAction(); }

const std::string NSTextDidChangeNotification = "NSTextDidChangeNotification";

bool NSTextField::ReplaceCharacters(NSRange range, const std::string& text, bool offer) {
  const std::string& original = StringValue();
  // Testing the location first keeps the subtraction from wrapping, and comparing against the
  // remainder avoids an overflowing location + length. For "abc", location 2 with length 2 is
  // refused since only 1 byte remains.
  if (range.location > original.size() || range.length > original.size() - range.location) {
    return false;
  }
  std::string proposed = original;
  proposed.replace(range.location, range.length, text);
  // The insertion point after the edit, in bytes: replacing {1, 1} of "abc" with "XY" proposes
  // "aXYc" and gives {3, 0}.
  const NSRange after{range.location + text.size(), 0};
  if (fFormatterObject && offer) {
    std::string error;
    if (!fFormatterObject->IsPartialStringValid(proposed, after, original, range, &error)) {
      return false;
    }
  }
  SetStringValue(proposed);
  // Posted after the value is stored, so observers read the new text. weak_from_this().lock()
  // yields null instead of throwing for a field not owned by a shared_ptr.
  NSNotificationCenter::DefaultCenter().PostNotificationName(NSTextDidChangeNotification,
                                                             weak_from_this().lock());
  return true;
}

// Appends one UTF-8 character at a time, each as its own edit, so the formatter can refuse one and
// still accept the next. Continuation bytes (10xxxxxx) stay with their lead byte. If digits are
// refused, "a1b" leaves "ab" and returns 2.
int NSTextField::TypeText(const std::string& text) {
  int taken = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    if (ReplaceCharacters(NSRange{StringValue().size(), 0}, text.substr(at, end - at))) ++taken;
    at = end;
  }
  return taken;
}

void NSButton::SetKeyEquivalent(const std::string& key) {
  fKey = key;
  Changed();
}

void NSButton::PerformClick() {
  if (!IsEnabled()) return;
  // The state changes before the action is sent, so the target sees the new one. A radio button
  // only turns on here; clicking it again leaves it on.
  if (fType == NSSwitchButton) SetState(State() == NSOnState ? NSOffState : NSOnState);
  if (fType == NSRadioButton) SetState(NSOnState);
  SendAction();
}

void NSSlider::SetRange(double min, double max) {
  fMin = min;
  fMax = max;
  Changed();
}

void NSProgressIndicator::StartAnimation() {
  fAnimating = true;
  Changed();
}

void NSProgressIndicator::StopAnimation() {
  fAnimating = false;
  Changed();
}

void NSProgressIndicator::SetDoubleValue(double v) {
  fValue = v;
  Changed();
}

NSPopUpButton::NSPopUpButton(NSRect frame) : NSControl(frame), fMenu(std::make_shared<NSMenu>()) {
  fMenu->SetOwner(this);
}

void NSPopUpButton::AddItemWithTitle(const std::string& title) {
  fMenu->AddItem(std::make_shared<NSMenuItem>(title));
  // -1 means no selection, so adding to an empty menu selects its first item.
  if (fSelected < 0) fSelected = 0;
  Changed();
}

void NSPopUpButton::RemoveAllItems() {
  fMenu->RemoveAllItems();
  fSelected = -1;
  Changed();
}

void NSPopUpButton::RemoveItemAtIndex(int index) {
  fMenu->RemoveItemAtIndex(index);
  // Removing the last of three items while it is selected moves the selection from 2 to 1;
  // emptying the menu gives -1.
  if (fSelected >= fMenu->NumberOfItems()) fSelected = fMenu->NumberOfItems() - 1;
  Changed();
}

int NSPopUpButton::NumberOfItems() const { return fMenu->NumberOfItems(); }

std::shared_ptr<NSMenuItem> NSPopUpButton::ItemAtIndex(int index) const {
  if (index < 0 || index >= fMenu->NumberOfItems()) return nullptr;
  return fMenu->Items()[std::size_t(index)];
}

std::string NSPopUpButton::ItemTitleAtIndex(int index) const {
  auto item = ItemAtIndex(index);
  return item ? item->Title() : std::string();
}

void NSPopUpButton::SelectItemAtIndex(int index) {
  fSelected = index >= 0 && index < NumberOfItems() ? index : -1;
  Changed();
}

std::string NSPopUpButton::TitleOfSelectedItem() const { return ItemTitleAtIndex(fSelected); }

void NSComboBox::AddItemWithObjectValue(const std::string& value) {
  fItems.push_back(value);
  Changed();
}

void NSComboBox::RemoveAllItems() {
  fItems.clear();
  fSelected = -1;
  Changed();
}

void NSComboBox::SelectItemAtIndex(int index) {
  fSelected = index >= 0 && index < int(fItems.size()) ? index : -1;
  // A valid choice also becomes the text; an index out of range clears the selection and leaves
  // the text as it was.
  if (fSelected >= 0) SetStringValue(fItems[std::size_t(fSelected)]);
  Changed();
}

void NSScrollView::SetDocumentView(const std::shared_ptr<NSView>& view) {
  if (fDocument) fDocument->RemoveFromSuperview();
  fDocument = view;
  // The document is also an ordinary subview, which gives it its superview and window.
  if (view) AddSubview(view);
}

NSRect NSScrollView::DocumentVisibleRect() const {
  return NSMakeRect(fScroll.x, fScroll.y, Frame().size.width, Frame().size.height);
}

void NSScrollView::ScrollToPoint(const NSPoint& origin) {
  // Within the document: no further than its far edges allow.
  const NSSize doc = fDocument ? fDocument->Frame().size : NSSize{};
  // A 500 wide document in a 200 wide view scrolls to 300 at most. The floor of 0 covers a
  // document smaller than the view and keeps std::clamp's bounds in order.
  const double maxX = std::max(0.0, doc.width - Frame().size.width);
  const double maxY = std::max(0.0, doc.height - Frame().size.height);
  const NSPoint clamped{std::clamp(origin.x, 0.0, maxX), std::clamp(origin.y, 0.0, maxY)};
  if (clamped.x == fScroll.x && clamped.y == fScroll.y) return;
  fScroll = clamped;
  Changed();
}

// Unhandled keys climb the superviews until an override takes them, and are dropped at the top.
void NSView::KeyDown(const NSEvent& event) {
  if (auto super = Superview()) super->KeyDown(event);
}

int NSView::AddTrackingRect(const NSRect& rect) {
  const int number = fNextTracking++;
  fTracking[number] = rect;
  Changed();
  return number;
}

void NSView::RemoveTrackingRect(int number) {
  if (fTracking.erase(number) != 0) Changed();
}

// --- responders ---

namespace orv::appkit {

bool Responder::RespondsTo(const std::string& selector) const {
  return fActions.count(selector) != 0;
}

bool Responder::Perform(const std::string& selector, NSObject* sender) {
  auto it = fActions.find(selector);
  if (it == fActions.end()) return false;
  Action action = it->second;  // the action may redeclare itself
  action(sender);
  return true;
}

bool Responder::SetOutlet(const std::string& name, const std::shared_ptr<NSObject>& object) {
  auto it = fOutlets.find(name);
  if (it == fOutlets.end()) return false;
  it->second(object);
  return true;
}

void Responder::PerformAfterDelay(const std::string& selector, std::shared_ptr<NSObject> object,
                                  double seconds) {
  auto self = std::static_pointer_cast<Responder>(shared_from_this());
  // Kept only for comparison when cancelling. The timer's block holds the object itself, so the
  // address cannot pass to another object while the request is pending.
  const NSObject* key = object.get();
  // The timer's target holds the receiver until the timer fires or is
  // invalidated.
  auto timer = NSTimer::TimerWithTimeInterval(
      std::max(seconds, 0.0), [self, selector, object](NSTimer& fired) {
        // The request leaves the list before the action runs, so an action that cancels or renews
        // requests does not meet the one now firing.
        auto& pending = self->fPending;
        std::erase_if(pending, [&](const Request& r) {
          return r.timer->GetCFRunLoopTimer() == fired.GetCFRunLoopTimer();
        });
        self->Perform(selector, object.get());
      });
  NSRunLoop::MainRunLoop()->AddTimer(*timer, NSDefaultRunLoopMode);
  fPending.push_back(Request{selector, key, std::move(timer)});
}

void Responder::CancelPreviousPerformRequests() {
  // Invalidating a timer can release what its block holds, this receiver included, so the loop
  // walks a local list instead of the member.
  std::vector<Request> pending = std::move(fPending);
  fPending.clear();
  for (Request& r : pending) r.timer->Invalidate();
}

// Both selector and object must match; a null object matches only requests made with null.
void Responder::CancelPreviousPerformRequests(const std::string& selector, const NSObject* object) {
  std::vector<Request> cancelled;
  std::erase_if(fPending, [&](Request& r) {
    if (r.selector != selector || r.object != object) return false;
    cancelled.push_back(std::move(r));
    return true;
  });
  for (Request& r : cancelled) r.timer->Invalidate();
}

bool Responder::ValidateToolbarItem(NSToolbarItem&) { return true; }

// By default a menu item is enabled exactly when this responder declares its action.
bool Responder::ValidateMenuItem(NSMenuItem& item) { return RespondsTo(item.Action()); }

}  // namespace orv::appkit
