// The engine's device question and the resolution warning, as sheets on
// the main window.
#include "platform/appkit/NSApplication.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/DevicePanels.h"

void Controller::RunSheet(const std::shared_ptr<NSWindow>& panel) {
  if (mWindow) NSApp.BeginSheet(panel, mWindow);
  NSApp.RunModalForWindow(panel);
  if (mWindow) NSApp.EndSheet(panel);
  panel->OrderOut();
}

const std::shared_ptr<DeviceSelection>& Controller::DeviceSelectionPanel() {
  return MadeOnce(mDeviceSelection, [] {
    return std::make_shared<DeviceSelection>(ScanwiseNibPath("DeviceSelection"));
  });
}

const std::shared_ptr<ResolutionTooHigh>& Controller::ResolutionTooHighPanel() {
  return MadeOnce(mResolutionTooHigh, [] {
    return std::make_shared<ResolutionTooHigh>(ScanwiseNibPath("ResolutionTooHigh"));
  });
}

void Controller::GetDevice(const NSNotification&) {
  std::int32_t answer = m_Device == 1 ? 1 : 2;
  if (m_Device == 0) {
    std::string scanner, aio;
    FindFirstScanner(&scanner);
    FindFirstAiODevice(&aio);
    const std::shared_ptr<DeviceSelection>& panel = DeviceSelectionPanel();
    panel->InitalizeWithScanvelaAiO(scanner, aio);
    RunSheet(panel);
    answer = panel->result();
  }
  if (m_pScanControl) m_pScanControl->ReturnValue(answer);
  // The engine asks while it starts: it is shut down only once its call
  // has returned, from the main loop.
  if (answer == 0) {
    m_bDeviceCancelled = true;
    PerformAfterDelay("myTerminate:", nullptr, 0);
  }
}

bool Controller::RunResolutionTooHigh() {
  const std::shared_ptr<ResolutionTooHigh>& panel = ResolutionTooHighPanel();
  panel->Initialize();
  RunSheet(panel);
  return panel->fix();
}
