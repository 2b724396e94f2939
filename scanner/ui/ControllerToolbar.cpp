// The main window's toolbar (New Scan with its source menu, View,
// Navigate, Adjust), the Controller its delegate, and the stepping
// through the preview's photos that Navigate and the arrow keys share.
#include <filesystem>

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSSegmentedControl.h"
#include "platform/appkit/NSToolbar.h"
#include "platform/appkit/NSWindow.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanPreview.h"
#include "scanner/ui/TBMenuButtonView.h"

namespace {

// Builds the main window's toolbar and keeps it in step with the scan state. addToolbar makes the
// Controller the delegate, and the toolbar then asks it for identifiers, items and validation.
// ItemForItemIdentifier creates the four items and stores them in members that
// ShowSourceOnNewScan, EnableViewItem and EnableNavigateItem change later, so those methods test
// for null in case an item does not exist yet. Clicks on the View and Navigate controls go to the
// onTB methods, which call the same actions that the menu forms name.
constexpr char kNewScan[] = "NewScan";
constexpr char kView[] = "View";
constexpr char kNavigate[] = "Navigate";
constexpr char kAdjust[] = "Adjust";

// The application's picture `name`: the main bundle's, else the one in the
// resources folder (a test's).
std::shared_ptr<NSImage> Picture(const std::string& name) {
  if (auto image = NSImage::ImageNamed(name)) return image;
  return NSImage::ImageWithContentsOfFile(
      (std::filesystem::path(ScanwiseResourcesFolder()) / (name + ".png")).string());
}

// The overlay pictures of the sources, by m_currentSource.
constexpr const char* kSourcePictures[] = {"photos", "documents", "slides", "negatives"};

struct SegmentSpec {
  const char* image;
  double width;
};

// A segmented control of `size` with the segments' images and widths.
std::shared_ptr<NSSegmentedControl> Segments(NSSize size, std::initializer_list<SegmentSpec> specs,
                                             NSSegmentSwitchTracking tracking) {
  auto control = std::make_shared<NSSegmentedControl>(NSRect{{0, 0}, size});
  // The count is set first because the images and widths below are addressed by segment index.
  control->SetSegmentCount(int(specs.size()));
  int i = 0;
  for (const SegmentSpec& s : specs) {
    control->SetImage(Picture(s.image), i);
    control->SetWidth(s.width, i);
    ++i;
  }
  control->SetTrackingMode(tracking);
  return control;
}

}  // namespace

// A result equal to the key is taken to mean that there is no translation, and the fallback is
// used. A translation spelled exactly like its key would therefore also give the fallback.
std::string Controller::LocalizedOr(const char* key, const char* fallback) const {
  const std::string text = Localized(key, "Display");
  return text == key ? fallback : text;
}

void Controller::addToolbar(const std::shared_ptr<NSWindow>& window) {
  if (!window) return;
  auto toolbar = std::make_shared<NSToolbar>(window->Title());
  // shared_from_this needs the Controller to be held by a shared_ptr already, so this cannot run
  // from its constructor. The delegate pointer made from self points at the NSToolbarDelegate base
  // but shares the Controller's reference count.
  auto self = std::static_pointer_cast<Controller>(shared_from_this());
  toolbar->SetDelegate(
      std::shared_ptr<NSToolbarDelegate>(self, static_cast<NSToolbarDelegate*>(this)));
  toolbar->SetDisplayMode(NSToolbarDisplayModeDefault);
  toolbar->SetAllowsUserCustomization(true);
  toolbar->SetAutosavesConfiguration(true);
  window->SetToolbar(toolbar);
}

std::vector<std::string> Controller::DefaultItemIdentifiers(NSToolbar&) {
  return {kNewScan,  NSToolbarSpaceItemIdentifier, kView,
          kNavigate, NSToolbarSpaceItemIdentifier, kAdjust};
}

// Must keep containing the default identifiers. The first four are built by ItemForItemIdentifier;
// for the standard ones it returns null.
std::vector<std::string> Controller::AllowedItemIdentifiers(NSToolbar&) {
  return {kNewScan,
          kView,
          kNavigate,
          kAdjust,
          NSToolbarSeparatorItemIdentifier,
          NSToolbarFlexibleSpaceItemIdentifier,
          NSToolbarSpaceItemIdentifier,
          NSToolbarCustomizeToolbarItemIdentifier};
}

