#pragma once
// The toolbar's new-scan button: a click sends the toolbar item's action;
// pressing and holding for 0.7 s pops up the button's menu (the scan
// profiles) below its corner as a context menu. It draws its image (the
// pressed one while highlighted) of its control size, then the overlay of
// the current scan source, at half opacity while disabled. Main thread
// only.

#include <cstdint>
#include <memory>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/appkit/NSView.h"

class TBMenuButtonView : public NSButton {
 public:
  explicit TBMenuButtonView(NSRect frame = {});
  ~TBMenuButtonView() override;
  std::string ClassName() const override { return "TBMenuButtonView"; }
  // Its artwork and its press, hold and menu are its own (DrawRect and the
  // mouse methods below), on every backend and inside the toolbar.
  bool DrawsItsOwnFace() const override { return true; }

  // The menu a press and hold shows (none: the button only highlights).
  const std::shared_ptr<NSMenu>& Menu() const { return fMenu; }
  void SetMenu(std::shared_ptr<NSMenu> menu) { fMenu = std::move(menu); }
  // The toolbar item whose action a click sends (not held).
  std::shared_ptr<NSToolbarItem> ControllerToolbarItem() const { return fItem.lock(); }
  void SetControllerToolbarItem(const std::shared_ptr<NSToolbarItem>& item) { fItem = item; }
  std::int32_t MenuSelection() const { return fMenuSelection; }
  void SetMenuSelection(std::int32_t index) { fMenuSelection = index; }
  bool Highlighted() const { return fHighlighted; }

  // The images of the two control sizes (each shown again when set, but
  // the small pressed one) and the overlay ("photos" of the main bundle
  // until one is set).
  void SetImage(std::shared_ptr<NSImage> image);
  void SetAlternateImage(std::shared_ptr<NSImage> image);
  void SetImageSmall(std::shared_ptr<NSImage> image);
  void SetAlternateImageSmall(std::shared_ptr<NSImage> image);
  void SetOverlayImage(std::shared_ptr<NSImage> image);
  const std::shared_ptr<NSImage>& OverlayImage() const { return fOverlay; }
  // 0 regular, 1 small. Setting it does nothing until an image is set; it
  // then chooses the images shown and gives the toolbar item the normal
  // image's size as its minimum and maximum. Other sizes are kept and show
  // the regular images.
  std::int32_t ControlSize() const { return fControlSize; }
  void SetControlSize(std::int32_t size);
  // The normal and pressed images shown now.
  const std::shared_ptr<NSImage>& ShownImage() const { return fShown; }
  const std::shared_ptr<NSImage>& ShownAlternateImage() const { return fShownAlternate; }
  // The shown image (pressed while highlighted) centred, then the overlay
  // at 8 from the left, its height centred (14 × 14 at the small size).
  void DrawRect(const NSRect& dirty) override;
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
  std::shared_ptr<NSImage> fImage, fAlternate, fImageSmall, fAlternateSmall, fOverlay;
  std::shared_ptr<NSImage> fShown, fShownAlternate;
  std::int32_t fControlSize = 0;
  std::int32_t fMenuSelection = 0;
  bool fHighlighted = false;
};
