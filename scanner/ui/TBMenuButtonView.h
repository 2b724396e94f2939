#pragma once
// The toolbar's new-scan button: a click sends the toolbar item's action;
// pressing and holding for 0.7 s pops up the button's menu (the scan
// profiles) below its corner as a context menu. Main thread only.

#include <cstdint>
#include <memory>

#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/appkit/NSView.h"

class TBMenuButtonView : public NSButton {
 public:
  explicit TBMenuButtonView(NSRect frame = {});
  ~TBMenuButtonView() override;
  std::string ClassName() const override { return "TBMenuButtonView"; }

  // The menu a press and hold shows (none: the button only highlights).
  const std::shared_ptr<NSMenu>& Menu() const { return fMenu; }
  void SetMenu(std::shared_ptr<NSMenu> menu) { fMenu = std::move(menu); }
  // The toolbar item whose action a click sends (not held).
  std::shared_ptr<NSToolbarItem> ControllerToolbarItem() const { return fItem.lock(); }
  void SetControllerToolbarItem(const std::shared_ptr<NSToolbarItem>& item) { fItem = item; }
  std::int32_t MenuSelection() const { return fMenuSelection; }
  void SetMenuSelection(std::int32_t index) { fMenuSelection = index; }
  bool Highlighted() const { return fHighlighted; }
  // A -showMenu: is waiting for the hold delay.
  bool MenuPending() const;

  void MouseDown(const NSEvent& event) override;
  void MouseUp(const NSEvent& event) override;
  void MouseExited(const NSEvent& event) override;
  // -showMenu:: the menu, every item enabled, popped up for this view at
  // its frame's origin in the window, 4 points lower.
  void ShowMenu(const std::shared_ptr<NSMenu>& menu);

 private:
  void Highlight(bool on);

  // Who holds the delayed -showMenu: (a view answers no delayed request).
  std::shared_ptr<orv::appkit::Responder> fHold;

  std::shared_ptr<NSMenu> fMenu;
  std::weak_ptr<NSToolbarItem> fItem;
  std::int32_t fMenuSelection = 0;
  bool fHighlighted = false;
};
