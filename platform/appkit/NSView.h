#pragma once
// Views and controls. Each object holds its AppKit state; the backend in use
// (orv::appkit::Backend) shows it and hears every change through
// Changed(). Objects live in std::shared_ptr (NSObject); a view holds its
// subviews, a subview its superview weakly. Main thread only.
//
// Frames are in the superview's coordinates (y up unless the superview is
// flipped). When a view's size changes, each subview is moved and sized by
// its autoresizing mask, AppKit's six flags: the flexible parts of the
// change's width (left margin, width, right margin) and height (bottom
// margin, height, top margin) share it equally; with none flexible the
// right (top) margin takes it.
//
// Target and action: a control sends its action, a selector's name, to its
// target (held weakly) with itself as the sender, when the user acts on it
// (the backend's widget) or PerformClick is called. A target is any object
// deriving from orv::appkit::Responder.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"

namespace orv::appkit {

class Responder;

// What a backend keeps of an object: its widget. Owned by the object.
class Peer {
 public:
  virtual ~Peer() = default;
};

}  // namespace orv::appkit

enum : unsigned {
  NSViewNotSizable = 0,
  NSViewMinXMargin = 1,
  NSViewWidthSizable = 2,
  NSViewMaxXMargin = 4,
  NSViewMinYMargin = 8,
  NSViewHeightSizable = 16,
  NSViewMaxYMargin = 32,
};

// NSControl states.
enum : int { NSOffState = 0, NSOnState = 1, NSMixedState = -1 };

class NSWindow;

class NSView : public NSObject {
 public:
  explicit NSView(NSRect frame = {});
  std::string ClassName() const override { return fClassName.empty() ? "NSView" : fClassName; }
  // The class name the nib made it under (a stand-in keeps its nib name).
  void SetClassName(std::string name) { fClassName = std::move(name); }

  const NSRect& Frame() const { return fFrame; }
  void SetFrame(const NSRect& frame);
  void SetFrameSize(const NSSize& size);
  NSRect Bounds() const { return NSMakeRect(0, 0, fFrame.size.width, fFrame.size.height); }
  virtual bool IsFlipped() const { return fFlipped; }
  void SetFlipped(bool flipped) { fFlipped = flipped; }
  bool IsHidden() const { return fHidden; }
  void SetHidden(bool hidden);
  unsigned AutoresizingMask() const { return fMask; }
  void SetAutoresizingMask(unsigned mask) { fMask = mask; }
  std::int32_t Tag() const { return fTag; }
  void SetTag(std::int32_t tag) { fTag = tag; }
  // The text shown when the pointer rests on the view ("" none).
  const std::string& ToolTip() const { return fToolTip; }
  void SetToolTip(const std::string& tip);
  // The outlet or nib name the view was made under (for scripts and traces).
  const std::string& Name() const { return fName; }
  void SetName(std::string name) { fName = std::move(name); }

  void AddSubview(const std::shared_ptr<NSView>& view);
  void RemoveFromSuperview();
  const std::vector<std::shared_ptr<NSView>>& Subviews() const { return fSubviews; }
  std::shared_ptr<NSView> Superview() const { return fSuperview.lock(); }
  NSWindow* Window() const;
  // The first view of the tree (this one included) of that name.
  std::shared_ptr<NSView> FindView(const std::string& name);

  // Draws the view in the current graphics context (NSGraphics.h); the
  // rectangle is the part to draw again. Nothing by default.
  virtual void DrawRect(const NSRect& dirty) { (void)dirty; }
  // A control whose class draws its own face with DrawRect and takes the
  // mouse itself (a button with artwork of its own): shown as a plain
  // view, its DrawRect painted and its mouse methods called, never as the
  // platform's control. Plain views are drawn so anyway.
  virtual bool DrawsItsOwnFace() const { return false; }

