/*
 * Lays out a toolbar's items in a flipped view, keeps their order and visibility in the
 * preferences, and runs the palette sheet that changes them. Attach fills the bar from the saved
 * set, else from the delegate's default one; later insertions and removals lay out and save again.
 * Items point back to the toolbar while they are in it, so their setters can ask for a new layout.
 * One target serves both the palette's buttons and the bar's plain buttons, and finds what was
 * clicked by the button's tag. Without a window the height is 0, and Layout and Save do nothing.
 */
#include "platform/appkit/NSToolbar.h"

#include <algorithm>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSWindow.h"
#include "platform/cf/CFHolder.h"
#include "platform/cf/CFPreferences.h"
#include "platform/cf/CFString.h"
#include "platform/foundation/PlistValue.h"

namespace {

// The bar's measures, in points: margins around the items, the label
// below them, the gaps between items, the standard spaces.
constexpr double kMargin = 4, kLabelHeight = 14, kLabelGap = 2, kItemGap = 8;
constexpr double kSeparatorWidth = 12, kSpaceWidth = 32, kMinItemHeight = 32;
constexpr double kButtonWidth = 64, kButtonHeight = 28;

// Standard items are made by MakeItem itself, without the delegate, and are exempt from the rule
// that an identifier appears once in the bar.
bool IsStandard(const std::string& identifier) {
  return identifier == NSToolbarSeparatorItemIdentifier ||
         identifier == NSToolbarSpaceItemIdentifier ||
         identifier == NSToolbarFlexibleSpaceItemIdentifier ||
         identifier == NSToolbarCustomizeToolbarItemIdentifier;
}

// Spacing items get no view and no label, do not count towards the bar's height, and are added by
// the palette rather than switched on and off. The customize item is standard but not spacing, so
// it shows as a button.
bool IsSpacing(const std::string& identifier) {
  return identifier == NSToolbarSeparatorItemIdentifier ||
         identifier == NSToolbarSpaceItemIdentifier ||
         identifier == NSToolbarFlexibleSpaceItemIdentifier;
}

// The identifier "Main" gives the key "NSToolbar Configuration Main", so toolbars with the same
// identifier share one saved configuration.
orv::cf::CFHolder<CFStringRef> ConfigurationKey(const std::string& identifier) {
  return orv::cf::CFHolder<CFStringRef>(CFStringCreateWithCString(
      nullptr, ("NSToolbar Configuration " + identifier).c_str(), kCFStringEncodingUTF8));
}

// The size an item's view takes: its maximum size, else the view's own.
NSSize ViewSize(const NSToolbarItem& item) {
  // Both sides must be set for the maximum to count: 100 by 0 falls through to the view's own
  // size, or to 64 by 28 without a view.
  const NSSize max = item.MaxSize();
  if (max.width > 0 && max.height > 0) return max;
  return item.View() ? item.View()->Frame().size : NSSize{kButtonWidth, kButtonHeight};
}

}  // namespace

// --- items ---

void NSToolbarItem::Changed() {
  // An item not in a toolbar has no pointer to one, so a delegate can set it up before handing it
  // over without causing layouts.
  if (fToolbar) fToolbar->Layout();
}

void NSToolbarItem::SetLabel(const std::string& label) {
  fLabel = label;
  Changed();
}

void NSToolbarItem::SetToolTip(const std::string& tip) {
  fToolTip = tip;
  if (fView) fView->SetToolTip(tip);
  Changed();
}

void NSToolbarItem::SetImage(std::shared_ptr<NSImage> image) {
  fImage = std::move(image);
  Changed();
}

void NSToolbarItem::SetView(std::shared_ptr<NSView> view) {
  if (fView && fView != view) fView->RemoveFromSuperview();
  fView = std::move(view);
  // The tip is passed on here as well as in SetToolTip, so the two can be called in either order.
  if (fView && !fToolTip.empty()) fView->SetToolTip(fToolTip);
  Changed();
}

