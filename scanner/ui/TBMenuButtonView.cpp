// The toolbar's new-scan button: click, or press and hold for its menu.
#include "scanner/ui/TBMenuButtonView.h"

namespace {

// How long a press is held before the menu shows, in seconds.
constexpr double kHoldDelay = 0.7;

// A point of `view`'s superview in its window's coordinates.
NSPoint InWindow(const NSView& view, NSPoint point) {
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
    DeclareAction("showMenu:", [&button](NSObject* sender) {
      auto* menu = dynamic_cast<NSMenu*>(sender);
      if (menu && menu == button.Menu().get()) button.ShowMenu(button.Menu());
    });
  }
};

}  // namespace

TBMenuButtonView::TBMenuButtonView(NSRect frame)
    : NSButton(frame), fHold(std::make_shared<HoldTarget>(*this)) {}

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
  if (fMenu) fHold->PerformAfterDelay("showMenu:", fMenu, kHoldDelay);
}

void TBMenuButtonView::MouseUp(const NSEvent&) {
  if (auto item = fItem.lock()) {
    fHold->CancelPreviousPerformRequests("showMenu:", fMenu.get());
    if (auto target = item->Target()) target->Perform(item->Action(), nullptr);
  }
  if (State() == NSOffState) Highlight(false);
}

void TBMenuButtonView::MouseExited(const NSEvent&) {
  if (!fItem.lock()) return;
  fHold->CancelPreviousPerformRequests("showMenu:", fMenu.get());
  Highlight(false);
}

void TBMenuButtonView::ShowMenu(const std::shared_ptr<NSMenu>& menu) {
  if (!menu) return;
  NSPoint at = InWindow(*this, Frame().origin);
  at.y -= 4;
  for (const auto& item : menu->Items()) item->SetEnabled(true);
  NSMenu::PopUpContextMenu(menu, NSEvent(NSLeftMouseUp, at), *this);
  Highlight(false);
}
