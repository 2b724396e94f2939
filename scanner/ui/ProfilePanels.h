#pragma once
// The profile and resolution panels, each made from its nib of the
// application's resources and run as a modal sheet on the main window:
// SaveProfile stores the engine's current settings under a name,
// LoadProfile shows the stored profiles (deleting one, or choosing one to
// load), AddResolution asks for a resolution for the list. The profiles
// are CSettings' (scanner/engine/CSettings.h). Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/engine/CSettings.h"
#include "scanner/ui/NibPanel.h"

// A table's text of a key.
using LocalizedText = std::function<std::string(const char* key)>;

// A profile name as it is stored: Mac Roman, or UTF-8 when the system's
// language is Japanese (11), Korean (23), Russian (32) or simplified
// Chinese (33); at most 255 bytes, never a character cut. Empty when the
// name has nothing in that encoding.
std::string ProfileNameBytes(const std::string& name);
// A stored name back as UTF-8.
std::string ProfileNameText(const std::string& bytes);

// The texts the panels show of a profile, by the name of their field
// (mO_Resolution …; texts of table "Display"). An output type outside the
// three has no entry (its field keeps what it shows); any other value
// outside its list is an empty text.
std::map<std::string, std::string> ProfileTexts(const CSettings::Record& record, bool deepPixel,
                                                bool kodachromeSupport,
                                                const LocalizedText& display);

// What the two profile panels share: the settings' fields on their tabs.
class ProfilePanel : public NSPanel {
 public:
  ProfilePanel(const std::string& nib, const char* name, CSettings* settings, LocalizedText display,
               bool deepPixel);
  bool Loaded() const { return fTabs != nullptr; }
  // The text a field shows now.
  std::string FieldText(const std::string& field) const;
  // Shows the working record.
  void ShowSettings();

 protected:
  std::shared_ptr<NSButton> Button(const char* name) const;
  CSettings* fSettings;
  LocalizedText fDisplay;
  bool fDeepPixel;
  bool m_bKodachromeSupport = false;
  std::shared_ptr<NSTabView> fTabs;
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
};

class SaveProfile : public ProfilePanel {
 public:
  // `error` gives the texts of table "Error".
  SaveProfile(const std::string& nib, CSettings* settings, LocalizedText display,
              LocalizedText error, bool deepPixel);
  ~SaveProfile() override;
  std::string ClassName() const override { return "SaveProfile"; }

  // Save off, the first tab, the engine's settings read and shown, no
  // name.
  void initValues(bool kodachromeSupport);
  // Save on (with Return) while the name has something in the stored
  // encoding; a name with nothing in it is cleared.
  void textDidChange(const NSNotification& n);
  // A name already stored (byte for byte) shows the duplicate alert on the
  // panel, which stays open; otherwise the settings are stored under it
  // (nothing for an empty name) and the modal run ends.
  void SaveButton();
  void CancelButton();

 private:
  LocalizedText fError;
  std::shared_ptr<NSTextField> mProfileEditText;
  std::shared_ptr<NSButton> mSaveButton;
};

class LoadProfile : public ProfilePanel {
 public:
  LoadProfile(const std::string& nib, CSettings* settings, LocalizedText display, bool deepPixel);
  std::string ClassName() const override { return "LoadProfile"; }

  // Not loaded, the first tab, the names in the pop-up, profile 0 shown;
  // Load, the pop-up and Delete on only with a profile.
  void initValues(bool kodachromeSupport);
  // Stored profile `index` into the working record, shown.
  void LoadSettings(std::int32_t index);
  void ProfileMenu();
  void DeleteButton();
  void LoadButton();
  void CancelButton();
  bool Loaded() const { return m_bLoaded; }

 private:
  void EnableChoice(bool on);
  std::shared_ptr<NSPopUpButton> mProfileMenu;
  std::shared_ptr<NSButton> mLoadButton, mDeleteButton;
  bool m_bLoaded = false;
};

class AddResolution : public NSPanel {
 public:
  explicit AddResolution(const std::string& nib);
  ~AddResolution() override;
  std::string ClassName() const override { return "AddResolution"; }
  bool Loaded() const { return mResolutionEdit && mOKButton; }

  // The field emptied.
  void InitValues();
  // OK on (with Return) while the field is not empty.
  void textDidChange(const NSNotification& n);
  // Below 12 the field becomes 12 and the panel stays; else the modal run
  // ends with the value.
  void OKButton();
  // 0; ends the modal run.
  void CancelButton();
  std::int32_t Resolution() const { return m_Res; }

 private:
  std::shared_ptr<PanelActions> fActions = std::make_shared<PanelActions>();
  std::shared_ptr<NSTextField> mResolutionEdit;
  std::shared_ptr<NSButton> mOKButton;
  std::int32_t m_Res = 0;
};
