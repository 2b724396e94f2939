// The toolbar's new-scan button: click, or press and hold for its menu.
#include "scanner/ui/TBMenuButtonView.h"

#include <cmath>

#include "platform/appkit/NSGraphics.h"

namespace {

// How long a press is held before the menu shows, in seconds.
constexpr double kHoldDelay = 0.7;

// A point of `view`'s superview in its window's coordinates.
NSPoint InWindow(const NSView& view, NSPoint point) {
  // The point is already in the superview's coordinates, so the sum starts with the superview's
  // own origin: (10, 5) under a superview at (20, 30) in a root at (0, 0) gives (30, 35).
  for (auto above = view.Superview(); above; above = above->Superview()) {
    point.x += above->Frame().origin.x;
    point.y += above->Frame().origin.y;
  }
  return point;
}

// Sends a delayed -showMenu: on to its button.
class HoldTarget final : public orv::appkit::Responder {
 public:
  explicit HoldTarget(TBMenuButtonView& button) {
    // The button is captured by reference, so no request may outlive it; its destructor cancels
    // those still waiting.
    DeclareAction("showMenu:", [&button](NSObject* sender) {
      auto* menu = dynamic_cast<NSMenu*>(sender);
      // If the button's menu was replaced during the hold, the request still carries the old one
      // and is dropped.
      if (menu && menu == button.Menu().get()) button.ShowMenu(button.Menu());
    });
  }
};

}  // namespace

TBMenuButtonView::TBMenuButtonView(NSRect frame)
    : NSButton(frame), fHold(std::make_shared<HoldTarget>(*this)) {
  SetButtonType(NSMomentaryChangeButton);
  SetTitle("");
}

TBMenuButtonView::~TBMenuButtonView() { fHold->CancelPreviousPerformRequests(); }

bool TBMenuButtonView::MenuPending() const { return fHold->PendingPerformRequests() > 0; }

void TBMenuButtonView::Highlight(bool on) {
  if (fHighlighted == on) return;
  fHighlighted = on;
  SetNeedsDisplay();
}

void TBMenuButtonView::MouseDown(const NSEvent&) {
  if (!IsEnabled()) return;
  Highlight(true);
  // The menu travels as the request's argument, and the cancelling calls pass the same pointer to
  // find it again.
  if (fMenu) fHold->PerformAfterDelay("showMenu:", fMenu, kHoldDelay);
}

void TBMenuButtonView::MouseUp(const NSEvent&) {
  // The lock keeps the item alive while its action runs.
  if (auto item = fItem.lock()) {
    // Cancelled before the action is sent, so a click shorter than the hold delay does not bring
    // up the menu as well.
    fHold->CancelPreviousPerformRequests("showMenu:", fMenu.get());
    if (auto target = item->Target()) target->Perform(item->Action(), nullptr);
  }
  // A button whose state is on keeps its highlight after the release.
  if (State() == NSOffState) Highlight(false);
}

void TBMenuButtonView::MouseExited(const NSEvent&) {
  if (!fItem.lock()) return;
  fHold->CancelPreviousPerformRequests("showMenu:", fMenu.get());
  Highlight(false);
}

void TBMenuButtonView::ShowMenu(const std::shared_ptr<NSMenu>& menu) {
  if (!menu) return;
  // The frame's origin is in the superview's coordinates, which is what InWindow expects.
  NSPoint at = InWindow(*this, Frame().origin);
  at.y -= 4;
  for (const auto& item : menu->Items()) item->SetEnabled(true);
  NSMenu::PopUpContextMenu(menu, NSEvent(NSLeftMouseUp, at), *this);
  Highlight(false);
}

void TBMenuButtonView::SetImage(std::shared_ptr<NSImage> image) {
  fImage = std::move(image);
  fShown = fImage;
  SetNeedsDisplay();
}

void TBMenuButtonView::SetAlternateImage(std::shared_ptr<NSImage> image) {
  fAlternate = std::move(image);
  fShownAlternate = fAlternate;
  SetNeedsDisplay();
}

void TBMenuButtonView::SetImageSmall(std::shared_ptr<NSImage> image) {
  // Only stored here: it reaches the screen when SetControlSize next picks the small images.
  fImageSmall = std::move(image);
  SetNeedsDisplay();
}

void TBMenuButtonView::SetAlternateImageSmall(std::shared_ptr<NSImage> image) {
  fAlternateSmall = std::move(image);
}

void TBMenuButtonView::SetOverlayImage(std::shared_ptr<NSImage> image) {
  fOverlay = std::move(image);
  SetNeedsDisplay();
}

void TBMenuButtonView::SetControlSize(std::int32_t size) {
  // With no image at all the size is not even recorded, so images have to be set before the size.
  if (!fImage && !fAlternate && !fImageSmall && !fAlternateSmall) return;
  fControlSize = size;
  const bool small = size == 1;
  fShown = small ? fImageSmall : fImage;
  fShownAlternate = small ? fAlternateSmall : fAlternate;
  // If the chosen size has no normal image, the toolbar item keeps its old limits.
  if (auto item = fItem.lock(); item && fShown) {
    item->SetMinSize(fShown->Size());
    item->SetMaxSize(fShown->Size());
  }
  SetNeedsDisplay();
}

void TBMenuButtonView::DrawRect(const NSRect&) {
  orv::appkit::GraphicsContext* c = orv::appkit::CurrentContext();
  if (c == nullptr) return;
  const NSRect frame = Frame();
  // Without a pressed image, a highlighted button goes on showing the normal one.
  const std::shared_ptr<NSImage>& face = fHighlighted && fShownAlternate ? fShownAlternate : fShown;
  if (face) {
    const NSSize s = face->Size();
    // Rounded down to whole units: an image 25 wide in a frame 40 wide starts at 7, not 7.5.
    c->Draw(*face,
            NSMakeRect(std::floor((frame.size.width - s.width) / 2),
                       std::floor((frame.size.height - s.height) / 2), s.width, s.height),
            1.0);
  }
  // Looked up at the first draw that finds no overlay; a lookup that fails is tried again at the
  // next draw.
  if (!fOverlay) fOverlay = NSImage::ImageNamed("photos");
  if (!fOverlay) return;
  const NSSize s = fControlSize == 1 ? NSSize{14, 14} : fOverlay->Size();
  // Adding 0.5 before the floor rounds to the nearest unit: height 33 with a 14 high overlay gives
  // 16.5 - 7 + 0.5 = 10.
  const double y = std::floor(frame.size.height * 0.5 - s.height * 0.5 + 0.5);
  c->Draw(*fOverlay, NSMakeRect(8, y, s.width, s.height), IsEnabled() ? 1.0 : 0.5);
}
