// The print and page setup dialogs and the page layout sheet.
#include "platform/appkit/NSPrintPanel.h"

#include <cstdint>
#include <utility>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSApplication.h"

namespace {

constexpr double kWidth = 360;

// A whole number from 1 written in decimal digits alone (nothing else).
bool Count(const std::string& text, UInt32* value) {
  // Nine digits at most, so the largest value, 999999999, fits in 32 bits and the sum below cannot
  // overflow. Signs and spaces are refused, leading zeros are not: "007" gives 7. The result is
  // stored only on success.
  if (text.empty() || text.size() > 9) return false;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + std::uint32_t(c - '0');
  }
  if (n == 0) return false;
  *value = n;
  return true;
}

std::string Text(const NSWindow& panel, const char* name) {
  // The cast is unchecked and the view is used at once, so the name must be one the constructor
  // gave to a text field of this kind of panel.
  return std::static_pointer_cast<NSTextField>(panel.FindView(name))->StringValue();
}

void SetText(NSWindow& panel, const char* name, const std::string& text) {
  std::static_pointer_cast<NSTextField>(panel.FindView(name))->SetStringValue(text);
}

std::shared_ptr<NSPopUpButton> PopUp(const NSWindow& panel, const char* name) {
  return std::static_pointer_cast<NSPopUpButton>(panel.FindView(name));
}

class DialogTarget final : public orv::appkit::Responder {
 public:
  // The actions hold the panel by raw pointer. The panel keeps this target in fTarget, so a shared
  // pointer back would make the two keep each other alive.
  explicit DialogTarget(NSPrintDialogPanel* panel) {
    DeclareAction("confirm:", [panel](NSObject*) { panel->Confirm(); });
    DeclareAction("cancel:", [panel](NSObject*) { panel->Cancel(); });
  }
};

}  // namespace

// Builds the controls and names them; filling, checking and writing back find them again by those
// names, so a renamed control must be renamed there too. Rows are placed down from the panel's
// height, buttons up from its bottom: in the print panel the printer list lies at y 122 (170 - 48)
// and the buttons at 12.
NSPrintDialogPanel::NSPrintDialogPanel(Kind kind)
    : NSPanel(NSMakeRect(0, 0, kWidth, kind == Kind::kPrint ? 170 : 110)), fKind(kind) {
  const bool print = kind == Kind::kPrint;
  SetName(print ? "PrintPanel" : "PageSetupPanel");
  SetTitle(print ? "Print" : "Page Setup");
  fTarget = std::make_shared<DialogTarget>(this);
  const double height = Frame().size.height;
  auto content = std::make_shared<NSView>(NSMakeRect(0, 0, kWidth, height));
  // Labels get no name. The label reading "to" stands beside the field named "to", and only the
  // field may be found by it.
  auto label = [&content](const char* title, NSRect frame) {
    auto field = std::make_shared<NSTextField>(frame);
    field->SetStringValue(title);
    content->AddSubview(field);
  };
  auto add = [&content](const std::shared_ptr<NSView>& view, const char* name) {
    view->SetName(name);
    content->AddSubview(view);
  };
  if (print) {
    label("Printer:", NSMakeRect(20, height - 44, 76, 20));
    add(std::make_shared<NSPopUpButton>(NSMakeRect(100, height - 48, 240, 26)), "destination");
    label("Copies:", NSMakeRect(20, height - 78, 76, 20));
    label("Pages from:", NSMakeRect(20, height - 112, 76, 20));
    label("to", NSMakeRect(158, height - 112, 20, 20));
    const struct {
      const char* name;
      NSRect frame;
    } fields[] = {{"copies", NSMakeRect(100, height - 80, 60, 22)},
                  {"from", NSMakeRect(100, height - 114, 50, 22)},
                  {"to", NSMakeRect(180, height - 114, 50, 22)}};
    for (const auto& f : fields) {
      auto field = std::make_shared<NSTextField>(f.frame);
      field->SetEditable(true);
      add(field, f.name);
    }
  } else {
    label("Paper size:", NSMakeRect(20, height - 44, 76, 20));
    add(std::make_shared<NSPopUpButton>(NSMakeRect(100, height - 48, 240, 26)), "media");
  }
  const struct {
    const char* name;
    const char* title;
    const char* action;
    NSRect frame;
  } buttons[] = {
      {print ? "print" : "ok", print ? "Print" : "OK", "confirm:", NSMakeRect(260, 12, 80, 28)},
      {"cancel", "Cancel", "cancel:", NSMakeRect(170, 12, 80, 28)}};
  for (const auto& b : buttons) {
    auto button = std::make_shared<NSButton>(b.frame);
    button->SetTitle(b.title);
    button->SetTarget(fTarget);
    button->SetAction(b.action);
    // Compared as a std::string, since == on two char pointers would compare addresses. Return
    // then presses the confirming button.
    if (b.action == std::string("confirm:")) button->SetKeyEquivalent("\r");
    add(button, b.name);
  }
  SetContentView(content);
}