void NSToolbarItem::SetMinSize(NSSize size) {
  fMinSize = size;
  Changed();
}

void NSToolbarItem::SetMaxSize(NSSize size) {
  fMaxSize = size;
  Changed();
}

void NSToolbarItem::SetEnabled(bool enabled) {
  fEnabled = enabled;
  if (auto* control = dynamic_cast<NSControl*>(fView.get())) control->SetEnabled(enabled);
}

bool NSToolbarItem::PerformAction() {
  // Validation may change fEnabled, so it has to run before the test below. The target is then
  // given the item as the sender, not the button that was clicked.
  if (fToolbar) fToolbar->ValidateVisibleItems();
  std::shared_ptr<orv::appkit::Responder> target = Target();
  if (!fEnabled || !target || fAction.empty()) return false;
  return target->Perform(fAction, this);
}

// --- the palette's buttons and the items' buttons ---

class NSToolbar::PaletteTarget final : public orv::appkit::Responder {
 public:
  explicit PaletteTarget(NSToolbar* toolbar) : fToolbar(toolbar) {
    DeclareAction("toggleItem:", [this](NSObject* sender) {
      auto* box = static_cast<NSButton*>(sender);
      // A palette button's tag is its index in fPaletteIds, which stays the same while the palette
      // is up.
      const std::string& id = fToolbar->fPaletteIds.at(std::size_t(box->Tag()));
      const std::vector<std::string> ids = fToolbar->ItemIdentifiers();
      auto at = std::find(ids.begin(), ids.end(), id);
      if (at != ids.end()) {
        fToolbar->RemoveItemAtIndex(int(at - ids.begin()));
      } else {
        fToolbar->InsertItemWithItemIdentifier(id, int(ids.size()));
      }
      // Filled anew from the items really there, so a box whose item could not be inserted shows
      // unchecked again.
      fToolbar->FillPalette();
    });
    DeclareAction("addItem:", [this](NSObject* sender) {
      const int tag = static_cast<NSButton*>(sender)->Tag();
      fToolbar->InsertItemWithItemIdentifier(fToolbar->fPaletteIds.at(std::size_t(tag)),
                                             int(fToolbar->fItems.size()));
    });
    DeclareAction("useDefaultSet:", [this](NSObject*) {
      if (std::shared_ptr<NSToolbarDelegate> d = fToolbar->Delegate()) {
        // SetItems does not save, since Attach also uses it for a set just read; the choice is
        // therefore saved separately here.
        fToolbar->SetItems(d->DefaultItemIdentifiers(*fToolbar));
        fToolbar->Save();
      }
      fToolbar->FillPalette();
    });
    DeclareAction("done:", [this](NSObject*) {
      // Moving the pointer out leaves fPalette null, which lets RunCustomizationPalette open a new
      // palette later and makes a second "done:" do nothing.
      std::shared_ptr<NSPanel> palette = std::move(fToolbar->fPalette);
      if (palette) {
        NSApp.EndSheet(palette);
        palette->OrderOut();
      }
    });
    DeclareAction("runToolbarCustomizationPalette:",
                  [this](NSObject*) { fToolbar->RunCustomizationPalette(); });
    DeclareAction("itemClicked:", [this](NSObject* sender) {
      const int tag = static_cast<NSButton*>(sender)->Tag();
      // The tag is the item's position at the last layout. The item is held by a shared pointer of
      // its own while it acts, since its action may take it out of the bar.
      if (tag >= 0 && tag < int(fToolbar->fItems.size())) {
        std::shared_ptr<NSToolbarItem> item = fToolbar->fItems[std::size_t(tag)];
        item->PerformAction();
      }
    });
  }

 private:
  NSToolbar* fToolbar;
};

// --- the toolbar ---

