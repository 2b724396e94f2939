// The tool windows with the real engine on the simulated scanner, in this
// process on the recording backend: what their controls change in the
// preview's own pixels. Each row needs an image stage of the engine and is
// skipped, naming the class, while that stage is not registered.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "platform/appkit/NSSavePanel.h"
#include "platform/appkit/Nib.h"
#include "platform/appkit/RecordingBackend.h"
#include "platform/cf/CFPreferences.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "scanner/pipeline/model/StageRegistry.h"
#include "scanner/ui/Controller.h"
#include "scanner/ui/NibPanel.h"
#include "scanner/ui/ScanControl.h"
#include "scanner/ui/tools/ToolPanels.h"
#include "tests/support/ConverterTestSupport.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/SimulatorScript.h"
#include "tests/support/TempFolder.h"
#include "tests/support/scan/ScanBeds.h"
#include "tests/support/scanui/ScanwiseRun.h"

namespace {

// Hears one notification.
struct Listener : NSObject {
  bool posted = false;
  void Heard(const NSNotification&) { posted = true; }
};

// The stage `name` is there, else the row is skipped naming it.
#define ORV_NEEDS_STAGE(name)                                           \
  if (orv::model::StageRegistry::Instance().Find(name) == nullptr) {    \
    GTEST_SKIP() << name << " is not registered: the row waits for it"; \
  }

class LaterStagesTest : public ::testing::Test {
 protected:
  // The window on the simulator scanning `image` (its script's image
  // dictionary), with the plain preferences when `plain` (no automatic type,
  // exposure or colour, no enhanced colour).
  void Launch(const std::string& image = kCoordinates, bool plain = false) {
    folder.MakeFolder("config");
    folder.MakeFolder("tmp");
    folder.MakeFolder("out");
    folder.Write("script.plist", Script(image));
    if (plain) folder.Write("config/com.orv.scanwise.plist", orv_test::kPlainScanwisePreferences);
    env.Set("XDG_CONFIG_HOME", folder.PathOf("config"))
        .Set("HOME", folder.Path())
        .Set("TMPDIR", folder.PathOf("tmp"))
        .Set("ORV_ROOT", ORV_SIM_ROOT)
        .Set("ORV_SCANNER_SIM_SCRIPT", folder.PathOf("script.plist"))
        .Unset("ORV_PREFS_ROOT");
    CFPreferencesAppSynchronize(CFSTR("com.orv.scanwise"));
    auto backend = std::make_unique<orv::appkit::RecordingBackend>();
    recording = backend.get();
    orv::appkit::UseBackend(std::move(backend));
    RegisterScanwiseClasses();
    RegisterToolPanelClasses();
    Controller::SetResourcesFolder(ORV_SCANWISE_RESOURCES);
    ScanwiseResourcesFolder() = ORV_SCANWISE_RESOURCES;
    nib =
        orv::appkit::LoadNib(std::string(ORV_SCANWISE_RESOURCES) + "/en.lproj/MainMenu.nib.plist");
    controller = std::dynamic_pointer_cast<Controller>(nib.objects["controller"]);
    if (controller) controller->ApplicationDidFinishLaunching();
  }
  // The simulator's script of these rows: the device of the application
  // tests scanning `image`.
  static std::string Script(const std::string& image) {
    std::string script = orv_test::kSimulatedScannerScript;
    const std::string from = "<key>image</key><dict>";
    const std::size_t at = script.find(from) + from.size();
    script.replace(at, script.find("</dict>", at) - at, image);
    return script;
  }
  // A bed of the generators as the simulator's picture file (50 dpi, the
  // whole glass).
  std::string BedImage(const std::string& kind, const std::string& option,
                       const std::string& value) {
    orv_scan_images::BedOptions options;
    options.resolution = 50;
    options.width = 8.5;
    options.height = 11.7;
    options.values.emplace(option, value);
    const std::string path = folder.PathOf("bed.png");
    EXPECT_TRUE(orv_scan_images::WritePng(path, orv_scan_images::MakeBed(kind, options).picture));
    return "<key>kind</key><string>file</string><key>path</key><string>" + path + "</string>";
  }
  ~LaterStagesTest() override {
    tools.clear();
    if (gsKivraPtr && controller && controller->Facade()) controller->Facade()->Shutdown();
    controller.reset();
    nib.objects.clear();
    NSNotificationCenter::ResetForTesting();
  }
  template <class T>
  std::shared_ptr<T> Tool(const char* name) {
    auto tool = std::dynamic_pointer_cast<T>(MakeToolPanel(name));
    EXPECT_TRUE(tool && tool->Loaded()) << name;
    if (!tool) return nullptr;
    tool->SetScanControl(controller->Facade());
    tool->InitValues();
    tools.push_back(tool);
    return tool;
  }
  // A preview to its end (the main loop run until the engine's end of the
  // pass is heard, a minute at most: a lost notification must not hang).
  bool Preview() {
    auto listener = std::make_shared<Listener>();
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                      std::string("ScanEndedNotification"));
    controller->Scan(nullptr);
    for (int i = 0; i < 600 && !listener->posted; ++i) recording->RunUntil(0.1);
    NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
    return listener->posted && controller->Facade()->ImageRef();
  }
  // The engine's next end of a pass (the preview drawn again after a
  // change), the main loop run meanwhile; a minute at most (a loaded machine
  // may take its time over a pass; a lost notification must not hang).
  bool Rendered() {
    auto listener = std::make_shared<Listener>();
    NSNotificationCenter::DefaultCenter().AddObserver(listener, &Listener::Heard,
                                                      std::string("ScanEndedNotification"));
    for (int i = 0; i < 600 && !listener->posted; ++i) recording->RunUntil(0.1);
    NSNotificationCenter::DefaultCenter().RemoveObserver(listener.get());
    return listener->posted;
  }
  // The final of the scanner selection `area` (1/300 inch) at `dpi`,
  // saved as TIFF through the save panel and read back.
  converter_test::Decoded Final(const std::string& name, tagRECT area, std::int32_t dpi) {
    const std::string path = folder.PathOf("out/" + name);
    controller->Facade()->put_FinalResolution(dpi);
    controller->Facade()->put_ScannerSelectionRect(area);
    recording->OnModal("SavePanel", [path](NSWindow& window) {
      orv::appkit::AnswerSavePanel(static_cast<NSSavePanel&>(window), path);
    });
    controller->Accept(nullptr);
    converter_test::Decoded image = converter_test::ReadTiff(path);
    EXPECT_EQ(image.error, "") << name;
    return image;
  }
  std::array<double, 3> PatchAfter(NibToolPanel& tool, const char* outlet,
                                   const std::string& value);
  // The window on the generators' exposure bed with `option` set, the
  // panel `name` open and a preview made (none when a step failed).
  template <class T>
  std::shared_ptr<T> OnExposureBed(const char* name, const std::string& option,
                                   const std::string& value) {
    Launch(BedImage("exposure", option, value), true);
    if (!controller || !controller->Facade()) return nullptr;
    auto tool = Tool<T>(name);
    return tool && Preview() ? tool : nullptr;
  }
  // Types `value` into the panel's field `outlet` and sends its action.
  static void Type(NibToolPanel& tool, const char* outlet, const std::string& value) {
    auto field = std::dynamic_pointer_cast<NSTextField>(tool.FindView(outlet));
    ASSERT_TRUE(field && field->IsEnabled()) << outlet;
    field->SetStringValue(value);
    field->SendAction();
  }
  static std::string Text(NibToolPanel& tool, const char* outlet) {
    auto field = std::dynamic_pointer_cast<NSTextField>(tool.FindView(outlet));
    return field ? field->StringValue() : "";
  }
  // Clicks the panel's button `outlet`.
  static void Click(NibToolPanel& tool, const char* outlet) {
    auto button = std::dynamic_pointer_cast<NSButton>(tool.FindView(outlet));
    ASSERT_TRUE(button && button->IsEnabled()) << outlet;
    button->SendAction();
  }