// Builds an item on the first request and returns the stored one after that, so members such as
// m_ViewControl keep referring to the control that belongs to the item. A new kind of item needs
// its identifier in AllowedItemIdentifiers and a branch here.
std::shared_ptr<NSToolbarItem> Controller::ItemForItemIdentifier(NSToolbar&,
                                                                 const std::string& identifier,
                                                                 bool) {
  auto self = std::static_pointer_cast<Controller>(shared_from_this());
  // Has to run before a menu form is made, because the forms take their title from item->Label().
  auto labelled = [this, &self](const std::shared_ptr<NSToolbarItem>& item, const char* label,
                                const char* fallback) {
    item->SetLabel(LocalizedOr(label, fallback));
    item->SetPaletteLabel(item->Label());
    item->SetTarget(self);
  };
  // Equal minimum and maximum sizes fix the item at the view's present frame, so the view must
  // have its final size before this is called.
  auto sized = [](NSToolbarItem& item, const std::shared_ptr<NSView>& view) {
    item.SetView(view);
    item.SetMinSize(view->Frame().size);
    item.SetMaxSize(view->Frame().size);
  };
  struct Option {
    const char* key;
    const char* fallback;
    const char* action;
  };
  // The menu form: an item titled like the label with the submenu
  // `title` of the two choices.
  auto options = [this, &self](const NSToolbarItem& item, const char* title,
                               std::initializer_list<Option> choices) {
    auto menu = std::make_shared<NSMenu>(Localized(title, "Display"));
    for (const Option& o : choices) {
      auto choice = std::make_shared<NSMenuItem>(LocalizedOr(o.key, o.fallback), o.action);
      choice->SetTarget(self);
      menu->AddItem(choice);
    }
    auto form = std::make_shared<NSMenuItem>(item.Label());
    form->SetSubmenu(menu);
    return form;
  };
  // A segmented control targeting the Controller.
  auto control = [&self](std::shared_ptr<NSSegmentedControl> c, const char* action) {
    c->SetTarget(self);
    c->SetAction(action);
    return c;
  };
  if (identifier == kNewScan) {
    if (m_TBMenuButtonItem) return m_TBMenuButtonItem;
    auto item = std::make_shared<NSToolbarItem>(kNewScan);
    auto button = std::make_shared<TBMenuButtonView>();
    std::shared_ptr<NSImage> image = Picture("MenuBtn");
    // The button takes the picture's size here, ahead of sized(), which reads the frame. Without a
    // picture the frame stays as constructed.
    if (image) button->SetFrameSize(image->Size());
    button->SetImage(image);
    button->SetAlternateImage(Picture("MenuBtnPressed"));
    button->SetImageSmall(Picture("MenuBtn_Small"));
    button->SetAlternateImageSmall(Picture("MenuBtnPressed_Small"));
    button->SetMenu(scanProfilesMenu());
    button->SetControllerToolbarItem(item);
    button->SetToolTip(Localized("New Scan Tooltip", "Display"));
    sized(*item, button);
    labelled(item, "New Scan Label", "New Scan");
    item->SetToolTip(Localized("New Scan Tooltip", "Display"));
    item->SetAction("Scan:");
    auto form = std::make_shared<NSMenuItem>(item->Label(), "Scan:");
    form->SetTarget(self);
    // This is the same menu object that the button got, so check marks set on its items show in
    // both places.
    form->SetSubmenu(scanProfilesMenu());
    item->SetMenuFormRepresentation(form);
    m_TBMenuButton = button;
    m_TBMenuButtonItem = item;
    // The source may have been chosen before the button existed, when ShowSourceOnNewScan could
    // not reach it; its overlay is caught up here. The range test protects the picture table's
    // index.
    if (m_currentSource >= 0 && m_currentSource < 4) ShowSourceOnNewScan(m_currentSource);
    return item;
  }
  if (identifier == kView) {
    if (m_ViewItem) return m_ViewItem;
    auto item = std::make_shared<NSToolbarItem>(kView);
    // The segment order is a contract with onTBView: index 0 zooms out to the full scan and index
    // 1 zooms in on the selection. SelectOne tracking keeps the chosen segment lit as the current
    // view.
    m_ViewControl = control(Segments({90, 28}, {{"zoomScan", 38}, {"zoomSelection", 38}},
                                     NSSegmentSwitchTrackingSelectOne),
                            "onTBView:");
    sized(*item, m_ViewControl);
    labelled(item, "View Label", "View");
    item->SetToolTip(LocalizedOr("View Combined Tooltip", "View close-up of current selection"));
    // Kept in a member because EnableViewItem takes the form off the item and later puts it back.
    m_ViewControlMenuRep =
        options(*item, "View Options",
                {{"View Current MenuRep", "View current selection", "ZoomInButton:"},
                 {"View Full MenuRep", "View full scan", "ZoomOutButton:"}});
    item->SetMenuFormRepresentation(m_ViewControlMenuRep);
    m_ViewItem = item;
    return item;
  }
  if (identifier == kNavigate) {
    if (m_NavigateItem) return m_NavigateItem;
    auto item = std::make_shared<NSToolbarItem>(kNavigate);
    // Momentary tracking suits a step command, as neither arrow stays selected after the click.
    // Index 0 must remain the previous arrow and index 1 the next, as onTBNavigate expects.
    m_NavigateControl = control(
        Segments({60, 26}, {{"TBPrev", 25}, {"TBNext", 25}}, NSSegmentSwitchTrackingMomentary),
        "onTBNavigate:");
    sized(*item, m_NavigateControl);
    labelled(item, "Navigate Label", "Navigate");
    item->SetToolTip(LocalizedOr("Navigate Combined Tooltip", "Go to next selection"));
    m_NavigateControlMenuRep =
        options(*item, "Navigate Options",
                {{"Navigate Back MenuRep", "Previous selection", "SelectionPreviousButton:"},
                 {"Navigate Next MenuRep", "Next selection", "SelectionNextButton:"}});
    item->SetMenuFormRepresentation(m_NavigateControlMenuRep);
    m_NavigateItem = item;
    return item;
  }
  if (identifier == kAdjust) {
    if (m_AdjustItem) return m_AdjustItem;
    auto item = std::make_shared<NSToolbarItem>(kAdjust);
    // With a single segment there is nothing to tell apart, so the control sends the final action
    // directly instead of going through an onTB method.
    m_AdjustControl = control(
        Segments({45, 26}, {{"TBAdjust", 35}}, NSSegmentSwitchTrackingMomentary), "AdjustButton:");
    sized(*item, m_AdjustControl);
    labelled(item, "Adjust Label", "Adjust");
    item->SetToolTip(Localized("Adjust Tooltip", "Display"));
    item->SetAction("AdjustButton:");
    auto form = std::make_shared<NSMenuItem>(item->Label(), "AdjustButton:");
    form->SetTarget(self);
    item->SetMenuFormRepresentation(form);
    m_AdjustItem = item;
    return item;
  }
  return nullptr;
}