  // The mouse and the keyboard (NSEvent.h). Nothing by default, but a key
  // goes on to the superview.
  virtual void MouseDown(const NSEvent&) {}
  virtual void MouseDragged(const NSEvent&) {}
  virtual void MouseUp(const NSEvent&) {}
  virtual void MouseMoved(const NSEvent&) {}
  virtual void MouseEntered(const NSEvent&) {}
  virtual void MouseExited(const NSEvent&) {}
  virtual void KeyDown(const NSEvent& event);
  // Rectangles (in the view's coordinates) whose entering and leaving the
  // view hears; each has a number, from 1.
  int AddTrackingRect(const NSRect& rect);
  void RemoveTrackingRect(int number);
  const std::map<int, NSRect>& TrackingRects() const { return fTracking; }

  // Asks the backend to draw the view again (whole, or a rectangle of it).
  void SetNeedsDisplay(bool needs = true);
  void SetNeedsDisplayInRect(const NSRect& rect);

  orv::appkit::Peer* GetPeer() const { return fPeer.get(); }
  void SetPeer(std::unique_ptr<orv::appkit::Peer> peer) { fPeer = std::move(peer); }

 protected:
  // Tells the backend the state changed.
  void Changed();

 private:
  friend class NSWindow;
  void ResizeSubviews(const NSSize& old);
  // Lets go of the backend's peers of this view and of every view below it
  // (the view stopped showing where it was; it gets new ones where it shows
  // next).
  void DropPeers();

  NSRect fFrame;
  bool fFlipped = false;
  bool fHidden = false;
  unsigned fMask = NSViewNotSizable;
  std::int32_t fTag = 0;
  std::string fName;
  std::string fToolTip;
  std::string fClassName;
  std::vector<std::shared_ptr<NSView>> fSubviews;
  std::weak_ptr<NSView> fSuperview;
  NSWindow* fWindow = nullptr;  // the window whose content view this is
  std::unique_ptr<orv::appkit::Peer> fPeer;
  std::map<int, NSRect> fTracking;
  int fNextTracking = 1;
};

class NSControl : public NSView {
 public:
  using NSView::NSView;
  std::string ClassName() const override { return "NSControl"; }

  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool enabled);
  std::int32_t State() const { return fState; }
  void SetState(std::int32_t state);
  const std::string& Title() const { return fTitle; }
  void SetTitle(const std::string& title);
  const std::string& StringValue() const { return fString; }
  void SetStringValue(const std::string& value);
  double DoubleValue() const { return fDouble; }
  std::int32_t IntValue() const { return static_cast<std::int32_t>(fDouble); }
  void SetDoubleValue(double value);
  void SetIntValue(std::int32_t value) { SetDoubleValue(value); }

  void SetTarget(const std::shared_ptr<orv::appkit::Responder>& target) { fTarget = target; }
  std::shared_ptr<orv::appkit::Responder> Target() const { return fTarget.lock(); }
  void SetAction(std::string selector) { fAction = std::move(selector); }
  const std::string& Action() const { return fAction; }
  // Sends the action to the target with this control as the sender; false
  // when disabled or nothing answers it.
  bool SendAction();
  // As a click: buttons toggle their state first.
  virtual void PerformClick();

 private:
  bool fEnabled = true;
  std::int32_t fState = NSOffState;
  std::string fTitle;
  std::string fString;
  double fDouble = 0;
  std::weak_ptr<orv::appkit::Responder> fTarget;
  std::string fAction;
};

// Button kinds (setButtonType:).
enum NSButtonType : int {
  NSMomentaryLightButton = 0,
  NSSwitchButton = 3,
  NSRadioButton = 4,
  NSMomentaryChangeButton = 5
};

class NSButton : public NSControl {
 public:
  using NSControl::NSControl;
  std::string ClassName() const override { return "NSButton"; }
  NSButtonType ButtonType() const { return fType; }
  void SetButtonType(NSButtonType type) { fType = type; }
  const std::string& KeyEquivalent() const { return fKey; }
  void SetKeyEquivalent(const std::string& key);
  std::int32_t BezelStyle() const { return fBezel; }
  void SetBezelStyle(std::int32_t style) { fBezel = style; }
  void PerformClick() override;

