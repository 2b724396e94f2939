// The device choice and the resolution warning.
#include "scanner/ui/DevicePanels.h"

#include "platform/appkit/NSApplication.h"

namespace {

// Runs two modal panels, each offering a choice between a pair of radio buttons. A constructor
// takes its views from a nib, finds the buttons by name and routes their selectors through
// fActions to the member functions. Pressing one button of a pair sets the other through a shared
// helper. OK turns the button states into a result and stops the modal run, and the caller reads
// that result afterwards. A button the nib lacks is a null pointer, which the handlers test before
// use.
std::shared_ptr<NSButton> Button(const NSWindow& panel, const char* name) {
  return std::dynamic_pointer_cast<NSButton>(panel.ContentView()->FindView(name));
}

// The other button of a pair takes the opposite of `pressed`'s state.
void Opposite(const std::shared_ptr<NSButton>& pressed, const std::shared_ptr<NSButton>& other) {
  // With half of the pair missing there is nothing to keep in step.
  if (!pressed || !other) return;
  other->SetState(pressed->State() == NSOnState ? NSOffState : NSOnState);
}

}  // namespace

DeviceSelection::DeviceSelection(const std::string& nib) : NSPanel(NSMakeRect(0, 0, 360, 150)) {
  SetName("DeviceSelection");
  // Without the nib's panel the button pointers stay null, so Loaded() answers false and no action
  // is connected.
  if (!TakePanelFromNib(*this, nib, "DeviceSelection")) return;
  mScanvelaButton = Button(*this, "mScanvelaButton");
  mAiOButton = Button(*this, "mAiOButton");
  fActions->On("OKButton:", [this] { OKButton(); });
  fActions->On("CancelButton:", [this] { CancelButton(); });
  fActions->On("ScanvelaSelectButton:", [this] { ScanvelaSelectButton(); });
  fActions->On("AiOSelectButton:", [this] { AiOSelectButton(); });
  fActions->Connect(Button(*this, "mOKButton"), "OKButton:");
  fActions->Connect(Button(*this, "mCancelButton"), "CancelButton:");
  fActions->Connect(mScanvelaButton, "ScanvelaSelectButton:");
  fActions->Connect(mAiOButton, "AiOSelectButton:");
}

void DeviceSelection::InitalizeWithScanvelaAiO(const std::string& scanvela,
                                               const std::string& aio) {
  if (mScanvelaButton) mScanvelaButton->SetTitle(scanvela);
  if (mAiOButton) mAiOButton->SetTitle(aio);
}

void DeviceSelection::OKButton() {
  // Only the scanner's button is read: on gives 1, off or missing gives 2. The value 0 is left to
  // Cancel.
  m_Result = mScanvelaButton && mScanvelaButton->State() == NSOnState ? 1 : 2;
  NSApp.StopModal();
}

void DeviceSelection::CancelButton() {
  m_Result = 0;
  NSApp.StopModal();
}

// A radio button pressed is on; the group keeps one of the two on.
void DeviceSelection::ScanvelaSelectButton() { Opposite(mScanvelaButton, mAiOButton); }

void DeviceSelection::AiOSelectButton() { Opposite(mAiOButton, mScanvelaButton); }

ResolutionTooHigh::ResolutionTooHigh(const std::string& nib) : NSPanel(NSMakeRect(0, 0, 400, 170)) {
  SetName("ResolutionTooHigh");
  if (!TakePanelFromNib(*this, nib, "ResolutionTooHigh")) return;
  mFixResolutionButton = Button(*this, "mFixResolutionButton");
  mAllowMeToFixButton = Button(*this, "mAllowMeToFixButton");
  fActions->On("FixResolutionButton:", [this] { FixResolutionButton(); });
  fActions->On("AllowMeToChangeButton:", [this] { AllowMeToChangeButton(); });
  fActions->On("OKButton:", [this] { OKButton(); });
  fActions->Connect(mFixResolutionButton, "FixResolutionButton:");
  fActions->Connect(mAllowMeToFixButton, "AllowMeToChangeButton:");
  fActions->Connect(Button(*this, "mOKButton"), "OKButton:");
}

void ResolutionTooHigh::Initialize() {
  // Both states are set, so a panel shown again does not keep the last choice.
  if (mFixResolutionButton) mFixResolutionButton->SetState(NSOnState);
  if (mAllowMeToFixButton) mAllowMeToFixButton->SetState(NSOffState);
}

void ResolutionTooHigh::FixResolutionButton() {
  Opposite(mFixResolutionButton, mAllowMeToFixButton);
}

void ResolutionTooHigh::AllowMeToChangeButton() {
  Opposite(mAllowMeToFixButton, mFixResolutionButton);
}

void ResolutionTooHigh::OKButton() {
  NSApp.StopModal();
  // A missing fix button counts as not chosen.
  m_bResult = mFixResolutionButton && mFixResolutionButton->State() == NSOnState;
}
