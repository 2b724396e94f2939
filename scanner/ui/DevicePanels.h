#pragma once
// Two small modal sheets of the main window, each made from its nib of the
// application's resources: the device choice (the scanner or the
// all-in-one, when the engine asks which to open and the launch did not
// say) and the warning that the image to be saved is too large (lower the
// resolution for me, or let me change it). Their two buttons make a radio
// group: choosing one turns the other off. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSWindow.h"
#include "scanner/ui/NibPanel.h"

class DeviceSelection : public NSPanel {
 public:
  // From the panel "DeviceSelection" of the nib at `nib`: the radio
  // buttons mScanvelaButton and mAiOButton, OK and Cancel (mOKButton,
  // mCancelButton).
  explicit DeviceSelection(const std::string& nib);
  std::string ClassName() const override { return "DeviceSelection"; }
  bool Loaded() const { return mScanvelaButton && mAiOButton; }

  // The two buttons titled with the devices' names.
  void InitalizeWithScanvelaAiO(const std::string& scanvela, const std::string& aio);
  // 1 with the scanner's button on, else 2; ends the modal run.
  void OKButton();
  // 0; ends the modal run.
  void CancelButton();
  void ScanvelaSelectButton();
  void AiOSelectButton();
  // 0 cancelled, 1 the scanner, 2 the all-in-one.
  std::int32_t result() const { return m_Result; }

 private:
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
  std::shared_ptr<NSButton> mScanvelaButton, mAiOButton;
  std::int32_t m_Result = 0;
};

class ResolutionTooHigh : public NSPanel {
 public:
  // From the panel "ResolutionTooHigh" of the nib at `nib`: the radio
  // buttons mFixResolutionButton and mAllowMeToFixButton, and OK.
  explicit ResolutionTooHigh(const std::string& nib);
  std::string ClassName() const override { return "ResolutionTooHigh"; }
  bool Loaded() const { return mFixResolutionButton && mAllowMeToFixButton; }

  // The automatic fix chosen.
  void Initialize();
  // Each button turns the other to the opposite of its own state.
  void FixResolutionButton();
  void AllowMeToChangeButton();
  // Ends the modal run; the answer is whether the fix button is on.
  void OKButton();
  // The user chose the automatic fix.
  bool fix() const { return m_bResult; }

 private:
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
  std::shared_ptr<NSButton> mFixResolutionButton, mAllowMeToFixButton;
  bool m_bResult = false;
};
