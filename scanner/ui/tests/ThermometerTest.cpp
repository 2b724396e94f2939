// The progress sheet: its text fitted to the field (never wider than the
// field less 10; the first cut keeps length − 4 characters), the phases,
// the ignored first dispose and the forced close.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/RecordingBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/ui/Thermometer.h"
#include "tests/support/TempFolder.h"

namespace {

// The path is built once from the resources folder the build passes in, so the panel tests load
// the application's own nib and a change to its views can fail them.
const std::string kThermometerNib =
    std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/Thermometer.nib.plist";

// Gives every character 7 units. Bytes of the form 10xxxxxx continue a UTF-8 character and are not
// counted, so a two-byte "é" measures 7, not 14.
double SevenEach(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return 7.0 * double(n);
}

// Worked at 7 a character: 51 characters are 357, over 350, so the first cut leaves 47 + 3 dots =
// 50 characters, exactly 350. At 343 that is still too wide and one more goes: 46 + 3 = 49
// characters. Equal width counts as fitting. Six "é" are 42, over 35, and 6 - 4 = 2 stay.
TEST(ThermometerTest, TextIsCutToTheField) {
  const std::string fits(50, 'a');
  const std::string over = std::string(47, 'b') + "cdef";  // 51 characters
  const struct {
    const char* name;
    std::string text;
    double available;
    std::string shown;
  } rows[] = {
      {"fits", fits, 350, fits},
      {"one over: the first cut keeps length - 4", over, 350, std::string(47, 'b') + "..."},
      {"further cuts drop one more each", over, 343, std::string(46, 'b') + "..."},
      {"characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 35,
       "\xC3\xA9\xC3\xA9..."},
      {"nothing left to cut", "abcd", 10, "..."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string shown = FitStatusString(r.text, r.available, SevenEach);
    EXPECT_EQ(shown, r.shown);
    // Three dots alone measure 21, over the 10 available in the last row, so the width rule cannot
    // hold once the whole text is gone.
    if (r.shown != "...") {
      EXPECT_LE(SevenEach(shown), r.available);
    }
  }
}

// The lookup wraps each key in angle brackets, which tells a localised text ("<IR Scan>") from a
// description shown as it was given.
class ThermometerPanelTest : public ::testing::Test {
 protected:
  ThermometerPanelTest() {
    orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>());
    panel = std::make_shared<Thermometer>(
        kThermometerNib, [](const char* key) { return std::string("<") + key + ">"; });
  }
  // The default centre is shared by the whole process, so observers are dropped here and cannot
  // hear the next test's panel.
  ~ThermometerPanelTest() override { NSNotificationCenter::ResetForTesting(); }
  // The cast is unchecked: the nib must hold a text field under this name.
  std::string Text() const {
    return std::static_pointer_cast<NSTextField>(panel->FindView("mScanDescription"))
        ->StringValue();
  }
  double Bar() const {
    return std::static_pointer_cast<NSProgressIndicator>(panel->FindView("mProgressBar"))
        ->DoubleValue();
  }
  std::shared_ptr<Thermometer> panel;
};

TEST_F(ThermometerPanelTest, PhasesShowTheirTextsTheSamePhaseOnlyTheBar) {
  panel->Initialize("Scanning to scan.tif", false);
  EXPECT_EQ(Text(), "Scanning to scan.tif");
  EXPECT_EQ(Bar(), 0);
  EXPECT_TRUE(panel->Initialized());
  // 50 % in the high half, phase 3 in the low half.
  const std::uint32_t word = (50u << 16) | 3u;
  // The word is unpacked as 50 from the high half and 3 from the low, two separate arguments to
  // the panel.
  panel->UpdateProgressAndStatus(std::int32_t(word >> 16), std::int32_t(word & 0xFFFF));
  EXPECT_EQ(Bar(), 50);
  EXPECT_EQ(Text(), "<IR Scan>");
  // A marker written behind the panel's back: it survives the second call with phase 3, which
  // shows that the text is written only when the phase changes.
  std::static_pointer_cast<NSTextField>(panel->FindView("mScanDescription"))->SetStringValue("x");
  panel->UpdateProgressAndStatus(60, 3);
  EXPECT_EQ(Bar(), 60);
  EXPECT_EQ(Text(), "x");
  // Each row has a phase other than the one before it, starting from 3 above, so the panel has to
  // choose the text anew. Phases 7 and 1 fall back to the description given to Initialize.
  const struct {
    std::int32_t phase;
    const char* text;
  } phases[] = {{2, "<6-Color Scan>"},
                {4, "<Calibrating>"},
                {5, "<Warming Up Lamp>"},
                {7, "Scanning to scan.tif"},
                {1, "Scanning to scan.tif"}};
  for (const auto& p : phases) {
    panel->UpdateProgressAndStatus(10, p.phase);
    EXPECT_EQ(Text(), p.text) << p.phase;
  }
}

// The third constructor argument is what the cancel button runs; the fixture's panel is made
// without one, so this test builds its own.
TEST(ThermometerCancelTest, CancelAsksWhatTheOwnerGave) {
  orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>());
  int asked = 0;
  auto panel = std::make_shared<Thermometer>(
      kThermometerNib, [](const char* key) { return std::string(key); }, [&asked] { ++asked; });
  auto cancel = std::static_pointer_cast<NSButton>(panel->FindView("mCancelButton"));
  ASSERT_TRUE(cancel);
  cancel->PerformClick();
  EXPECT_EQ(asked, 1);
}

