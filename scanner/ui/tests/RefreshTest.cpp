// The window mirrors the engine: the size, scale and dimension lines, the
// adaptive-lighting controls and the resolution combo box's list (the
// texts' keys stand for their texts here).

#include <gtest/gtest.h>

#include "platform/cf/CFPreferences.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/tests/ControllerScope.h"
#include "tests/support/scanui/RecordingKivra.h"

namespace {

using orv_test::RecordingKivra;

class RefreshTest : public orv_test::ControllerFixture {
 protected:
  RefreshTest() : ControllerFixture("orv-refresh") {
    // Written before any launch, so the controller starts from this list. 300 appears twice on
    // purpose: the combo box test depends on the duplicate.
    folder.Write("config/com.orv.scanwise.plist",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>Resolutions</key><array><array><integer>300</integer></array>"
                 "<array><integer>600</integer></array><array><integer>300</integer></array>"
                 "<array><integer>1200</integer></array></array>"
                 "<key>AutoType</key><integer>1</integer></dict></plist>\n");
    // Makes the preferences take up the file just written; without it, values cached earlier in
    // the process could be used.
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
    RecordingKivra::NextValues() = {{"XPAReady", 1}, {"PhotoNegativeCapable", 1}};
  }
  ~RefreshTest() override { CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise")); }
  template <class T>
  std::shared_ptr<T> Outlet(const char* name) const {
    // Null when the outlet is missing or of another class, so the tests assert their outlets
    // before using them.
    return std::dynamic_pointer_cast<T>(controller->OutletNamed(name));
  }
  void Refresh() {
    // Posting calls the observers before it returns, so the tests can check the controls right
    // after a refresh.
    NSNotificationCenter::DefaultCenter().PostNotificationName("UpdateUIControlsNotification",
                                                               nullptr);
  }
};

TEST_F(RefreshTest, SizeScaleAndDimensionLinesInTheirUnits) {
  Launch();
  auto size = Outlet<NSTextField>("mSizeText");
  auto scale = Outlet<NSTextField>("mScaleText");
  auto dimension = Outlet<NSTextField>("mDimensionText");
  ASSERT_TRUE(size && scale && dimension);
  // Sizes step by 1000, not 1024: 0.5 megabytes is 500 kilobytes, 1000 is one gigabyte, and
  // 2500000 / 1000000 gives 2.50 terabytes. The scale is rounded, 99.6 to 100 and 99.4 to 99. In
  // pixels a height of 2.5 shows as 2, and units 7 leave the line without a unit's name.
  const struct {
    double megabytes;
    const char* size;
    double percent;
    const char* scale;
    int units;
    const char* dimension;
  } rows[] = {
      {0.5, "Image Size 500.00 Kilobytes", 99.6, "Scale 100%", 1, "Dimension 4.00 x 2.50 Inches"},
      {0.999, "Image Size 999.00 Kilobytes", 99.4, "Scale 99%", 2,
       "Dimension 4.00 x 2.50 Centimeters"},
      {1, "Image Size 1.00 Megabytes", 100, "Scale 100%", 3, "Dimension 4.0 x 2.5 Points"},
      {999.994, "Image Size 999.99 Megabytes", 250, "Scale 250%", 4, "Dimension 4 x 2 Pixels"},
      {1000, "Image Size 1.00 Gigabytes", 50, "Scale 50%", 1, "Dimension 4.00 x 2.50 Inches"},
      {2500000, "Image Size 2.50 Terabytes", 10, "Scale 10%", 7, "Dimension 4.00 x 2.50"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.size);
    // The engine's values persist between rows, so each row sets all those that the three lines
    // read.
    Engine()->values["ImageSize"] = r.megabytes;
    Engine()->values["PercentScale"] = r.percent;
    Engine()->values["OutputUnits"] = r.units;
    Engine()->values["SelectionWidth"] = 4;
    Engine()->values["SelectionHeight"] = 2.5;
    Refresh();
    EXPECT_EQ(size->StringValue(), r.size);
    EXPECT_EQ(scale->StringValue(), r.scale);
    EXPECT_EQ(dimension->StringValue(), r.dimension);
  }
  // The dimension line alone follows its own notification.
  Engine()->values["SelectionWidth"] = 8.5;
  // The last row left the units at 7, which would show no name. The height is still its 2.5.
  Engine()->values["OutputUnits"] = 1;
  NSNotificationCenter::DefaultCenter().PostNotificationName("DimensionsChangedNotification",
                                                             nullptr);
  EXPECT_EQ(dimension->StringValue(), "Dimension 8.50 x 2.50 Inches");
}

// Off, the controls show 25 and the engine hears 25 only when it holds
// another mask (each put answers with another refresh).
TEST_F(RefreshTest, AdaptiveLightingMirrorsTheEngineAndPutsItsMaskOnlyWhenItDiffers) {
  Launch();
  auto box = Outlet<NSButton>("mAdaptiveLightingButton");
  auto slider = Outlet<NSSlider>("mAdaptiveLightingSlider");
  auto edit = Outlet<NSTextField>("mAdaptiveLightingEdit");
  auto arrow = Outlet<NSStepper>("mAdaptiveLightingArrow");
  ASSERT_TRUE(box && slider && edit && arrow);
  // With the feature off, a mask of 40 is answered by one put of 25, while 25 is left alone; a put
  // there would bring refresh after refresh. With it on, the engine's own mask is shown and
  // nothing is put. Type 6, black and white, still shows the mask but keeps the controls off.
  const struct {
    bool on;
    int mask;
    int type;
    std::vector<std::string> puts;
    int shown;
    bool enabled;
  } rows[] = {
      {false, 40, 0, {"put_RetinexMask 25"}, 25, false},
      {false, 25, 0, {}, 25, false},
      {true, 40, 0, {}, 40, true},
      {true, 60, 5, {}, 60, true},
      {true, 40, 6, {}, 40, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.on) + " " + std::to_string(r.mask) + " type " +
                 std::to_string(r.type));
    // All four start disabled, so a control found enabled was switched on by this refresh.
    for (NSControl* c :
         std::initializer_list<NSControl*>{box.get(), slider.get(), edit.get(), arrow.get()})
      c->SetEnabled(false);
    Engine()->values["RetinexEnabled"] = r.on;
    Engine()->values["RetinexMask"] = r.mask;
    Engine()->values["ImageType"] = r.type;
    // Cleared last, so that a put from the row before is not counted in this one.
    Engine()->journal.clear();
    Refresh();
    EXPECT_EQ(Engine()->Calls("put_RetinexMask"), r.puts);
    // The box follows the engine's flag even where the controls are disabled, as in the type 6
    // row.
    EXPECT_EQ(box->State(), r.on ? NSOnState : NSOffState);
    EXPECT_EQ(slider->IntValue(), r.shown);
    EXPECT_EQ(edit->IntValue(), r.shown);
    EXPECT_EQ(box->IsEnabled(), r.enabled);
    EXPECT_EQ(slider->IsEnabled(), r.enabled);
    EXPECT_EQ(edit->IsEnabled(), r.enabled);
    EXPECT_EQ(arrow->IsEnabled(), r.enabled);
  }
}

TEST_F(RefreshTest, TheResolutionBoxShowsTheEngineAndListsThePreferences) {
  Launch();
  auto box = Outlet<NSComboBox>("mResolutionMenu");
  ASSERT_TRUE(box);
  Engine()->values["FinalResolution"] = 600;
  Refresh();
  EXPECT_EQ(box->StringValue(), "600");
  // The list keeps the order and the duplicate of the preferences; it is neither sorted nor made
  // unique.
  EXPECT_EQ(box->Items(), (std::vector<std::string>{"300", "600", "300", "1200"}));
  EXPECT_EQ(controller->NumberOfItemsInComboBox(), 4);
  // Indexes start at zero, so 3 is the fourth and last entry.
  EXPECT_EQ(controller->ComboBoxObjectValueForItemAtIndex(3), 1200);
  // Of equal entries the last one wins: 300 stands at 0 and 2, and the answer is 2. A value not in
  // the list, such as 150, gives the largest signed 32-bit integer, not -1.
  const struct {
    const char* typed;
    std::int32_t index;
  } rows[] = {{"300", 2}, {"600", 1}, {"1200", 3}, {"150", 0x7FFFFFFF}};
  for (const auto& r : rows)
    EXPECT_EQ(controller->ComboBoxIndexOfItemWithStringValue(r.typed), r.index) << r.typed;
}

// Each source configures the engine in its order, marks its own menu item
// and sets the Kodachrome box; the slides keep its state.
TEST_F(RefreshTest, EachSourceConfiguresTheEngineAndMarksItsItem) {
  Launch();
  auto kodachrome = Outlet<NSButton>("mOptimizeForKodachrome");
  auto autoResolution = Outlet<NSButton>("mAutoResolutionButton");
  ASSERT_TRUE(kodachrome && autoResolution);
  // The profile holds the scale as a factor.
  Engine()->values["SpfTmaScale"] = 4;
  // The journal is compared whole, so a call added, dropped or moved fails the row. Only sources 2
  // and 3 turn XPA scanning on, read the profile's scale and put it as a percentage, 4 * 100 =
  // 400. Source 1 is the only one to enable document mode and to switch automatic type off.
  const struct {
    std::int32_t source;
    std::vector<std::string> journal;
    bool kodachromeOn, kodachromeEnabled, autoResolution;
  } rows[] = {
      {2,
       {"put_DocumentModeEnabled 0", "put_AutoCropScanType 0", "put_AutoTypeEnabled 1",
        "ResetForNewPage", "put_XPAScanEnabled 1", "put_PhotoNegativeEnabled 0", "get_SpfTmaScale",
        "put_PercentScaleDefault 400"},
       true,
       true,
       true},
      {1,
       {"put_DocumentModeEnabled 1", "put_AutoCropScanType 1", "put_AutoTypeEnabled 0",
        "ResetForNewPage", "put_XPAScanEnabled 0", "put_PhotoNegativeEnabled 0"},
       false,
       false,
       false},
      {3,
       {"put_DocumentModeEnabled 0", "put_AutoCropScanType 0", "put_AutoTypeEnabled 1",
        "ResetForNewPage", "put_XPAScanEnabled 1", "put_PhotoNegativeEnabled 1", "get_SpfTmaScale",
        "put_PercentScaleDefault 400"},
       false,
       false,
       true},
      {0,
       {"put_DocumentModeEnabled 0", "put_AutoCropScanType 0", "put_AutoTypeEnabled 1",
        "ResetForNewPage", "put_XPAScanEnabled 0", "put_PhotoNegativeEnabled 0"},
       false,
       false,
       true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE("source " + std::to_string(r.source));
    // Set on before each source, so that on afterwards means kept, as for source 2, and off means
    // cleared by the change.
    kodachrome->SetState(NSOnState);
    // Starts as the opposite of what is expected, so the check passes only if SetSource really
    // changed it.
    autoResolution->SetEnabled(!r.autoResolution);
    Engine()->journal.clear();
    controller->SetSource(r.source);
    EXPECT_EQ(Engine()->journal, r.journal);
    EXPECT_EQ(controller->m_currentSource, r.source);
    // Both flags follow from the number alone: 2 and 3 use the XPA, and 3 is also the negatives.
    EXPECT_EQ(controller->m_bXPAInUse, r.source >= 2);
    EXPECT_EQ(controller->m_bNegativesInUse, r.source == 3);
    EXPECT_EQ(kodachrome->State(), r.kodachromeOn ? NSOnState : NSOffState);
    EXPECT_EQ(kodachrome->IsEnabled(), r.kodachromeEnabled);
    EXPECT_EQ(autoResolution->IsEnabled(), r.autoResolution);
    // All four items are checked, not just the chosen one, so a mark left on the previous source
    // is caught. Source 2, for example, marks tag 103 and clears 101, 102 and 104.
    for (std::int32_t i = 0; i < 4; ++i) {
      // The Scan menu's source items are tagged 101 to 104.
      auto item = controller->MenuItemWithTag(101 + i);
      ASSERT_TRUE(item) << i;
      EXPECT_EQ(item->State(), i == r.source ? NSOnState : NSOffState) << i;
    }
  }
}

}  // namespace