NSToolbar::NSToolbar(std::string identifier)
    : fIdentifier(std::move(identifier)),
      fView(std::make_shared<NSView>()),
      fPaletteTarget(std::make_shared<PaletteTarget>(this)) {
  // Flipped, y runs down from the top, so the labels' larger y puts them below the items.
  fView->SetFlipped(true);
  fView->SetName("toolbar");
}

NSToolbar::~NSToolbar() {
  // Items can outlive the toolbar when others hold them; with the pointer cleared, their setters
  // no longer reach for it.
  for (const auto& item : fItems) item->fToolbar = nullptr;
}

std::vector<std::string> NSToolbar::ItemIdentifiers() const {
  std::vector<std::string> ids;
  for (const auto& item : fItems) ids.push_back(item->ItemIdentifier());
  return ids;
}

// Null when there is no delegate or it answers none, and callers have to check. The flag is handed
// to the delegate: true for an item going into the bar, false for one made only to fill the
// palette.
std::shared_ptr<NSToolbarItem> NSToolbar::MakeItem(const std::string& identifier,
                                                   bool willBeInserted) {
  if (IsStandard(identifier)) {
    auto item = std::make_shared<NSToolbarItem>(identifier);
    if (identifier == NSToolbarCustomizeToolbarItemIdentifier) {
      item->SetLabel("Customize");
      item->SetPaletteLabel("Customize");
      item->SetTarget(fPaletteTarget);
      item->SetAction("runToolbarCustomizationPalette:");
    } else if (identifier == NSToolbarSeparatorItemIdentifier) {
      item->SetPaletteLabel("Separator");
    } else if (identifier == NSToolbarSpaceItemIdentifier) {
      item->SetPaletteLabel("Space");
    } else {
      item->SetPaletteLabel("Flexible Space");
    }
    return item;
  }
  std::shared_ptr<NSToolbarDelegate> d = Delegate();
  return d ? d->ItemForItemIdentifier(*this, identifier, willBeInserted) : nullptr;
}

// Without a delegate nothing is allowed, standard items included. Only insertion asks this;
// SetItems takes its list as given.
bool NSToolbar::IsAllowed(const std::string& identifier) {
  std::shared_ptr<NSToolbarDelegate> d = Delegate();
  if (!d) return false;
  const std::vector<std::string> allowed = d->AllowedItemIdentifiers(*this);
  return std::find(allowed.begin(), allowed.end(), identifier) != allowed.end();
}

// Replaces the whole set without saving it. Repeats of an item that is not standard are dropped:
// "a", space, "a", space gives "a", space, space. Identifiers for which no item can be made are
// passed over. The former items' views are taken out by Layout.
void NSToolbar::SetItems(const std::vector<std::string>& identifiers) {
  for (const auto& item : fItems) item->fToolbar = nullptr;
  fItems.clear();
  for (const std::string& id : identifiers) {
    const std::vector<std::string> have = ItemIdentifiers();
    if (!IsStandard(id) && std::find(have.begin(), have.end(), id) != have.end()) continue;
    std::shared_ptr<NSToolbarItem> item = MakeItem(id, true);
    if (!item) continue;
    item->fToolbar = this;
    fItems.push_back(std::move(item));
  }
  Layout();
}

void NSToolbar::InsertItemWithItemIdentifier(const std::string& identifier, int index) {
  if (!IsAllowed(identifier)) return;
  const std::vector<std::string> have = ItemIdentifiers();
  if (!IsStandard(identifier) && std::find(have.begin(), have.end(), identifier) != have.end()) {
    return;
  }
  std::shared_ptr<NSToolbarItem> item = MakeItem(identifier, true);
  if (!item) return;
  item->fToolbar = this;
  // An index below 0 inserts at the front, one past the end appends.
  index = std::clamp(index, 0, int(fItems.size()));
  fItems.insert(fItems.begin() + index, std::move(item));
  Layout();
  Save();
}

