#pragma once
// Toolbars. A window's toolbar (NSWindow::SetToolbar) is a row of items
// across the top of the window, above its content view: the window's frame
// grows by the toolbar's height and the content keeps its size. The
// toolbar's items come from its delegate: the default identifiers (or the
// configuration saved under the toolbar's identifier), each item made by
// toolbar:itemForItemIdentifier:willBeInsertedIntoToolbar:. The four
// standard identifiers are made by the toolbar itself.
//
// The bar is made of this layer's views (the toolbar's view: each item's
// view, or a button for an item without one, above its label, left to
// right), so both backends show it; Qt puts that view in a QToolBar of the
// window. Items are validated (validateToolbarItem: of the item's target,
// which enables or disables the item and its control) when the toolbar is
// shown or changed, before an item's action is sent, and whenever
// ValidateVisibleItems is called.
//
// Customisation (AllowsUserCustomization): RunCustomizationPalette begins
// the sheet "ToolbarPalette" on the window, a switch for each allowed item
// (on while it is in the toolbar), a button adding each standard one at the
// end, "Use Default Set" and "Done". With AutosavesConfiguration every
// change is written to the application's preferences under
// "NSToolbar Configuration IDENTIFIER" ({"TB Item Identifiers": [...],
// "TB Is Shown": 0|1}) and read back when the toolbar is put in its
// window. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class NSImage;
class NSMenuItem;
class NSPanel;
class NSToolbar;
class NSWindow;

inline constexpr char NSToolbarSeparatorItemIdentifier[] = "NSToolbarSeparatorItem";
inline constexpr char NSToolbarSpaceItemIdentifier[] = "NSToolbarSpaceItem";
inline constexpr char NSToolbarFlexibleSpaceItemIdentifier[] = "NSToolbarFlexibleSpaceItem";
inline constexpr char NSToolbarCustomizeToolbarItemIdentifier[] = "NSToolbarCustomizeToolbarItem";

class NSToolbarItem : public NSObject {
 public:
  explicit NSToolbarItem(std::string identifier) : fIdentifier(std::move(identifier)) {}
  std::string ClassName() const override { return "NSToolbarItem"; }
  const std::string& ItemIdentifier() const { return fIdentifier; }

  const std::string& Label() const { return fLabel; }
  void SetLabel(const std::string& label);
  const std::string& PaletteLabel() const { return fPaletteLabel; }
  void SetPaletteLabel(const std::string& label) { fPaletteLabel = label; }
  const std::string& ToolTip() const { return fToolTip; }
  void SetToolTip(const std::string& tip);
  const std::shared_ptr<NSImage>& Image() const { return fImage; }
  void SetImage(std::shared_ptr<NSImage> image);
  // The item's view (held); its size is the item's maximum size.
  const std::shared_ptr<NSView>& View() const { return fView; }
  void SetView(std::shared_ptr<NSView> view);
  NSSize MinSize() const { return fMinSize; }
  void SetMinSize(NSSize size);
  NSSize MaxSize() const { return fMaxSize; }
  void SetMaxSize(NSSize size);
  void SetTarget(const std::shared_ptr<orv::appkit::Responder>& target) { fTarget = target; }
  std::shared_ptr<orv::appkit::Responder> Target() const { return fTarget.lock(); }
  void SetAction(std::string selector) { fAction = std::move(selector); }
  const std::string& Action() const { return fAction; }
  // The menu item standing for it where the bar has no room for it (kept;
  // this layer lays the bar out whole, so none is shown).
  const std::shared_ptr<NSMenuItem>& MenuFormRepresentation() const { return fMenuForm; }
  void SetMenuFormRepresentation(std::shared_ptr<NSMenuItem> item) { fMenuForm = std::move(item); }
  bool IsEnabled() const { return fEnabled; }
  // Also the item's control's.
  void SetEnabled(bool enabled);
  NSToolbar* Toolbar() const { return fToolbar; }

  // The user's click on an item without a view: validated, then the
  // action sent to the target with the item as sender; false when disabled
  // or not answered.
  bool PerformAction();

 private:
  friend class NSToolbar;
  void Changed();