  // The preview's pixels that are black in every sample, and those that
  // are neither black nor white.
  struct Census {
    std::int64_t black = 0, grey = 0, all = 0;
  };
  Census Count() const {
    Census c;
    const auto image = controller->Facade()->ImageRef();
    if (!image || !image->data) return c;
    for (std::int32_t y = 0; y < image->height; ++y) {
      const std::uint8_t* row = image->data + std::size_t(y) * image->bytesPerRow;
      for (std::int32_t x = 0; x < image->width; ++x) {
        int lo = 255, hi = 0;
        if (image->bitsPerPixel == 1) {
          lo = hi = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        } else if (image->bitsPerPixel == 4) {
          lo = hi = ((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF) * 17;
        } else {
          const int samples = image->bitsPerPixel / 8;
          for (int s = 0; s < samples; ++s) {
            lo = std::min<int>(lo, row[x * samples + s]);
            hi = std::max<int>(hi, row[x * samples + s]);
          }
        }
        ++c.all;
        c.black += hi == 0;
        c.grey += lo > 0 && hi < 255;
      }
    }
    return c;
  }

  static constexpr const char* kCoordinates = "<key>kind</key><string>coordinates</string>";

  orv_test::TempFolder folder{"orv-tools-engine"};
  orv_test::EnvironmentScope env;
  orv::appkit::RecordingBackend* recording = nullptr;
  orv::appkit::NibResult nib;
  std::shared_ptr<Controller> controller;
  std::vector<std::shared_ptr<NibToolPanel>> tools;
};

TEST_F(LaterStagesTest, TheExposureHistogramIsThePreviews) {
  ORV_NEEDS_STAGE("ThistoTran");
  Launch();
  ASSERT_TRUE(controller && controller->Facade());
  auto tool = Tool<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  ASSERT_TRUE(Preview());
  std::int32_t count = 0;
  controller->Facade()->get_autoExposeHistoPixCount(&count);
  ASSERT_GT(count, 1);
  const std::shared_ptr<ExHistogramView> view = tool->HistogramView();
  // Heard from the engine during the preview: built columns, the tallest
  // one point below the top.
  const auto& built = view->Built();
  const std::int32_t height = std::int32_t(view->Bounds().size.height);
  EXPECT_EQ(*std::max_element(built.begin(), built.end()), height - 1);
  const orv::appkit::Pixels p = orv::appkit::DrawView(*view);
  // Each column's bottom pixel is its own grey (columns of height 0 are
  // black there), never the grey of a view with nothing to show.
  int drawn = 0;
  for (int x = 0; x < p.width; ++x) {
    const unsigned char* px = p.rgba.data() + (std::size_t(p.height - 1) * p.width + x) * 4;
    drawn += built[std::size_t(x)] > 0 && px[0] != 128;
  }
  EXPECT_GT(drawn, 10);
}

TEST_F(LaterStagesTest, TheHighlightAlarmBlackensClippedPreviewPixels) {
  ORV_NEEDS_STAGE("Tclip");
  Launch();
  ASSERT_TRUE(controller && controller->Facade());
  auto tool = Tool<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  // Highlights pulled down, so the light part of the bed clips.
  controller->Facade()->put_Highlight(100);
  ASSERT_TRUE(Preview());
  const Census before = Count();
  auto alarm = std::dynamic_pointer_cast<NSButton>(tool->FindView("mHighlightsAlarmButton"));
  ASSERT_TRUE(alarm);
  alarm->SetState(1);
  alarm->SendAction();
  ASSERT_TRUE(Preview());
  const Census after = Count();
  EXPECT_GT(after.black, before.black + before.all / 100)
      << "black pixels " << before.black << " → " << after.black << " of " << after.all;
  // Closing the panel puts the alarm off: the next preview is as before.
  tool->Close();
  ASSERT_TRUE(Preview());
  EXPECT_EQ(Count().black, before.black);
}

TEST_F(LaterStagesTest, TheThresholdMakesLineArtOfThePreview) {
  ORV_NEEDS_STAGE("Tthreshold");
  Launch();
  ASSERT_TRUE(controller && controller->Facade());
  controller->Facade()->put_ImageType(6);
  auto tool = Tool<ThresholdTool>("ThresholdTool");
  ASSERT_TRUE(tool);
  auto field = std::dynamic_pointer_cast<NSTextField>(tool->FindView("mThresholdEdit"));
  ASSERT_TRUE(field && field->IsEnabled());
  ASSERT_TRUE(Preview());
  std::int64_t black[2] = {};
  const char* const levels[] = {"64", "192"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(levels[i]);
    field->SetStringValue(levels[i]);
    field->SendAction();
    // The engine draws the preview again with the new threshold.
    ASSERT_TRUE(Rendered());
    const Census c = Count();
    ASSERT_GT(c.all, 0);
    black[i] = c.black;
  }
  // A pixel is white above the threshold: the higher one blackens more.
  EXPECT_GT(black[1], black[0] + black[0] / 2) << black[0] << " then " << black[1];
}

// The sample of `image` at (x, y) in `channel`.
std::uint32_t At(const converter_test::Decoded& image, std::uint32_t x, std::uint32_t y,
                 std::uint32_t channel) {
  return image.samples[(std::size_t(y) * image.width + x) * image.channels + channel];
}

// A flat patch of the glass (linear 16-bit codes 20000, 30000, 40000).
constexpr const char* kPatch =
    "<key>kind</key><string>solid</string><key>color</key><array><integer>20000</integer>"
    "<integer>30000</integer><integer>40000</integer></array>";
// An inch of the glass from its corner, at 50 dpi: 50 × 50 pixels.
constexpr tagRECT kInch = {0, 0, 300, 300};

// The three codes of the middle of the patch's final once `value` is
// typed into the field `outlet` of `tool`.
std::array<double, 3> LaterStagesTest::PatchAfter(NibToolPanel& tool, const char* outlet,
                                                  const std::string& value) {
  std::array<double, 3> codes{};
  Type(tool, outlet, value);
  const converter_test::Decoded patch = Final(std::string(outlet) + value + ".tif", kInch, 50);
  EXPECT_EQ(patch.channels, 3u);
  if (patch.channels != 3) return codes;
  for (std::uint32_t c = 0; c < 3; ++c) codes[c] = At(patch, 25, 25, c);
  return codes;
}

// The exposure tool's gamma encodes the final: each channel's code at
// gamma g is the code at gamma 1 (the gamma stage's linear input) raised
// to 1 / g, brighter than it.
TEST_F(LaterStagesTest, TheGammaEncodesTheFinal) {
  ORV_NEEDS_STAGE("TapplyStandardGamma");
  Launch(kPatch, true);
  ASSERT_TRUE(controller && controller->Facade());
  auto tool = Tool<ExposureTool>("ExposureTool");
  ASSERT_TRUE(tool);
  ASSERT_TRUE(Preview());
  const std::array<double, 3> linear = PatchAfter(*tool, "mGammaEdit", "1.0");
  ASSERT_GT(linear[0], 0);
  // Gamma 1 leaves the codes linear: in the glass's proportions 2 : 3 : 4.
  EXPECT_NEAR(linear[0] / linear[2], 0.5, 0.008);
  EXPECT_NEAR(linear[1] / linear[2], 0.75, 0.008);
  for (const char* typed : {"1.5", "2.5", "4"}) {
    SCOPED_TRACE(typed);
    const double gamma = std::stod(typed);
    const std::array<double, 3> encoded = PatchAfter(*tool, "mGammaEdit", typed);
    for (std::uint32_t c = 0; c < 3; ++c) {
      // Within a code and a half: the linear code and the encoded one are
      // each rounded to 8 bits, and the curve is drawn in segments.
      EXPECT_NEAR(encoded[c], 255 * std::pow(linear[c] / 255, 1 / gamma), 1.5)
          << "channel " << c << " from " << linear[c];
      EXPECT_GT(encoded[c], linear[c]);
    }
  }
}

// The colour tool's saturation in the final (gamma 1, so the codes are the
// colour matrix's): below 100 % each channel moves towards the pixel's
// mean by the fraction left out, above it away from the mean by three
// quarters of the fraction added; 0 % is grey.
TEST_F(LaterStagesTest, TheSaturationMovesTheFinalFromItsGrey) {
  ORV_NEEDS_STAGE("TmatrixSW");
  Launch(kPatch, true);
  ASSERT_TRUE(controller && controller->Facade());
  auto exposure = Tool<ExposureTool>("ExposureTool");
  auto colour = Tool<ColorTool>("ColorTool");
  ASSERT_TRUE(exposure && colour);
  ASSERT_TRUE(Preview());
  Type(*exposure, "mGammaEdit", "1.0");
  const std::array<double, 3> plain = PatchAfter(*colour, "mColorEdit", "100");
  const double mean = (plain[0] + plain[1] + plain[2]) / 3;
  for (const char* typed : {"0", "50", "150"}) {
    SCOPED_TRACE(typed);
    const double s = std::stod(typed) / 100;
    const std::array<double, 3> saturated = PatchAfter(*colour, "mColorEdit", typed);
    for (std::uint32_t c = 0; c < 3; ++c) {
      const double in = plain[c];
      const double expected = s < 1 ? mean + s * (in - mean) : in + 0.75 * (s - 1) * (in - mean);
      EXPECT_NEAR(saturated[c], expected, 1.0) << "channel " << c << " from " << in;
    }
  }
}

// The threshold tool's line art on the simulator's ramp (red rising one
// code a pixel from the glass's left edge, at 100 dpi): the final is one
// bit a pixel, black up to the typed threshold and white beyond it, in
// every row.
TEST_F(LaterStagesTest, TheThresholdCutsTheFinalRampAtItsColumn) {
  ORV_NEEDS_STAGE("Tthreshold");
  Launch("<key>kind</key><string>ramp</string>", true);
  ASSERT_TRUE(controller && controller->Facade());
  controller->Facade()->put_ImageType(6);
  auto tool = Tool<ThresholdTool>("ThresholdTool");
  ASSERT_TRUE(tool);
  ASSERT_TRUE(Preview());
  // The red channel's line art (menu index 1).
  auto menu = std::dynamic_pointer_cast<NSPopUpButton>(tool->FindView("mChannelMenu"));
  ASSERT_TRUE(menu && menu->IsEnabled());
  menu->SelectItemAtIndex(1);
  menu->SendAction();
  for (const int threshold : {0, 64, 128, 192}) {
    SCOPED_TRACE(threshold);
    Type(*tool, "mThresholdEdit", std::to_string(threshold));
    const converter_test::Decoded art =
        Final("art" + std::to_string(threshold) + ".tif", tagRECT{0, 0, 600, 150}, 100);
    ASSERT_EQ(art.width, 200u);
    EXPECT_EQ(art.bits, 1u);
    EXPECT_EQ(art.channels, 1u);
    // A pixel is white when its code lies above the threshold.
    std::uint32_t wrong = 0, first = 0;
    for (std::uint32_t y = 0; y < art.height; ++y) {
      for (std::uint32_t x = 0; x < art.width; ++x) {
        const std::uint32_t v = At(art, x, y, 0);
        if (v != (int(x) > threshold ? 1u : 0u) && wrong++ == 0) first = x;
      }
    }
    EXPECT_EQ(wrong, 0u) << "first at column " << first;
  }
}

// The summed codes of each channel of an image.
std::array<double, 3> Means(const converter_test::Decoded& image) {
  std::array<double, 3> sums{};
  const std::size_t pixels = std::size_t(image.width) * image.height;
  for (std::size_t i = 0; i < pixels; ++i) {
    for (std::uint32_t c = 0; c < 3; ++c) sums[c] += image.samples[i * 3 + c];
  }
  for (double& s : sums) s /= double(std::max<std::size_t>(pixels, 1));
  return sums;
}

// The generated photo, 6 × 4 inches from the glass's corner, at 50 dpi.
constexpr tagRECT kPhoto = {0, 0, 1800, 1200};

// Auto in the exposure tool on a dark photo: the engine's analysis of the
// preview it draws again sets highlights and shadows, which the panel
// shows and the final takes: the final is the one of those levels typed
// in, and typing the levels of before gives the final of before.
TEST_F(LaterStagesTest, AutoExposureSetsTheLevelsOfTheFinal) {
  ORV_NEEDS_STAGE("Tphoto");
  auto tool = OnExposureBed<ExposureTool>("ExposureTool", "level", "20000");
  ASSERT_TRUE(tool);
  const std::string highlight = Text(*tool, "mHighlightsEdit");
  const std::string shadow = Text(*tool, "mShadowsEdit");
  const converter_test::Decoded before = Final("before.tif", kPhoto, 50);
  Click(*tool, "mAutoButton");
  ASSERT_TRUE(Rendered());
  std::int32_t h = 0, s = 0;
  controller->Facade()->get_Highlight(&h);
  controller->Facade()->get_Shadow(&s);
  EXPECT_EQ(Text(*tool, "mHighlightsEdit"), std::to_string(h));
  EXPECT_EQ(Text(*tool, "mShadowsEdit"), std::to_string(s));
  ASSERT_NE(std::to_string(h) + "," + std::to_string(s), highlight + "," + shadow);
  const converter_test::Decoded automatic = Final("auto.tif", kPhoto, 50);
  EXPECT_NE(automatic.samples, before.samples);
  // The levels of before typed back: the final of before.
  Type(*tool, "mHighlightsEdit", highlight);
  Type(*tool, "mShadowsEdit", shadow);
  EXPECT_EQ(Final("undone.tif", kPhoto, 50).samples, before.samples);
  // The automatic ones typed: the automatic final.
  Type(*tool, "mHighlightsEdit", std::to_string(h));
  Type(*tool, "mShadowsEdit", std::to_string(s));
  EXPECT_EQ(Final("typed.tif", kPhoto, 50).samples, automatic.samples);
}

// Auto in the colour tool on a photo under a cast (red 1, green 0.75,
// blue 0.5): the analysis sets the hue, which the panel's fields show,
// and the final's channels come together; hue 0 typed back gives the
// final of before.
TEST_F(LaterStagesTest, AutoColourBalancesTheFinal) {
  ORV_NEEDS_STAGE("Tphoto");
  auto tool = OnExposureBed<ColorTool>("ColorTool", "cast", "1,0.75,0.5");
  ASSERT_TRUE(tool);
  const converter_test::Decoded before = Final("before.tif", kPhoto, 50);
  Click(*tool, "mAutoButton");
  ASSERT_TRUE(Rendered());
  double x = 0, y = 0;
  controller->Facade()->get_MidtoneHueX(&x);
  controller->Facade()->get_MidtoneHueY(&y);
  ASSERT_TRUE(x != 0 || y != 0);
  const auto shown = [](double v) {
    return std::to_string(std::int32_t(v > 0 ? v + 0.05 : v < 0 ? v - 0.05 : v));
  };
  EXPECT_EQ(Text(*tool, "mXEdit"), shown(100 * x));
  EXPECT_EQ(Text(*tool, "mYEdit"), shown(-100 * y));
  const converter_test::Decoded automatic = Final("auto.tif", kPhoto, 50);
  const std::array<double, 3> cast = Means(before), balanced = Means(automatic);
  EXPECT_LT(std::fabs(balanced[0] - balanced[2]), std::fabs(cast[0] - cast[2]) / 2)
      << "red " << cast[0] << " → " << balanced[0] << ", blue " << cast[2] << " → " << balanced[2];
  Type(*tool, "mXEdit", "0");
  Type(*tool, "mYEdit", "0");
  EXPECT_EQ(Final("undone.tif", kPhoto, 50).samples, before.samples);
}

}  // namespace