OSStatus NSPrintDialogPanel::FillForPrint(PMPrintSession session, PMPrintSettings settings) {
  std::vector<PMDestinationListing> listed;
  // Both queries come before the list is emptied, so a failure leaves the panel as it was.
  if (OSStatus r = PMSessionGetDestinations(session, &listed); r != kPMNoError) return r;
  std::string chosen;
  if (OSStatus r = PMPrintSettingsGetPrinterName(settings, &chosen); r != kPMNoError) return r;
  std::shared_ptr<NSPopUpButton> popUp = PopUp(*this, "destination");
  popUp->RemoveAllItems();
  fNames.clear();
  int selected = -1;
  for (const PMDestinationListing& d : listed) {
    // With no printer named in the settings the default one is picked, otherwise the one of that
    // name. The index is taken before the push, so it is the place this entry is about to get.
    if ((chosen.empty() && d.isDefault) || d.name == chosen) selected = int(fNames.size());
    popUp->AddItemWithTitle(d.description.empty() ? d.name : d.description);
    // fNames runs parallel to the pop-up's items: the user sees the description, while WriteTo
    // needs the name at the same index. Anything added to one must be added to the other.
    fNames.push_back(d.name);
  }
  // A named printer that is no longer listed falls back to the first: "b" against a list of "a"
  // and "c" selects "a".
  if (selected < 0 && !fNames.empty()) selected = 0;
  if (selected >= 0) popUp->SelectItemAtIndex(selected);
  UInt32 copies = 1, first = 1, last = kPMPrintAllPages;
  PMGetCopies(settings, &copies);
  PMGetPageRange(settings, &first, &last);
  SetText(*this, "copies", std::to_string(copies));
  SetText(*this, "from", std::to_string(first));
  // An open-ended range shows as an empty field, which WriteTo turns back into kPMPrintAllPages.
  SetText(*this, "to", last == kPMPrintAllPages ? std::string() : std::to_string(last));
  return kPMNoError;
}

OSStatus NSPrintDialogPanel::FillForPageSetup(PMPrintSession session, PMPageFormat format) {
  std::vector<PMMediaListing> media;
  if (OSStatus r = PMSessionGetMediaList(session, &media); r != kPMNoError) return r;
  std::string chosen;
  if (OSStatus r = PMPageFormatGetMedia(format, &chosen); r != kPMNoError) return r;
  std::shared_ptr<NSPopUpButton> popUp = PopUp(*this, "media");
  popUp->RemoveAllItems();
  fNames.clear();
  // The first paper is the fallback when the format's own is not listed; with no media at all
  // nothing is selected.
  int selected = media.empty() ? -1 : 0;
  for (const PMMediaListing& m : media) {
    if (m.name == chosen) selected = int(fNames.size());
    popUp->AddItemWithTitle(m.title);
    fNames.push_back(m.name);
  }
  if (selected >= 0) popUp->SelectItemAtIndex(selected);
  return kPMNoError;
}

bool NSPrintDialogPanel::Valid() const {
  if (fKind == Kind::kPageSetup) return true;
  UInt32 copies = 0, first = 0, last = 0;
  const std::string to = Text(*this, "to");
  // The order matters: first and last are compared only after both have been parsed. From 3 to 2
  // is refused, from 3 to blank is accepted.
  return Count(Text(*this, "copies"), &copies) && Count(Text(*this, "from"), &first) &&
         (to.empty() || (Count(to, &last) && first <= last));
}

