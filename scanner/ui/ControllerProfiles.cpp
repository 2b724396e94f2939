// The profile menu items: the save and load panels as modal sheets on the
// main window, and a loaded profile applied to the engine; the preferences
// sheet.
#include "platform/appkit/NSApplication.h"
#include "platform/carbon/Timer.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/CSettings.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/PreferencePanel.h"
#include "scanner/ui/ProfilePanels.h"

namespace {

// How long a zoomed preview is given to go back to the whole bed before a
// loaded profile's selection is put, in ticks of the one clock.
constexpr UInt32 kUnzoomTicks = 60;

bool DeepPixel() {
  std::int32_t deep = 0;
  CChassisPrefs::GetIntValue("DeepPixel", &deep);
  return deep != 0;
}

}  // namespace

const std::shared_ptr<SaveProfile>& Controller::ProfileSavePanel() {
  return MadeOnce(mProfileSavePane, [this] {
    return std::make_shared<SaveProfile>(
        ScanwiseNibPath("SaveProfile"), m_settings.get(),
        [this](const char* key) { return Localized(key, "Display"); },
        [this](const char* key) { return Localized(key, "Error"); }, DeepPixel());
  });
}

const std::shared_ptr<LoadProfile>& Controller::ProfileLoadPanel() {
  return MadeOnce(mProfileLoadPane, [this] {
    return std::make_shared<LoadProfile>(
        ScanwiseNibPath("LoadProfile"), m_settings.get(),
        [this](const char* key) { return Localized(key, "Display"); }, DeepPixel());
  });
}

const std::shared_ptr<AddResolution>& Controller::AddResolutionPanel() {
  return MadeOnce(mAddResolutionPane,
                  [] { return std::make_shared<AddResolution>(ScanwiseNibPath("AddResolution")); });
}

void Controller::ProfileSaveMenuItem(NSObject*) {
  if (!m_pScanControl || !m_settings) return;
  ResolutionMenu(nullptr);
  std::int8_t kodachrome = 0;
  m_pScanControl->get_KodachromeAvail(&kodachrome);
  const std::shared_ptr<SaveProfile>& panel = ProfileSavePanel();
  panel->initValues(kodachrome != 0);
  RunSheet(panel);
  m_totalSettings = m_settings->Count();
}

void Controller::ProfileLoadMenuItem(NSObject*) {
  if (!m_pScanControl || !m_settings) return;
  ScanControl& c = *m_pScanControl;
  ResolutionMenu(nullptr);
  std::int8_t kodachrome = 0;
  c.get_KodachromeAvail(&kodachrome);
  const std::shared_ptr<LoadProfile>& panel = ProfileLoadPanel();
  panel->initValues(kodachrome != 0);
  RunSheet(panel);
  m_bProfileLoaded = panel->Loaded();
  m_totalSettings = m_settings->Count();
  if (!m_bProfileLoaded) return;
  if (c.IsZoomed()) {
    ZoomOutButton(nullptr);
    // A wait on the one clock: no loop runs meanwhile (nothing re-enters
    // the window), and a test's clock passes it at once.
    UInt32 final = 0;
    Delay(kUnzoomTicks, &final);
  }
  m_settings->SetIHSettings();
  UpdateAcceptButton(NSNotification{});
  std::int8_t xpa = 0, negatives = 0;
  c.get_XPAScanEnabled(&xpa);
  c.get_PhotoNegativeEnabled(&negatives);
  const std::int32_t source = !xpa ? 0 : negatives ? 3 : 2;
  if (source != m_currentSource) SetSource(source);
}

const std::shared_ptr<PreferencePanel>& Controller::PreferencesPanel() {
  return MadeOnce(mPreferencePane, [this] {
    return std::make_shared<PreferencePanel>(
        ScanwiseNibPath("PreferencePanel"), m_prefs.get(), &OCRSupport::Instance(),
        [this](const char* key) { return Localized(key, "Display"); }, AddResolutionPanel());
  });
}

void Controller::PreferencesMenuItem(NSObject*) {
  if (!m_prefs) return;
  const std::shared_ptr<PreferencePanel>& panel = PreferencesPanel();
  panel->SetScanControl(m_pScanControl.get());
  panel->initValues();
  RunSheet(panel);
  UpdateForMaxPixel();
  LoadResolutionList();
}