void NSToolbar::RemoveItemAtIndex(int index) {
  if (index < 0 || index >= int(fItems.size())) return;
  // Keeps the item alive past the erase, which drops the toolbar's own reference to it.
  std::shared_ptr<NSToolbarItem> item = fItems[std::size_t(index)];
  fItems.erase(fItems.begin() + index);
  item->fToolbar = nullptr;
  if (item->View()) item->View()->RemoveFromSuperview();
  Layout();
  Save();
}

void NSToolbar::SetVisible(bool visible) {
  if (fVisible == visible) return;
  // Measured before fVisible changes, because Height() depends on it and the window is told the
  // old height.
  const double before = Height();
  fVisible = visible;
  if (fWindow) fWindow->ToolbarHeightChanged(before);
  Save();
}

// With nothing taller than the minimum the bar is 4 + 32 + 2 + 14 + 4 = 56 points high; an item 48
// high makes it 72. Hidden or without a window it takes no room.
double NSToolbar::Height() const {
  if (!fVisible || fWindow == nullptr) return 0;
  double tallest = kMinItemHeight;
  for (const auto& item : fItems) {
    if (!IsSpacing(item->ItemIdentifier())) tallest = std::max(tallest, ViewSize(*item).height);
  }
  return kMargin + tallest + kLabelGap + kLabelHeight + kMargin;
}

void NSToolbar::ValidateVisibleItems() {
  // Walks a copy of the list, because the targets' validation is outside code that may change the
  // items. Items aimed at the toolbar's own target, such as the customize item, are left as they
  // are.
  for (const std::shared_ptr<NSToolbarItem>& item : std::vector(fItems)) {
    std::shared_ptr<orv::appkit::Responder> target = item->Target();
    if (target && target != fPaletteTarget) item->SetEnabled(target->ValidateToolbarItem(*item));
  }
}

void NSToolbar::Attach(NSWindow* window) {
  // Set first: the layout at the end of SetItems does nothing without a window. The saved
  // visibility is likewise read before SetItems, so that layout already has the right height.
  fWindow = window;
  std::vector<std::string> ids;
  bool loaded = false;
  if (fAutosaves) {
    orv::cf::CFHolder<CFPropertyListRef> saved(CFPreferencesCopyAppValue(
        ConfigurationKey(fIdentifier).get(), kCFPreferencesCurrentApplication));
    std::optional<PlistValue> value =
        saved ? PlistValue::FromCFPropertyList(saved.get()) : std::nullopt;
    const PlistValue::Dictionary* d = value ? value->AsDictionary() : nullptr;
    const PlistValue* list = d ? d->Find("TB Item Identifiers") : nullptr;
    if (list && list->AsArray()) {
      for (const PlistValue& id : *list->AsArray()) {
        if (id.AsString()) ids.push_back(*id.AsString());
      }
      // A saved list counts even when it is empty, so a bar from which all items were removed does
      // not get the default set back. Entries that are not strings are skipped.
      loaded = true;
    }
    if (const PlistValue* shown = d ? d->Find("TB Is Shown") : nullptr) {
      if (auto n = shown->AsNumber()) fVisible = *n != 0;
    }
  }
  if (!loaded) {
    if (std::shared_ptr<NSToolbarDelegate> d = Delegate()) ids = d->DefaultItemIdentifiers(*this);
  }
  SetItems(ids);
  ValidateVisibleItems();
}

void NSToolbar::Detach() {
  // The palette is a sheet on the window, so it is ended before the window is forgotten.
  if (fPalette) {
    std::shared_ptr<NSPanel> palette = std::move(fPalette);
    NSApp.EndSheet(palette);
    palette->OrderOut();
  }
  fWindow = nullptr;
}

