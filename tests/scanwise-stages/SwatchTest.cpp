// The window's swatch on the simulated scanner's coordinates image, in this
// process (the window's code on the recording backend, the real engine):
// the pointer over a point of the preview makes the swatch's colour the
// code of the bed point under it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/pipeline/CollabMessages.h"
#include "scanner/services/StateValues.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/ScanPreview.h"
#include "tests/scan-e2e/EngineScan.h"
#include "tests/scanwise-stages/StageRun.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"

namespace {

struct Listener : NSObject {
  bool posted = false;
  void Heard(const NSNotification&) { posted = true; }
};

// Where the preview lies: its pixels on the bed and the scan behind them.
struct PreviewGeometry {
  tagRECT draw{};     // the engine's draw rectangle, preview pixels
  tagRECT bed{};      // the whole preview's rectangle on the bed, 1/300 inch
  double scanDpi{};   // the resolution the preview was scanned at
  NSRect view{};      // the preview view's frame in the scroll view's document
  NSRect scroll{};    // the scroll view's frame in the window
  NSPoint visible{};  // the document's visible origin

  // The window's point (y up) over view point (x, y) (y down from the
  // view's top): inside the scroll view's border of one point.
  NSPoint WindowPoint(double x, double y) const {
    return NSPoint{scroll.origin.x + 1 + view.origin.x + x - visible.x,
                   scroll.origin.y + scroll.size.height - 1 - (view.origin.y + y - visible.y)};
  }
  // The scan's pixel position (continuous, from the bed's origin) at the
  // centre of the preview pixel under view point v along one axis: the
  // mean of the scan pixels the preview pixel covers lies there.
  double ScanAt(double v, std::int32_t drawFrom, std::int32_t drawTo, std::int32_t bedFrom,
                std::int32_t bedTo) const {
    const double units = bedFrom + (std::floor(v) + 0.5 - drawFrom) * double(bedTo - bedFrom) /
                                       double(drawTo - drawFrom);
    return units / 300.0 * scanDpi - 0.5;
  }
  double ScanX(double x) const { return ScanAt(x, draw.left, draw.right, bed.left, bed.right); }
  double ScanY(double y) const { return ScanAt(y, draw.top, draw.bottom, bed.top, bed.bottom); }
};

// The pointer over view point p of the preview, on the neutral road: the
// swatch colour is the coordinate code of the scan pixels under p (red
// x mod 256, green y mod 256, blue 16 (x / 256 mod 16) + y / 256 mod 16,
// x and y the scan's pixels from the bed's origin) on the 16-bit scale
// (× 257), within 1.5 codes (the preview pixel's mean over the 2.5 scan
// pixels it covers).
TEST(WindowSwatch, ThePointerOverThePreviewShowsTheBedPointsCode) {
  ORV_NEEDS_STAGE("Tnegative");
  orv_test::TempFolder folder("orv-stages-swatch");
  orv_test::EnvironmentScope env;
  orv_test::UseSimulatedScanner(folder, env, ORV_SIM_ROOT);
  CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
  auto backend = std::make_unique<orv::appkit::RecordingBackend>();
  orv::appkit::RecordingBackend* recording = backend.get();
  orv::appkit::UseBackend(std::move(backend));
  RegisterScanwiseClasses();
  Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES);
  ScanwiseResourcesFolder() = ORV_SCANWISE_RESOURCES;
  orv::appkit::NibResult nib =
      orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist");
  auto controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
  ASSERT_TRUE(controller);
  controller->ApplicationDidFinishLaunching();
  ASSERT_TRUE(controller->Facade() && gsKivraPtr);

  // A preview to its end, the engine's neutral road put before its pass
  // runs (the photo stage takes its curves when its pass begins).
  auto listener = std::make_shared<Listener>();
  NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                    std::string("ScanEndedNotification"));
  controller->Scan(nullptr);
  scan_e2e::NeutralRoad(gsKivraPtr);
  for (int i = 0; i < 600 && !listener->posted; ++i) recording->RunUntil(0.1);
  NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
  ASSERT_TRUE(listener->posted);

  auto preview = std::dynamic_pointer_cast<ScanPreview>(controller->OutletNamed("mScanView"));
  auto scroll = std::dynamic_pointer_cast<NSScrollView>(controller->OutletNamed("mScrollView"));
  ASSERT_TRUE(preview && scroll);
  PreviewGeometry g;
  gsKivraPtr->get_DrawRect(&g.draw);
  // The whole preview selected: its rectangle on the bed.
  gsKivraPtr->SelectAll();
  gsKivraPtr->get_ScannerSelectionRect(&g.bed);
  g.scanDpi = CollabInt(gsKivraPtr->CoGetValue(kIMscaleXInputResolution));
  g.view = preview->Frame();
  g.scroll = scroll->Frame();
  g.visible = scroll->DocumentVisibleRect().origin;
  ASSERT_GT(g.draw.right - g.draw.left, 300);
  ASSERT_GT(g.draw.bottom - g.draw.top, 300);
  ASSERT_GT(g.bed.right - g.bed.left, 0);
  ASSERT_GT(g.bed.bottom - g.bed.top, 0);
  // A scan finer than the preview, so that a preview pixel is a mean.
  ASSERT_GT(g.scanDpi * (g.draw.right - g.draw.left), (g.bed.right - g.bed.left) / 300.0 * 100);

  preview->MouseEntered(NSEvent(NSMouseEntered, NSPoint{}));
  const struct { int x, y; } points[] = {{10, 10}, {100, 40}, {200, 150}, {300, 260}, {150, 290}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    const double sx = g.ScanX(p.x), sy = g.ScanY(p.y);
    // The table's points lie away from the code's wraps (a mean across
    // one is no code).
    const double fx = std::fmod(sx, 256), fy = std::fmod(sy, 256);
    ASSERT_TRUE(fx > 3 && fx < 252 && fy > 3 && fy < 252) << sx << "," << sy;
    const double code[3] = {
        fx, fy, 16 * std::fmod(std::floor(sx / 256), 16) + std::fmod(std::floor(sy / 256), 16)};
    const NSPoint at = g.WindowPoint(p.x, p.y);
    preview->MouseMoved(NSEvent(NSMouseMoved, at));
    KV_COLOR_VAL colour{};
    StateValues::Instance().GetColorValue(&colour);
    const double got[3] = {double(colour.red), double(colour.green), double(colour.blue)};
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(got[c], code[c] * 257, 1.5 * 257) << "channel " << c << ": code " << code[c];
    }
  }
  // Leaving the view, black.
  preview->MouseExited(NSEvent(NSMouseExited, NSPoint{}));
  KV_COLOR_VAL left{1, 1, 1};
  StateValues::Instance().GetColorValue(&left);
  EXPECT_EQ(left.red + left.green + left.blue, 0);
  controller->Facade()->Shutdown();
  controller.reset();
  nib.objects.clear();
  NSNotificationCenter::ResetForTesting();
}

}  // namespace