 private:
  NSButtonType fType = NSMomentaryLightButton;
  std::string fKey;
  std::int32_t fBezel = 1;
};

class NSFormatter;

// Posted on the default centre after each edit a field takes, the field
// its object.
extern const std::string NSTextDidChangeNotification;

class NSTextField : public NSControl {
 public:
  using NSControl::NSControl;
  std::string ClassName() const override { return "NSTextField"; }
  bool IsEditable() const { return fEditable; }
  void SetEditable(bool editable) { fEditable = editable; }
  // The formatter's class name ("" none); stand-ins accept any text.
  const std::string& FormatterClass() const { return fFormatter; }
  void SetFormatterClass(std::string name) { fFormatter = std::move(name); }
  // The formatter that checks each keystroke (none: every edit is taken).
  void SetFormatter(std::shared_ptr<NSFormatter> formatter) {
    fFormatterObject = std::move(formatter);
  }
  const std::shared_ptr<NSFormatter>& Formatter() const { return fFormatterObject; }

  // A keystroke: the text of `range` (UTF-8 bytes) replaced by `text`,
  // the insertion point after it. Offered to the formatter first; when
  // taken it becomes the field's text and NSTextDidChangeNotification is
  // posted. False when the formatter refused it (the text unchanged) or
  // the range is outside the text. The Qt widget's edits come here, already
  // offered by its validator (`offer` false).
  bool ReplaceCharacters(NSRange range, const std::string& text, bool offer = true);
  // Types each character (UTF-8 sequence) of `text` at the end, one
  // keystroke each; answers how many were taken.
  int TypeText(const std::string& text);

 private:
  bool fEditable = false;
  std::string fFormatter;
  std::shared_ptr<NSFormatter> fFormatterObject;
};

class NSSlider : public NSControl {
 public:
  using NSControl::NSControl;
  std::string ClassName() const override { return "NSSlider"; }
  double MinValue() const { return fMin; }
  double MaxValue() const { return fMax; }
  void SetRange(double min, double max);

 private:
  double fMin = 0;
  double fMax = 100;
};

class NSStepper : public NSSlider {
 public:
  using NSSlider::NSSlider;
  std::string ClassName() const override { return "NSStepper"; }
};

class NSProgressIndicator : public NSView {
 public:
  using NSView::NSView;
  std::string ClassName() const override { return "NSProgressIndicator"; }
  bool IsIndeterminate() const { return fIndeterminate; }
  void SetIndeterminate(bool on) { fIndeterminate = on; }
  bool IsAnimating() const { return fAnimating; }
  void StartAnimation();
  void StopAnimation();
  double DoubleValue() const { return fValue; }
  void SetDoubleValue(double v);

 private:
  bool fIndeterminate = true;
  bool fAnimating = false;
  double fValue = 0;
};

class NSMenu;
class NSMenuItem;
class NSToolbarItem;

// A pop-up button: a menu of items, one selected.
class NSPopUpButton : public NSControl {
 public:
  NSPopUpButton(NSRect frame = {});
  std::string ClassName() const override { return "NSPopUpButton"; }
  const std::shared_ptr<NSMenu>& Menu() const { return fMenu; }
  void AddItemWithTitle(const std::string& title);
  void RemoveAllItems();
  void RemoveItemAtIndex(int index);
  int NumberOfItems() const;
  std::shared_ptr<NSMenuItem> ItemAtIndex(int index) const;
  std::string ItemTitleAtIndex(int index) const;
  int IndexOfSelectedItem() const { return fSelected; }
  void SelectItemAtIndex(int index);
  std::string TitleOfSelectedItem() const;
  // Items changed through the menu: shown again.
  void ItemsChanged() { Changed(); }

 private:
  std::shared_ptr<NSMenu> fMenu;
  int fSelected = -1;
};

class NSComboBox : public NSTextField {
 public:
  using NSTextField::NSTextField;
  std::string ClassName() const override { return "NSComboBox"; }
  void AddItemWithObjectValue(const std::string& value);
  void RemoveAllItems();
  const std::vector<std::string>& Items() const { return fItems; }
  void SelectItemAtIndex(int index);
  int IndexOfSelectedItem() const { return fSelected; }

