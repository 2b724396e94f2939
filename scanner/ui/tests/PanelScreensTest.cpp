// The panels on the Qt backend (offscreen), in private folders, written to
// build/screens/scanui_window/ to be looked at: the advice sheet with its
// wrapped choices, both profile panels over a stored profile, the
// preferences sheet. Each grab is of the panel's own size.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/appkit/Backend.h"
#include "platform/appkit/NSApplication.h"
#include "platform/cf/CFPreferences.h"
#include "scanner/engine/CChassisPrefs.h"
#include "scanner/engine/CSettings.h"
#include "scanner/engine/OCRSupport.h"
#include "scanner/ui/KindloPanel.h"
#include "scanner/ui/PreferencePanel.h"
#include "scanner/ui/ProfilePanels.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string kResources = std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/";

// Answers a lookup with the key itself, so the panels given it need no table of texts.
std::string Key(const char* key) { return key; }

// Passes when each panel can be grabbed into a file that is not empty; how the panels look is left
// to the eye, as no picture is compared with another.
TEST(PanelScreensTest, ThePanelsAreWrittenAsPictures) {
  orv_test::TempFolder folder("orv-panel-screens");
  orv_test::EnvironmentScope env;
  folder.MakeFolder("config");
  folder.MakeFolder("tessdata");
  // The environment has to be in place before the preferences are synchronized and the Qt backend
  // is made: Qt picks its platform from QT_QPA_PLATFORM when its application starts, and without
  // "offscreen" it would want a display.
  env.Set("HOME", folder.Path())
      .Set("XDG_CONFIG_HOME", folder.PathOf("config"))
      .Set("TESSDATA_PREFIX", folder.PathOf("tessdata"))
      .Set("QT_QPA_PLATFORM", "offscreen")
      .Set("LANG", "en_US.UTF-8")
      .Unset("LC_ALL")
      .Unset("ORV_PREFS_ROOT");
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  orv::appkit::UseBackend(orv::appkit::MakeQtBackend());
  const std::string screens = std::string(ORV_BINARY_DIR) + "/screens/scanui_window";
  fs::create_directories(screens);

  auto advice = std::make_shared<KindloPanel>(
      kResources + "KindloPanel.nib.plist", [](const char*) { return std::string(); }, nullptr);
  advice->setTopicWithWarnAltCont(
      12, "Slides and negatives scan best at the adapter's own scale.",
      "Use the adapter's scale of 400 percent and scan the slides at the resolution it gives",
      "Continue at the scale and resolution chosen now");

  CSettings settings(nullptr, nullptr);
  // A reference into the settings' own working record, not a copy: the values below are what
  // SaveSettings then stores under the profile's name, so they are set before it.
  CSettings::Record& r = settings.Working();
  r.imageType = 0;
  r.outputUnits = 1;
  r.selectionWidth = 4;
  r.selectionHeight = 6;
  r.percentScale = 100;
  r.finalResolution = 300;
  r.sharpenLevel = 2;
  r.gamma = 2.2;
  r.saturation = 0.1;
  r.scanChannel = 1;
  settings.SaveSettings("Holiday photos");
  auto save = std::make_shared<SaveProfile>(kResources + "SaveProfile.nib.plist", &settings, Key,
                                            Key, false);
  save->initValues(true);
  // Built and filled after SaveSettings, so that the stored profile is there when the panel takes
  // its values.
  auto load =
      std::make_shared<LoadProfile>(kResources + "LoadProfile.nib.plist", &settings, Key, false);
  load->initValues(false);

  // The tessdata folder made above is empty, so the sheet is pictured as it is without an OCR
  // language.
  CChassisPrefs prefs(nullptr, {}, OCRSupport(folder.PathOf("tessdata")));
  auto preferences = std::make_shared<PreferencePanel>(kResources + "PreferencePanel.nib.plist",
                                                       &prefs, nullptr, Key, nullptr);
  preferences->initValues();

  const struct {
    std::shared_ptr<NSWindow> panel;
    const char* file;
  } rows[] = {{advice, "advice-sheet.png"},
              {save, "save-profile.png"},
              {load, "load-profile.png"},
              {preferences, "preferences.png"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    NSApp.Register(row.panel);
    row.panel->MakeKeyAndOrderFront();
    const std::string path = screens + "/" + row.file;
    // Removes the picture of an earlier run, which would otherwise satisfy the size check below
    // even if nothing were written now. A file that does not exist is no error here.
    fs::remove(path);
    EXPECT_TRUE(orv::appkit::GrabToPNG(*row.panel, path));
    EXPECT_GT(fs::file_size(path), 0u);
    // Takes the panel down before the next row, so one panel at a time is up.
    row.panel->OrderOut();
  }
}

}  // namespace