// View needs one photo and Navigate two, the same limit at which StepSelection starts to move.
// With one photo View is enabled and Navigate is not; without an engine the count stays 0 and both
// are disabled.
bool Controller::ValidateToolbarItem(NSToolbarItem& item) {
  const std::string& id = item.ItemIdentifier();
  if (id != kView && id != kNavigate) return true;
  std::int32_t photos = 0;
  if (m_pScanControl) m_pScanControl->get_NumberOfPhotos(&photos);
  return id == kView ? photos >= 1 : photos >= 2;
}

const std::shared_ptr<NSMenu>& Controller::scanProfilesMenu() {
  // The menu is built once, so the two availability flags count only as they stand at the first
  // call.
  if (m_ScanProfilesMenu) return m_ScanProfilesMenu;
  m_ScanProfilesMenu = std::make_shared<NSMenu>("Scan Profiles");
  auto self = std::static_pointer_cast<Controller>(shared_from_this());
  // Each row names the member that will hold its item, which lets one loop fill all four. Tags are
  // the source number plus one: slides are source 2 and carry tag 3, so tag - 1 finds the picture.
  const struct {
    const char* key;
    const char* action;
    std::int32_t tag;
    std::shared_ptr<NSMenuItem> Controller::*slot;
  } items[] = {
      {"New Scan Pictures Item", "PhotosFromGlassMenuItem:", 1, &Controller::m_PictureMenuItem},
      {"New Scan Documents Item", "DocumentsFromGlassMenuItem:", 2,
       &Controller::m_DocumentMenuItem},
      {"New Scan Slides Item", "SlidesFromTMAMenuItem:", 3, &Controller::m_SlidesMenuItem},
      {"New Scan Negatives Item", "NegativesFromTMAMenuItem:", 4, &Controller::m_NegativesMenuItem},
  };
  for (const auto& i : items) {
    auto item = std::make_shared<NSMenuItem>(Localized(i.key, "Display"), i.action);
    item->SetTag(i.tag);
    // The source's picture at menu size, a copy: the button's overlay keeps
    // the picture's own size.
    if (std::shared_ptr<NSImage> picture = Picture(kSourcePictures[i.tag - 1])) {
      auto small = NSImage::ImageWithPixels(picture->Rgba());
      small->SetSize({16, 16});
      item->SetImage(small);
    }
    item->SetTarget(self);
    m_ScanProfilesMenu->AddItem(item);
    this->*i.slot = item;
  }
  // Takes the member itself by reference: the item leaves the menu first, while the pointer is
  // still good, and the member is then cleared so that ShowSourceOnNewScan skips it.
  auto drop = [this](std::shared_ptr<NSMenuItem>& item) {
    m_ScanProfilesMenu->RemoveItem(item);
    item.reset();
  };
  if (!m_bXPAAvailable) drop(m_SlidesMenuItem);
  if (!m_bNegativesAvailable) drop(m_NegativesMenuItem);
  return m_ScanProfilesMenu;
}

