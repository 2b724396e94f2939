#pragma once
// The preferences sheet: the application's preferences (CChassisPrefs)
// shown when it opens and written back whole, with the preferences file,
// on OK or Apply: the general options, the six-colour and hardware dust
// options of the scanners that have them, the automatic adjustments, the
// resolutions offered (ascending, the default colour and black-and-white
// ones kept) and the OCR language and text format. Made from the nib
// PreferencePanel.nib.plist of the application's resources. Main thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSWindow.h"
#include "scanner/ui/NibPanel.h"

class AddResolution;
class CChassisPrefs;
class OCRSupport;
class ScanControl;

class PreferencePanel : public NSPanel, public NSTableViewDataSource {
 public:
  // `display` gives the texts of table "Display" ("Lang%02d");
  // `addResolution` is the panel the Add button runs.
  PreferencePanel(const std::string& nib, CChassisPrefs* prefs, const OCRSupport* languages,
                  std::function<std::string(const char*)> display,
                  std::shared_ptr<AddResolution> addResolution);
  std::string ClassName() const override { return "PreferencePanel"; }
  bool Loaded() const { return fTabs && mResolutionList; }

  void SetScanControl(ScanControl* control) { m_pScanControl = control; }
  // Fills the panel from the preferences and the engine.
  void initValues();
  // Writes the panel into the preferences and saves them.
  void UpdatePreferences();
  void OKButton();
  void ApplyButton();
  void CancelButton();
  // The resolution sheet on this panel: a new value inserted in order,
  // one already listed ignored.
  void AddResolutionButton();
  // The selected row removed, but the default resolutions (a beep).
  void DeleteResolutionButton();
  void PreferencesHelpButton();
  const std::vector<std::int32_t>& ResolutionValues() const { return m_resolutionValues; }

  int NumberOfRowsInTableView(NSTableView& table) override;
  std::string ObjectValueForRow(NSTableView& table, int row) override;

 private:
  std::shared_ptr<NSButton> Box(const char* name) const;
  CChassisPrefs* fPrefs;
  const OCRSupport* fLanguages;
  std::function<std::string(const char*)> fDisplay;
  std::shared_ptr<AddResolution> mAddResolutionPane;
  ScanControl* m_pScanControl = nullptr;
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
  std::shared_ptr<NSTabView> fTabs;
  std::shared_ptr<NSTableView> mResolutionList;
  std::shared_ptr<NSTextField> mColorResolution, mBWResolution, mOCRNotInstalledText;
  std::shared_ptr<NSPopUpButton> mOCRLangMenu, mTextFormatMenu;
  std::vector<std::int32_t> m_resolutionValues;
  std::int32_t m_trueColorRes = 0, m_blackWhiteRes = 0;
};