  std::string fIdentifier;
  std::string fLabel;
  std::string fPaletteLabel;
  std::string fToolTip;
  std::shared_ptr<NSImage> fImage;
  std::shared_ptr<NSView> fView;
  NSSize fMinSize;
  NSSize fMaxSize;
  std::weak_ptr<orv::appkit::Responder> fTarget;
  std::string fAction;
  std::shared_ptr<NSMenuItem> fMenuForm;
  bool fEnabled = true;
  NSToolbar* fToolbar = nullptr;
  // What the bar shows of it: its label, and a button for an item
  // without a view.
  std::shared_ptr<NSTextField> fLabelView;
  std::shared_ptr<NSButton> fButton;
};

class NSToolbarDelegate {
 public:
  virtual ~NSToolbarDelegate() = default;
  // Null: no item of that identifier.
  virtual std::shared_ptr<NSToolbarItem> ItemForItemIdentifier(NSToolbar& toolbar,
                                                               const std::string& identifier,
                                                               bool willBeInserted) = 0;
  virtual std::vector<std::string> DefaultItemIdentifiers(NSToolbar& toolbar) = 0;
  virtual std::vector<std::string> AllowedItemIdentifiers(NSToolbar& toolbar) = 0;
};

enum NSToolbarDisplayMode : int {
  NSToolbarDisplayModeDefault = 0,
  NSToolbarDisplayModeIconAndLabel = 1,
  NSToolbarDisplayModeIconOnly = 2,
  NSToolbarDisplayModeLabelOnly = 3,
};

class NSToolbar : public NSObject {
 public:
  explicit NSToolbar(std::string identifier);
  ~NSToolbar() override;
  std::string ClassName() const override { return "NSToolbar"; }
  const std::string& Identifier() const { return fIdentifier; }

  // Held weakly.
  void SetDelegate(const std::shared_ptr<NSToolbarDelegate>& delegate) { fDelegate = delegate; }
  std::shared_ptr<NSToolbarDelegate> Delegate() const { return fDelegate.lock(); }
  void SetAllowsUserCustomization(bool allows) { fCustomizable = allows; }
  bool AllowsUserCustomization() const { return fCustomizable; }
  void SetAutosavesConfiguration(bool autosaves) { fAutosaves = autosaves; }
  bool AutosavesConfiguration() const { return fAutosaves; }
  void SetDisplayMode(NSToolbarDisplayMode mode) { fDisplayMode = mode; }
  NSToolbarDisplayMode DisplayMode() const { return fDisplayMode; }
  bool IsVisible() const { return fVisible; }
  // Shown or hidden: the window's frame grows or shrinks by the height.
  void SetVisible(bool visible);

  const std::vector<std::shared_ptr<NSToolbarItem>>& Items() const { return fItems; }
  std::vector<std::string> ItemIdentifiers() const;
  // An allowed identifier's item at `index` (clamped to the end); nothing
  // for an identifier not allowed, one the delegate makes no item for, or a
  // non-standard one already there.
  void InsertItemWithItemIdentifier(const std::string& identifier, int index);
  void RemoveItemAtIndex(int index);
  // validateToolbarItem: of each item's target.
  void ValidateVisibleItems();
  // The height of the bar in points (0 hidden or without a window).
  double Height() const;

  // The palette sheet on the toolbar's window (nothing unless the user may
  // customise it or while it is up).
  void RunCustomizationPalette();
  bool CustomizationPaletteIsRunning() const { return fPalette != nullptr; }

  // The view the bar is made of (the backend shows it above the content).
  const std::shared_ptr<NSView>& View() const { return fView; }
  NSWindow* Window() const { return fWindow; }

 private:
  friend class NSWindow;
  friend class NSToolbarItem;
  class PaletteTarget;
  // Put in (or taken from) its window: the saved or the default items.
  void Attach(NSWindow* window);
  void Detach();
  std::shared_ptr<NSToolbarItem> MakeItem(const std::string& identifier, bool willBeInserted);
  bool IsAllowed(const std::string& identifier);
  void SetItems(const std::vector<std::string>& identifiers);
  void Layout();
  void Save() const;
  void FillPalette();

  std::string fIdentifier;
  std::weak_ptr<NSToolbarDelegate> fDelegate;
  bool fCustomizable = false;
  bool fAutosaves = false;
  NSToolbarDisplayMode fDisplayMode = NSToolbarDisplayModeDefault;
  bool fVisible = true;
  std::vector<std::shared_ptr<NSToolbarItem>> fItems;
  std::shared_ptr<NSView> fView;
  NSWindow* fWindow = nullptr;
  std::shared_ptr<NSPanel> fPalette;
  std::vector<std::string> fPaletteIds;
  std::shared_ptr<PaletteTarget> fPaletteTarget;
};