TEST_F(ThermometerPanelTest, TheFirstDisposeIsIgnoredOnceAForcedOneCloses) {
  int closed = 0;
  struct Listener : NSObject {
    int* closed;
    void Heard(const NSNotification&) { ++*closed; }
  };
  auto listener = std::make_shared<Listener>();
  // A local struct cannot reach the test's variables, so the counter is handed over as a pointer.
  listener->closed = &closed;
  NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                    std::string("ProgressBarClosedNotification"));
  panel->Initialize("Scanning", true);
  // The flag given to Initialize swallows one unforced close: no notification, and the panel stays
  // initialised. The next unforced one closes.
  panel->CloseThermometerForce(false);
  EXPECT_EQ(closed, 0);
  EXPECT_TRUE(panel->Initialized());
  panel->CloseThermometerForce(false);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(panel->Initialized());
  panel->Initialize("Scanning", true);
  // Forced, the close goes through although the flag has just been set again.
  panel->CloseThermometerForce(true);
  EXPECT_EQ(closed, 2);
  // A new description restarts the bar and clears the ignore flag.
  panel->Initialize("Scanning", true);
  // The bar is moved off zero first, so that the 0 read below can only come from SetDescription.
  panel->UpdateProgressAndStatus(40, 0);
  panel->SetDescription("Scanning to page 2");
  EXPECT_EQ(Bar(), 0);
  EXPECT_FALSE(panel->IgnoreDispose());
  panel->CloseThermometerForce(false);
  EXPECT_EQ(closed, 3);
}

}  // namespace

namespace {

// The panel's views and size come from its nib; a nib without the panel
// leaves it empty and showing nothing (one trace line).
TEST(ThermometerNibTest, TheNibGivesThePanelItsViews) {
  orv::appkit::UseBackend(std::make_unique<orv::appkit::RecordingBackend>());
  auto panel = std::make_shared<Thermometer>(
      kThermometerNib, [](const char* key) { return std::string("<") + key + ">"; });
  ASSERT_TRUE(panel->Loaded());
  EXPECT_EQ(panel->Frame().size.width, 400);
  EXPECT_EQ(panel->Frame().size.height, 90);
  auto cancel = std::static_pointer_cast<NSButton>(panel->FindView("mCancelButton"));
  EXPECT_EQ(cancel->Title(), "<Cancel>");
  EXPECT_EQ(cancel->Superview(), panel->ContentView());
  // Less the margin of 10 this leaves 350, the width used by the first fitting rows.
  EXPECT_EQ(panel->FindView("mScanDescription")->Frame().size.width, 360);

  orv_test::TempFolder folder{"orv-thermometer"};
  // A well-formed property list whose object array is empty: it parses, but there is no panel in
  // it to build.
  const std::string empty =
      folder.Write("Empty.nib.plist",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>objects</key><array/></dict></plist>\n");
  auto bare = std::make_shared<Thermometer>(empty, [](const char* key) { return key; });
  EXPECT_FALSE(bare->Loaded());
  // Calls on a panel that did not load must do nothing, and Initialize must not mark it as
  // initialised.
  bare->Initialize("Scanning", false);
  bare->UpdateProgressAndStatus(50, 3);
  EXPECT_FALSE(bare->Initialized());
}

}  // namespace