bool NSPrintDialogPanel::WriteTo(PMPrintSettings settings) const {
  // Once Valid has passed, the Count calls below cannot fail on the same text, so their results
  // are not looked at.
  if (fKind != Kind::kPrint || !Valid()) return false;
  UInt32 copies = 1, first = 1, last = kPMPrintAllPages;
  Count(Text(*this, "copies"), &copies);
  Count(Text(*this, "from"), &first);
  if (!Text(*this, "to").empty()) Count(Text(*this, "to"), &last);
  if (PMSetCopies(settings, copies, false) != kPMNoError ||
      PMSetPageRange(settings, first, last) != kPMNoError) {
    return false;
  }
  const int at = PopUp(*this, "destination")->IndexOfSelectedItem();
  // Without a selection that has a name, the printer in the settings stays as it was and the write
  // still succeeds.
  if (at >= 0 && std::size_t(at) < fNames.size()) {
    PMPrintSettingsSetPrinterName(settings, fNames[std::size_t(at)].c_str());
  }
  return true;
}

bool NSPrintDialogPanel::WriteTo(PMPageFormat format) const {
  if (fKind != Kind::kPageSetup) return false;
  const int at = PopUp(*this, "media")->IndexOfSelectedItem();
  if (at >= 0 && std::size_t(at) < fNames.size()) {
    PMPageFormatSetMedia(format, fNames[std::size_t(at)].c_str());
  }
  return true;
}

bool NSPrintDialogPanel::Confirm() {
  if (!Valid()) {
    // The dialog stays up with the text as typed, so the user can correct it.
    NSBeep();
    return false;
  }
  End(NSOKButton);
  return true;
}

int NSPrintDialogPanel::RunModal() {
  // Tells End which way to finish: while this is set it stops the modal loop, otherwise it ends a
  // sheet.
  fModal = true;
  const int code = NSApp.RunModalForWindow(std::static_pointer_cast<NSWindow>(shared_from_this()));
  fModal = false;
  return code;
}

void NSPrintDialogPanel::BeginSheet(const std::shared_ptr<NSWindow>& window,
                                    std::function<void(int code)> didEnd) {
  // Stored before the sheet goes up, so that End finds it however soon it is called.
  fDidEnd = std::move(didEnd);
  NSApp.BeginSheet(std::static_pointer_cast<NSWindow>(shared_from_this()), window);
}

void NSPrintDialogPanel::End(int code) {
  // The sheet's end may let go of the panel.
  const std::shared_ptr<NSObject> keep = shared_from_this();
  if (fModal) {
    // The code reaches the caller as RunModal's return value, so no callback is involved.
    NSApp.StopModalWithCode(code);
    return;
  }
  NSApp.EndSheet(std::static_pointer_cast<NSWindow>(shared_from_this()));
  OrderOut();
  // Emptied before the call, so the callback runs once, and whatever it captured is let go when
  // this function returns. For a page layout that also breaks the ring of layout, panel and
  // callback.
  std::function<void(int)> callback = std::exchange(fDidEnd, nullptr);
  if (callback) callback(code);
}

namespace {

std::shared_ptr<NSPrintDialogPanel> MakePanel(NSPrintDialogPanel::Kind kind) {
  auto panel = std::make_shared<NSPrintDialogPanel>(kind);
  NSApp.Register(panel);
  return panel;
}

}  // namespace

// Fills the panel from the settings, runs it modally and writes the choices back. Cancelling is
// not an error: the status is kPMNoError and *accepted stays false, so a caller has to look at
// both.
OSStatus PMSessionPrintDialog(PMPrintSession session, PMPrintSettings settings, PMPageFormat,
                              Boolean* accepted) {
  if (session == nullptr || settings == nullptr || accepted == nullptr) {
    return kPMInvalidParameter;
  }
  *accepted = false;
  auto panel = MakePanel(NSPrintDialogPanel::Kind::kPrint);
  if (OSStatus r = panel->FillForPrint(session, settings); r != kPMNoError) return r;
  if (panel->RunModal() != NSOKButton) return kPMNoError;
  panel->OrderOut();
  // Confirm has already checked the fields, so a false here means the settings refused the copies
  // or the page range.
  if (!panel->WriteTo(settings)) return kPMInvalidParameter;
  *accepted = true;
  return PMSessionValidatePrintSettings(session, settings, nullptr);
}