 private:
  std::vector<std::string> fItems;
  int fSelected = -1;
};

class NSScrollView : public NSView {
 public:
  using NSView::NSView;
  std::string ClassName() const override { return "NSScrollView"; }
  void SetDocumentView(const std::shared_ptr<NSView>& view);
  std::shared_ptr<NSView> DocumentView() const { return fDocument; }
  // The part of the document view shown, in its coordinates (its origin
  // the scroll position; the size the scroll view's).
  NSRect DocumentVisibleRect() const;
  // Scrolls to the point of the document view (the user, or a test).
  void ScrollToPoint(const NSPoint& origin);

 private:
  std::shared_ptr<NSView> fDocument;
  NSPoint fScroll;
};

class NSBox : public NSView {
 public:
  using NSView::NSView;
  std::string ClassName() const override { return "NSBox"; }
  const std::string& Title() const { return fTitle; }
  void SetTitle(std::string title) { fTitle = std::move(title); }

 private:
  std::string fTitle;
};

namespace orv::appkit {

// The receiver of actions: answers the selectors it declares. A class
// declares its actions (selector → member) and outlets (name → member) in a
// table (Connections); the nib loader and controls use them.
class Responder : public NSObject {
 public:
  using Action = std::function<void(NSObject* sender)>;
  using Outlet = std::function<void(const std::shared_ptr<NSObject>& object)>;

  // Whether the selector is one of the actions.
  bool RespondsTo(const std::string& selector) const;
  // Runs the action; false when there is none of that selector.
  bool Perform(const std::string& selector, NSObject* sender);
  // Sets the outlet; false when there is none of that name.
  bool SetOutlet(const std::string& name, const std::shared_ptr<NSObject>& object);
  // validateMenuItem: (nothing: the item is enabled when an action answers).
  virtual bool ValidateMenuItem(NSMenuItem& item);
  virtual bool ValidatesMenuItems() const { return false; }
  // validateToolbarItem: of the items it is the target of (NSToolbar.h):
  // enabled by default.
  virtual bool ValidateToolbarItem(NSToolbarItem& item);
  // After a nib that made or names it is loaded.
  virtual void AwakeFromNib() {}

  // performSelector:withObject:afterDelay: runs the action with `object` as
  // its sender from the main run loop's default mode `seconds` from now on
  // the one clock (at once on a fake clock, when the loop next runs). The
  // receiver and the object are held until then. Main thread only; the
  // receiver must be held by a std::shared_ptr.
  void PerformAfterDelay(const std::string& selector, std::shared_ptr<NSObject> object,
                         double seconds);
  // cancelPreviousPerformRequestsWithTarget: (every request of this
  // receiver not yet run) and …:selector:object: (those of the selector
  // and object, matched by identity).
  void CancelPreviousPerformRequests();
  void CancelPreviousPerformRequests(const std::string& selector, const NSObject* object);
  // The requests not yet run.
  std::size_t PendingPerformRequests() const { return fPending.size(); }

 protected:
  void DeclareAction(const std::string& selector, Action action) {
    fActions[selector] = std::move(action);
  }
  void DeclareOutlet(const std::string& name, Outlet outlet) { fOutlets[name] = std::move(outlet); }
  template <class T, class Self>
  void Outlet_(const std::string& name, std::shared_ptr<T> Self::*member) {
    Self* self = static_cast<Self*>(this);
    DeclareOutlet(name, [self, member](const std::shared_ptr<NSObject>& o) {
      self->*member = std::dynamic_pointer_cast<T>(o);
    });
  }

 private:
  struct Request {
    std::string selector;
    const NSObject* object;
    std::shared_ptr<NSTimer> timer;
  };

  std::map<std::string, Action> fActions;
  std::map<std::string, Outlet> fOutlets;
  std::vector<Request> fPending;
};

}  // namespace orv::appkit