// Requires a source from 0 to 3, because it indexes kSourcePictures without a test; both callers
// check the range first. It may run before the button or the menu exists, and then updates only
// what is there.
void Controller::ShowSourceOnNewScan(std::int32_t source) {
  if (m_TBMenuButton) {
    m_TBMenuButton->SetOverlayImage(Picture(kSourcePictures[source]));
    m_TBMenuButton->SetMenuSelection(source);
  }
  const std::shared_ptr<NSMenuItem>* items[] = {&m_PictureMenuItem, &m_DocumentMenuItem,
                                                &m_SlidesMenuItem, &m_NegativesMenuItem};
  for (std::int32_t i = 0; i < 4; ++i) {
    if (*items[i]) (*items[i])->SetState(i == source ? NSOnState : NSOffState);
  }
}

void Controller::onTBView(NSObject* sender) {
  auto control = dynamic_cast<NSSegmentedControl*>(sender);
  if (!control) return;
  if (control->SelectedSegment() == 0) ZoomOutButton(sender);
  if (control->SelectedSegment() == 1) ZoomInButton(sender);
}

void Controller::onTBNavigate(NSObject* sender) {
  auto control = dynamic_cast<NSSegmentedControl*>(sender);
  if (!control) return;
  if (control->SelectedSegment() == 0) SelectionPreviousButton(sender);
  if (control->SelectedSegment() == 1) SelectionNextButton(sender);
}

void Controller::onTBRotate(NSObject* sender) {
  auto control = dynamic_cast<NSSegmentedControl*>(sender);
  if (!control) return;
  if (control->SelectedSegment() == 0) RotateLeftButton(sender);
  if (control->SelectedSegment() == 1) RotateRightButton(sender);
}

// Moves by one photo and wraps at both ends. With three photos, a step of 1 from photo 2 gives 3
// and wraps to 0, while a step of -1 from photo 0 gives -1 and wraps to 2. With fewer than two
// photos nothing happens.
void Controller::StepSelection(std::int32_t step) {
  if (!m_pScanControl) return;
  ScanControl& c = *m_pScanControl;
  std::int32_t n = 0, current = 0;
  c.get_NumberOfPhotos(&n);
  if (n < 2) return;
  c.get_CurrentPhoto(&current);
  std::int32_t next = current + step;
  if (next < 0) next = n - 1;
  if (next >= n) next = 0;
  // A zoomed view has to leave the old photo before the current one changes, then zoom again on
  // the new one. The allowed rectangle is refreshed from the view's bounds in between, so that
  // Zoom() works with the present size.
  if (c.IsZoomed()) {
    c.UnZoom();
    c.put_CurrentPhoto(next);
    if (mScanView) c.put_AllowedRect(mScanView->Bounds());
    if (auto preview = std::dynamic_pointer_cast<ScanPreview>(mScanView)) {
      preview->SetPreviewing(true);
    }
    c.Zoom();
  } else {
    c.put_CurrentPhoto(next);
  }
}

void Controller::SelectionPreviousButton(NSObject*) { StepSelection(-1); }
void Controller::SelectionNextButton(NSObject*) { StepSelection(1); }

double Controller::ToolbarHeightForWindow(const NSWindow& window) const {
  const std::shared_ptr<NSToolbar>& toolbar = window.Toolbar();
  if (!toolbar || !toolbar->IsVisible()) return 0;
  // The toolbar's height is what the content view lacks of the frame's content area: 600 points of
  // content with a view 540 high give 60. A hidden toolbar or a missing content view gives 0.
  const double content = NSWindow::ContentRectForFrameRect(window.Frame()).size.height;
  return window.ContentView() ? content - window.ContentView()->Frame().size.height : 0;
}

// Disabling also removes the menu form, so that its zoom commands are not offered from there;
// enabling restores the form stored when the item was built.
void Controller::EnableViewItem(bool on) {
  if (!m_ViewItem) return;
  m_ViewItem->SetEnabled(on);
  m_ViewItem->SetMenuFormRepresentation(on ? m_ViewControlMenuRep : nullptr);
}

void Controller::EnableNavigateItem(bool on) {
  if (!m_NavigateItem) return;
  m_NavigateItem->SetEnabled(on);
  m_NavigateItem->SetMenuFormRepresentation(on ? m_NavigateControlMenuRep : nullptr);
}