OSStatus PMSessionPageSetupDialog(PMPrintSession session, PMPageFormat format, Boolean* accepted) {
  if (session == nullptr || format == nullptr || accepted == nullptr) return kPMInvalidParameter;
  *accepted = false;
  auto panel = MakePanel(NSPrintDialogPanel::Kind::kPageSetup);
  if (OSStatus r = panel->FillForPageSetup(session, format); r != kPMNoError) return r;
  // As in the print dialog, a cancel returns kPMNoError with *accepted false and leaves the page
  // format untouched.
  if (panel->RunModal() != NSOKButton) return kPMNoError;
  panel->OrderOut();
  panel->WriteTo(format);
  *accepted = true;
  return PMSessionValidatePageFormat(session, format, nullptr);
}

NSPrintInfo::NSPrintInfo() {
  if (PMCreateSession(&fSession) != kPMNoError) {
    // Without a session nothing else is created; the destructor skips handles that are null.
    fSession = nullptr;
    return;
  }
  PMCreatePrintSettings(&fSettings);
  PMCreatePageFormat(&fFormat);
  PMSessionDefaultPrintSettings(fSession, fSettings);
  PMSessionDefaultPageFormat(fSession, fFormat);
}

NSPrintInfo::~NSPrintInfo() {
  if (fFormat != nullptr) PMRelease(fFormat);
  if (fSettings != nullptr) PMRelease(fSettings);
  if (fSession != nullptr) PMRelease(fSession);
}

namespace {

std::shared_ptr<NSPrintInfo>& Shared() {
  // Allocated and never deleted, so the shared info is not destroyed among the other statics at
  // exit, when what it releases into might already be gone.
  static auto* info = new std::shared_ptr<NSPrintInfo>;
  return *info;
}

}  // namespace

std::shared_ptr<NSPrintInfo> NSPrintInfo::SharedPrintInfo() {
  if (!Shared()) Shared() = std::make_shared<NSPrintInfo>();
  return Shared();
}

void NSPrintInfo::SetSharedPrintInfo(std::shared_ptr<NSPrintInfo> info) {
  // Setting null drops the current info, and the next SharedPrintInfo makes a fresh one with
  // default settings.
  Shared() = std::move(info);
}

std::shared_ptr<NSPageLayout> NSPageLayout::PageLayout() {
  // A layout has to be owned by a shared pointer, because starting its sheet calls
  // shared_from_this.
  return std::make_shared<NSPageLayout>();
}

void NSPageLayout::BeginSheetWithPrintInfo(const std::shared_ptr<NSPrintInfo>& info,
                                           const std::shared_ptr<NSWindow>& window, DidEnd didEnd) {
  auto panel = MakePanel(NSPrintDialogPanel::Kind::kPageSetup);
  if (!info || !info->IsValid() ||
      panel->FillForPageSetup(info->Session(), info->PageFormat()) != kPMNoError) {
    // With no usable info, or a panel that cannot be filled, no sheet appears and didEnd hears a
    // cancel before this call returns.
    if (didEnd) didEnd(*this, NSCancelButton, info);
    return;
  }
  fPanel = panel;
  // The layout lives until its sheet ends.
  panel->BeginSheet(window,
                    [self = shared_from_this(), info, didEnd = std::move(didEnd)](int code) {
                      // The chosen paper goes into the caller's own page format and is validated
                      // before didEnd sees it; after a cancel the format is unchanged.
                      if (code == NSOKButton) {
                        self->fPanel->WriteTo(info->PageFormat());
                        PMSessionValidatePageFormat(info->Session(), info->PageFormat(), nullptr);
                      }
                      // Cleared before didEnd runs, so a callback that starts another sheet on
                      // this layout does not have its new panel wiped afterwards.
                      self->fPanel = nullptr;
                      if (didEnd) didEnd(*self, code, info);
                    });
}