void NSToolbar::Save() const {
  // The window test keeps changes made before Attach from overwriting the configuration Attach is
  // going to read.
  if (!fAutosaves || fWindow == nullptr) return;
  PlistValue::Array ids;
  for (const std::string& id : ItemIdentifiers()) ids.emplace_back(id);
  // Attach reads these same two keys, the visibility as a number.
  const PlistValue value(PlistValue::Dictionary{{"TB Item Identifiers", PlistValue(ids)},
                                                {"TB Is Shown", PlistValue(fVisible ? 1 : 0)}});
  orv::cf::CFHolder<CFPropertyListRef> cf(value.CreateCFPropertyList());
  CFPreferencesSetAppValue(ConfigurationKey(fIdentifier).get(), cf.get(),
                           kCFPreferencesCurrentApplication);
  CFPreferencesAppSynchronize(kCFPreferencesCurrentApplication);
}

// Measures all items first, then places them from left to right, as the flexible spaces' share is
// known only once the rest is added up. In a window 400 wide, an item of 64, a flexible space and
// an item of 100 use 8 + 72 + 8 + 108 = 196, so the space gets 204; the items start at 8 and 292,
// and the last ends 8 short of the edge.
void NSToolbar::Layout() {
  if (fWindow == nullptr) return;
  const double height = Height();
  const double width = fWindow->Frame().size.width;
  fView->SetFrame(NSMakeRect(0, 0, width, height));
  fView->SetHidden(!fVisible);
  // What each item takes across; flexible spaces share what is left.
  std::vector<double> widths;
  double used = kItemGap;
  int flexible = 0;
  for (const auto& item : fItems) {
    const std::string& id = item->ItemIdentifier();
    double w = 0;
    if (id == NSToolbarSeparatorItemIdentifier) {
      w = kSeparatorWidth;
    } else if (id == NSToolbarSpaceItemIdentifier) {
      w = kSpaceWidth;
    } else if (id == NSToolbarFlexibleSpaceItemIdentifier) {
      ++flexible;
    } else {
      w = std::max(
          {ViewSize(*item).width, item->MinSize().width,
           item->fLabelView ? orv::appkit::StringWidth(item->Label(), *item->fLabelView) : 0.0});
    }
    widths.push_back(w);
    used += w + kItemGap;
  }
  // When the items need more than the window's width, flexible spaces shrink to nothing and the
  // items run on past the right edge.
  const double share = flexible > 0 ? std::max(width - used, 0.0) / flexible : 0;
  // Takes Height() apart again: 56 gives back the 32 left for the items.
  const double tallest = height - 2 * kMargin - kLabelGap - kLabelHeight;
  std::vector<std::shared_ptr<NSView>> shown;
  double x = kItemGap;
  for (std::size_t i = 0; i < fItems.size(); ++i) {
    NSToolbarItem& item = *fItems[i];
    const std::string& id = item.ItemIdentifier();
    const double w = id == NSToolbarFlexibleSpaceItemIdentifier ? share : widths[i];
    if (!IsSpacing(id)) {
      std::shared_ptr<NSView> view = item.View();
      if (!view) {
        // Made once and kept with the item, so later layouts only update it.
        if (!item.fButton) item.fButton = std::make_shared<NSButton>();
        item.fButton->SetTitle(item.Label());
        item.fButton->SetTarget(fPaletteTarget);
        item.fButton->SetAction("itemClicked:");
        view = item.fButton;
      }
      // Renewed at each layout, because an insertion or removal shifts the positions that
      // "itemClicked:" looks up. A view supplied with the item keeps its own tag.
      if (auto* b = dynamic_cast<NSButton*>(view.get()); b && view == item.fButton) {
        b->SetTag(std::int32_t(i));
      }
      const NSSize size = ViewSize(item);
      if (view->Superview() != fView) fView->AddSubview(view);
      // Centres the view in its slot: 64 wide in a slot of 100, it starts 18 in.
      view->SetFrame(NSMakeRect(x + (w - size.width) / 2, kMargin + (tallest - size.height) / 2,
                                size.width, size.height));
      shown.push_back(view);
      if (!item.fLabelView) item.fLabelView = std::make_shared<NSTextField>();
      item.fLabelView->SetStringValue(item.Label());
      if (item.fLabelView->Superview() != fView) fView->AddSubview(item.fLabelView);
      item.fLabelView->SetFrame(NSMakeRect(x, kMargin + tallest + kLabelGap, w, kLabelHeight));
      shown.push_back(item.fLabelView);
    }
    x += w + kItemGap;
  }
  // Views of items no longer there let go of.
  for (const std::shared_ptr<NSView>& sub : std::vector(fView->Subviews())) {
    if (std::find(shown.begin(), shown.end(), sub) == shown.end()) sub->RemoveFromSuperview();
  }
  fWindow->Changed();
}

