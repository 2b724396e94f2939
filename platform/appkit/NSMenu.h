#pragma once
// Menus and their items. Before a menu is shown, and before a key
// equivalent chooses an item, every item with a target is validated: a
// target that validates menu items (Responder::ValidatesMenuItems) answers
// validateMenuItem: and its answer enables the item; otherwise the item is
// enabled when its target answers its action. Items without a target stay
// as set. Main thread only.
//
// Key equivalents are AppKit's (Cmd with the key); the backends show and
// take them with Ctrl.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class NSImage;
class NSMenu;

class NSMenuItem : public NSObject {
 public:
  explicit NSMenuItem(std::string title = {}, std::string action = {}, std::string key = {});
  std::string ClassName() const override { return "NSMenuItem"; }

  const std::string& Title() const { return fTitle; }
  void SetTitle(const std::string& title);
  std::int32_t Tag() const { return fTag; }
  void SetTag(std::int32_t tag) { fTag = tag; }
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool enabled);
  std::int32_t State() const { return fState; }
  void SetState(std::int32_t state);
  const std::string& KeyEquivalent() const { return fKey; }
  void SetKeyEquivalent(const std::string& key);
  bool IsSeparator() const { return fSeparator; }
  // The picture shown before the title, drawn at the image's size (Qt:
  // the action's icon at that size); null for none.
  const std::shared_ptr<NSImage>& Image() const { return fImage; }
  void SetImage(std::shared_ptr<NSImage> image);
  static std::shared_ptr<NSMenuItem> SeparatorItem();

  void SetTarget(const std::shared_ptr<orv::appkit::Responder>& target) { fTarget = target; }
  std::shared_ptr<orv::appkit::Responder> Target() const { return fTarget.lock(); }
  void SetAction(std::string selector) { fAction = std::move(selector); }
  const std::string& Action() const { return fAction; }
  const std::shared_ptr<NSMenu>& Submenu() const { return fSubmenu; }
  void SetSubmenu(const std::shared_ptr<NSMenu>& menu) { fSubmenu = menu; }
  NSMenu* Menu() const { return fMenu; }
  const std::string& Name() const { return fName; }
  void SetName(std::string name) { fName = std::move(name); }

  // Validates the item (above); the answer is its enabled state.
  bool Validate();
  // Chooses the item as the user does: validated, then its action sent
  // when enabled; false when disabled.
  bool Choose();

 private:
  friend class NSMenu;
  void Changed();

  std::string fTitle;
  std::int32_t fTag = 0;
  bool fEnabled = true;
  std::int32_t fState = 0;
  std::string fKey;
  bool fSeparator = false;
  std::shared_ptr<NSImage> fImage;
  std::weak_ptr<orv::appkit::Responder> fTarget;
  std::string fAction;
  std::shared_ptr<NSMenu> fSubmenu;
  NSMenu* fMenu = nullptr;
  std::string fName;
};

class NSMenu : public NSObject {
 public:
  explicit NSMenu(std::string title = {}) : fTitle(std::move(title)) {}
  std::string ClassName() const override { return "NSMenu"; }

  const std::string& Title() const { return fTitle; }
  void AddItem(const std::shared_ptr<NSMenuItem>& item);
  void InsertItem(const std::shared_ptr<NSMenuItem>& item, int index);
  void RemoveItem(const std::shared_ptr<NSMenuItem>& item);
  void RemoveItemAtIndex(int index);
  void RemoveAllItems();
  int NumberOfItems() const { return int(fItems.size()); }
  const std::vector<std::shared_ptr<NSMenuItem>>& Items() const { return fItems; }
  std::shared_ptr<NSMenuItem> ItemWithTag(std::int32_t tag) const;            // this menu and below
  std::shared_ptr<NSMenuItem> ItemWithTitle(const std::string& title) const;  // the same
  int IndexOfItem(const NSMenuItem& item) const;

  // Validates every item (the menu is about to show).
  void Update();
  // The item of a key equivalent (this menu and below), validated and
  // chosen; false when none answers or it is disabled.
  bool PerformKeyEquivalent(const std::string& key);

  // popUpContextMenu:withEvent:forView: shows `menu` at the event's
  // location in `view`'s window, its items validated first, and returns
  // once the user has chosen an item (its action sent, as Choose) or
  // dismissed the menu. A view not shown (Qt: no widget yet) shows nothing.
  // The recording backend journals "context menu TITLE at X Y", then
  // "chose ITEM" or "menu dismissed", and runs the main loop once in
  // between (the answer below).
  static void PopUpContextMenu(const std::shared_ptr<NSMenu>& menu, const NSEvent& event,
                               NSView& view);

  // What shows the menu hears its changes (a pop-up button, a menu bar).
  void SetOwner(NSView* view) { fOwner = view; }
  void Changed();

 private:
  std::string fTitle;
  std::vector<std::shared_ptr<NSMenuItem>> fItems;
  NSView* fOwner = nullptr;
};

namespace orv::appkit {

// The answer to the next context menu shown (for scripts and other
// programs): the item of that title chosen, or nullopt (dismissed), given
// from the main loop once the menu is up. A title no enabled item has
// dismisses the menu.
void AnswerNextContextMenu(std::optional<std::string> title);
// Answers the context menu up now so: false when none is up.
bool AnswerContextMenu(const std::optional<std::string>& title);

}  // namespace orv::appkit
