// The progress sheet on the main window: opened by the flows and by the
// TWAIN side's distributed notification, moved by the engine's progress
// word, closed by the engine's dispose request.
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/Nib.h"
#include "platform/carbon/Clock.h"
#include "platform/cf/CFDictionary.h"
#include "platform/cf/CFString.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/Thermometer.h"

namespace {

// The least time between two session steps of the thermometer.
constexpr std::int64_t kSessionStepInterval = 100000;  // microseconds

}  // namespace

void Controller::SetResourcesFolder(const std::string& folder) {
  ScanwiseResourcesFolder() = folder;
}

const std::shared_ptr<Thermometer>& Controller::ThermometerPanel() {
  if (!mThermometer) {
    mThermometer = std::make_shared<Thermometer>(
        ScanwiseNibPath("Thermometer"),
        [this](const char* key) { return Localized(key, "Display"); },
        [this] {
          if (m_pScanControl) m_pScanControl->RequestCancel();
        });
    NSApp.Register(mThermometer);
  }
  return mThermometer;
}

void Controller::DisplayThermometerIgnoreDispose(const std::string& description,
                                                 bool ignoreDispose) {
  const std::shared_ptr<Thermometer>& panel = ThermometerPanel();
  if (m_pScanControl) m_pScanControl->ClearCancel();
  panel->Initialize(description, ignoreDispose);
  if (!mWindow || !mWindow->IsVisible()) panel->Center();
  if (mWindow) NSApp.BeginSheet(panel, mWindow);
}

void Controller::CreateThermometerDialog(const NSNotification&) {}

void Controller::DisposeThermometerDialog(const NSNotification&) {
  if (mThermometer) mThermometer->CloseThermometerForce(false);
}

void Controller::UpdateThermometerDialog(const NSNotification& n) {
  auto word = std::dynamic_pointer_cast<NSNumber>(n.object);
  if (!word || !mThermometer) return;
  const std::uint32_t w = std::uint32_t(word->LongValue());
  mThermometer->UpdateProgressAndStatus(std::int32_t(w >> 16), std::int32_t(w & 0xFFFF));
  // The engine's foreground loop takes the main thread: the thermometer
  // alone gets a turn of the user interface (its paints, its Cancel), at
  // most once a tenth of a second; every other window's input is dropped.
  if (!mThermometer->Initialized()) return;
  const std::int64_t now = orv::carbon::CurrentClock().MonotonicMicroseconds();
  if (mLastSessionStep && now - *mLastSessionStep < kSessionStepInterval) return;
  mLastSessionStep = now;
  orv::appkit::RunModalSessionStep(*mThermometer);
}

void Controller::ThermometerPaneClosed(const NSNotification&) {
  if (mThermometer) NSApp.EndSheet(mThermometer);
}

void ThermometerCallback(CFNotificationCenterRef, void* observer, CFStringRef, const void*,
                         CFDictionaryRef userInfo) {
  auto* controller = static_cast<Controller*>(observer);
  std::string name;
  const void* value = userInfo ? CFDictionaryGetValue(userInfo, CFSTR("Display Name")) : nullptr;
  char text[1024];
  if (value && CFGetTypeID(value) == CFStringGetTypeID() &&
      CFStringGetCString(static_cast<CFStringRef>(value), text, sizeof text,
                         kCFStringEncodingUTF8)) {
    name = text;
  }
  controller->DisplayThermometerIgnoreDispose(name, false);
}