void NSToolbar::RunCustomizationPalette() {
  // fPalette stays set until "done:" or Detach, so a second request while the palette is up does
  // nothing.
  if (!fCustomizable || fPalette || fWindow == nullptr) return;
  std::shared_ptr<NSToolbarDelegate> d = Delegate();
  if (!d) return;
  fPaletteIds = d->AllowedItemIdentifiers(*this);
  // One row for each allowed item and two for the buttons below them. Five items make 7 rows and a
  // panel 212 high.
  const double rows = double(fPaletteIds.size()) + 2;
  fPalette = std::make_shared<NSPanel>(NSMakeRect(0, 0, 320, rows * 28 + 16));
  fPalette->SetName("ToolbarPalette");
  fPalette->SetTitle("Customize Toolbar");
  FillPalette();
  NSApp.BeginSheet(fPalette, std::static_pointer_cast<NSWindow>(fWindow->shared_from_this()));
}

// Rebuilds the palette's buttons from the current items; without a palette up it does nothing.
void NSToolbar::FillPalette() {
  if (!fPalette) return;
  std::shared_ptr<NSView> content = fPalette->ContentView();
  for (const std::shared_ptr<NSView>& sub : std::vector(content->Subviews())) {
    sub->RemoveFromSuperview();
  }
  const double top = fPalette->Frame().size.height - 8;
  const std::vector<std::string> have = ItemIdentifiers();
  int row = 0;
  const auto add = [&](const std::shared_ptr<NSButton>& b, const std::string& name) {
    ++row;
    // Rows go down from the top, with y up: in a panel 212 high the first sits at y 176 and the
    // seventh at 8.
    b->SetFrame(NSMakeRect(12, top - row * 28, 296, 24));
    b->SetName(name);
    b->SetTarget(fPaletteTarget);
    content->AddSubview(b);
  };
  for (std::size_t i = 0; i < fPaletteIds.size(); ++i) {
    const std::string& id = fPaletteIds[i];
    // Made only for its palette label and then let go of; where none can be made, the identifier
    // itself is the title.
    std::shared_ptr<NSToolbarItem> item = MakeItem(id, false);
    auto b = std::make_shared<NSButton>();
    b->SetTitle(item ? item->PaletteLabel() : id);
    b->SetTag(std::int32_t(i));
    // Spacing can be added repeatedly, so it gets a plain button; other items are in the bar or
    // not, which a check box shows.
    if (IsSpacing(id)) {
      b->SetAction("addItem:");
    } else {
      b->SetButtonType(NSSwitchButton);
      b->SetState(std::find(have.begin(), have.end(), id) != have.end() ? NSOnState : NSOffState);
      b->SetAction("toggleItem:");
    }
    add(b, id);
  }
  auto defaults = std::make_shared<NSButton>();
  defaults->SetTitle("Use Default Set");
  defaults->SetAction("useDefaultSet:");
  add(defaults, "Use Default Set");
  auto done = std::make_shared<NSButton>();
  done->SetTitle("Done");
  done->SetKeyEquivalent("\r");
  done->SetAction("done:");
  add(done, "Done");
}
