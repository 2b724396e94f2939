// The engine's device question and the resolution warning, as sheets on
// the main window.
#include "platform/appkit/NSApplication.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/DevicePanels.h"

const std::shared_ptr<DeviceSelection>& Controller::DeviceSelectionPanel() {
  if (!mDeviceSelection) {
    mDeviceSelection = std::make_shared<DeviceSelection>(ScanwiseNibPath("DeviceSelection"));
    NSApp.Register(mDeviceSelection);
  }
  return mDeviceSelection;
}

const std::shared_ptr<ResolutionTooHigh>& Controller::ResolutionTooHighPanel() {
  if (!mResolutionTooHigh) {
    mResolutionTooHigh = std::make_shared<ResolutionTooHigh>(ScanwiseNibPath("ResolutionTooHigh"));
    NSApp.Register(mResolutionTooHigh);
  }
  return mResolutionTooHigh;
}

void Controller::GetDevice(const NSNotification&) {
  std::int32_t answer = m_Device == 1 ? 1 : 2;
  if (m_Device == 0) {
    std::string scanner, aio;
    FindFirstScanner(&scanner);
    FindFirstAiODevice(&aio);
    const std::shared_ptr<DeviceSelection>& panel = DeviceSelectionPanel();
    panel->InitalizeWithScanvelaAiO(scanner, aio);
    if (mWindow) NSApp.BeginSheet(panel, mWindow);
    NSApp.RunModalForWindow(panel);
    answer = panel->result();
    if (mWindow) NSApp.EndSheet(panel);
    panel->OrderOut();
  }
  if (m_pScanControl) m_pScanControl->ReturnValue(answer);
  // The engine asks while it starts: it is shut down only once its call
  // has returned, from the main loop.
  if (answer == 0) PerformAfterDelay("myTerminate:", nullptr, 0);
}

bool Controller::RunResolutionTooHigh() {
  const std::shared_ptr<ResolutionTooHigh>& panel = ResolutionTooHighPanel();
  panel->Initialize();
  if (mWindow) NSApp.BeginSheet(panel, mWindow);
  NSApp.RunModalForWindow(panel);
  const bool fix = panel->fix();
  if (mWindow) NSApp.EndSheet(panel);
  panel->OrderOut();
  return fix;
}
